// The owner-placed window on GTK 3. Controls sit in a GtkLayout, which asks
// for no size of its own, and each one is given exactly the rectangle its
// owner chose: after the layout's own allocation pass the rectangles are
// allocated again by hand, the way a window procedure moves child windows.

#include "platform/crash_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gtk/gtk_display.h"

namespace tsr::platform {
namespace {

// A small dialog font and compact buttons, so that each control's own minimum
// fits the rectangles it is given (a 26-pixel button, a 32-pixel text of three
// lines at most). Scoped to our window by its style class.
constexpr char kWindowCss[] =
    ".tsr-owner-placed { font-family: Sans; font-size: 8pt; }\n"
    ".tsr-owner-placed button { min-height: 0; padding: 0 6px; }\n";
constexpr char kWindowClass[] = "tsr-owner-placed";

// The longest prefix of `text` that is valid UTF-8: GTK refuses anything else.
std::string ValidPrefix(const char* text) {
  const char* end = nullptr;
  g_utf8_validate(text, -1, &end);
  return std::string(text, end);
}

class OwnerPlacedWindow final : public Window {
 public:
  OwnerPlacedWindow(const WindowSetup& setup, const WindowProc& proc) : proc_(proc) {
    Create(setup);
  }
  ~OwnerPlacedWindow() {
    if (window_) gtk_widget_destroy(window_);
  }
  OwnerPlacedWindow(const OwnerPlacedWindow&) = delete;
  OwnerPlacedWindow& operator=(const OwnerPlacedWindow&) = delete;

  void Run() {
    gtk_widget_show_all(window_);
    FocusFirstTabStop();
    while (window_) gtk_main_iteration_do(TRUE);
    // Let the server take the window down now, not at the next GTK call.
    gdk_display_flush(gdk_display_get_default());
  }

  void PlaceControl(int id, const WindowRect& rect) override {
    if (Control* control = Find(id)) {
      control->rect = rect;
      Allocate(*control);
    }
  }

  std::string ControlText(int id) const override {
    const Control* control = window_ ? Find(id) : nullptr;
    if (!control) return {};
    if (GTK_IS_TEXT_VIEW(control->widget)) {
      GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(control->widget));
      GtkTextIter start, end;
      gtk_text_buffer_get_bounds(buffer, &start, &end);
      gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
      std::string result(text);
      g_free(text);
      return result;
    }
    if (GTK_IS_LABEL(control->widget)) return gtk_label_get_text(GTK_LABEL(control->widget));
    if (GTK_IS_BUTTON(control->widget)) return gtk_button_get_label(GTK_BUTTON(control->widget));
    return {};
  }

  void Destroy() override {
    if (!window_) return;
    GtkWidget* window = window_;
    window_ = nullptr;
    gtk_widget_destroy(window);
  }

 private:
  struct Control {
    int id = 0;
    GtkWidget* placed = nullptr;  // the widget the rectangle applies to
    GtkWidget* widget = nullptr;  // the one holding the text (inside a scroller for texts)
    WindowRect rect;
    OwnerPlacedWindow* owner = nullptr;
  };

  void Create(const WindowSetup& setup) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), ValidPrefix(setup.title).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), setup.width, setup.height);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), kWindowClass);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);

    layout_ = gtk_layout_new(nullptr, nullptr);
    // The layout's own request is the window's minimum client size.
    gtk_widget_set_size_request(layout_, setup.minWidth, setup.minHeight);
    gtk_container_add(GTK_CONTAINER(window_), layout_);
    g_signal_connect_after(layout_, "size-allocate", G_CALLBACK(OnLayoutAllocated), this);

    controls_.reserve(setup.controlCount);
    GList* focus_chain = nullptr;
    for (int i = 0; i < setup.controlCount; ++i) {
      const ControlSetup& control_setup = setup.controls[i];
      Control& control = controls_.emplace_back();
      control.id = control_setup.id;
      control.rect = control_setup.place;
      control.owner = this;
      MakeWidgets(control_setup, control);
      gtk_layout_put(GTK_LAYOUT(layout_), control.placed, control_setup.place.x,
                     control_setup.place.y);
      if (control_setup.tabStop) focus_chain = g_list_append(focus_chain, control.placed);
    }
    for (Control& control : controls_) {
      if (GTK_IS_BUTTON(control.widget)) {
        g_signal_connect(control.widget, "clicked", G_CALLBACK(OnClicked), &control);
      }
    }
    // Only the tab stops take part in keyboard focus moves, in creation order;
    // other controls still take the focus when clicked.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(layout_), focus_chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(focus_chain);
    for (int i = 0; i < setup.controlCount; ++i) {
      if (setup.controls[i].kind == ControlKind::kDefaultButton) {
        gtk_window_set_default(GTK_WINDOW(window_), controls_[i].widget);
      }
    }
  }

  static void MakeWidgets(const ControlSetup& setup, Control& control) {
    const std::string text = ValidPrefix(setup.text ? setup.text : "");
    switch (setup.kind) {
      case ControlKind::kLabel: {
        GtkWidget* label = gtk_label_new(text.c_str());
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
        control.placed = control.widget = label;
        return;
      }
      case ControlKind::kTextInput:
      case ControlKind::kReadOnlyText: {
        const bool input = setup.kind == ControlKind::kTextInput;
        GtkWidget* view = gtk_text_view_new();
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text.c_str(), -1);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view), input);
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), input);
        gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), TRUE);
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view),
                                    input ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 2);
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 2);
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller),
                                       input ? GTK_POLICY_NEVER : GTK_POLICY_ALWAYS,
                                       GTK_POLICY_ALWAYS);
        gtk_container_add(GTK_CONTAINER(scroller), view);
        control.placed = scroller;
        control.widget = view;
        return;
      }
      case ControlKind::kDefaultButton:
      case ControlKind::kButton: {
        GtkWidget* button = gtk_button_new_with_label(text.c_str());
        gtk_widget_set_can_default(button, setup.kind == ControlKind::kDefaultButton);
        control.placed = control.widget = button;
        return;
      }
    }
  }

  void FocusFirstTabStop() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = nullptr;
    if (gtk_container_get_focus_chain(GTK_CONTAINER(layout_), &chain) && chain) {
      GtkWidget* first = GTK_WIDGET(chain->data);
      if (GTK_IS_SCROLLED_WINDOW(first)) first = gtk_bin_get_child(GTK_BIN(first));
      gtk_widget_grab_focus(first);
    }
    g_list_free(chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  Control* Find(int id) {
    for (Control& control : controls_) {
      if (control.id == id) return &control;
    }
    return nullptr;
  }
  const Control* Find(int id) const { return const_cast<OwnerPlacedWindow*>(this)->Find(id); }

  // The layout's window has its origin at the client area's top left, so the
  // owner's client coordinates are the allocation's.
  void Allocate(const Control& control) {
    if (!layout_ || !gtk_widget_get_visible(control.placed)) return;
    GtkAllocation allocation = {control.rect.x, control.rect.y, std::max(control.rect.width, 1),
                                std::max(control.rect.height, 1)};
    // GTK wants every widget measured before it is allocated.
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(control.placed, &minimum, nullptr);
    gtk_widget_size_allocate(control.placed, &allocation);
  }

  static void OnLayoutAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<OwnerPlacedWindow*>(data);
    if (allocation->width != self->client_width_ || allocation->height != self->client_height_) {
      self->client_width_ = allocation->width;
      self->client_height_ = allocation->height;
      WindowEvent event;
      event.kind = WindowEventKind::kSize;
      event.width = allocation->width;
      event.height = allocation->height;
      self->proc_(*self, event);
    }
    // The layout has just put every child back at its requested size.
    if (!self->window_) return;
    for (const Control& control : self->controls_) self->Allocate(control);
  }

  static void OnClicked(GtkButton*, gpointer data) {
    auto* control = static_cast<Control*>(data);
    WindowEvent event;
    event.kind = WindowEventKind::kCommand;
    event.controlId = control->id;
    control->owner->proc_(*control->owner, event);
  }

  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<OwnerPlacedWindow*>(data);
    WindowEvent event;
    event.kind = WindowEventKind::kClose;
    self->proc_(*self, event);
    return TRUE;  // the handler decides; GTK must not destroy the window itself
  }

  // Also reached when the window goes away without us (its X window destroyed).
  static void OnDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<OwnerPlacedWindow*>(data);
    self->window_ = nullptr;
    self->layout_ = nullptr;
  }

  const WindowProc& proc_;
  GtkWidget* window_ = nullptr;
  GtkWidget* layout_ = nullptr;
  std::vector<Control> controls_;
  int client_width_ = -1;
  int client_height_ = -1;
};

// Adding the provider also loads the theme, the larger part of a first
// window's start.
void InstallWindowCss() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kWindowCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

bool StartWindowSystem() {
  if (!OpenGtkDisplay()) return false;
  InstallWindowCss();
  return true;
}

bool RunWindow(const WindowSetup& setup, const WindowProc& proc) {
  if (!StartWindowSystem()) return false;
  OwnerPlacedWindow window(setup, proc);
  window.Run();
  return true;
}

}  // namespace tsr::platform
