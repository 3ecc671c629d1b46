// libFuzzer target: the single-line and the multi-line edit box driven as a user drives them.
// The input is a program of steps: typed characters (any UTF-16 unit, line feeds among them),
// edit and line keys with Shift and Ctrl, pastes of any bytes through the clipboard, copies,
// clicks, double clicks and drags anywhere over the two boxes (a click gives its box the keys),
// key-press handlers that refuse characters or change the text, password on and off, the visible
// limit, the maximum length, SetText and frames that draw the boxes with the default font. After
// every step each caret and anchor lie inside its text, the texts stay within their caps, the
// multi-line box's lines lie inside its text, and a password box never puts its text on the
// clipboard.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ui_fuzz_host.h"
#include "fuzz/ui_fuzz_support.h"
#include "host/ui_host.h"
#include "platform/clipboard.h"
#include "platform/input_manager.h"
#include "platform/ui_window.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/text/edit/edit_box_widget.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"

namespace tsr {
namespace {

constexpr size_t kMaxSteps = 512;
constexpr size_t kMaxPaste = 4096;
constexpr int kMaxFrames = 4;
constexpr float kBoxWidth = 300.0f;
constexpr float kBoxHeight = 40.0f;
// The multi-line box lies below the single-line one.
constexpr float kMultilineTop = 50.0f;
constexpr float kMultilineHeight = 200.0f;
constexpr uint32_t kSceneHeight = static_cast<uint32_t>(kMultilineTop + kMultilineHeight) + 20;
constexpr char kMarker[] = "clipboard-marker";

constexpr uint32_t kEditKeys[] = {
    static_cast<uint32_t>(InputKey::kBackspace), static_cast<uint32_t>(InputKey::kDelete),
    static_cast<uint32_t>(InputKey::kLeft),      static_cast<uint32_t>(InputKey::kRight),
    static_cast<uint32_t>(InputKey::kHome),      static_cast<uint32_t>(InputKey::kEnd),
    static_cast<uint32_t>(InputKey::kReturn),    static_cast<uint32_t>(InputKey::kUp),
    static_cast<uint32_t>(InputKey::kDown)};
constexpr uint32_t kModifierKeys[] = {platform::kUiKeyLeftShift, platform::kUiKeyLeftCtrl};

// Refuses one character; on another it sets the text of the box that is inserting.
class PressHandler : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (!event.IsA(WidgetEventKeyPress::kClassHash)) return false;
    const uint32_t code = static_cast<WidgetEventKeyPress&>(event).code;
    if (code == rewrite) {
      if (auto* box = ItemCast<EditBoxWidget>(event.widget)) box->SetText("rewritten");
      if (auto* box = ItemCast<MultilineEditBoxWidget>(event.widget)) box->SetText("re\nwritten");
    }
    return code == refused;
  }
  uint32_t refused = 0;
  uint32_t rewrite = 0;
};

std::string ClipboardText() {
  std::string text;
  platform::ReadClipboardText(
      [](const char* bytes, size_t length, void* context) {
        static_cast<std::string*>(context)->assign(bytes, length);
      },
      &text);
  return text;
}

class EditBoxRun {
 public:
  explicit EditBoxRun(const fuzz::FuzzSwitches&) : host_(fuzz::SharedUiHost()) {
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, kBoxWidth, kBoxHeight));
    RefPtr<Widget> made = host_.GetManager().CreateWidget(
        EditBoxWidget::kClassHash, &host_.GetWorkspace(), &slot, WidgetFlags::VISIBLE, nullptr, 0);
    box_ = RefPtr<EditBoxWidget>(ItemCast<EditBoxWidget>(made.Get()));
    TSR_FUZZ_CHECK(box_);
    box_->GetFontProperties().SetFont(host_.GetDefaultFont());
    box_->AddHandler(&handler_);
    WidgetSlotPtr lines_slot(new FrameWidgetSlot(0.0f, kMultilineTop, kBoxWidth, kMultilineHeight));
    made =
        host_.GetManager().CreateWidget(MultilineEditBoxWidget::kClassHash, &host_.GetWorkspace(),
                                        &lines_slot, WidgetFlags::VISIBLE, nullptr, 0);
    lines_ = RefPtr<MultilineEditBoxWidget>(ItemCast<MultilineEditBoxWidget>(made.Get()));
    TSR_FUZZ_CHECK(lines_);
    lines_->GetFontProperties().SetFont(host_.GetDefaultFont());
    lines_->AddHandler(&handler_);
    host_.OnFrame();
  }

  ~EditBoxRun() {
    for (Widget* box : {static_cast<Widget*>(box_.Get()), static_cast<Widget*>(lines_.Get())}) {
      box->RemoveHandler(&handler_);
      box->RemoveFromHierarchy();
    }
    box_.Release();
    lines_.Release();
    fuzz::EmptyUiHost(host_);
  }

  void Run(fuzz::FuzzBytes& in) {
    for (size_t step = 0; step < kMaxSteps && !in.Done(); ++step) {
      Step(in);
      Check();
    }
  }

 private:
  void Step(fuzz::FuzzBytes& in) {
    switch (in.Byte() % 12) {
      case 0:
      case 1:
        host_.OnChar(in.Byte());
        break;
      case 2:
        host_.OnChar(in.Word());
        break;
      case 3:
      case 4:
        PressKey(kEditKeys[in.Byte() % std::size(kEditKeys)], in.Byte());
        break;
      case 5: {
        const std::string text = in.Text(in.Below(kMaxPaste));
        platform::PutClipboardText(text.data(), text.size());
        PressKey(platform::kUiKeyV, 2);
        break;
      }
      case 6:
        platform::PutClipboardText(kMarker, sizeof(kMarker) - 1);
        PressKey(platform::kUiKeyC, 2);
        // The multi-line box copies its own text when it holds the keys.
        if (box_->GetObfuscationChar() != 0 &&
            host_.GetInput().GetKeyboardListener() != lines_.Get()) {
          TSR_FUZZ_CHECK(ClipboardText() == kMarker);
        }
        break;
      case 7:
        Mouse(in);
        break;
      case 8:
        handler_.refused = in.Byte();
        handler_.rewrite = in.Byte();
        break;
      case 9:
        box_->SetObfuscationChar(static_cast<char>(in.Bit() ? in.Byte() : 0));
        box_->SetLimitVisible(in.Bit());
        lines_->SetMaxLength(in.Bit() ? static_cast<int32_t>(in.Below(80)) : 0);
        break;
      case 10: {
        const std::string text = in.Text(in.Below(64));
        const uint8_t which = in.Byte();
        if ((which & 1) != 0) {
          lines_->SetText(text.c_str());
          if ((which & 2) != 0) lines_->ActivateWriteMode();
        } else {
          box_->SetText(text.c_str());
          if ((which & 2) != 0) box_->ActivateWriteMode();
        }
        break;
      }
      case 11:
        if (frames_++ < kMaxFrames) host_.OnFrame();
        break;
    }
  }

  // The key with Shift (bit 0) and Ctrl (bit 1) of `modifiers` held.
  void PressKey(uint32_t key, uint8_t modifiers) {
    for (uint32_t i = 0; i < std::size(kModifierKeys); ++i) {
      if ((modifiers >> i) & 1) host_.OnKey(kModifierKeys[i], true);
    }
    host_.OnKey(key, true);
    host_.OnKey(key, false);
    for (uint32_t i = 0; i < std::size(kModifierKeys); ++i) {
      if ((modifiers >> i) & 1) host_.OnKey(kModifierKeys[i], false);
    }
  }

  void Mouse(fuzz::FuzzBytes& in) {
    const int x = static_cast<int>(in.Below(static_cast<uint32_t>(kBoxWidth) + 200)) - 100;
    const int y = static_cast<int>(in.Below(kSceneHeight));
    switch (in.Byte() % 4) {
      case 0:
        host_.OnMouseButton(platform::kUiMouseLeft, true, x, y);
        break;
      case 1:
        host_.OnMouseButton(platform::kUiMouseLeft, false, x, y);
        break;
      case 2:
        host_.OnMouseMove(x, y);
        break;
      case 3:
        host_.OnDoubleClick(platform::kUiMouseLeft, x, y);
        break;
    }
  }

  void Check() const {
    const size_t length = box_->GetInputText().size();
    TSR_FUZZ_CHECK(length <= EditBoxWidget::kMaxTextLength);
    TSR_FUZZ_CHECK(box_->GetCaret() <= length);
    TSR_FUZZ_CHECK(box_->GetAnchor() <= length);
    TSR_FUZZ_CHECK(box_->GetDisplayText().size() == length);

    const std::u16string_view text = lines_->GetText().sv();
    TSR_FUZZ_CHECK(text.size() <= MultilineEditBoxWidget::kMaxTextLength);
    TSR_FUZZ_CHECK(lines_->GetCaret() <= text.size());
    TSR_FUZZ_CHECK(lines_->GetAnchor() <= text.size());
    for (const TextLine& line : lines_->GetLines()) {
      TSR_FUZZ_CHECK(line.text >= text.data() &&
                     line.text + line.length <= text.data() + text.size());
    }
  }

  UiHost& host_;
  RefPtr<EditBoxWidget> box_;
  RefPtr<MultilineEditBoxWidget> lines_;
  PressHandler handler_;
  int frames_ = 0;
};

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tsr::fuzz::StartUiFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tsr::fuzz::RunUiFuzzInput<tsr::EditBoxRun>(data, size);
}
