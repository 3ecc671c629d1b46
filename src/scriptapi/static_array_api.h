#pragma once
// The script class "StaticArray": static natives that take a script static array (its element
// storage and declaration) as argument 0. A vector array is seen as its floats.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace StaticArray {

// Reverses the elements in place; texts and references move with their slots (no count
// changes). Element widths other than 4 and 8 bytes are left alone.
void Reverse(ScriptArgs* args, Funct* funct);
// Copy(destination, source, destination index, source index, count) -> int: copies as many
// elements as both arrays hold from the clamped indexes (unsigned: a negative index or count is
// a huge one) and returns how many; arrays of different element types copy nothing. Overlapping
// ranges of one array copy as if through a temporary.
void Copy(ScriptArgs* args, Funct* funct);
// Length(array) -> int: the element count.
void Length(ScriptArgs* args, Funct* funct);

}  // namespace StaticArray

namespace API {

class StaticArrayAPI final : public APIRegistrator {
 public:
  StaticArrayAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern StaticArrayAPI StaticArrayAPIRegistrator;

}  // namespace API

}  // namespace tsr
