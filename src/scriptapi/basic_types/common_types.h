#pragma once
// What every value of a class or pointer type, and every function reference, offers scripts:
// ToString on "Class" and "pointer", "func" SetInstance, and the global function Vector. The
// registrator binds Vector when a context is declared and the others once the scripts that
// declare those classes are compiled.

#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"

namespace tsr {

namespace CommonTypeNatives {

inline constexpr uint32_t kClassToStringBlock = 128;
inline constexpr uint32_t kPointerToStringBlock = 64;

// Vector(x, y, z) -> vector, a native of the plain C form: writes the three floats through the
// result's storage.
void MakeVector(float* result, float x, float y, float z);
// ToString(value) -> string: the receiver formatted as a value of its parameter's type (texts
// quoted; an object as its class's text, "NULL" for none), cut to the function's result block.
// "Class" and "pointer" bind one each, so that each text fits its own block.
void ClassToString(ScriptArgs* args, Funct* funct);
void PointerToString(ScriptArgs* args, Funct* funct);
// SetInstance(f, instance): the object f's method will be called on, held weakly; nothing for a
// null f.
void SetInstance(ScriptArgs* args, Funct* funct);

}  // namespace CommonTypeNatives

namespace API {

class CommonTypes final : public ScriptRegistrator {
 public:
  CommonTypes();

  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override;
};

extern CommonTypes CommonTypesRegistrator;

}  // namespace API

}  // namespace tsr
