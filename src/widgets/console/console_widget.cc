/*
 * Runs a console over two kinds of text: a ring of log lines filled from the logging thread, and
 * an input line that the keyboard edits. Log events pass through AddText, which cuts them into
 * lines, and StoreLine, which writes each under the lock. Draw copies the visible lines out
 * through CollectShownLines and paints them above the input line and its cursor. Enter sends the
 * input line into the same ring and then to the command listeners, so the Up and Down keys can
 * find old commands there by their prompt. OnSetup makes the filter controls, whose ticks decide
 * what CollectShownLines skips.
 */
#include "widgets/console/console_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "platform/widget_font.h"
#include "system/log/on_log_added.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/font_properties.h"
#include "widgets/events/widget_event.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

constexpr const char* kPrompt = "ready>";
constexpr uint32_t kDebugLevel = 4;
constexpr uint32_t kNormalLevel = 8;

// The level bits of the seven filters, in filter order.
constexpr uint32_t kFilterLevels[ConsoleWidget::kShownLevelCount] = {1, 2, 4, 8, 16, 32, 64};
constexpr const char* kFilterCaptions[ConsoleWidget::kShownLevelCount] = {
    "Spam", "Verbose", "Debug", "Normal", "Warning", "Error", "Fatal"};

// The ring entry after `index` going up (after 255 comes 1) or down (below 1 comes 255).
int32_t StepRing(int32_t index, int32_t step) {
  index += step;
  if (index >= ConsoleWidget::kLineCount) return 1;
  if (index < 1) return ConsoleWidget::kLineCount - 1;
  return index;
}

// Characters the input line takes: "a" to "z", "|", and the blank to "_" except the characters
// the command syntax keeps for itself.
bool IsTypable(uint32_t c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c == '|') return true;
  // Digits, upper-case letters and most punctuation lie in this range. Control characters, the
  // backquote, the braces and the tilde fall outside it and are refused.
  if (c < 0x20 || c > 0x5F) return false;
  switch (c) {
    case '\'':
    case ':':
    case ';':
    case '<':
    case '>':
    case '[':
    case ']':
      return false;
    default:
      return true;
  }
}

}  // namespace

int32_t ConsoleWidget::LogListener::OnEvent(Event& event) {
  if (event.GetTypeKey() == OnLogAdded::kClassHash) {
    // The cast is valid only because the type key was compared first.
    const LogHistoryEntry* entry = static_cast<OnLogAdded&>(event).entry();
    if (entry != nullptr) console_->AddText(entry->text, entry->level);
  }
  return 0;
}

ConsoleWidget::ConsoleWidget() : prompt_(kPrompt) {
  lines_[0].text = kPrompt;
  lines_[0].level = kNormalLevel;
  for (int8_t& state : filter_state_) state = -1;
  // Comes last in the body: from here on the logging thread may call AddText, so the ring must
  // already be set up.
  GetLogHistory().AddListener(&log_listener_);
}

ConsoleWidget::~ConsoleWidget() {
  // First: the logging thread may be inside AddText until the history lets go of us.
  if (LogHistory* history = FindLogHistory()) history->RemoveListener(&log_listener_);
  // The input manager must not keep calling a destroyed listener, nor a button someone else
  // still holds.
  ReleaseKeyboard();
  for (RefPtr<Widget>* button : {&show_all_button_, &hide_all_button_}) {
    if (*button) (*button)->RemoveHandler(this);
  }
  SetFont(nullptr);
}

void ConsoleWidget::SetFont(WidgetFont* font) {
  if (font == font_) return;
  AddFontReference(font);
  // font_ names the new font before the old reference goes, so the member does not point at a font
  // that this release may free.
  WidgetFont* previous = std::exchange(font_, font);
  ReleaseFontReference(previous);
}

void ConsoleWidget::ReleaseKeyboard() {
  InputManager* input = GetInputManager();
  // Another listener may have taken the keyboard since, and it must keep it; only our own
  // registration is cleared.
  if (input != nullptr && input->GetKeyboardListener() == this) input->SetKeyboardListener(nullptr);
}

void ConsoleWidget::StoreLine(DynStringBase text, uint32_t level) {
  {
    CriticalSectionGuard guard(lines_lock_);
    Line& line = lines_[next_line_];
    std::swap(line.text, text);
    line.level = level;
    // After entry 255 comes 1 and not 0, so log lines do not overwrite the input line. Once the
    // ring is full, the entry replaced is the oldest.
    next_line_ = next_line_ + 1 >= kLineCount ? 1 : next_line_ + 1;
  }
  // `text` now holds the replaced string: released here, outside the lock.
}

// Each break closes the line before it, and what follows the last break is stored on its own. For
// "ab\ncd" the break at 2 stores "ab" and moves line_start to 3, then the remaining 5 - 3 = 2
// characters give "cd". A break at the very end adds no further line, and an empty text stores
// nothing.
void ConsoleWidget::AddText(const DynStringBase& text, uint32_t level) {
  const char* chars = text.c_str();
  const uint32_t length = text.Length();
  uint32_t line_start = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (chars[i] != '\n') continue;
    DynStringBase line;
    line.Assign(chars + line_start, i - line_start);
    StoreLine(std::move(line), level);
    line_start = i + 1;
  }
  if (line_start >= length) return;
  if (line_start == 0) {
    StoreLine(text, level);  // no line break: share the caller's string
    return;
  }
  DynStringBase rest;
  rest.Assign(chars + line_start, length - line_start);
  StoreLine(std::move(rest), level);
}

DynStringBase ConsoleWidget::GetLine(int32_t index, uint32_t* level) const {
  // A bad index gives an empty string and leaves *level as the caller set it.
  if (index < 0 || index >= kLineCount) return {};
  CriticalSectionGuard guard(lines_lock_);
  if (level != nullptr) *level = lines_[index].level;
  // The returned copy is made before the guard goes out of scope, so the logging thread cannot
  // replace the entry halfway.
  return lines_[index].text;
}

void ConsoleWidget::SetInputLine(const char* text, uint32_t length) {
  lines_[0].text.Assign(text, length);
}

bool ConsoleWidget::OnChar(uint32_t character) {
  if (character == '\r') {
    // Enter after a bare prompt is taken but neither logged nor offered to the listeners.
    if (InputLength() > prompt_length_) {
      // Must be taken before the input line is reset. `command` points into this string, so it
      // stays valid even if a listener changes the console's input.
      const DynStringBase entered = lines_[0].text;  // shares; the edits below copy
      AddText(entered, kDebugLevel);
      cursor_ = 0;
      // From 0 the next Up looks first at entry 1 and the next Down at entry 255.
      history_index_ = 0;
      SetInputLine(prompt_.c_str(), prompt_length_);
      const char* command = entered.c_str() + prompt_length_;
      if (*command != '\0') {
        // A listener may drop the last reference to this console: it stays until they are done.
        RefPtr<Widget> hold(this);
        // The result true lets the round go on to the next listener; a listener that returns 1
        // makes it false and ends the round.
        command_listeners_.Notify([command](ConsoleCommandListener* listener) {
          return listener->OnCommand(command) != 1;
        });
      }
    }
    return true;
  }
  if (!IsTypable(character)) return false;
  // The limit counts the prompt too, so 254 - 6 = 248 characters can be typed. In a full line the
  // character is dropped, yet the result is still true.
  if (InputLength() < kMaxInputLength) {
    // cursor_ counts from the end of the prompt. With "ready>hlp" and the cursor at 1, an "e" goes
    // in at 6 + 1 = 7, which gives "ready>help" and moves the cursor to 2.
    EditInputLine(prompt_length_ + static_cast<uint32_t>(cursor_), 0, static_cast<char>(character));
    ++cursor_;
  }
  return true;
}

// The input line can be longer than typing allows: Up and Down recall whole log lines.
void ConsoleWidget::EditInputLine(uint32_t at, uint32_t erase, char insert) {
  const DynStringBase& line = lines_[0].text;
  std::string edited(line.c_str(), line.Length());
  // A position equal to the size is allowed: it erases nothing and appends. Beyond it
  // std::string::erase would throw.
  if (at > edited.size()) return;
  edited.erase(at, erase);
  if (insert != '\0') edited.insert(edited.begin() + at, insert);
  SetInputLine(edited.data(), static_cast<uint32_t>(edited.size()));
}

bool ConsoleWidget::OnKeyDown(uint32_t key, uint32_t /*modifiers*/) {
  const uint32_t length = InputLength();
  // Cannot wrap below zero: the input line starts as the prompt, edits happen behind it, and
  // recalled lines are at least as long as it.
  const int32_t typed = static_cast<int32_t>(length - prompt_length_);
  const auto remove_at = [&](uint32_t at) { EditInputLine(at, 1, '\0'); };
  switch (static_cast<InputKey>(key)) {
    case InputKey::kBackspace:
      if (cursor_ > 0) {
        // The character to remove stands before the cursor, so the cursor steps back first: from 3
        // it goes to 2, and position 6 + 2 = 8 is erased. Delete erases at the cursor and leaves
        // it in place.
        --cursor_;
        remove_at(prompt_length_ + static_cast<uint32_t>(cursor_));
      }
      return true;
    case InputKey::kDelete:
      if (prompt_length_ + static_cast<uint32_t>(cursor_) < length) {
        remove_at(prompt_length_ + static_cast<uint32_t>(cursor_));
      }
      return true;
    case InputKey::kLeft:
      if (cursor_ > 0) --cursor_;
      return true;
    case InputKey::kRight:
      if (cursor_ < typed) ++cursor_;
      return true;
    case InputKey::kHome:
      cursor_ = 0;
      return false;
    case InputKey::kEnd:
      cursor_ = typed;
      return false;
    case InputKey::kReturn:  // comes again as the character '\r'
      return false;
    case InputKey::kUp:
      SearchHistory(1);
      return true;
    case InputKey::kDown:
      SearchHistory(-1);
      return true;
  }
  return false;
}

// Entered commands are in the ring with the prompt in front (OnChar logs them so): the search
// looks for lines that begin with the prompt.
void ConsoleWidget::SearchHistory(int32_t step) {
  DynStringBase found;
  int32_t index = history_index_;
  {
    CriticalSectionGuard guard(lines_lock_);
    // The ring has 255 entries, so this many steps reach each of them, the current one included. A
    // single matching line is therefore found again on every key press, and without a match the
    // loop still ends.
    for (int32_t i = 0; i < kLineCount; ++i) {
      index = StepRing(index, step);
      const DynStringBase& text = lines_[index].text;
      if (text.Length() >= prompt_length_ &&
          std::memcmp(text.c_str(), prompt_.c_str(), prompt_length_) == 0) {
        // Copied under the lock, because the logging thread may replace the entry as soon as the
        // guard is gone.
        found = text;
        break;
      }
    }
  }
  // Without a match the input line, the cursor and the place in the history all stay as they were.
  if (found.IsEmpty()) return;
  history_index_ = index;
  lines_[0].text = found;
  // Puts the cursor behind the last character: "ready>help" has 10 characters, so it becomes 10 -
  // 6 = 4.
  cursor_ = static_cast<int32_t>(found.Length() - prompt_length_);
}

// Gives the position of the highest set bit: 16 halves to 8, 4, 2 and 1, which makes 4. Levels 0
// and 1 both give 0, and a mixed value such as 6 counts as its highest bit, 2.
int32_t ConsoleWidget::LevelBitNumber(uint32_t level) {
  int32_t bit = 0;
  while (level > 1) {
    level >>= 1;
    ++bit;
  }
  return bit;
}

uint32_t ConsoleWidget::LevelColor(uint32_t level) {
  // Compares the whole value, unlike LevelBitNumber: 12 has the bit number of level 8, which is 3,
  // but gets the default colour.
  switch (level) {
    case 1:
      return 0xFFAAAAAA;
    case 2:
      return 0xFFCCCCCC;
    case 4:
      return 0xFF33FF33;
    case 8:
      return 0xFFFFFFFF;
    case 16:
      return 0xFFFFFF00;
    case 32:
      return 0xFFFF0000;
    case 64:
      return 0xFFFF3300;
    default:
      return 0xE0E0E000;
  }
}

void ConsoleWidget::SetLevelFilter(int32_t bit_number, bool ticked) {
  if (bit_number < 0 || bit_number >= kLevelFilterCount) return;
  // Stored even when there is no check box, since IsLevelHidden falls back on this state.
  filter_state_[bit_number] = ticked ? 1 : 0;
  if (auto* box = ItemCast<CheckBoxWidget>(level_filters_[bit_number].Get())) {
    box->SetChecked(ticked);
  }
}

bool ConsoleWidget::IsLevelHidden(uint32_t level) const {
  const int32_t bit = LevelBitNumber(level);
  if (bit >= kLevelFilterCount) return false;
  // A check box the user clicked holds the state.
  if (const auto* box = ItemCast<CheckBoxWidget>(level_filters_[bit].Get())) {
    return !box->IsChecked();
  }
  // Only 0 hides. The state -1 of a filter that was never made shows the line, just as 1 does.
  return filter_state_[bit] == 0;
}

void ConsoleWidget::TickAllFilters(bool ticked) {
  for (int32_t bit = 0; bit < kLevelFilterCount; ++bit) {
    // Filters in state -1 are passed over, because SetLevelFilter would bring them into existence.
    if (filter_state_[bit] >= 0) SetLevelFilter(bit, ticked);
  }
}

// Walks back from the newest line to find how many visible lines fit and where the oldest of them
// lies, then walks forward from there and copies them. The lock is held across both walks, so the
// entries cannot shift between counting and copying.
int32_t ConsoleWidget::CollectShownLines(float height, float row_height, ShownLine* out) const {
  CriticalSectionGuard guard(lines_lock_);
  int32_t count = 0;
  int32_t oldest = next_line_;
  float used = 2.0f * row_height;  // the input line and one row of margin
  int32_t index = next_line_;
  // One pass over the ring at most: with every line hidden no empty entry ends the walk.
  for (int32_t walked = 0; walked < kLineCount - 1; ++walked) {
    index = StepRing(index, -1);
    const Line& line = lines_[index];
    if (line.text.IsEmpty()) break;
    if (IsLevelHidden(line.level)) continue;
    // A line is taken while the room used so far is below the height. With height 100 and rows of
    // 16, `used` starts at 32 and reaches 96 after four lines, so a fifth still goes in and the
    // walk stops at 112.
    if (height <= used) break;
    used += row_height;
    oldest = index;
    ++count;
  }
  // Oldest first.
  index = oldest;
  for (int32_t filled = 0; filled < count; index = StepRing(index, 1)) {
    const Line& line = lines_[index];
    // Must be the same test as in the first walk, or the number of lines copied would not match
    // `count`.
    if (IsLevelHidden(line.level)) continue;
    out[filled].entry = index;
    out[filled].text = line.text;
    out[filled].level = line.level;
    ++filled;
  }
  return count;
}

uint32_t ConsoleWidget::PackColor(const WidgetColor& color) {
  const auto channel = [](float value) {
    // Clamping keeps each channel within 8 bits, so it cannot spill into its neighbour. Alpha 1
    // and red 0.5 with no green or blue give 255 and 128, packed as 0xFF800000.
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

void ConsoleWidget::Draw(WidgetDrawContext* context) {
  ImageWidget::Draw(context);
  if (font_ == nullptr || context == nullptr) return;
  // Rectangles are in pixels when drawing: the text follows the workspace's DPI scale.
  float size = kTextSize;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) size *= workspace->GetDpiScale();
  // Row spacing is the text size plus two pixels, as a whole number: 14 gives 16, and at a DPI
  // scale of 1.5 the size 21 gives 23.
  const float row = static_cast<float>(SaturatingCast<int32_t>(size + 2.0f));
  const WidgetRect& rect = GetScreenRect();
  ShownLine shown[kLineCount];
  // Works on copies, so the lock is already free while the text is drawn and logging does not have
  // to wait for it.
  const int32_t count = CollectShownLines(rect.height, row, shown);

  FontProperties properties;
  properties.SetFont(font_);
  WidgetMatrix text_transform;
  SetIdentity(text_transform);
  float y = rect.y;
  for (int32_t i = 0; i < count; ++i) {
    context->BeginTextPrimitive(properties, 2, &context->clip_rect, text_transform);
    context->DrawTextVariant(properties, Vector2{rect.x, y}, size, shown[i].text.c_str(),
                             static_cast<int32_t>(shown[i].text.Length()),
                             LevelColor(shown[i].level), 0.0f);
    y += row;
  }

  const DynStringBase input = lines_[0].text;
  context->DrawTextWithFont(font_, Vector2{rect.x, y}, size, input.c_str(),
                            static_cast<int32_t>(input.Length()), kInputLineColor, 0.0f);
  WidgetTextSize typed{0.0f, 0.0f};
  // Measures the prompt and the characters before the cursor, for example 6 + 2 = 8 characters at
  // cursor 2. That width is where the underscore marking the cursor is drawn.
  MeasureTextSizeWithFont(&typed, font_, input.c_str(),
                          static_cast<int32_t>(prompt_length_) + cursor_, size);
  context->DrawTextWithFont(font_, Vector2{rect.x + typed.width, y}, size, "_", 1,
                            PackColor(GetColor()), 0.0f);
}

void ConsoleWidget::ShowFilterControls(bool visible) {
  for (int32_t i = 0; i < kShownLevelCount; ++i) {
    if (level_filters_[i]) level_filters_[i]->SetVisible(visible);
  }
  if (show_all_button_) show_all_button_->SetVisible(visible);
  if (hide_all_button_) hide_all_button_->SetVisible(visible);
}

void ConsoleWidget::OnSetup() {
  WidgetManager* manager = GetWidgetManager();
  // A font set before the setup is kept; the manager's default only fills the gap.
  if (manager != nullptr && font_ == nullptr) SetFont(manager->GetDefaultFont());
  // A visible control of the kind in the debug UI's style; null when the manager makes none.
  const auto make = [&](uint32_t type_id) -> RefPtr<Widget> {
    if (manager == nullptr) return {};
    RefPtr<Widget> made = manager->CreateWidget(type_id, this, nullptr, 0, nullptr, 0);
    if (!made || !made->IsA(type_id)) return {};
    made->SetVisible(true);
    if (auto* control = ItemCast<UIWidget>(made.Get())) control->SetStyleByName("debugUI");
    return made;
  };
  const auto make_button = [&](const char* caption) -> RefPtr<Widget> {
    RefPtr<Widget> button = make(ButtonWidget::kClassHash);
    if (!button) return {};
    RefPtr<TextWidget> text =
        CreateTextWidget(*manager, button.Get(), nullptr, WidgetFlags::VISIBLE, nullptr, 0);
    if (text) {
      text->SetText(caption);
      text->SetExactFontSize(static_cast<int32_t>(kTextSize));
    }
    // Makes the button's clicks arrive in OnClick. The destructor takes this handler off again, as
    // the button may outlive the console.
    button->AddHandler(this);
    return button;
  };
  show_all_button_ = make_button("Show all");
  for (int32_t i = 0; i < kShownLevelCount; ++i) {
    level_filters_[i] = make(CheckBoxWidget::kClassHash);
    if (auto* box = ItemCast<CheckBoxWidget>(level_filters_[i].Get())) {
      box->SetText(kFilterCaptions[i]);
    }
    // Runs even if the check box could not be made, so the filter exists and counts as ticked.
    SetLevelFilter(LevelBitNumber(kFilterLevels[i]), true);
  }
  hide_all_button_ = make_button("Hide all");
  // The controls start hidden; OnMouseMove shows them when the pointer nears the right edge.
  ShowFilterControls(false);
}

void ConsoleWidget::RemoveAllHandlers() {
  Widget::RemoveAllHandlers();
  ReleaseKeyboard();
}

bool ConsoleWidget::OnClick(WidgetEventClick& event) {
  // The null test matters because a button that was never made is null as well, and an event
  // without a widget would match it. Check boxes need no branch here, since IsLevelHidden reads
  // their state directly.
  if (event.widget != nullptr && event.widget == show_all_button_.Get()) TickAllFilters(true);
  if (event.widget != nullptr && event.widget == hide_all_button_.Get()) TickAllFilters(false);
  return true;
}

bool ConsoleWidget::OnFocus(WidgetEventFocus& event) {
  if (InputManager* input = GetInputManager()) input->SetKeyboardListener(this);
  return true;
}

bool ConsoleWidget::OnFocusLost(WidgetEventFocusLost& event) {
  if (InputManager* input = GetInputManager()) input->SetKeyboardListener(nullptr);
  return true;
}

bool ConsoleWidget::OnMouseMove(WidgetEventMouseMove& event) {
  const WidgetRect& rect = GetScreenRect();
  // Shows the controls only in the strip along the right edge: for a console at x 0 and 800 wide,
  // from beyond 800 - 120 = 680. Moving left of it hides them again.
  ShowFilterControls(static_cast<float>(event.x) > rect.x + rect.width - kFilterEdgeWidth);
  return true;
}

void ConsoleWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    InheritVariables(parent);
    return;
  }
  ImageWidgetClass::RegisterVariables(registry, nullptr);
}

}  // namespace tsr
