#pragma once
// What the entity runtime answers for the layers below it: the interpreter's after-break hook
// (DispatchAfterGameBreakEvent), through which the end of a debugger break reaches the engine.
//
//   InstallEntityRuntimeHooks();  // once, at a program's start-up, before any script runs

namespace tsr {

// Installs the entity runtime's hooks. Programs call it at start-up (the host engine does), test
// fixtures before they rely on it; installing again changes nothing.
void InstallEntityRuntimeHooks();

}  // namespace tsr
