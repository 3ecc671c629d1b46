// libFuzzer target: the console's input line and log view. The input is a program of steps:
// keys and typed characters through the host's input manager (the console holds the keyboard
// while focused), Enter with command listeners that log back into the console, log lines of any
// bytes and length (also lines that begin with the prompt, which history recall brings into the
// input line), filter clicks, mouse moves and frames that draw the console with the default font.
// No text edit widget exists besides the console's input line.
//
// Switches (TSR_FUZZ_OFF): "long_recall" cuts log lines that begin with the prompt to the input
// line's cap, so recall never brings a longer one back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ui_fuzz_host.h"
#include "fuzz/ui_fuzz_support.h"
#include "host/ui_host.h"
#include "platform/input_manager.h"
#include "system/log/log.h"
#include "system/log/log_history.h"
#include "widgets/console/console_widget.h"
#include "widgets/events/widget_event.h"
#include "widgets/frame/frame_widget_slot.h"

namespace tsr {
namespace {

constexpr size_t kMaxSteps = 512;
constexpr size_t kMaxLogLine = 4096;
constexpr size_t kMaxPromptTail = 1024;
constexpr int kMaxFrames = 4;
constexpr int kWidth = fuzz::kHostWidth;
constexpr int kHeight = fuzz::kHostHeight;
constexpr char kPrompt[] = "ready>";
constexpr size_t kPromptLength = sizeof(kPrompt) - 1;

// The keys the console edits with, most of the time; any other key code now and then.
constexpr uint32_t kEditKeys[] = {
    static_cast<uint32_t>(InputKey::kBackspace), static_cast<uint32_t>(InputKey::kDelete),
    static_cast<uint32_t>(InputKey::kLeft),      static_cast<uint32_t>(InputKey::kRight),
    static_cast<uint32_t>(InputKey::kHome),      static_cast<uint32_t>(InputKey::kEnd),
    static_cast<uint32_t>(InputKey::kUp),        static_cast<uint32_t>(InputKey::kDown)};

// Answers commands and, while it runs, logs into the console it listens to (the console is in
// the middle of handling Enter then).
class EchoingListener : public ConsoleCommandListener {
 public:
  int32_t OnCommand(const char* command) override {
    const char first = command[0];
    if (first == 'E' && console != nullptr) console->AddText(DynStringBase(command), 8);
    if (first == 'L') GetLogHistory().AddEntry(16, 0, StringView(command));
    return first == 'H' ? 1 : 0;
  }

  ConsoleWidget* console = nullptr;
};

// Lines that begin with the prompt cut to the input line's cap, wherever they stand in `text`.
std::string CutLongPromptLines(const std::string& text) {
  std::string cut;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    if (text.compare(start, kPromptLength, kPrompt) == 0) {
      length = std::min<size_t>(length, ConsoleWidget::kMaxInputLength);
    }
    cut.append(text, start, length);
    if (end == text.size()) break;
    cut.push_back('\n');
    start = end + 1;
  }
  return cut;
}

// What holds after every step.
void CheckInputLine(const ConsoleWidget& console, bool long_lines_recalled) {
  const DynStringBase& input = console.GetInputLine();
  TSR_FUZZ_CHECK(input.Length() >= kPromptLength);
  TSR_FUZZ_CHECK(std::string(input.c_str(), kPromptLength) == kPrompt);
  const int32_t typed = static_cast<int32_t>(input.Length() - kPromptLength);
  TSR_FUZZ_CHECK(console.GetCursor() >= 0 && console.GetCursor() <= typed);
  TSR_FUZZ_CHECK(console.GetNextLine() >= 1 && console.GetNextLine() < ConsoleWidget::kLineCount);
  if (!long_lines_recalled) TSR_FUZZ_CHECK(input.Length() <= ConsoleWidget::kMaxInputLength);
}

class ConsoleRun {
 public:
  explicit ConsoleRun(const fuzz::FuzzSwitches& switches)
      : long_recall_(switches.On("long_recall")), host_(fuzz::SharedUiHost()) {
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, kWidth, kHeight));
    RefPtr<Widget> made = host_.GetManager().CreateWidget(
        ConsoleWidget::kClassHash, &host_.GetWorkspace(), &slot, WidgetFlags::VISIBLE, nullptr, 0);
    console_ = RefPtr<ConsoleWidget>(ItemCast<ConsoleWidget>(made.Get()));
    TSR_FUZZ_CHECK(console_);
    listener_.console = console_.Get();
    console_->AddCommandListener(&listener_);
    if (host_.GetDefaultFont() != nullptr) console_->SetFont(host_.GetDefaultFont());
    Focus(true);
  }

  ~ConsoleRun() {
    // The listener goes before the console that calls it.
    if (console_) console_->RemoveFromHierarchy();
    console_.Release();
    fuzz::EmptyUiHost(host_);
  }

  void Run(fuzz::FuzzBytes& in) {
    for (size_t step = 0; step < kMaxSteps && !in.Done(); ++step) {
      Step(in);
      CheckInputLine(*console_, long_recall_);
    }
  }

 private:
  void Step(fuzz::FuzzBytes& in) {
    switch (in.Byte() % 14) {
      case 0:
      case 1:
      case 2:
        host_.OnKey(kEditKeys[in.Byte() % std::size(kEditKeys)], true);
        break;
      case 3:
        host_.OnKey(in.Byte(), in.Bit());
        break;
      case 4:
      case 5:
        host_.OnChar(in.Byte());
        break;
      case 6:
        host_.OnChar(in.Word());
        break;
      case 7:
        host_.OnChar('\r');
        break;
      case 8:
        Log(in.Text(in.Below(kMaxLogLine)), in.Byte(), in.Bit());
        break;
      case 9:
        Log(kPrompt + in.Text(in.Below(kMaxPromptTail)), 4, in.Bit());
        break;
      case 10:
        if (frames_++ < kMaxFrames) host_.OnFrame();
        break;
      case 11:
        host_.OnMouseMove(static_cast<int>(in.Below(kWidth + 40)) - 20, in.Below(kHeight));
        break;
      case 12:
        ClickFilterButton(in.Bit());
        break;
      case 13:
        if (in.Bit()) {
          console_->SetLevelFilter(static_cast<int32_t>(in.Below(72)) - 2, in.Bit());
        } else {
          Focus(in.Bit());
        }
        break;
    }
  }

  // A line of the level bit `level_bit` (0 to 7; above the seven levels now and then), into the
  // console directly or through the log history it listens to.
  void Log(const std::string& bytes, uint8_t level_bit, bool through_history) {
    const std::string text = long_recall_ ? bytes : CutLongPromptLines(bytes);
    const uint32_t level = level_bit >= 8 ? level_bit : 1u << level_bit;
    if (through_history) {
      GetLogHistory().AddEntry(level, 0, StringView(text.data(), text.size()));
    } else {
      DynStringBase line;
      line.Assign(text.data(), static_cast<uint32_t>(text.size()));
      console_->AddText(line, level);
    }
  }

  void ClickFilterButton(bool show) {
    Widget* button = show ? console_->GetShowAllButton() : console_->GetHideAllButton();
    if (button == nullptr) return;
    WidgetEventClick click(button);
    button->DispatchEvent(click);
  }

  void Focus(bool gained) {
    if (gained) {
      WidgetEventFocus event(console_.Get());
      console_->DispatchEvent(event);
    } else {
      WidgetEventFocusLost event(console_.Get());
      console_->DispatchEvent(event);
    }
  }

  bool long_recall_;
  UiHost& host_;
  RefPtr<ConsoleWidget> console_;
  EchoingListener listener_;
  int frames_ = 0;
};

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tsr::fuzz::StartUiFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tsr::fuzz::RunUiFuzzInput<tsr::ConsoleRun>(data, size);
}
