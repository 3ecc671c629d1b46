#pragma once
// The natives of "TextWidget", in the order its script class lists them. Argument 0 of a plain
// native is the widget; the managed ones (SetFont, GetText, SetTextFormat, GetTextSize,
// GetShadowOffset) get it as their instance. Setters of drawing-only style (outline, shadow,
// italic, force font, wrapping) leave the layout alone; bold changes the text's width.

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kTextWidgetNatives;
// Declares the script class "TextWidget" with those natives; defined with the text widgets'
// class registrators.
extern LibraryKindRegistrator TextWidgetRegistrator;

// The room shared by the formatted parameters of one SetTextFormat call.
inline constexpr uint32_t kTextFormatParameterBytes = 8129;

}  // namespace tsr
