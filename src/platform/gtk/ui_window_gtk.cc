// The picture window on GTK 3: one drawing area that paints the owner's picture, a timer that
// asks the owner for frames, and the input events of the window turned into engine codes.

#include "platform/ui_window.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/gtk/gtk_display.h"
#include "platform/input_manager.h"

namespace tsr::platform {
namespace {

// One row of the key table. Several GDK values may share an engine code, as the main and keypad
// Enter do.
struct KeyCode {
  guint keyval;
  uint32_t key;
};

constexpr uint32_t Code(InputKey key) {
  return static_cast<uint32_t>(key);
}

// GDK key values and the engine codes they stand for.
constexpr KeyCode kKeyCodes[] = {
    {GDK_KEY_Escape, kUiKeyEscape},
    {GDK_KEY_BackSpace, Code(InputKey::kBackspace)},
    {GDK_KEY_Tab, kUiKeyTab},
    {GDK_KEY_ISO_Left_Tab, kUiKeyTab},
    {GDK_KEY_Return, kUiKeyEnter},
    {GDK_KEY_KP_Enter, kUiKeyEnter},
    {GDK_KEY_space, kUiKeySpace},
    {GDK_KEY_Home, Code(InputKey::kHome)},
    {GDK_KEY_KP_Home, Code(InputKey::kHome)},
    {GDK_KEY_Up, Code(InputKey::kUp)},
    {GDK_KEY_KP_Up, Code(InputKey::kUp)},
    {GDK_KEY_Page_Up, kUiKeyPageUp},
    {GDK_KEY_KP_Page_Up, kUiKeyPageUp},
    {GDK_KEY_Left, Code(InputKey::kLeft)},
    {GDK_KEY_KP_Left, Code(InputKey::kLeft)},
    {GDK_KEY_Right, Code(InputKey::kRight)},
    {GDK_KEY_KP_Right, Code(InputKey::kRight)},
    {GDK_KEY_End, Code(InputKey::kEnd)},
    {GDK_KEY_KP_End, Code(InputKey::kEnd)},
    {GDK_KEY_Down, Code(InputKey::kDown)},
    {GDK_KEY_KP_Down, Code(InputKey::kDown)},
    {GDK_KEY_Page_Down, kUiKeyPageDown},
    {GDK_KEY_KP_Page_Down, kUiKeyPageDown},
    {GDK_KEY_Insert, kUiKeyInsert},
    {GDK_KEY_KP_Insert, kUiKeyInsert},
    {GDK_KEY_Delete, Code(InputKey::kDelete)},
    {GDK_KEY_KP_Delete, Code(InputKey::kDelete)},
    {GDK_KEY_Shift_L, kUiKeyLeftShift},
    {GDK_KEY_Shift_R, kUiKeyRightShift},
    {GDK_KEY_Control_L, kUiKeyLeftCtrl},
    {GDK_KEY_Control_R, kUiKeyRightCtrl},
    {GDK_KEY_c, kUiKeyC},
    {GDK_KEY_C, kUiKeyC},
    {GDK_KEY_v, kUiKeyV},
    {GDK_KEY_V, kUiKeyV},
};

// The engine code of a key value; 0 for none.
uint32_t EngineKey(guint keyval) {
  // Keys outside the table give 0, which the handlers take as no engine key. The letter x, for
  // instance, sends no OnKey but still reaches the client through OnChar.
  for (const KeyCode& code : kKeyCodes) {
    if (code.keyval == keyval) return code.key;
  }
  return 0;
}

// The character a key press types, as a window's character message gives it; 0 for none.
uint32_t TypedCharacter(const GdkEventKey* event) {
  // Shortcuts type nothing.
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return 0;
  // The editing keys get fixed control characters, the same for both Enter keys and both Tab
  // values. Everything else goes through GDK's conversion, which gives 0 for a key without a
  // character.
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return '\r';
    case GDK_KEY_BackSpace:
      return 8;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return '\t';
    case GDK_KEY_Escape:
      return 27;
    default:
      return gdk_keyval_to_unicode(event->keyval);
  }
}

// Leaves `arrow` untouched when it answers false, so callers must test the result before using it.
bool ArrowOf(uint32_t key, UiArrow& arrow) {
  if (key == Code(InputKey::kLeft)) {
    arrow = UiArrow::kLeft;
  } else if (key == Code(InputKey::kRight)) {
    arrow = UiArrow::kRight;
  } else if (key == Code(InputKey::kUp)) {
    arrow = UiArrow::kUp;
  } else if (key == Code(InputKey::kDown)) {
    arrow = UiArrow::kDown;
  } else {
    return false;
  }
  return true;
}

// GDK numbers the buttons from 1: left, middle, right. Others, such as side buttons, give -1,
// which OnButton drops.
int EngineButton(guint button) {
  switch (button) {
    case 1:
      return kUiMouseLeft;
    case 2:
      return kUiMouseMiddle;
    case 3:
      return kUiMouseRight;
    default:
      return -1;
  }
}

// The longest prefix of `text` that is valid UTF-8: GTK refuses anything else.
std::string ValidUtf8Prefix(const char* text) {
  // `end` lands on the first invalid byte, or on the terminator when all of the text is valid, so
  // the range is right in both cases: "ab", a stray 0xFF and "cd" give "ab". `text` must not be
  // null.
  const char* end = nullptr;
  g_utf8_validate(text, -1, &end);
  return std::string(text, end);
}

// Connects one GTK window to its client. Create hooks up the signals and the timer, Run turns the
// main loop, and the static handlers pass events to the client and mostly ask for a frame straight
// away. A null `window_` means the window is gone, which ends Run. The handlers hold a raw pointer
// to this object, hence no copying, and the client must outlive it.
class PictureWindow {
 public:
  PictureWindow(const UiWindowSetup& setup, UiWindowClient& client) : client_(client) {
    Create(setup);
  }
  ~PictureWindow() {
    // The timer goes first, as its callback would otherwise use a dead object. After a finished
    // Run both members are already cleared and nothing is left to do here.
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    if (window_) gtk_widget_destroy(window_);
  }
  PictureWindow(const PictureWindow&) = delete;
  PictureWindow& operator=(const PictureWindow&) = delete;

  void Run() {
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(area_);
    while (window_) gtk_main_iteration_do(TRUE);
    // The loop no longer runs, so the request that takes the window down is sent to the display
    // now rather than left in the queue.
    gdk_display_flush(gdk_display_get_default());
  }

 private:
  void Create(const UiWindowSetup& setup) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_),
                         ValidUtf8Prefix(setup.title ? setup.title : "").c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), setup.width, setup.height);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
    // Keys are taken at the top-level window, ahead of GTK's own handling of them there; the
    // pointer signals belong to the drawing area.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKeyRelease), this);

    area_ = gtk_drawing_area_new();
    // A drawing area by default neither takes the focus nor receives pointer events, so both are
    // asked for.
    gtk_widget_set_can_focus(area_, TRUE);
    gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                     GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK |
                                     GDK_KEY_RELEASE_MASK | GDK_SCROLL_MASK);
    gtk_container_add(GTK_CONTAINER(window_), area_);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(OnAllocated), this);
    g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);

    // An interval of zero or less falls back to 33 ms, about 30 frames a second.
    const guint interval = setup.frame_interval_ms > 0 ? setup.frame_interval_ms : 33;
    timer_ = g_timeout_add(interval, OnTimer, this);
  }

  void Close() {
    if (!window_) return;
    GtkWidget* window = window_;
    // Cleared before the destroy call, so a nested Close returns at once. OnDestroy runs inside
    // that call and clears the rest.
    window_ = nullptr;
    gtk_widget_destroy(window);
  }

  // Asks the client for one frame and acts on its answer. The window may be destroyed on return,
  // so the handlers call this last and touch no widget afterwards.
  void Frame() {
    switch (client_.OnFrame()) {
      case UiFrameResult::kUnchanged:
        break;
      case UiFrameResult::kRedraw:
        // This only marks the area as dirty; OnDraw runs later, from the main loop.
        if (area_) gtk_widget_queue_draw(area_);
        break;
      case UiFrameResult::kClose:
        Close();
        break;
    }
  }

  // Reached through Close, through the destructor and when the user closes the window, since no
  // delete-event handler prevents that. Clearing `window_` ends the loop in Run, and removing the
  // timer stops further frames.
  static void OnDestroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    window->window_ = nullptr;
    window->area_ = nullptr;
    if (window->timer_ != 0) g_source_remove(window->timer_);
    window->timer_ = 0;
  }

  static gboolean OnTimer(gpointer self) {
    static_cast<PictureWindow*>(self)->Frame();
    // If Frame closed the window, OnDestroy has already removed this source, and returning
    // continue does not bring it back.
    return G_SOURCE_CONTINUE;
  }

  static void OnAllocated(GtkWidget* widget, GdkRectangle* allocation, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    // The picture is in device pixels.
    const int scale = gtk_widget_get_scale_factor(widget);
    // An allocation of 400 by 300 at scale 2 is reported as 800 by 600.
    const int width = allocation->width * scale;
    const int height = allocation->height * scale;
    // GTK may allocate again without a change of size; the client hears only of real changes.
    if (width == window->width_ && height == window->height_) return;
    window->width_ = width;
    window->height_ = height;
    window->client_.OnSize(width, height);
    // Asks for a frame at the new size now instead of waiting for the timer.
    window->Frame();
  }

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    // Black shows wherever the picture does not reach, and everywhere when there is none.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    const UiImage image = window->client_.GetImage();
    // Each pixel takes four bytes, so a picture 100 wide needs a stride of at least 400. The
    // surface made below borrows the client's pixels without copying, so they must stay valid
    // until the painting is done.
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        image.stride < image.width * 4) {
      return TRUE;
    }
    // RGB24: the same bytes as the picture, alpha ignored. Cairo only reads the pixels.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(image.pixels), CAIRO_FORMAT_RGB24, image.width, image.height,
        image.stride);
    const int scale = gtk_widget_get_scale_factor(widget);
    // Maps one picture pixel to one device pixel: at scale 2 a picture 800 wide covers 400 units
    // of the widget.
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    return TRUE;
  }

  // One press can reach the client up to three ways, in this order: OnKey, then OnArrow if OnKey
  // did not use an arrow key, then OnChar. The character goes out even when OnKey used the key:
  // Backspace sends its code and then character 8, while Ctrl+C sends just the key code.
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    UiWindowClient& client = window->client_;
    const uint32_t key = EngineKey(event->keyval);
    bool used = false;
    if (key != 0) used = client.OnKey(key, true);
    UiArrow arrow = UiArrow::kLeft;
    if (key != 0 && !used && ArrowOf(key, arrow)) client.OnArrow(arrow);
    // Delete types nothing on the engine's platform; arrows and the other editing keys have
    // no character anyway.
    if (key != Code(InputKey::kDelete)) {
      const uint32_t character = TypedCharacter(event);
      if (character != 0) client.OnChar(character);
    }
    window->Frame();
    // Stops GTK from acting on the key as well, such as moving the focus on Tab.
    return TRUE;
  }

  static gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    const uint32_t key = EngineKey(event->keyval);
    // No frame is asked for here; a visible effect waits for the next timer tick.
    if (key != 0) window->client_.OnKey(key, false);
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    const int scale = gtk_widget_get_scale_factor(widget);
    // Scaled before the fraction is cut off, so x 10.5 at scale 2 becomes 21. Motion asks for no
    // frame of its own, and a burst of moves is shown at the timer's pace.
    window->client_.OnMouseMove(static_cast<int>(event->x * scale),
                                static_cast<int>(event->y * scale));
    return TRUE;
  }

  static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    const int button = EngineButton(event->button);
    if (button < 0) return TRUE;
    const int scale = gtk_widget_get_scale_factor(widget);
    // Double-click records come on top of the two presses.
    if (event->type == GDK_2BUTTON_PRESS) {
      window->client_.OnDoubleClick(button, static_cast<int>(event->x * scale),
                                    static_cast<int>(event->y * scale));
      window->Frame();
      return TRUE;
    }
    // Drops the triple-click record, which also comes in addition to the ordinary presses.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
    gtk_widget_grab_focus(widget);
    window->client_.OnMouseButton(button, event->type == GDK_BUTTON_PRESS,
                                  static_cast<int>(event->x * scale),
                                  static_cast<int>(event->y * scale));
    window->Frame();
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer self) {
    auto* window = static_cast<PictureWindow*>(self);
    // Positive means up. GDK's smooth delta grows downwards, hence the negation: a `delta_y` of
    // 0.5 gives -0.5. Sideways scrolling is ignored.
    float notches = 0.0f;
    switch (event->direction) {
      case GDK_SCROLL_UP:
        notches = 1.0f;
        break;
      case GDK_SCROLL_DOWN:
        notches = -1.0f;
        break;
      case GDK_SCROLL_SMOOTH:
        notches = static_cast<float>(-event->delta_y);
        break;
      default:
        return TRUE;
    }
    const int scale = gtk_widget_get_scale_factor(widget);
    window->client_.OnMouseWheel(notches, static_cast<int>(event->x * scale),
                                 static_cast<int>(event->y * scale));
    window->Frame();
    return TRUE;
  }

  UiWindowClient& client_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  guint timer_ = 0;
  // Last size reported to the client, in device pixels; -1 matches no allocation, so the first one
  // is reported.
  int width_ = -1;
  int height_ = -1;
};

}  // namespace

// Blocks until the window is gone, calling the client from inside the loop on this thread. False
// means no display could be opened, and the client was not called.
bool RunUiWindow(const UiWindowSetup& setup, UiWindowClient& client) {
  if (!OpenGtkDisplay()) return false;
  PictureWindow window(setup, client);
  window.Run();
  return true;
}

}  // namespace tsr::platform
