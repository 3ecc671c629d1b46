#pragma once
// A float parameter of a native that must be a number: a position, a size, a rate, a time. NaN
// and the infinities pass every clamp (comparisons with NaN are false) and then poison what they
// reach, so they are refused where scripts hand them in, once, instead of by every native.
//
// A direct native declares the parameter as FiniteFloat; its adapter raises the script error and
// skips the call when the value is not finite. A native of the ScriptArgs form reads it with
// GetFiniteFloatArg (script_args.h).
//
//   void SetSpeed(Instance* self, FiniteFloat speed) { ... speed.value ... }

namespace tsr {

struct FiniteFloat {
  float value;
};

// Raises "<native>: <what> is not a finite number" on the VM running the script (the main VM when
// none is running).
void RaiseNotFinite(const char* native, const char* what);

}  // namespace tsr
