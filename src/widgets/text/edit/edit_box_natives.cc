/*
 * Connects script calls to EditBoxWidget through one table of names and functions. The natives
 * come in two shapes: some find the box among the call's arguments, the others get the instance
 * they are called on. Either way a call without a box is harmless: setters do nothing and getters
 * return an empty text. Text leaves as UTF-8, converted from the box's UTF-16.
 */
#include "widgets/text/edit/edit_box_natives.h"

#include <string>
#include <string_view>

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "system/strings/utf.h"
#include "widgets/script/widget_natives.h"
#include "widgets/text/edit/edit_box_widget.h"
#include "widgets/text/edit/write_mode_natives.h"

namespace tsr {
namespace {

using Shared = WriteModeNatives<EditBoxWidget>;

EditBoxWidget* BoxArg(const ScriptArgs* args) {
  return Shared::BoxArg(args);
}

EditBoxWidget* BoxOf(Instance* instance) {
  return ItemCast<EditBoxWidget>(WidgetOfInstance(instance));
}

// A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for its two units),
// so the buffer is sized for the worst case and then cut to the length written. The single unit
// U+00E9 gets 3 bytes and keeps 2.
void SetUtf8Out(ScriptArgs* args, std::u16string_view units) {
  std::string utf8(units.size() * 3, '\0');
  utf8.resize(EncodeUtf8(units.data(), units.size(), utf8.data()));
  args->SetString(0, utf8.c_str(), true);
}

// The text is argument 1 here, but argument 0 in the setter that is called on an instance.
void SetText(ScriptArgs* args, Funct*) {
  if (EditBoxWidget* box = BoxArg(args)) box->SetText(GetTextArgOrEmpty(args, 1));
}
void SetPlaceholderText(ScriptArgs* args, Funct*) {
  if (EditBoxWidget* box = BoxArg(args)) box->SetPlaceholderText(GetTextArgOrEmpty(args, 1));
}

void GetObfuscationChar(Instance* instance, ScriptArgs* args, Funct*) {
  const EditBoxWidget* box = BoxOf(instance);
  const char character = box != nullptr ? box->GetObfuscationChar() : 0;
  const char text[2] = {character, 0};
  args->SetString(0, text, true);
}
void SetObfuscationChar(Instance* instance, ScriptArgs* args, Funct*) {
  // The first byte alone counts: "*x" masks with '*'. A first byte of 0 turns masking off.
  if (EditBoxWidget* box = BoxOf(instance)) box->SetObfuscationChar(GetTextArgOrEmpty(args, 0)[0]);
}
// The real text, also of a password box: scripts own what the user typed.
void GetText(Instance* instance, ScriptArgs* args, Funct*) {
  const EditBoxWidget* box = BoxOf(instance);
  SetUtf8Out(args, box != nullptr ? std::u16string_view(box->GetInputText()) : u"");
}
void GetPlaceholderText(Instance* instance, ScriptArgs* args, Funct*) {
  const EditBoxWidget* box = BoxOf(instance);
  SetUtf8Out(args, box != nullptr ? box->GetPlaceholderText().sv() : u"");
}

constexpr LibraryNative kEditBoxTable[] = {
    {"IsInWriteMode", Shared::IsInWriteMode},
    {"SetText", SetText},
    {"SetPlaceholderText", SetPlaceholderText},
    {"SetVirtualKeyboardTitle", Shared::SetVirtualKeyboardTitle},
    {"SetVirtualKeyboardDesc", Shared::SetVirtualKeyboardDesc},
    {"ActivateWriteMode", Shared::ActivateWriteMode},
    {"GetObfuscationChar", GetObfuscationChar},
    {"SetObfuscationChar", SetObfuscationChar},
    {"GetText", GetText},
    {"GetPlaceholderText", GetPlaceholderText},
};

}  // namespace

// Constant initialization lets objects built during static initialization in other source files
// read the span, whatever the order.
constinit const std::span<const LibraryNative> kEditBoxNatives = kEditBoxTable;

}  // namespace tsr
