#pragma once
// The enumerations of the widget library that scripts also see (their script registrators come
// with the script bindings): the blend mode and pixel format of render-target widgets and the
// scale mode of scale widgets.

#include <cstdint>

namespace tsr {

enum class RenderTargetWidgetBlendMode : int32_t { kNone = 0, kBlend = 1, kAdditive = 2 };

enum class RenderTargetWidgetFormat : int32_t { kRGBA8 = 0, kRGBA16F = 1 };

enum class ScaleMode : int32_t { kNone = 0, kFit = 1, kFill = 2, kStretch = 3 };

}  // namespace tsr
