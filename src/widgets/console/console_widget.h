#pragma once
// ConsoleWidget: the in-game console. It shows the most recent engine log lines in a ring,
// coloured by level and filtered by level, and an input line after the prompt "ready>" in which
// the user types commands. Entered commands are echoed into the ring and offered to the command
// listeners. It takes the keyboard through the input manager while it has the focus, and it is
// a listener of the process-wide log history from construction to destruction.
//
//   RefPtr<Widget> console(new ConsoleWidget());
//   static_cast<ConsoleWidget*>(console.Get())->AddCommandListener(&shell);

#include <cstdint>

#include "platform/input_manager.h"
#include "system/containers/generic_array.h"
#include "system/containers/listener_list.h"
#include "system/log/log_history.h"
#include "system/strings/dyn_string.h"
#include "system/strings/local_string.h"
#include "system/threads/critical_section.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/image/image_widget.h"
#include "widgets/image/image_widget_class.h"

namespace tsr {

class WidgetFont;

// Receives the commands entered in a console.
class ConsoleCommandListener {
 public:
  virtual ~ConsoleCommandListener() = default;
  // 1 when the command was handled; later listeners are then not asked.
  virtual int32_t OnCommand(const char* command) = 0;
};

// Drawn over an image widget: its picture first, then the text.
class ConsoleWidget : public ImageWidget, public KeyboardListener {
  TSR_TYPED_ITEM(ConsoleWidget, ImageWidget);

 public:
  static constexpr int32_t kLineCount = 256;  // entry 0 is the input line, 1..255 the ring
  static constexpr uint32_t kMaxInputLength = 254;
  static constexpr int32_t kLevelFilterCount = 65;
  static constexpr int32_t kShownLevelCount = 7;  // SPAM .. FATAL
  static constexpr uint32_t kInputLineColor = 0xFF333333;
  static constexpr float kFilterEdgeWidth = 120.0f;
  static constexpr float kTextSize = 14.0f;

  ConsoleWidget();
  ~ConsoleWidget() override;

  int32_t GetChildCapacity() const override { return kUnlimitedChildren; }
  void Draw(WidgetDrawContext* context) override;
  void OnSetup() override;
  void RemoveAllHandlers() override;

  bool OnClick(WidgetEventClick& event) override;
  bool OnFocus(WidgetEventFocus& event) override;
  bool OnFocusLost(WidgetEventFocusLost& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override;

  bool OnKeyDown(uint32_t key, uint32_t modifiers) override;
  bool OnChar(uint32_t character) override;
  using Widget::OnKeyDown;

  // Splits `text` at each "\n" and appends the lines to the ring at `level`. A text without a
  // line break is stored as is (the entry shares it). Safe on any thread.
  void AddText(const DynStringBase& text, uint32_t level);
  void ShowFilterControls(bool visible);

  // Listeners are asked in the order they were added; one added while a command is offered is
  // asked from the next command on, one removed meanwhile is not asked again.
  void AddCommandListener(ConsoleCommandListener* listener) { command_listeners_.Add(listener); }
  void RemoveCommandListener(ConsoleCommandListener* listener) {
    command_listeners_.Remove(listener);
  }

  // Ticks or clears level filter `bit_number` (0 SPAM .. 6 FATAL); a filter that does not exist
  // is made.
  void SetLevelFilter(int32_t bit_number, bool ticked);
  // Whether a line of `level` is hidden: its filter exists and is not ticked.
  bool IsLevelHidden(uint32_t level) const;

  // A copy of ring entry `index` (0 is the input line).
  DynStringBase GetLine(int32_t index, uint32_t* level = nullptr) const;
  const DynStringBase& GetInputLine() const { return lines_[0].text; }
  int32_t GetNextLine() const { return next_line_; }
  int32_t GetCursor() const { return cursor_; }
  int32_t GetHistoryIndex() const { return history_index_; }
  WidgetFont* GetFont() const { return font_; }
  // Holds `font` with a reference (null: no font, the console then draws no text).
  void SetFont(WidgetFont* font);
  Widget* GetShowAllButton() const { return show_all_button_.Get(); }
  Widget* GetHideAllButton() const { return hide_all_button_.Get(); }

  // One line the view shows, copied out of the ring (the copy shares the text).
  struct ShownLine {
    int32_t entry = 0;
    DynStringBase text;
    uint32_t level = 0;
  };
  // The lines the view shows, oldest first, for a view `height` high with rows `row_height`
  // apart: at most one pass over the ring, hidden lines taking no room. `out` has room for
  // kLineCount - 1 lines; returns the count.
  int32_t CollectShownLines(float height, float row_height, ShownLine* out) const;

  // The bit number of a level value: how often it halves while above 1 (SPAM 0 .. FATAL 6).
  static int32_t LevelBitNumber(uint32_t level);
  // The packed 0xAARRGGBB colour of a line of `level`.
  static uint32_t LevelColor(uint32_t level);
  // A widget colour packed as 0xAARRGGBB, each channel x 255 rounded.
  static uint32_t PackColor(const WidgetColor& color);

 private:
  struct Line {
    DynStringBase text;
    uint32_t level = 0;
  };
  // The engine event handler part: log lines arrive as OnLogAdded on the logging thread.
  class LogListener : public EventHandler {
   public:
    explicit LogListener(ConsoleWidget* console) : console_(console) {}
    int32_t OnEvent(Event& event) override;

   private:
    ConsoleWidget* console_;
  };

  // Puts one line into the ring under the lock; the replaced string is released after it.
  void StoreLine(DynStringBase text, uint32_t level);
  void SetInputLine(const char* text, uint32_t length);
  // Erases `erase` characters at `at` of the input line, then inserts `insert` there unless it
  // is NUL.
  void EditInputLine(uint32_t at, uint32_t erase, char insert);
  uint32_t InputLength() const { return lines_[0].text.Length(); }
  void SearchHistory(int32_t step);
  void TickAllFilters(bool ticked);
  void ReleaseKeyboard();

  // Guards entries 1..255 and next_line_: the logging thread writes them while the
  // user-interface thread reads. Entry 0 is the user-interface thread's alone.
  mutable CriticalSection lines_lock_;
  Line lines_[kLineCount];
  WidgetFont* font_ = nullptr;  // counted (AddFontReference)
  int32_t history_index_ = 1;
  int32_t next_line_ = 1;
  int32_t cursor_ = 0;
  LocalString<32> prompt_;
  uint32_t prompt_length_ = 6;
  RefPtr<Widget> level_filters_[kLevelFilterCount];
  // The state of each level filter: -1 none, 0 cleared, 1 ticked; the check box, once made,
  // holds it (the user may click it).
  int8_t filter_state_[kLevelFilterCount];
  RefPtr<Widget> hide_all_button_;
  RefPtr<Widget> show_all_button_;
  ListenerList<ConsoleCommandListener*> command_listeners_;
  LogListener log_listener_{this};
};

class ConsoleWidgetClass : public ImageWidgetClass {
  TSR_TYPED_ITEM(ConsoleWidgetClass, ImageWidgetClass);

 public:
  using ImageWidgetClass::ImageWidgetClass;

  const char* GetCategory() const override { return "Hidden"; }
  uint32_t GetWidgetTypeId() const override { return ConsoleWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "ConsoleWidget"; }
  int32_t GetMaxChildren() const override { return Widget::kUnlimitedChildren; }
  Widget* CreateWidget() override { return new ConsoleWidget(); }
  // No property of its own: with a parent only the parent's variables, else the image widget's.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

}  // namespace tsr
