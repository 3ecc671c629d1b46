#pragma once
// A window that shows a picture its owner draws itself (the user interface's software image)
// and hands the user's input back: keys, typed characters, arrows, mouse moves and buttons. The
// owner fills in UiWindowClient; this layer knows nothing of widgets.
//
//   class Shell : public UiWindowClient { ... };
//   Shell shell;
//   if (!RunUiWindow({"Sample", 960, 540}, shell)) return 1;  // no display
//
// Everything runs on the calling thread: RunUiWindow returns when the window closes.

#include <cstdint>

namespace tsr::platform {

// A picture as the software renderer keeps it: 32-bit pixels 0xAARRGGBB in native byte order
// (bytes blue, green, red, alpha), rows `stride` bytes apart. It is shown opaque: the alpha
// byte is ignored. Its top left is the window's top left; what it does not cover is black.
struct UiImage {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

enum class UiArrow { kLeft, kRight, kUp, kDown };

// What the owner wants after a frame.
enum class UiFrameResult {
  kUnchanged,  // the picture is the same as before
  kRedraw,     // show the new picture
  kClose,      // close the window; RunUiWindow returns
};

// Engine key codes the window reports beside those of InputKey (platform/input_manager.h).
inline constexpr uint32_t kUiKeyEscape = 1;
inline constexpr uint32_t kUiKeyTab = 15;
inline constexpr uint32_t kUiKeyEnter = 28;
inline constexpr uint32_t kUiKeySpace = 57;
inline constexpr uint32_t kUiKeyPageUp = 201;
inline constexpr uint32_t kUiKeyPageDown = 209;
inline constexpr uint32_t kUiKeyInsert = 210;
// The modifier keys, and the two letter keys the host's copy and paste use.
inline constexpr uint32_t kUiKeyLeftCtrl = 29;
inline constexpr uint32_t kUiKeyLeftShift = 42;
inline constexpr uint32_t kUiKeyRightShift = 54;
inline constexpr uint32_t kUiKeyRightCtrl = 157;
inline constexpr uint32_t kUiKeyC = 46;
inline constexpr uint32_t kUiKeyV = 47;

// Mouse buttons as the engine counts them.
inline constexpr int kUiMouseLeft = 0;
inline constexpr int kUiMouseRight = 1;
inline constexpr int kUiMouseMiddle = 2;

class UiWindowClient {
 public:
  // Called once per frame interval and after every size change, key press and mouse button.
  virtual UiFrameResult OnFrame() = 0;
  // The picture to show now; it must stay valid until the next call of any operation.
  virtual UiImage GetImage() = 0;
  // The drawing area got a new size in pixels (the first one comes before the first frame).
  virtual void OnSize(int width, int height) = 0;
  // A key went down (again while it is held) or up, as an engine key code (InputKey of
  // platform/input_manager.h, and the kUiKey codes above); keys without an engine code are not
  // reported. True when the key was used: an arrow key that was not used comes again as OnArrow.
  virtual bool OnKey(uint32_t key, bool down) = 0;
  // A typed character (Unicode); Enter comes as '\r', Backspace as 8, Tab as 9, Escape as 27.
  virtual void OnChar(uint32_t character) = 0;
  virtual void OnArrow(UiArrow arrow) = 0;
  // Positions are in pixels of the drawing area.
  virtual void OnMouseMove(int x, int y) = 0;
  virtual void OnMouseButton(int button, bool down, int x, int y) = 0;
  // Wheel notches at (x, y): positive when turned away from the user (up).
  virtual void OnMouseWheel(float notches, int x, int y) = 0;
  // The second press of a double click; the two presses and releases are reported as well.
  virtual void OnDoubleClick(int button, int x, int y) = 0;

 protected:
  ~UiWindowClient() = default;
};

struct UiWindowSetup {
  const char* title = "";  // UTF-8
  int width = 0;           // the drawing area when first shown
  int height = 0;
  int frame_interval_ms = 33;
};

// Creates the window, shows it and runs it until the user closes it or a frame answers kClose;
// true then. False, with nothing made, when there is no display to show it on (or the build
// has no window system).
bool RunUiWindow(const UiWindowSetup& setup, UiWindowClient& client);

}  // namespace tsr::platform
