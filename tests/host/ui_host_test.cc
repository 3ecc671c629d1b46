/*
 * Drives a UiHost the way a window would, through sizes, frames, mouse, wheel, keys, characters
 * and arrows, then checks the focus, the widget tree, the painted pixels and the host's callbacks.
 * The fixture puts three pads into the workspace that write the events they receive into one
 * shared log, so a test can compare the order of events across pads. Slots take reference units
 * while mouse input and image pixels are in window pixels; at 960 x 540 a slot value is halved. A
 * frame has to run after widgets are added, since that lays them out and paints them.
 */
#include "host/ui_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/edit_box_test_input.h"
#include "host/png_file.h"
#include "platform/clipboard.h"
#include "platform/input_manager.h"
#include "platform/render.h"
#include "platform/render/software_texture.h"
#include "reflection/containers/base_container.h"
#include "support/files/temp_dir.h"
#include "support/worlds/camera_world.h"
#include "widgets/console/console_widget.h"
#include "widgets/dbgui/dbgui.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/draw_test_tools.h"
#include "widgets/events/widget_event.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/image/image_widget.h"
#include "widgets/library/render/render_target_widget.h"
#include "widgets/render_target/render_target_texture.h"
#include "widgets/render_target/rt_texture_widget.h"
#include "widgets/slots/widget_tooltip_class.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_tooltip.h"

namespace tsr {
namespace {

// A frame that takes the focus, fills its rectangle in its colour and records the mouse events
// it is offered.
class Pad : public FrameWidget {
  TSR_TYPED_ITEM(Pad, FrameWidget);

 public:
  // The log is borrowed, not owned. The fixture hands one log to all its pads, which is what makes
  // the order between pads visible.
  explicit Pad(std::vector<std::string>* log) : log_(log) {}
  bool IsFocusableByDefault() const override { return true; }
  // Fills with the context's colour rather than a fixed one, so the red set in Add is what the
  // pixel test reads back.
  void Draw(WidgetDrawContext* context) override {
    test::FillRectInContextColour(context, GetScreenRect());
  }
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override {
    return Record("down" + std::to_string(event.button), event);
  }
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override {
    return Record("up" + std::to_string(event.button), event);
  }
  bool OnClick(WidgetEventClick& event) override { return Record("click", event); }
  bool OnMouseMove(WidgetEventMouseMove& event) override { return Record("move", event); }
  bool OnMouseWheel(WidgetEventMouseWheel& event) override {
    // The sign alone picks the name: -1.0 gives "wheel-down" and 1.0 gives "wheel-up".
    return Record(event.wheel > 0.0f ? "wheel-up" : "wheel-down", event);
  }
  bool OnDoubleClick(WidgetEventMouseDoubleClick& event) override {
    return Record("double", event);
  }
  // SELECT is used, BACK not; the arrows keep the focus navigation.
  bool OnController(WidgetEventController& event) override {
    if (event.control == ControlID::SELECT) return Record("select", event);
    // Record returns true, so the negation logs the event and still reports it as unused. That
    // lets a test see Escape reach the pad and then go on to the host's hook.
    if (event.control == ControlID::BACK) return !Record("back", event);
    return FrameWidget::OnController(event);
  }

 private:
  // Writes an entry such as "down0 A 60,60": kind with button, pad name, position. It returns true
  // so that a handler can log an event and claim it in one expression.
  bool Record(const std::string& kind, const WidgetEvent& event) {
    log_->push_back(kind + " " + GetName() + " " + std::to_string(event.x) + "," +
                    std::to_string(event.y));
    return true;
  }
  std::vector<std::string>* log_;
};

// Stands in for a text field as the keyboard listener. It claims only the Left key, so a test can
// tell keys that stop at the listener from keys the host passes further on.
class RecordingKeyboard : public KeyboardListener {
 public:
  bool OnKeyDown(uint32_t key, uint32_t modifiers) override {
    // The modifier part is left out when no bit is set: a plain Left gives "key 203", with Shift
    // held "key 203 mod 2".
    seen.push_back("key " + std::to_string(key) +
                   (modifiers != 0 ? " mod " + std::to_string(modifiers) : ""));
    return key == static_cast<uint32_t>(InputKey::kLeft);
  }
  bool OnChar(uint32_t character) override {
    seen.push_back("char " + std::to_string(character));
    return true;
  }
  bool OnTextInput(const std::u16string& text) override {
    // Each UTF-16 unit is narrowed to one char, so the record is faithful for ASCII text only.
    seen.push_back("text " + std::string(text.begin(), text.end()));
    return true;
  }
  std::u16string GetSelectedText() override { return selected; }
  std::vector<std::string> seen;
  std::u16string selected;
};

// A 960 x 540 window (DPI scale 0.5): pads A over B at the left, C right of A.
class UiHostTest : public testing::Test {
 protected:
  UiHostTest() : ui_(960, 540) {
    // The hook is set once ui_ is already built, so reports_ holds nothing from the construction
    // itself, only what later input causes.
    ui_.report = [this](const std::string& line) { reports_.push_back(line); };
    // In pixels A covers (50, 50) to (150, 100), B (50, 150) to (150, 200) and C (300, 50) to
    // (400, 100). The mouse positions in the tests are chosen from these.
    a_ = Add("A", 100, 100);
    b_ = Add("B", 100, 300);
    c_ = Add("C", 600, 100);
    ui_.OnFrame();  // the layout pass puts the pads in pixels
  }

  // The local reference ends with this function, so the returned pointer is good only while the
  // workspace holds the pad as its child.
  Widget* Add(const char* name, float x, float y) {
    RefPtr<Pad> pad(new Pad(&events_));
    pad->SetName(name);
    pad->SetFlags(WidgetFlags::VISIBLE);
    pad->SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    WidgetSlotPtr slot(new FrameWidgetSlot(x, y, 200, 100));
    ui_.GetWorkspace().AddChild(pad.Get(), slot);
    return pad.Get();
  }

  UiHost ui_;
  std::vector<std::string> reports_;
  std::vector<std::string> events_;
  Widget* a_ = nullptr;
  Widget* b_ = nullptr;
  Widget* c_ = nullptr;
};

// The pixel at (x, y) as 0xAARRGGBB.
uint32_t PixelAt(const platform::UiImage& image, int x, int y) {
  // The stride counts bytes, not pixels, and a pixel is four bytes in the order blue, green, red,
  // alpha. Pixel (10, 10) therefore starts at byte 10 * stride + 40.
  const uint8_t* p = image.pixels + y * image.stride + x * 4;
  // Alpha is widened to unsigned before the shift, because 0xFF << 24 does not fit a signed int.
  return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

TEST_F(UiHostTest, WindowSizeGivesTheDpiScaleAndTheImage) {
  EXPECT_FLOAT_EQ(ui_.GetWorkspace().GetDpiScale(), 0.5f);
  platform::UiImage image = ui_.GetImage();
  EXPECT_EQ(image.width, 960);
  EXPECT_EQ(image.height, 540);
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(PixelAt(image, 10, 10), UiHost::kBackground);
  EXPECT_EQ(PixelAt(image, 100, 75), 0xFFFF0000u) << "inside A, drawn by the frame update";

  // 2880 / 1920 and 1620 / 1080 both give 1.5, the scale expected in the report.
  ui_.OnSize(2880, 1620);
  ui_.OnSize(0, 100);  // refused
  ui_.OnFrame();
  EXPECT_EQ(ui_.GetWorkspace().GetWidth(), 2880);
  // A single entry shows that the refused size changed no scale and reported nothing.
  EXPECT_EQ(reports_, (std::vector<std::string>{"dpi: 1.5"}));
  image = ui_.GetImage();
  EXPECT_EQ(image.width, 2880);
  EXPECT_EQ(image.height, 1620);
  // The workspace draws into a target of the window's size, made by the installed renderer.
  EXPECT_EQ(GetRenderer(), &ui_.GetRenderer());
  ASSERT_NE(ui_.GetWorkspace().GetRenderTarget(), nullptr);
  EXPECT_EQ(ui_.GetWorkspace().GetRenderTarget()->GetWidth(), 2880u);
  // The layout follows: B sits at 300 reference units, 450 pixels down.
  EXPECT_FLOAT_EQ(b_->GetScreenRect().y, 450.0f);
}

TEST_F(UiHostTest, DebugTextsGoIntoAWindowOfTheWorkspaceShownWithTheFirstText) {
  // The debug window and its widget are expected to exist before any text is written, but hidden;
  // the first text is what shows it.
  DbgUIWindow& window = DbgUI::GetWindows().front();
  ASSERT_NE(window.window_widget, nullptr);
  EXPECT_EQ(window.window_widget->GetParent(), &ui_.GetWorkspace());
  EXPECT_FALSE(window.window_widget->IsVisible());

  DbgUI::Text(-1, "frame %d", 1);
  ASSERT_EQ(window.items.size(), 1u);
  EXPECT_TRUE(window.window_widget->IsVisible());
  EXPECT_EQ(window.items[0].widget->GetParent(), window.window_widget.Get());
  ui_.OnFrame();
  DbgUI::Text(-1, "frame %d", 2);  // the next frame finds the same item
  EXPECT_EQ(window.items.size(), 1u);
}

// The nested target is 200 x 60 pixels with its corner at (500, 300) in the window. Text placed by
// window coordinates would fall outside those 200 columns and leave the target black, so counting
// inked pixels detects a missing offset.
TEST_F(UiHostTest, TextInANestedRenderTargetIsDrawnAtItsPlaceInTheTarget) {
  ASSERT_NE(ui_.GetDefaultFont(), nullptr);
  RefPtr<RTTextureWidget> nested(new RTTextureWidget());
  nested->SetFlags(WidgetFlags::VISIBLE);
  // The target is cleared to the widget's colour.
  nested->SetColor({0, 0, 0, 1});
  WidgetSlotPtr slot(new FrameWidgetSlot(1000, 600, 400, 120));  // (500, 300) in pixels
  ui_.GetWorkspace().AddChild(nested.Get(), slot);
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  console->SetFlags(WidgetFlags::VISIBLE);
  console->SetColor({1, 1, 1, 1});
  WidgetSlotPtr console_slot(new FrameWidgetSlot(0, 0, 400, 120));
  nested->AddChild(console.Get(), console_slot);
  console->SetFont(ui_.GetDefaultFont());
  console->AddText(DynStringBase("WWWWWWWW"), 16);
  ui_.OnFrame();

  // The target starts at the widget's corner: the text is inside it, not 500 pixels further.
  RenderTarget* target = nested->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  int inked = 0;
  for (int32_t y = 0; y < target->GetHeight(); ++y) {
    for (int32_t x = 0; x < target->GetWidth(); ++x) {
      // Opaque black is the clear colour set above, so any other value has to come from the text.
      if (target->GetPixel(x, y) != 0xFF000000) ++inked;
    }
  }
  EXPECT_GT(inked, 40);
  // The console lets go of the host's font, and the target leaves the workspace, before the
  // fixture takes the host down.
  console->SetFont(nullptr);
  nested->RemoveFromHierarchy();
}

// Follows a label through the whole chain: drawn into a render target, shown by an image widget,
// painted into the window's image, written as a PNG and decoded again. The decoded pixels are then
// compared with the target itself.
TEST_F(UiHostTest, ARenderTargetShownByAnImageAppearsInThePng) {
  ASSERT_NE(ui_.GetDefaultFont(), nullptr);
  RefPtr<RTTextureWidget> screen(new RTTextureWidget());
  screen->SetFlags(WidgetFlags::VISIBLE);
  screen->SetColor({0, 0, 0, 1});
  WidgetSlotPtr screen_slot(new FrameWidgetSlot(0, 0, 400, 120));
  ui_.GetWorkspace().AddChild(screen.Get(), screen_slot);
  RefPtr<TextWidget> label(new TextWidget());
  label->SetFlags(WidgetFlags::VISIBLE);
  label->SetColor({1, 1, 1, 1});
  WidgetSlotPtr label_slot(new FrameWidgetSlot(0, 0, 400, 120));
  screen->AddChild(label.Get(), label_slot);
  label->SetFont(ui_.GetDefaultFont(), ResourceName());
  label->SetExactFontSize(80);
  label->SetText("LABEL");
  // The first frame makes the target; the image shows it from the second on.
  ui_.OnFrame();
  RefPtr<ImageWidget> image(new ImageWidget());
  image->SetFlags(WidgetFlags::VISIBLE);
  image->SetColor({1, 1, 1, 1});
  image->SetImageTexture(0, MakeRenderTargetTexture(screen->GetRenderTexture()));
  // The image gets the same 400 x 120 units as the target's widget, so both are 200 x 60 pixels
  // and the comparison below needs no scaling.
  WidgetSlotPtr image_slot(new FrameWidgetSlot(800, 400, 400, 120));
  ui_.GetWorkspace().AddChild(image.Get(), image_slot);
  ui_.OnFrame();

  const platform::UiImage frame = ui_.GetImage();
  ASSERT_NE(frame.pixels, nullptr);
  RenderTargetCopy copy;
  copy.width = static_cast<uint32_t>(frame.width);
  copy.height = static_cast<uint32_t>(frame.height);
  copy.stride = static_cast<uint32_t>(frame.stride);
  // Copies whole rows by stride, including any bytes beyond the visible width, to match the stride
  // stored in the copy. The cast makes the product a size_t instead of an int.
  copy.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.stride) * frame.height);
  const std::string path = testing::TempDir() + "/rt_label.png";
  std::string error;
  ASSERT_TRUE(WritePngFile(path.c_str(), copy, error)) << error;
  const std::string bytes = test::ReadFile(path);
  std::unique_ptr<SoftwareTexture> png =
      DecodeTextureImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_NE(png, nullptr);
  // The decoded picture is in memory by now, so the file can go before the comparisons.
  std::remove(path.c_str());
  // The image's place (400, 200) in pixels shows the target pixel for pixel: its black and the
  // label's white letters.
  RenderTarget* target = screen->GetRenderTarget();
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(target->GetWidth(), 200);
  ASSERT_EQ(target->GetHeight(), 60);
  int white = 0;
  int differing = 0;
  for (int32_t y = 0; y < 60; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      // The index skips 200 + y rows and 400 + x columns; in the 960-pixel-wide picture the
      // image's first pixel is 200 * 960 + 400 = 192400. The mask drops alpha, so only colour is
      // compared.
      const uint32_t shown = png->GetPixels()[(200 + y) * png->GetWidth() + 400 + x] & 0xFFFFFF;
      white += shown == 0xFFFFFF;
      differing += shown != (target->GetPixel(x, y) & 0xFFFFFF);
    }
  }
  // Needed next to the exact comparison: if the label were not drawn at all, two black areas would
  // also match with no difference.
  EXPECT_GT(white, 150) << "the label's letters";
  EXPECT_EQ(differing, 0);
  image->RemoveFromHierarchy();
  screen->RemoveFromHierarchy();
}

// The host paints a world camera's view: sky at the top, the ground grid below the horizon only,
// nothing outside the widget.
TEST_F(UiHostTest, AWorldViewShowsTheCamerasSkyAndGroundGrid) {
  // The world and the camera are locals that the view refers to, so they are declared before it
  // and the view leaves the workspace at the end of the test.
  test::CameraWorld world;
  WorldCamera camera = test::PerspectiveCamera({0.0f, 2.0f, 0.0f});
  world.SetCamera(0, &camera);
  RefPtr<RenderTargetWidget> view(new RenderTargetWidget());
  view->SetFlags(WidgetFlags::VISIBLE);
  view->SetWorld(&world, 0);
  WidgetSlotPtr slot(new FrameWidgetSlot(800, 800, 400, 200));  // (400, 400) 200 x 100 pixels
  ui_.GetWorkspace().AddChild(view.Get(), slot);
  ui_.OnFrame();

  const platform::UiImage frame = ui_.GetImage();
  ASSERT_NE(frame.pixels, nullptr);
  // (400, 400) is the view's first pixel and (399, 400) the one just left of it, so the pair pins
  // the view's left edge exactly.
  EXPECT_EQ(PixelAt(frame, 400, 400), WorldCameraPainter::kSkyTop);
  EXPECT_EQ(PixelAt(frame, 399, 400), UiHost::kBackground);
  // Counts grid-coloured pixels in rows top to bottom - 1. Columns 380 to 619 reach 20 pixels past
  // the view on either side, and the row ranges below also start 20 above it and end 20 under it,
  // to catch lines drawn outside.
  const auto grid_pixels = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 380; x < 620; ++x)
        count += PixelAt(frame, x, y) == WorldCameraPainter::kGridColour;
    }
    return count;
  };
  // The view fills rows 400 to 499, and the horizon is expected at its middle, row 450.
  EXPECT_EQ(grid_pixels(380, 450), 0) << "above the horizon";
  EXPECT_GT(grid_pixels(450, 500), 100) << "the ground";
  EXPECT_EQ(grid_pixels(500, 520), 0) << "below the widget";
  view->RemoveFromHierarchy();
}

TEST_F(UiHostTest, ArrowsMoveTheFocusByTheNavigationRules) {
  ui_.OnArrow(platform::UiArrow::kDown);  // nothing focused: nothing happens
  EXPECT_EQ(ui_.GetWorkspace().GetFocusedWidget(), nullptr);

  ui_.GetWorkspace().SetFocusedWidget(a_, true);
  ui_.OnArrow(platform::UiArrow::kDown);
  EXPECT_EQ(ui_.GetWorkspace().GetFocusedWidget(), b_);
  ui_.OnArrow(platform::UiArrow::kDown);  // nothing below B: the focus stays
  ui_.OnArrow(platform::UiArrow::kUp);
  ui_.OnArrow(platform::UiArrow::kRight);
  EXPECT_EQ(ui_.GetWorkspace().GetFocusedWidget(), c_);
  // Only moves made by arrows are listed: focusing A directly gives no entry, and neither does the
  // Down that finds nothing below B.
  EXPECT_EQ(reports_, (std::vector<std::string>{"focus: B", "focus: A", "focus: C"}));
}

// OnKey's result tells whether anyone used the key. Left is used by the listener and does not
// reach the hook, Down is refused by both, and Escape is refused by the listener but used by the
// hook.
TEST_F(UiHostTest, KeysGoToTheListenerAndUnusedOnesToTheHook) {
  std::vector<std::string> unused;
  ui_.unused_key = [&unused](uint32_t key, bool down) {
    unused.push_back(std::to_string(key) + (down ? " down" : " up"));
    return key == platform::kUiKeyEscape;
  };
  RecordingKeyboard keyboard;
  // The previous listener is kept and put back before the local one goes out of scope, so the
  // input manager is not left pointing at a dead object.
  KeyboardListener* previous = ui_.GetInput().SetKeyboardListener(&keyboard);
  EXPECT_TRUE(ui_.OnKey(static_cast<uint32_t>(InputKey::kLeft), true));
  EXPECT_FALSE(ui_.OnKey(static_cast<uint32_t>(InputKey::kDown), true));
  EXPECT_TRUE(ui_.OnKey(platform::kUiKeyEscape, true));
  ui_.OnChar('A');
  ui_.GetInput().SetKeyboardListener(previous);
  EXPECT_EQ(keyboard.seen, (std::vector<std::string>{"key 203", "key 208", "key 1", "char 65"}));
  EXPECT_EQ(unused, (std::vector<std::string>{"208 down", "1 down"}));
}

using test::ClipboardText;

// The expected record shows Shift as bit 2 and Ctrl as bit 4: Left arrives with 2, then with 2 + 4
// = 6, then with 4 once Shift is released. The modifier keys themselves are not passed to the
// listener.
TEST_F(UiHostTest, ShiftAndCtrlAreModifierBitsAndCtrlCopiesAndPastes) {
  RecordingKeyboard keyboard;
  KeyboardListener* previous = ui_.GetInput().SetKeyboardListener(&keyboard);
  const uint32_t left = static_cast<uint32_t>(InputKey::kLeft);
  EXPECT_FALSE(ui_.OnKey(platform::kUiKeyLeftShift, true));
  ui_.OnKey(left, true);
  ui_.OnKey(platform::kUiKeyRightCtrl, true);
  ui_.OnKey(left, true);
  ui_.OnKey(platform::kUiKeyLeftShift, false);
  ui_.OnKey(left, true);

  // Ctrl held: C copies the selection, V pastes; an empty selection leaves the clipboard alone.
  ASSERT_TRUE(platform::PutClipboardText("x", 1));
  EXPECT_FALSE(ui_.OnKey(platform::kUiKeyC, true));
  EXPECT_EQ(ClipboardText(), "x");
  // Covers UTF-8 lengths of one, two and four bytes. The last character is a surrogate pair in
  // UTF-16 and has to come out as the single sequence f0 9f 98 80, not as two halves.
  keyboard.selected = u"h\u00e9\U0001F600";
  EXPECT_TRUE(ui_.OnKey(platform::kUiKeyC, true));
  EXPECT_EQ(ClipboardText(), "h\xc3\xa9\xf0\x9f\x98\x80");
  // The paste arrives as one text input with its tab intact, not as separate characters; what to
  // do with control characters is left to the listener.
  ASSERT_TRUE(platform::PutClipboardText("a\tb", 3));
  EXPECT_TRUE(ui_.OnKey(platform::kUiKeyV, true));
  ui_.OnKey(platform::kUiKeyRightCtrl, false);
  ui_.OnKey(platform::kUiKeyV, true);  // no Ctrl: a key like any other
  ui_.GetInput().SetKeyboardListener(previous);
  EXPECT_EQ(keyboard.seen, (std::vector<std::string>{"key 203 mod 2", "key 203 mod 6",
                                                     "key 203 mod 4", "text a\tb", "key 47"}));
}

// Keys are offered to the listener first, then Space, Enter and Escape go to the focused widget as
// SELECT and BACK, and what is still unused goes to the hook.
TEST_F(UiHostTest, ALeftPressFocusesAndSpaceEnterEscapeReachTheFocusedWidget) {
  ui_.OnKey(platform::kUiKeySpace, true);  // nothing focused: nothing happens
  ui_.OnMouseButton(platform::kUiMouseRight, true, 310, 60);
  EXPECT_EQ(ui_.GetWorkspace().GetFocusedWidget(), nullptr) << "only the left button focuses";
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 310, 60);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 310, 60);
  EXPECT_EQ(ui_.GetWorkspace().GetFocusedWidget(), c_);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 800, 500);  // over no focusable widget
  EXPECT_EQ(ui_.GetWorkspace().GetFocusedWidget(), c_);
  // Drops the entries of the presses above, so the final comparison sees only what the keys
  // caused.
  events_.clear();

  std::vector<uint32_t> unused;
  // The hook refuses each key, so a true from OnKey below can come only from the listener or the
  // focused pad.
  ui_.unused_key = [&unused](uint32_t key, bool) {
    unused.push_back(key);
    return false;
  };
  RecordingKeyboard keyboard;
  KeyboardListener* previous = ui_.GetInput().SetKeyboardListener(&keyboard);
  EXPECT_TRUE(ui_.OnKey(platform::kUiKeySpace, true));
  EXPECT_TRUE(ui_.OnKey(platform::kUiKeyEnter, true));
  EXPECT_FALSE(ui_.OnKey(platform::kUiKeyEnter, false));  // a release is no press
  EXPECT_FALSE(ui_.OnKey(platform::kUiKeyEscape, true));  // not used by C: on to the hook
  EXPECT_TRUE(ui_.OnKey(static_cast<uint32_t>(InputKey::kLeft), true));  // used by the listener
  ui_.GetInput().SetKeyboardListener(previous);
  EXPECT_EQ(events_, (std::vector<std::string>{"select C 0,0", "select C 0,0", "back C 0,0"}));
  // Enter is listed for its release; its press was used by C. Space and Left are absent because
  // they were used earlier.
  EXPECT_EQ(unused, (std::vector<uint32_t>{platform::kUiKeyEnter, platform::kUiKeyEscape}));
}

TEST_F(UiHostTest, MouseEventsGoToTheWidgetUnderTheCursor) {
  // A is at (50, 50)-(150, 100) in pixels, C at (300, 50)-(400, 100).
  ui_.OnMouseMove(60, 60);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 60, 60);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 61, 61);
  ui_.OnDoubleClick(platform::kUiMouseLeft, 62, 62);
  ui_.OnMouseWheel(-1.0f, 62, 62);
  // No move comes before this press, so C is found from the position passed with the button, not
  // from the last hover.
  ui_.OnMouseButton(platform::kUiMouseRight, true, 310, 60);
  // The right button went down on C but is released over A, and A gets the event: a release goes
  // to the widget under the cursor, not to the one pressed.
  ui_.OnMouseButton(platform::kUiMouseRight, false, 61, 61);
  ui_.OnMouseWheel(1.0f, 800, 500);  // over nothing but the workspace
  // The host raises no clicks of its own: the kinds raise theirs.
  EXPECT_EQ(events_, (std::vector<std::string>{"move A 60,60", "down0 A 60,60", "up0 A 61,61",
                                               "double A 62,62", "wheel-down A 62,62",
                                               "down1 C 310,60", "up1 A 61,61"}));
  // The manager keeps the widget each button last went down on.
  EXPECT_EQ(ui_.GetManager().GetPressedWidget(platform::kUiMouseLeft), a_);
  // The record outlasts the release, and releasing over A does not replace C.
  EXPECT_EQ(ui_.GetManager().GetPressedWidget(platform::kUiMouseRight), c_);
  EXPECT_EQ(ui_.GetManager().GetPressedWidget(platform::kUiMouseMiddle), nullptr);
  // An index without a record gives null, just like a button that has not been pressed.
  EXPECT_EQ(ui_.GetManager().GetPressedWidget(3), nullptr);
}

TEST_F(UiHostTest, HoveringAWidgetShowsItsTooltipAndLeavingItHidesIt) {
  BaseClass* tooltip_class = ui_.GetManager().GetWidgetClasses()->FindByName("TextWidgetTooltip");
  ASSERT_NE(tooltip_class, nullptr);
  // The tooltip is built as loaded data would be: a container of the tooltip class gets its text
  // by field index, and the tooltip is created from that container.
  RefPtr<BaseContainer> source = tooltip_class->CreateContainer(ResourceName());
  source->SetValueFromText(TextWidgetTooltipClass::text_index, "Opens the map");
  a_->SetTooltip(CreateWidgetTooltip(source.Get()));
  ASSERT_NE(a_->GetTooltip(), nullptr);
  WorkspaceWidget& workspace = ui_.GetWorkspace();

  ui_.OnMouseMove(60, 60);  // over A
  Widget* panel = workspace.GetShownTooltip();
  ASSERT_NE(panel, nullptr);
  auto* tooltip = static_cast<TextWidgetTooltip*>(a_->GetTooltip());
  EXPECT_EQ(panel, tooltip->GetTooltipWidget());
  ASSERT_NE(tooltip->GetTextWidget(), nullptr);
  EXPECT_EQ(std::u16string(tooltip->GetTextWidget()->GetText().sv()), u"Opens the map");
  ui_.OnMouseMove(70, 65);  // still over A: the same panel stays
  EXPECT_EQ(workspace.GetShownTooltip(), panel);
  ui_.OnMouseMove(310, 60);  // over C, which has none
  EXPECT_EQ(workspace.GetShownTooltip(), nullptr);
  ui_.OnMouseMove(60, 60);
  // Coming back shows the same panel object again, so hiding a tooltip does not discard its panel.
  EXPECT_EQ(workspace.GetShownTooltip(), panel);
  // The panel ignores the cursor: moving onto it keeps A hovered.
  const WidgetRect& box = panel->GetScreenRect();
  ui_.OnFrame();
  // Two pixels in from the corner puts the cursor clearly inside the panel instead of on its edge.
  ui_.OnMouseMove(static_cast<int>(box.x + 2), static_cast<int>(box.y + 2));
  EXPECT_NE(ui_.GetManager().GetWidgetUnderCursor(), panel);
}

}  // namespace
}  // namespace tsr
