#pragma once
// The script type "int": static natives whose argument 0 is the number.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace IntNatives {

// Result block sizes the registrator attaches.
inline constexpr uint32_t kAsciiToStringBlock = 4;
inline constexpr uint32_t kToStringBlock = 32;

// AsciiToString(i) -> string: the one character whose code is the low byte of i.
void AsciiToString(ScriptArgs* args, Funct* funct);
// ToString(i, width) -> string: a non-negative i is padded with leading zeros to the width
// (at most 31); a negative i or a width <= 0 gives the plain decimal text.
void ToString(ScriptArgs* args, Funct* funct);
// Sign(i) -> int: -1, 0 or 1.
void Sign(ScriptArgs* args, Funct* funct);

}  // namespace IntNatives

namespace API {

class IntAPI final : public APIRegistrator {
 public:
  IntAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

extern IntAPI IntAPIRegistrator;

}  // namespace API

}  // namespace tsr
