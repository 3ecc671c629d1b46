/*
 * Edits text of several lines: keys, typed characters, pastes and clicks move the caret and the
 * anchor, between which lies the selection, or change the text. A user's edit ends in FinishEdit,
 * which splits the lines anew and raises the change event. Caret and anchor are offsets into the
 * whole text; CaretToLineColumn turns them into lines and columns for keys and drawing, and
 * CaretIndexAt turns a click into an offset. Typing and pasting need write mode to be on.
 */
#include "widgets/text/edit/multiline_edit_box_widget.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "reflection/containers/base_container.h"
#include "widgets/core/widget_flags.h"
#include "widgets/draw/draw_context.h"
#include "widgets/events/widget_event.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/edit/word_scan.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr uint32_t Key(InputKey key) {
  return static_cast<uint32_t>(key);
}

}  // namespace

// Where the lines lie: their pixel size, the step from one line's top to the next and the first
// line's top, as the text widget draws them.
struct MultilineEditBoxWidget::Geometry {
  WidgetFont* font;
  const WidgetTextStyle* style;
  float px;
  float scale;
  float step;
  float ox;
  float top;
  WidgetRect rect;
  uint32_t flags;
};

// ---- Loading and text ----

void MultilineEditBoxWidget::LoadFromSource(BaseContainer* source) {
  TextWidget::LoadFromSource(source);
  // OnFocus makes the box the keyboard listener, so it has to be able to take the focus whatever
  // the base load set.
  ClearFlags(WidgetFlags::NOFOCUS);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The indices below belong to this class's variables; with a source of another class only the
  // text widget's part is loaded.
  if (source_class == nullptr || !source_class->IsA(MultilineEditBoxWidgetClass::kClassHash)) {
    return;
  }
  using C = MultilineEditBoxWidgetClass;
  LoadKeyboardTexts(source, C::keyboard_title_index, C::keyboard_desc_index);
  max_length_ = source->GetValue<VariableType::kInteger>(C::max_length_index);
}

void MultilineEditBoxWidget::RefreshText() {
  keyboard_.Refresh();
}

int32_t MultilineEditBoxWidget::SetTextFormat(const char* text, const char* const*) {
  return SetText(text);
}

// Cuts the text to kMaxTextLength but not to max_length_, which bounds only typing and pasting.
// When ReplaceText returns false, caret and anchor stay and no change event is raised.
int32_t MultilineEditBoxWidget::SetText(const char* text) {
  UnicodeString shown;
  shown.AssignUtf8(text);
  if (shown.Length() > kMaxTextLength) shown.SetLength(kMaxTextLength);
  // A change handler may release the box: it stays until its lines are counted.
  RefPtr<Widget> hold(this);
  if (ReplaceText(std::move(shown))) {
    anchor_ = caret_ = 0;
    RaiseEditChange(*this, 0);
  }
  return static_cast<int32_t>(GetLines().Count());
}

// ---- Write mode and editing ----

void MultilineEditBoxWidget::EnterWriteMode() {
  if (write_mode_) return;
  keyboard_.Show(GetText().sv(), false);
  write_mode_ = true;
}

// The anchor stays where it was, so the units from it to the end become the selection; with the
// anchor at 0 that is the whole text.
void MultilineEditBoxWidget::ActivateWriteMode() {
  EnterWriteMode();
  caret_ = TextLength();
}

void MultilineEditBoxWidget::BuildLines() {
  SplitLines();
}

// Splits the lines first, so that change handlers find lines that fit the new text. The dispatch
// comes last, because a handler may release the box.
bool MultilineEditBoxWidget::FinishEdit(uint8_t finished) {
  BuildLines();
  InvalidateLayout();
  return RaiseEditChange(*this, finished);
}

// Neither splits the lines nor raises the change: the callers do both afterwards through
// FinishEdit. Caret and anchor meet at the start of the range, so anchor 6 and caret 2 both end at
// 2.
bool MultilineEditBoxWidget::DeleteSelection() {
  if (anchor_ == caret_) return false;
  const UnitRange selected = SelectionOf(anchor_, caret_, TextLength());
  EraseUnits(MutableText(selected.lo, selected.Size()), selected);
  anchor_ = caret_ = selected.lo;
  return true;
}

// Cuts the units to the room left: with max_length_ 10 and 8 units present, 5 new units add 2 and
// the caret goes from 8 to 10. When the insertion fails the caret stays; the anchor joins it
// either way.
void MultilineEditBoxWidget::InsertAtCaret(std::u16string_view units) {
  caret_ = std::min(caret_, TextLength());
  units = units.substr(0, std::min<size_t>(units.size(), Room()));
  if (InsertUnits(MutableText(caret_, 0), caret_, units)) {
    caret_ += static_cast<uint32_t>(units.size());
  }
  anchor_ = caret_;
}

// A max_length_ of 0 or less sets no limit of its own. A text already over the limit gives 0
// instead of wrapping round.
uint32_t MultilineEditBoxWidget::Room() const {
  const uint32_t length = TextLength();
  uint32_t limit = kMaxTextLength;
  if (max_length_ > 0) limit = std::min(limit, static_cast<uint32_t>(max_length_));
  return limit > length ? limit - length : 0;
}

MultilineEditBoxWidget::LineColumn MultilineEditBoxWidget::CaretToLineColumn(
    uint32_t position) const {
  const TextLineArray& lines = GetLines();
  uint32_t line = 0;
  for (; line < lines.Count(); ++line) {
    const uint32_t length = lines[line].length;
    if (position <= length) return {line, position};
    position -= length + 1;
  }
  return {line, position};
}

// ---- Geometry ----

bool MultilineEditBoxWidget::GetGeometry(Geometry& out) const {
  const FontProperties& properties = GetFontProperties();
  const TextLineArray& lines = GetLines();
  float dpi = 1.0f;
  auto* workspace =
      ItemCast<WorkspaceWidget>(const_cast<MultilineEditBoxWidget*>(this)->GetWorkspace());
  if (workspace != nullptr) dpi = workspace->GetDpiScale();
  const float px = dpi * GetCurrentFontSize();
  // Written as a negation so that a NaN size fails too. On failure Draw paints nothing, not even
  // the caret, and CaretIndexAt answers 0.
  if (!(px > 0.0f) || properties.font == nullptr || lines.IsEmpty()) return false;
  out.font = properties.font;
  out.style = &properties.style;
  out.px = px;
  out.scale = px / properties.font->GetNativeHeight();
  out.step = out.scale * GetLayoutStyle().line_spacing + px;
  out.ox = dpi * GetOffset().x;
  const float oy = dpi * GetOffset().y;
  out.rect = GetScreenRect();
  out.flags = GetFlags();
  out.top = out.rect.y + oy;
  if ((out.flags & WidgetFlags::VCENTER) != 0) {
    // Three lines of 20 pixels with a step of 24 make a block of 2 * 4 + 60 = 68; in a box 100
    // high it starts 16 below the top, before the offset.
    const auto n = static_cast<float>(lines.Count());
    // The offset counts twice when centred vertically, as the text widget places it.
    out.top =
        out.rect.y + (out.rect.height - ((n - 1.0f) * (out.step - px) + n * px)) * 0.5f + 2.0f * oy;
  }
  return true;
}

float MultilineEditBoxWidget::WidthOf(const Geometry& geometry, const TextLine& line,
                                      uint32_t count) const {
  count = std::min(count, line.length);
  if (count == 0) return 0.0f;
  WidgetTextSize size{0.0f, 0.0f};
  geometry.font->MeasureTextWide(line.text, static_cast<int32_t>(count), size, geometry.scale,
                                 geometry.style);
  return size.width;
}

float MultilineEditBoxWidget::LineX(const Geometry& geometry, const TextLine& line) const {
  const WidgetRect& r = geometry.rect;
  if ((geometry.flags & WidgetFlags::CENTER) != 0) {
    return r.x + geometry.ox + (r.width - WidthOf(geometry, line, line.length)) * 0.5f;
  }
  if ((geometry.flags & WidgetFlags::RALIGN) != 0) {
    return r.x + r.width - WidthOf(geometry, line, line.length) - geometry.ox;
  }
  return r.x + geometry.ox;
}

// Adds up the lines above the point, then the units left of it in its own line. A point above the
// first line counts as on it; one below the last passes them all, so "ab\ncd" sums to 3 + 3 = 6
// and is cut to 5.
uint32_t MultilineEditBoxWidget::CaretIndexAt(float x, float y) const {
  Geometry geometry{};
  if (!GetGeometry(geometry)) return 0;
  const TextLineArray& lines = GetLines();
  uint64_t sum = 0;
  for (uint32_t i = 0; i < lines.Count(); ++i) {
    const TextLine& line = lines[i];
    const float line_top = geometry.top + static_cast<float>(i) * geometry.step;
    if (y > line_top + geometry.step) {
      sum += line.length + 1;
      continue;
    }
    if (line.length == 0) break;
    // The first j whose first j units reach past the point; widths grow with j, so a binary
    // search finds it without measuring every prefix of a long line.
    const float reach = x - LineX(geometry, line);
    // With widths 10, 20 and 30 and a reach of 14, the search ends at 2 and the caret goes to 1,
    // before the unit under the point. A result of length + 1 means the point lies past the whole
    // line.
    uint32_t lo = 1;
    uint32_t hi = line.length + 1;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (reach < WidthOf(geometry, line, mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    sum += lo <= line.length ? lo - 1 : line.length;
    break;
  }
  // Wrapped lines may have no separator after them: never past the text's end.
  return static_cast<uint32_t>(std::min<uint64_t>(sum, TextLength()));
}

// ---- Drawing ----

void MultilineEditBoxWidget::Draw(WidgetDrawContext* context) {
  Geometry geometry{};
  if (context == nullptr || !GetGeometry(geometry)) return;
  const TextLineArray& lines = GetLines();
  const LineColumn caret = CaretToLineColumn(caret_);
  const LineColumn anchor = CaretToLineColumn(anchor_);
  const bool caret_first = caret_ <= anchor_;
  const LineColumn start = caret_first ? caret : anchor;
  const LineColumn end = caret_first ? anchor : caret;
  const FontProperties& properties = GetFontProperties();
  const uint32_t font_colour = (context->widget_flags & WidgetFlags::DISABLED) != 0
                                   ? properties.style.disabled_color
                                   : properties.style.color;
  const uint32_t colour = TintTextColour(font_colour, context->colour);

  const WidgetRect& r = geometry.rect;
  // Stands in for the case that no line holds the caret; the loop replaces it on meeting the
  // caret's line.
  Vector2 caret_at{r.x + geometry.ox,
                   geometry.top + static_cast<float>(caret.line) * geometry.step};
  if ((geometry.flags & WidgetFlags::CENTER) != 0) {
    caret_at.x += r.width * 0.5f;
  } else if ((geometry.flags & WidgetFlags::RALIGN) != 0) {
    caret_at.x = r.x - geometry.ox + r.width;
  }
  WidgetManager* manager = GetWidgetManager();
  const bool show_caret = write_mode_ && manager != nullptr && manager->IsCaretVisible();
  const bool selecting = anchor_ != caret_;

  // Collected in the loop and filled after EndTextPrimitive, so that no polygon is issued while
  // the text primitive is open.
  std::vector<WidgetRect> selection;
  WidgetMatrix identity;
  SetIdentity(identity);
  const bool clipped = IsClippingChildren();
  // The context holds the parent's clip: a clipping box also keeps its lines inside itself.
  const WidgetRect clip = IntersectRects(GetChildClipRect(), context->clip_rect);
  const float clip_bottom = clip.y + clip.height;
  context->BeginTextPrimitive(properties, clipped ? 2 : 0, clipped ? &clip : nullptr, identity);
  for (uint32_t i = 0; i < lines.Count(); ++i) {
    const TextLine& line = lines[i];
    const float x = LineX(geometry, line);
    const float top = geometry.top + static_cast<float>(i) * geometry.step;
    // Has to come before the two skips below: the caret may stand on an empty line or on one
    // outside the clip.
    if (show_caret && i == caret.line) caret_at = {x + WidthOf(geometry, line, caret.column), top};
    if (line.length == 0) continue;
    // A clipped box shows only the lines its clip crosses: a long text draws what is visible.
    if (clipped && (top >= clip_bottom || top + geometry.px <= clip.y)) continue;
    if (selecting && i >= start.line && i <= end.line) {
      // The first line starts at the selection's column and the last one ends at it; lines between
      // are covered whole.
      const float left =
          i == start.line && start.column != 0 ? x + WidthOf(geometry, line, start.column) : x;
      const float right = i == end.line ? x + WidthOf(geometry, line, end.column)
                                        : x + WidthOf(geometry, line, line.length);
      selection.push_back({left, top, right - left, geometry.px});
    }
    context->DrawText(properties, {x, top}, geometry.px, line.text,
                      static_cast<int32_t>(line.length), colour, 0.0f);
  }
  context->EndTextPrimitive(properties);

  for (const WidgetRect& box : selection) {
    const Vector2 quad[4] = {{box.x, box.y},
                             {box.x + box.width, box.y},
                             {box.x + box.width, box.y + box.height},
                             {box.x, box.y + box.height}};
    context->FillPolygon(PointArrayView{quad, 4}, kSelectionColour, {0.0f, 0.0f}, 1.0f);
  }
  if (show_caret) {
    const float uv[2] = {1.0f, 1.0f};
    const Vector2 stroke[2] = {caret_at, {caret_at.x, caret_at.y + geometry.px}};
    context->DrawLine(PointArrayView{stroke, 2}, colour, 1.0f, {0.0f, 0.0f}, 1.0f, false, nullptr,
                      uv);
  }
}

// ---- Keyboard ----

bool MultilineEditBoxWidget::PlaceCaret(int64_t position, bool extend) {
  // The position is signed and 64 bits wide, so a result below 0 stops at 0 instead of wrapping.
  // Returning true marks the key as used even when the caret stays.
  caret_ = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, TextLength()));
  if (!extend) anchor_ = caret_;
  return true;
}

// Backspace and Delete turn write mode on themselves; the arrows return false outside it, while
// Home and End move the caret either way. Shift keeps the anchor and so extends the selection;
// Ctrl moves by words, or to the text's ends with Home and End.
bool MultilineEditBoxWidget::OnKeyDown(uint32_t key, uint32_t modifiers) {
  NotifyTextInput();
  // A change handler may release the box: it stays until this returns.
  RefPtr<Widget> hold(this);
  const bool extend = (modifiers & kKeyModifierShift) != 0;
  const bool words = (modifiers & kKeyModifierCtrl) != 0;
  const uint32_t length = TextLength();
  caret_ = std::min(caret_, length);
  anchor_ = std::min(anchor_, length);
  const TextLineArray& lines = GetLines();
  const LineColumn at = CaretToLineColumn(caret_);
  const int64_t caret = caret_;
  // A view of the text before the edit: erasing may move or shorten the units, so the cases read
  // it only before they erase.
  const std::u16string_view text = GetText().sv();
  switch (key) {
    case Key(InputKey::kBackspace):
      EnterWriteMode();
      // Moving the caret alone turns the word into a selection, which DeleteSelection then
      // removes. The length check keeps length - 1 from wrapping on an empty text.
      if (anchor_ == caret_ && words && length > 0)
        caret_ = ScanBack(text, std::min(caret_, length - 1));
      if (!DeleteSelection() && caret_ > 0) {
        --caret_;
        EraseUnits(MutableText(caret_, 1), {caret_, caret_ + 1});
        anchor_ = caret_;
      }
      return FinishEdit(0);
    case Key(InputKey::kReturn):
      // Enter is used whatever the handlers say: passed on as a select, it would move the caret
      // to the end and select the rest of the text, which the next character would replace.
      FinishEdit(1);
      return true;
    case Key(InputKey::kHome):
      return PlaceCaret(words ? 0 : caret - at.column, extend);
    case Key(InputKey::kUp): {
      if (!write_mode_) return false;
      if (at.line == 0) return PlaceCaret(caret, extend);
      const int64_t previous = lines[at.line - 1].length;
      // In "ab\nwxyz", column 1 is offset 4 and 4 - 2 - 1 = 1 keeps the column; column 4 is offset
      // 7 and 7 - 4 - 1 = 2 is the end of the shorter line.
      return PlaceCaret(at.column < previous ? caret - previous - 1 : caret - at.column - 1,
                        extend);
    }
    case Key(InputKey::kLeft):
      if (!write_mode_) return false;
      if (caret_ == 0) return PlaceCaret(caret, extend);
      return PlaceCaret(words ? ScanBack(text, caret_ - 1) : caret - 1, extend);
    case Key(InputKey::kRight):
      if (!write_mode_) return false;
      if (caret_ >= length) return PlaceCaret(caret, extend);
      return PlaceCaret(words ? ScanForward(text, caret_ + 1) : caret + 1, extend);
    case Key(InputKey::kEnd):
      if (lines.IsEmpty()) return PlaceCaret(caret, extend);
      if (!words && at.line < lines.Count()) {
        return PlaceCaret(caret + lines[at.line].length - at.column, extend);
      }
      return PlaceCaret(length, extend);
    case Key(InputKey::kDown): {
      if (!write_mode_) return false;
      if (at.line + 1 < lines.Count()) {
        const int64_t current = at.line < lines.Count() ? lines[at.line].length : 0;
        const int64_t next = lines[at.line + 1].length;
        // Passes the rest of this line and its separator, then enters the next: in "abcd\nef"
        // offset 3 gives 3 + 1 + 2 + 1 = 7, the shorter line's end.
        return PlaceCaret(caret + 1 + std::min<int64_t>(next, at.column) + (current - at.column),
                          extend);
      }
      const bool ends_with_feed = !text.empty() && text.back() == u'\n';
      return PlaceCaret(ends_with_feed ? length : caret, extend);
    }
    case Key(InputKey::kDelete):
      EnterWriteMode();
      // As with Backspace, the anchor stays behind so that the word becomes the selection to
      // remove.
      if (anchor_ == caret_ && words) caret_ = ScanForward(text, caret_);
      caret_ = std::min(caret_, length);
      if (!DeleteSelection() && caret_ < length) {
        EraseUnits(MutableText(caret_, 1), {caret_, caret_ + 1});
        anchor_ = caret_;
      }
      return FinishEdit(0);
    default:
      return false;
  }
}

bool MultilineEditBoxWidget::OnChar(uint32_t character) {
  if (!write_mode_ || Room() == 0) return false;
  RefPtr<Widget> hold(this);
  WidgetEventKeyPress press(this, 0, 0, character);
  if (DispatchEvent(press)) return true;
  // A handler may have ended write mode or changed the text: go on from what is there now.
  if (!write_mode_) return true;
  const bool control = character < 32 && character != '\n';
  // Just one UTF-16 unit is inserted, so code points above 0xFFFF are refused. The line feed is
  // the one character below 32 let through.
  if (control || character == 127 || character > 0xFFFF) return false;
  DeleteSelection();
  const auto unit = static_cast<char16_t>(character);
  InsertAtCaret(std::u16string_view(&unit, 1));
  FinishEdit(0);
  return true;
}

bool MultilineEditBoxWidget::OnTextInput(const std::u16string& text) {
  if (!write_mode_) return false;
  const uint32_t length = TextLength();
  const UnitRange selected = SelectionOf(anchor_, caret_, length);
  // Counts what remains once the selection is gone: with max_length_ 5, a full box and 2 units
  // selected, 3 remain and up to 2 units go in.
  if (max_length_ > 0 && length - selected.Size() >= static_cast<uint32_t>(max_length_)) {
    return false;
  }
  RefPtr<Widget> hold(this);
  DeleteSelection();
  InsertAtCaret(PrintableUnits(text));
  FinishEdit(0);
  return true;
}

// Works outside write mode too, unlike typing and pasting.
bool MultilineEditBoxWidget::OnClearText() {
  RefPtr<Widget> hold(this);
  caret_ = anchor_ = 0;
  MutableText().SetLength(0);
  FinishEdit(0);
  return true;
}

std::u16string MultilineEditBoxWidget::GetSelectedText() {
  // The range is cut to the text, as substr throws when its start lies past the end.
  const UnitRange selected = SelectionOf(anchor_, caret_, TextLength());
  return std::u16string(GetText().sv().substr(selected.lo, selected.Size()));
}

// ---- Mouse, focus and controller ----

bool MultilineEditBoxWidget::OnFocus(WidgetEventFocus& event) {
  // A focus event about another widget must not make this box the listener. Both paths return
  // false, leaving the event unused.
  if (event.widget != this) return false;
  NotifyTextInput();
  if (InputManager* input = GetInputManager()) input->SetKeyboardListener(this);
  return false;
}

bool MultilineEditBoxWidget::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  if (event.button != 0) return false;
  EnterWriteMode();
  NotifyTextInput();
  // An empty text has no unit to hit, so the caret goes to 0 and no mouse selection starts.
  if (TextLength() != 0) {
    mouse_selecting_ = true;
    caret_ = anchor_ = CaretIndexAt(static_cast<float>(event.x), static_cast<float>(event.y));
  } else {
    caret_ = anchor_ = 0;
  }
  return true;
}

}  // namespace tsr
