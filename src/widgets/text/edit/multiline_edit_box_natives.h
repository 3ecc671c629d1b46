#pragma once
// The natives of the script class "MultilineEditBoxWidget"; the text widget's apply through the
// script class hierarchy.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kMultilineEditBoxNatives;
extern LibraryKindRegistrator MultilineEditBoxWidgetRegistrator;

}  // namespace tsr
