#pragma once
// The natives of "BlurWidget" (GetIntensity, SetIntensity, IsTintBlendModeAdd,
// SetTintBlendModeAdd, SetMask, SetSmoothBorder). None invalidates the layout.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kBlurNatives;
// "RenderTargetWidget": SetRefresh, GetRefreshPeriod, SetResolutionScale, SetClearColor,
// SetBlendMode, SetFormat, SetWorld.
extern const std::span<const LibraryNative> kRenderTargetNatives;

}  // namespace tsr
