#pragma once
// The natives of the library's layout kinds, in the order their script classes list them. Each
// does nothing (and writes no result) for an instance that is not a widget of its kind.

#include <cstdint>
#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

// "HorizontalLayoutWidget" and "VerticalLayoutWidget": GetFillOrigin, SetFillOrigin.
extern const std::span<const LibraryNative> kBoxLayoutNatives;

// "GridLayoutWidget": GetRowFillWeight, GetColumnFillWeight, SetRowFillWeight,
// SetColumnFillWeight. A fill list grows up to the index a script sets, so the index is capped.
inline constexpr int32_t kMaxGridFillIndex = 65535;
extern const std::span<const LibraryNative> kGridLayoutNatives;

// "ScaleWidget": SetScaleMode, GetScaleMode, SetScale, GetScale.
extern const std::span<const LibraryNative> kScaleWidgetNatives;
// "SizeLayoutWidget": the Enable, Set, Get and Is natives of the seven limits, then
// IsChildDesiredWidthClamped and IsChildDesiredHeightClamped (30 in all).
extern const std::span<const LibraryNative> kSizeLayoutNatives;

}  // namespace tsr
