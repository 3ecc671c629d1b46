#pragma once
// The animation classes' static registrators live in one object file that nothing else names; a
// program linked from the static library keeps it only when something references it.
//
//   LinkAnimationClasses();  // in a program's start-up, before it walks the registrators

namespace tsr {

// Does nothing; calling it keeps the animation registrators in the program.
void LinkAnimationClasses();

}  // namespace tsr
