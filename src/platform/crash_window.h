#pragma once
// A plain top-level window of a few controls that its owner places by hand:
// the native half of the crash reporter's summary window. The owner decides
// the texts, the places and what each button does; this layer only shows the
// controls and reports what the user did, as a window procedure would see it.

#include <functional>
#include <string>

namespace tsr::platform {

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

enum class ControlKind {
  kLabel,          // wrapped static text
  kTextInput,      // multi-line editable text that wraps; Enter and Tab go into the text
  kReadOnlyText,   // multi-line selectable text, no wrapping, both scroll bars
  kDefaultButton,  // the button drawn as the window's default
  kButton,
};

struct ControlSetup {
  int id = 0;
  ControlKind kind = ControlKind::kLabel;
  const char* text = "";  // UTF-8
  WindowRect place;       // until the owner first places the control
  bool tabStop = false;   // reachable with the keyboard's focus keys, in creation order
};

struct WindowSetup {
  const char* title = "";  // UTF-8
  int width = 0;           // client area when first shown
  int height = 0;
  int minWidth = 0;  // the client area cannot be made smaller
  int minHeight = 0;
  const ControlSetup* controls = nullptr;  // in creation order
  int controlCount = 0;
};

// The window as its event handler sees it.
class Window {
 public:
  // Moves and sizes a control; the rectangle is in client coordinates.
  virtual void PlaceControl(int id, const WindowRect& rect) = 0;
  // The control's current text (UTF-8).
  virtual std::string ControlText(int id) const = 0;
  // Closes the window; RunWindow returns once the current event is handled.
  virtual void Destroy() = 0;

 protected:
  ~Window() = default;
};

enum class WindowEventKind {
  kSize,     // the client area got a new size (the first one comes before it is shown)
  kCommand,  // a button was pressed
  kClose,    // the user asked the window to close (close box, window menu)
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::kSize;
  int width = 0;  // kSize: the client area
  int height = 0;
  int controlId = 0;  // kCommand: the button
};

using WindowProc = std::function<void(Window& window, const WindowEvent& event)>;

// Starts the window system ahead of the first window: opens the display and
// loads the look the windows share, which takes most of the time before a
// window can show. Make it before the program starts other threads (it may set
// the process environment); RunWindow makes it itself when nothing did. False
// when no window can be shown.
bool StartWindowSystem();

// Creates the window, shows it and hands every event to `proc` on the calling
// thread until the window is destroyed. Nothing happens on its own: a window
// the user leaves alone stays open. False, with nothing shown, when the window
// cannot be created (no display to show it on).
bool RunWindow(const WindowSetup& setup, const WindowProc& proc);

}  // namespace tsr::platform
