#pragma once
// The natives of a native script class as one table, bound in table order by its registrator:
//
//   const ClassNative kNatives[] = {
//       StaticNative("Create", &Create),                 // void (ScriptArgs*, Funct*)
//       MethodNative("Close", &Close),                   // void (Instance*, ScriptArgs*, Funct*)
//       MethodNative("IsOpen", DirectNative<&IsOpen>()), // a plain C signature
//   };

#include <cstdint>
#include <span>

#include "script/natives/script_args.h"

namespace tsr {

class Class;
class ScriptContext;

// How the VM calls a native: as a static function of the class (created when the scripts lack
// it), or as a method of the instance it is called on.
enum class NativeForm : uint8_t {
  kStatic,
  kMethod,
};

struct ClassNative {
  const char* name;
  void* entry;
  NativeForm form;
};

ClassNative StaticNative(const char* name, ScriptNative entry);
ClassNative MethodNative(const char* name, ScriptMethodNative entry);
// An entry made by DirectNative.
ClassNative StaticNative(const char* name, void* entry);
ClassNative MethodNative(const char* name, void* entry);

// Binds each native to `type` in table order, with no result block.
void BindClassNatives(ScriptContext* context, Class* type, std::span<const ClassNative> natives);

}  // namespace tsr
