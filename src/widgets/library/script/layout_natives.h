#pragma once
// The natives of the library's layout kinds, in the order their script classes list them. Each
// does nothing (and writes no result) for an instance that is not a widget of its kind.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

// "HorizontalLayoutWidget" and "VerticalLayoutWidget": GetFillOrigin, SetFillOrigin.
extern const std::span<const LibraryNative> kBoxLayoutNatives;

}  // namespace tsr
