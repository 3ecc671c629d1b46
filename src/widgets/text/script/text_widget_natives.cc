/*
 * Connects script calls to TextWidget. Plain natives find the widget through TextArgWidget and
 * managed ones through TextOf; both then forward to the widget or work on its style record. Style
 * natives go through WithStyle and write the record in place, so SetStyleBit has to ask for a new
 * layout itself when a bit affects the text's size. Without a text widget, setters do nothing and
 * getters give a zero, false, empty or default value.
 */
#include "widgets/text/script/text_widget_natives.h"

#include <algorithm>
#include <string>

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/values/value_format.h"
#include "system/resources/resource_name.h"
#include "system/strings/utf.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/script/widget_natives.h"
#include "widgets/text/text_widget.h"

namespace tsr {
namespace {

// Null when the cast fails, which is why the callers test the result before using it.
TextWidget* TextArgWidget(const ScriptArgs* args) {
  return ItemCast<TextWidget>(WidgetArg(args, 0));
}

// The managed counterpart of TextArgWidget. As the widget comes in as the instance, the script's
// own arguments start at index 0 here, not at 1.
TextWidget* TextOf(Instance* instance) {
  return ItemCast<TextWidget>(WidgetOfInstance(instance));
}

// Runs `action` on the widget's text style record when argument 0 is a text widget.
template <class Action>
void WithStyle(const ScriptArgs* args, Action&& action) {
  // The style is passed by reference, so what the action writes lands in the widget's own record.
  // The action is skipped without a widget; getters therefore set their local result to a default
  // first.
  if (TextWidget* text = TextArgWidget(args)) action(*text, text->GetFontProperties().style);
}

// Float arguments are read before the widget: a non-finite one raises the script error and the
// native does nothing.
void SetRotation(ScriptArgs* args, Funct*) {
  float angle = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "TextWidget.SetRotation", &angle)) return;
  if (TextWidget* text = TextArgWidget(args)) text->SetRotation(angle);
}

void GetRotation(ScriptArgs* args, Funct* funct) {
  const TextWidget* text = TextArgWidget(args);
  SetFloatResult(funct->result, text != nullptr ? text->GetRotation() : 0.0f);
}

void SetPivot(ScriptArgs* args, Funct*) {
  Vector2 pivot{0.0f, 0.0f};
  // Both coordinates are read before the widget is touched, so one bad value can't leave the pivot
  // half changed.
  if (!GetFiniteFloatArg(args, 1, "TextWidget.SetPivot", &pivot.x) ||
      !GetFiniteFloatArg(args, 2, "TextWidget.SetPivot", &pivot.y)) {
    return;
  }
  if (TextWidget* text = TextArgWidget(args)) text->SetPivot(pivot);
}

// Gives the script the line count that TextWidget::SetText returns, or 0 without a text widget.
void SetText(ScriptArgs* args, Funct* funct) {
  TextWidget* text = TextArgWidget(args);
  SetIntResult(funct->result, text != nullptr ? text->SetText(GetTextArgOrEmpty(args, 1)) : 0);
}

void SetTextOffset(ScriptArgs* args, Funct*) {
  Vector2 offset{0.0f, 0.0f};
  if (!GetFiniteFloatArg(args, 1, "TextWidget.SetTextOffset", &offset.x) ||
      !GetFiniteFloatArg(args, 2, "TextWidget.SetTextOffset", &offset.y)) {
    return;
  }
  if (TextWidget* text = TextArgWidget(args)) text->SetOffset(offset);
}

void SetLineSpacing(ScriptArgs* args, Funct*) {
  float spacing = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "TextWidget.SetLineSpacing", &spacing)) return;
  if (TextWidget* text = TextArgWidget(args)) text->SetLineSpacing(spacing);
}

// The three size natives just forward the number. TextWidget clamps it and keeps the minimum at or
// below the desired size, so setting one size can move the other.
void SetDesiredFontSize(ScriptArgs* args, Funct*) {
  if (TextWidget* text = TextArgWidget(args)) text->SetDesiredFontSize(GetIntArg(args, 1));
}

void SetMinFontSize(ScriptArgs* args, Funct*) {
  if (TextWidget* text = TextArgWidget(args)) text->SetMinFontSize(GetIntArg(args, 1));
}

void SetExactFontSize(ScriptArgs* args, Funct*) {
  if (TextWidget* text = TextArgWidget(args)) text->SetExactFontSize(GetIntArg(args, 1));
}

void GetTextWrapping(ScriptArgs* args, Funct* funct) {
  const TextWidget* text = TextArgWidget(args);
  SetBoolResult(funct->result, text != nullptr && (text->GetFlags() & WidgetFlags::WRAP_TEXT) != 0);
}

// TextWidget reads this flag in BuildLines and Measure, so existing lines keep their breaks until
// the lines are built again.
void SetTextWrapping(ScriptArgs* args, Funct*) {
  TextWidget* text = TextArgWidget(args);
  if (text == nullptr) return;
  if (GetBoolArg(args, 1)) {
    text->SetFlags(WidgetFlags::WRAP_TEXT);
  } else {
    text->ClearFlags(WidgetFlags::WRAP_TEXT);
  }
}

void SetOutline(ScriptArgs* args, Funct*) {
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) {
    style.outline_size = GetIntArg(args, 1);
    // Colours pass through scripts as signed integers and the cast keeps their 32 bits: 0xFF000000
    // arrives as -16777216 and is stored as 4278190080. GetOutlineColor casts back, so the script
    // reads the number it wrote.
    style.outline_color = static_cast<uint32_t>(GetIntArg(args, 2));
  });
}

void GetOutlineSize(ScriptArgs* args, Funct* funct) {
  int32_t size = 0;
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) { size = style.outline_size; });
  SetIntResult(funct->result, size);
}

void GetOutlineColor(ScriptArgs* args, Funct* funct) {
  uint32_t color = 0;
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) { color = style.outline_color; });
  SetIntResult(funct->result, static_cast<int32_t>(color));
}

void SetShadow(ScriptArgs* args, Funct*) {
  float opacity = 0.0f;
  Vector2 offset{0.0f, 0.0f};
  // The three floats are checked before any of the five fields is written, so a rejected call
  // keeps the old shadow whole.
  if (!GetFiniteFloatArg(args, 3, "TextWidget.SetShadow", &opacity) ||
      !GetFiniteFloatArg(args, 4, "TextWidget.SetShadow", &offset.x) ||
      !GetFiniteFloatArg(args, 5, "TextWidget.SetShadow", &offset.y)) {
    return;
  }
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) {
    style.shadow_size = GetIntArg(args, 1);
    style.shadow_color = static_cast<uint32_t>(GetIntArg(args, 2));
    style.shadow_opacity = opacity;
    style.shadow_offset_x = offset.x;
    style.shadow_offset_y = offset.y;
  });
}

void GetShadowSize(ScriptArgs* args, Funct* funct) {
  int32_t size = 0;
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) { size = style.shadow_size; });
  SetIntResult(funct->result, size);
}

void GetShadowColor(ScriptArgs* args, Funct* funct) {
  uint32_t color = 0;
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) { color = style.shadow_color; });
  SetIntResult(funct->result, static_cast<int32_t>(color));
}

void GetShadowOpacity(ScriptArgs* args, Funct* funct) {
  float opacity = 0.0f;
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) { opacity = style.shadow_opacity; });
  SetFloatResult(funct->result, opacity);
}

// Sets or clears `bit` from argument 1 and leaves the other bits alone: with bits 0b101 and bit
// 0b100, true keeps 0b101 and false gives 0b001.
void SetStyleBit(const ScriptArgs* args, uint8_t bit, bool invalidates) {
  WithStyle(args, [&](TextWidget& text, WidgetTextStyle& style) {
    const uint8_t before = style.style_bits;
    style.style_bits = GetBoolArg(args, 1) ? (before | bit) : (before & ~bit);
    // Comparing with the old bits spares a new layout when the script sets the value that is
    // already there.
    if (invalidates && style.style_bits != before) text.InvalidateLayout();
  });
}

bool GetStyleBit(const ScriptArgs* args, uint8_t bit) {
  bool set = false;
  WithStyle(args,
            [&](TextWidget&, WidgetTextStyle& style) { set = (style.style_bits & bit) != 0; });
  return set;
}

void SetItalic(ScriptArgs* args, Funct*) {
  SetStyleBit(args, kTextItalic, false);
}
void GetItalic(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, GetStyleBit(args, kTextItalic));
}
void SetBold(ScriptArgs* args, Funct*) {
  SetStyleBit(args, kTextBold, true);
}
void GetBold(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, GetStyleBit(args, kTextBold));
}

// This stores the flag without looking the font up again. SetFont below passes it to the font
// lookup, so a script that wants it to count there must set it first.
void SetForceFont(ScriptArgs* args, Funct*) {
  WithStyle(args,
            [&](TextWidget&, WidgetTextStyle& style) { style.force_font = GetBoolArg(args, 1); });
}

void GetForceFont(ScriptArgs* args, Funct* funct) {
  bool forced = false;
  WithStyle(args, [&](TextWidget&, WidgetTextStyle& style) { forced = style.force_font; });
  SetBoolResult(funct->result, forced);
}

void SetFont(Instance* instance, ScriptArgs* args, Funct*) {
  TextWidget* text = TextOf(instance);
  if (text == nullptr) return;
  ResourceName name;
  ResolveResourceNameArg(name, args->values[0], args->GetParam(0), false);
  WidgetManager* manager = GetWidgetManager();
  WidgetFont* font = nullptr;
  // Without a manager the font stays null and is treated like one that was not found. The
  // requested name is stored in either case.
  if (manager != nullptr) {
    font = manager->GetFont(name, 0, text->GetFontProperties().style.force_font ? 1 : 0);
  }
  // A missing font becomes the default one inside SetFont.
  text->SetFont(font, name);
}

void GetText(Instance* instance, ScriptArgs* args, Funct*) {
  const TextWidget* text = TextOf(instance);
  std::string utf8;
  if (text != nullptr) {
    const std::u16string_view units = text->GetText().sv();
    // One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two
    // units, so 10 units reserve 30 bytes. The second resize cuts the string to the bytes really
    // written.
    utf8.resize(units.size() * 3);
    utf8.resize(EncodeUtf8(units.data(), units.size(), utf8.data()));
  }
  // Also reached without a text widget, so the script's out argument then becomes an empty string.
  args->SetString(0, utf8.c_str(), true);
}

// Argument 0 is the format text, and the arguments after it are turned into strings packed one
// behind the other in `buffer`.
void SetTextFormat(Instance* instance, ScriptArgs* args, Funct* funct) {
  TextWidget* text = TextOf(instance);
  if (text == nullptr) return;
  char buffer[kTextFormatParameterBytes];
  // One entry more than the limit, all null at first, so the list ends in a null even when it is
  // full; StoreFormat needs that end.
  const char* parameters[TextWidget::kMaxFormatParameters + 1] = {};
  uint32_t used = 0;
  int32_t count = 0;
  for (uint32_t index = 1; index <= TextWidget::kMaxFormatParameters; ++index) {
    // Both arrays are read only below paramCount, so a call with fewer parameters doesn't read
    // past them.
    const Variable* param = index < funct->paramCount ? args->params[index] : nullptr;
    const void* cell = index < funct->paramCount ? args->values[index] : nullptr;
    Variable copy;
    if (param != nullptr) CopyValueWithType(&copy, param, cell);
    // An absent parameter ends the list.
    if (param == nullptr || cell == nullptr || TypeWordKind(copy.typeWord) == KIND_VOID) break;
    if (used >= sizeof buffer) break;
    const uint32_t room = static_cast<uint32_t>(sizeof buffer) - used;
    const uint32_t written =
        FormatVariableValue(&copy, buffer + used, room, false, false, false, -1);
    parameters[count++] = buffer + used;
    // Steps over the string and its terminator: "42" written at 0 moves `used` to 3. A length
    // beyond the room is cut to room - 1, which brings `used` to the buffer's full size, and the
    // test above ends the loop on the next round.
    used += std::min(written, room - 1) + 1;
  }
  // The parameters point into this function's stack buffer. That is enough, as TextWidget copies
  // them into its own storage before returning.
  text->SetTextFormat(GetTextArgOrEmpty(args, 0), parameters);
}

// Both out arguments are written in every case, with zeros when there is no text widget.
void GetTextSize(Instance* instance, ScriptArgs* args, Funct*) {
  const TextWidget* text = TextOf(instance);
  const Vector2 size = text != nullptr ? text->GetTextSize() : Vector2{0.0f, 0.0f};
  SetFloatOutArg(args, 0, size.x);
  SetFloatOutArg(args, 1, size.y);
}

void GetShadowOffset(Instance* instance, ScriptArgs* args, Funct*) {
  const TextWidget* text = TextOf(instance);
  // A copy, so that a missing widget can fall back on the offsets of a default style.
  const WidgetTextStyle style =
      text != nullptr ? text->GetFontProperties().style : WidgetTextStyle{};
  SetFloatOutArg(args, 0, style.shadow_offset_x);
  SetFloatOutArg(args, 1, style.shadow_offset_y);
}

// Nothing but the signature marks the managed natives in this table: their functions take an
// Instance* first.
constexpr LibraryNative kTextWidgetTable[] = {
    {"SetRotation", SetRotation},
    {"GetRotation", GetRotation},
    {"SetPivot", SetPivot},
    {"SetText", SetText},
    {"SetTextOffset", SetTextOffset},
    {"SetLineSpacing", SetLineSpacing},
    {"SetDesiredFontSize", SetDesiredFontSize},
    {"SetMinFontSize", SetMinFontSize},
    {"SetExactFontSize", SetExactFontSize},
    {"GetTextWrapping", GetTextWrapping},
    {"SetTextWrapping", SetTextWrapping},
    {"SetOutline", SetOutline},
    {"GetOutlineSize", GetOutlineSize},
    {"GetOutlineColor", GetOutlineColor},
    {"SetShadow", SetShadow},
    {"GetShadowSize", GetShadowSize},
    {"GetShadowColor", GetShadowColor},
    {"GetShadowOpacity", GetShadowOpacity},
    {"SetItalic", SetItalic},
    {"GetItalic", GetItalic},
    {"SetBold", SetBold},
    {"GetBold", GetBold},
    {"SetForceFont", SetForceFont},
    {"GetForceFont", GetForceFont},
    {"SetFont", SetFont},
    {"GetText", GetText},
    {"SetTextFormat", SetTextFormat},
    {"GetTextSize", GetTextSize},
    {"GetShadowOffset", GetShadowOffset},
};

}  // namespace

// Constant-initialised for the same reason as the rich text span: TextWidgetRegistrator receives
// it during static initialisation.
constinit const std::span<const LibraryNative> kTextWidgetNatives = kTextWidgetTable;

}  // namespace tsr
