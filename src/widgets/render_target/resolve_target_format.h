#pragma once
// ResolveTargetFormat: the render format code for a render widget's "Format" choice (Default,
// Inherit, LDR, LDR_sRGB, HDR Low, HDR High). Formats that carry no alpha give way to the
// default output format when the target needs alpha.
//
//   int32_t format = ResolveTargetFormat(kTargetFormatHdrLow, /*needs_alpha=*/true);  // -49

#include <cstdint>

namespace tsr {

enum TargetFormatChoice : int32_t {
  kTargetFormatDefault = 0,
  kTargetFormatInherit = 1,
  kTargetFormatLdr = 2,
  kTargetFormatLdrSrgb = 3,
  kTargetFormatHdrLow = 4,
  kTargetFormatHdrHigh = 5,
};

// The format codes of the render device.
inline constexpr int32_t kFormatLdr = -41;
inline constexpr int32_t kFormatLdrSrgb = -49;
inline constexpr int32_t kFormatHdrLow = -48;
inline constexpr int32_t kFormatHdrHigh = 113;

// Default (and unknown choices): the device's target format; Inherit: the format of the output
// context's current target, or the device's when there is none. With `needs_alpha` only 35,
// 113, -49 and -41 stay; anything else becomes -49.
int32_t ResolveTargetFormat(int32_t choice, bool needs_alpha);

}  // namespace tsr
