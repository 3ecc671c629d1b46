#pragma once
// The natives of the list box script classes. "BaseListboxWidget" has ClearItems, RemoveRow,
// EnsureVisible, GetSelectedRow and SelectRow; the concrete classes bind those too, and
// "TextListboxWidget" adds AddItem, SetItem, SetItemColor, GetItemData and GetItemText.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kBaseListboxNatives;
extern const std::span<const LibraryNative> kTextListboxNatives;

}  // namespace tsr
