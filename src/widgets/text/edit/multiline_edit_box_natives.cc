/*
 * Lists the native functions scripts can call on a multi-line edit box, taken from the
 * WriteModeNatives template for this widget.
 */
#include "widgets/text/edit/multiline_edit_box_natives.h"

#include "widgets/text/edit/multiline_edit_box_widget.h"
#include "widgets/text/edit/write_mode_natives.h"

namespace tsr {
namespace {

using MultilineShared = WriteModeNatives<MultilineEditBoxWidget>;

constexpr LibraryNative kMultilineEditBoxTable[] = {
    {"ActivateWriteMode", MultilineShared::ActivateWriteMode},
    {"SetVirtualKeyboardTitle", MultilineShared::SetVirtualKeyboardTitle},
    {"SetVirtualKeyboardDesc", MultilineShared::SetVirtualKeyboardDesc},
    {"IsInWriteMode", MultilineShared::IsInWriteMode},
};

}  // namespace

// constinit sets the span before any dynamic initialisation, so start-up code can read it in
// whatever order it runs.
constinit const std::span<const LibraryNative> kMultilineEditBoxNatives = kMultilineEditBoxTable;

}  // namespace tsr
