#pragma once
// The natives of "ScrollLayoutWidget", in the order its script class lists them: ScrollToView,
// GetSliderPos (managed: two float outputs), SetSliderPos, GetSliderPosPixels (managed),
// SetSliderPosPixels. Positions are fractions from 0 to 1, pixels those of the scrolled content.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kScrollLayoutNatives;

}  // namespace tsr
