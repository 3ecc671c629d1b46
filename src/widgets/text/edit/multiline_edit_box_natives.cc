#include "widgets/text/edit/multiline_edit_box_natives.h"

#include "widgets/text/edit/multiline_edit_box_widget.h"
#include "widgets/text/edit/write_mode_natives.h"

namespace tsr {
namespace {

using Shared = WriteModeNatives<MultilineEditBoxWidget>;

constexpr LibraryNative kTable[] = {
    {"ActivateWriteMode", Shared::ActivateWriteMode},
    {"SetVirtualKeyboardTitle", Shared::SetVirtualKeyboardTitle},
    {"SetVirtualKeyboardDesc", Shared::SetVirtualKeyboardDesc},
    {"IsInWriteMode", Shared::IsInWriteMode},
};

}  // namespace

constinit const std::span<const LibraryNative> kMultilineEditBoxNatives = kTable;

}  // namespace tsr
