#pragma once
// The natives of "BlurWidget" (GetIntensity, SetIntensity, IsTintBlendModeAdd,
// SetTintBlendModeAdd, SetMask, SetSmoothBorder). None invalidates the layout.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kBlurNatives;

}  // namespace tsr
