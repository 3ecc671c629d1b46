#pragma once
// The natives of "RichTextWidget", in the order its script class lists them. Argument 0 is the
// widget; a line index out of range does nothing ("GetLineWidth" gives 0).

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kRichTextWidgetNatives;
// Declares the script class "RichTextWidget" with those natives; defined with the text widgets'
// class registrators.
extern LibraryKindRegistrator RichTextWidgetRegistrator;

}  // namespace tsr
