#pragma once
// The script type "float": static natives whose argument 0 is the number.

#include <cstddef>
#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace FloatNatives {

inline constexpr uint32_t kToStringBlock = 32;

// ToString(f, width, decimals) -> string: "%g" when both are negative, "%0<width>f" when only
// the decimals are, else "%0<width>.0<decimals>f"; both are capped at 99. The text is cut to
// the 31 characters the result block holds.
void ToString(ScriptArgs* args, Funct* funct);
// AlmostEqual(a, b, epsilon) -> bool: epsilon >= |a - b|.
void AlmostEqual(ScriptArgs* args, Funct* funct);
// Sign(f) -> int: 1 above zero, 0 for either zero, -1 otherwise (not-a-number included).
void Sign(ScriptArgs* args, Funct* funct);

// The printf format ToString uses for the width and decimal count, into `format`.
void MakeToStringFormat(int32_t width, int32_t decimals, char* format, size_t capacity);

}  // namespace FloatNatives

namespace API {

class FloatAPI final : public APIRegistrator {
 public:
  FloatAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

extern FloatAPI FloatAPIRegistrator;

}  // namespace API

}  // namespace tsr
