// A sample user interface in a window: a column of buttons in a scroll layout, a dialog that
// opens as a modal, the console, and beside it the sample layout file with the widget library's
// kinds. What happens is printed on standard output, one line each, for scripts and tests to
// read:
//
//   focus: <name>      the focused widget changed (arrow keys move it between widgets)
//   dpi: <scale>       the window's size gave the workspace a new DPI scale
//   command: <text>    a command was entered in the console
//   modal: <name>      a modal opened; "modal: " when the last one closed
//   click: <name>      a button was clicked
//   scroll: <name> <h> <v>  a scroll layout's position changed (fractions from 0 to 1)
//   select: <name> <row>    a list box's selected row was set (the sample's lists)
//   window: <name> <left> <top>  a window's drag or resize ended (its slot's offsets)
//
// Console commands: "dialog" opens the dialog, "quit" closes the window; everything else is only
// printed. Escape closes the dialog. Usage: tsr_ui_demo [WIDTH HEIGHT] (default 960 540).
// Without a display the program says so and ends with status 2.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_engine.h"
#include "host/layout_styles.h"
#include "host/programs/sample_lists.h"
#include "host/programs/sample_world.h"
#include "host/ui_host.h"
#include "platform/ui_window.h"
#include "reflection/containers/base_container.h"
#include "system/io/disk_file_system.h"
#include "system/log/log.h"
#include "system/resources/resource_manager.h"
#include "system/strings/utf.h"
#include "system/time/timer.h"
#include "widgets/console/console_widget.h"
#include "widgets/draw/draw_context.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/imageset/file_texture_manager.h"
#include "widgets/imageset/image_set_loader.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/canvas/canvas_widget_old.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/graphs/time_based_graph_widgets.h"
#include "widgets/library/scroll/scroll_layout_widget.h"
#include "widgets/library/window/window_widget.h"
#include "widgets/slots/widget_tooltip_class.h"
#include "widgets/text/edit/edit_box_widget.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_tooltip.h"

namespace tsr {
namespace {

constexpr char kTitle[] = "Tessaryn UI demo";
// The sample layout of the widget library's kinds, from the source tree.
constexpr char kSampleFolder[] = TSR_SAMPLE_LAYOUT_DIR;
constexpr char kSampleLayout[] = "$layout:sample.layout";
constexpr char kSampleStyles[] = "$layout:sample.styles";
// More than the scroll layout shows at once.
constexpr int kButtonCount = 8;
// Of button captions, in reference units.
constexpr float kCaptionSize = 40.0f;

void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Fills `rect` in `colour`.
void Fill(WidgetDrawContext* context, const WidgetRect& r, const float (&colour)[4]) {
  const Vector2 corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  static constexpr uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  context->DrawTriMesh({corners, 4}, {kIndices, 6}, PackWidgetColour(colour), {0.0f, 0.0f}, 1.0f);
}

// Fills its rectangle in its colour: the panels' and the dialog's background.
class SamplePanel : public FrameWidget {
  TSR_TYPED_ITEM(SamplePanel, FrameWidget);

 public:
  void Draw(WidgetDrawContext* context) override {
    Fill(context, GetScreenRect(), context->colour);
  }
};

// A button of the widget library. The demo has no image set for button styles, so a button
// without a style fills its rectangle, lightened by the focus highlight.
class SampleButton : public ButtonWidget {
  TSR_TYPED_ITEM(SampleButton, ButtonWidget);

 public:
  void Draw(WidgetDrawContext* context) override {
    if (GetStyle() != nullptr) {
      ButtonWidget::Draw(context);
      return;
    }
    auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
    const float highlight =
        workspace != nullptr ? (workspace->GetFocusFadeAlpha(this) >> 24) / 255.0f : 0.0f;
    float colour[4];
    for (int i = 0; i < 3; ++i) {
      colour[i] = context->colour[i] + (1.0f - context->colour[i]) * 0.5f * highlight;
    }
    colour[3] = context->colour[3];
    Fill(context, GetScreenRect(), colour);
  }
};

// Prints "click: <name>" for every click on a widget it is attached to.
class ClickPrinter : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (!event.IsA(WidgetEventClick::kClassHash) || event.widget == nullptr) return false;
    PrintLine(std::string("click: ") + event.widget->GetName());
    return true;
  }
};

// Prints "change: <name> <value>" for every change that reaches the widget it is attached to (the
// workspace sees them all): an edit box's text, a check box's state.
class ChangePrinter : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (!event.IsA(WidgetEventChange::kClassHash) || event.widget == nullptr) return false;
    // The console's own filter boxes have no name and change as it is built: only the sample's
    // controls are reported.
    const char* name = event.widget->GetName();
    if (name == nullptr || name[0] == '\0') return false;
    std::string value;
    if (auto* edit = ItemCast<EditBoxWidget>(event.widget)) {
      value = Utf8Of(edit->GetInputText());
    } else if (auto* check = ItemCast<CheckBoxWidget>(event.widget)) {
      value = check->IsChecked() ? "1" : "0";
    } else if (auto* notes = ItemCast<MultilineEditBoxWidget>(event.widget)) {
      // One change, one line: line feeds print as "\n".
      for (char c : Utf8Of(notes->GetText().sv())) {
        value += c == '\n' ? std::string("\\n") : std::string(1, c);
      }
    }
    PrintLine(std::string("change: ") + name + " " + value);
    return false;
  }

 private:
  static std::string Utf8Of(std::u16string_view text) {
    std::string utf8(text.size() * 3, '\0');
    utf8.resize(EncodeUtf8(text.data(), text.size(), utf8.data()));
    return utf8;
  }
};

// Prints "scroll: <name> <h> <v>" for every scroll change that reaches the widget it is attached
// to (the workspace sees them all).
class ScrollPrinter : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    auto* change = ItemCast<WidgetEventScrollChange>(&event);
    if (change == nullptr || change->IsA(WidgetEventNeedScroll::kClassHash) ||
        event.widget == nullptr) {
      return false;
    }
    char line[160];
    std::snprintf(line, sizeof line, "scroll: %s %g %g", event.widget->GetName(),
                  static_cast<double>(change->new_horizontal),
                  static_cast<double>(change->new_vertical));
    PrintLine(line);
    return false;
  }
};

// Prints "select: <name> <row>" for every selection of a list box row that reaches the widget it
// is attached to (the workspace sees them all).
class SelectPrinter : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    auto* selected = ItemCast<WidgetEventItemSelected>(&event);
    if (selected == nullptr || event.widget == nullptr) return false;
    PrintLine(std::string("select: ") + event.widget->GetName() + " " +
              std::to_string(selected->row));
    return false;
  }
};

// ---- The sample's window and graphs ----

// Prints "window: <name> <left> <top>" when a drag or resize of the window it is attached to
// ends with the window's slot moved.
class WindowMovePrinter : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    auto* window = ItemCast<WindowWidget>(event.widget);
    auto* slot = window != nullptr ? ItemCast<FrameWidgetSlot>(window->GetSlot()) : nullptr;
    if (slot == nullptr) return false;
    const float* offsets = slot->GetOffsetsRef();
    if (event.IsA(WidgetEventMouseButtonDown::kClassHash)) {
      left_ = offsets[0];
      top_ = offsets[1];
    } else if (event.IsA(WidgetEventMouseButtonUp::kClassHash) &&
               (offsets[0] != left_ || offsets[1] != top_)) {
      char line[160];
      std::snprintf(line, sizeof line, "window: %s %g %g", window->GetName(),
                    static_cast<double>(offsets[0]), static_cast<double>(offsets[1]));
      PrintLine(line);
      left_ = offsets[0];
      top_ = offsets[1];
    }
    return false;
  }

 private:
  float left_ = 0.0f;
  float top_ = 0.0f;
};

// Feeds the sample's graphs each time it is drawn (once a frame): a sine beyond the axes graph's
// range (its axis turns orange at the ends), a wobble on the timed graph and a sliding sine on
// the ring.
class GraphFeed : public Widget {
  TSR_TYPED_ITEM(GraphFeed, Widget);

 public:
  void Watch(Widget* sample) {
    axes_.Set(sample->FindWidget("GraphWindow.AxesGraph"));
    timed_.Set(sample->FindWidget("GraphWindow.TimeGraph"));
    ring_.Set(sample->FindWidget("GraphWindow.RingGraph"));
    if (auto* axes = ItemCast<TimeBasedGraphWithAxesWidget>(axes_.Get())) {
      axes->SetCapacity(60);
      axes->SetYRange(-1.0f, 1.0f);
      axes->SetLabels("+1", "-1");
    }
    if (auto* timed = ItemCast<TimeBasedGraphWidget>(timed_.Get())) timed->SetCapacity(60);
    if (auto* ring = ItemCast<RingBufferGraphWidget>(ring_.Get())) ring->SetCapacity(40);
    if (auto* basic = ItemCast<BasicGraphWidget>(sample->FindWidget("GraphWindow.BasicGraph"))) {
      for (int i = 0; i < 32; ++i) basic->AddPoint({static_cast<float>(i), std::sin(i * 0.4f)});
    }
    if (auto* lines = ItemCast<CanvasWidgetOld>(sample->FindWidget("LegacyCanvas"))) {
      for (int i = 0; i < 8; ++i) {
        lines->AddLine({5.0f + i * 9.0f, i % 2 == 0 ? 20.0f : 70.0f},
                       {14.0f + i * 9.0f, i % 2 == 0 ? 70.0f : 20.0f}, 0xFFE0A040u, 2.0f);
      }
    }
  }
  void Draw(WidgetDrawContext* context) override {
    const double now = GetElapsedTime(1000);
    const float t = static_cast<float>(now / 1000.0);
    if (auto* axes = ItemCast<TimeBasedGraphWithAxesWidget>(axes_.Get())) {
      axes->AddValue(1.3f * std::sin(t * 1.7f));
    }
    if (auto* timed = ItemCast<TimeBasedGraphWidget>(timed_.Get())) {
      timed->AddValue(std::sin(t * 4.0f) + 0.3f * std::sin(t * 13.0f));
    }
    if (auto* ring = ItemCast<RingBufferGraphWidget>(ring_.Get())) {
      ring->AddPoint({static_cast<float>(ring_x_), std::sin(static_cast<float>(ring_x_) * 0.3f)});
      ++ring_x_;
    }
  }

 private:
  WidgetWeakRef axes_;
  WidgetWeakRef timed_;
  WidgetWeakRef ring_;
  int64_t ring_x_ = 0;
};

// ---- The sample's world view and video ----

// Turns the sample world's camera each time it is drawn (once a frame).
class CameraTurner : public Widget {
  TSR_TYPED_ITEM(CameraTurner, Widget);

 public:
  explicit CameraTurner(SampleWorld& world) : world_(world) {}
  void Draw(WidgetDrawContext* context) override { world_.MoveCamera(GetElapsedTime(1)); }

 private:
  SampleWorld& world_;
};

// In this demo the console takes the focus like an edit box, so the arrow keys reach it.
class SampleConsole : public ConsoleWidget {
  TSR_TYPED_ITEM(SampleConsole, ConsoleWidget);

 public:
  bool IsFocusableByDefault() const override { return true; }
};

WidgetColor Colour(float r, float g, float b) {
  return WidgetColor{r, g, b, 1.0f};
}

// Adds `child` to `parent` in a fixed box (reference units).
template <typename Kind>
Kind* Place(Widget* parent, RefPtr<Kind> child, const char* name, float x, float y, float width,
            float height, const WidgetColor& colour) {
  child->SetName(name);
  child->SetFlags(WidgetFlags::VISIBLE);
  child->SetColor(colour);
  WidgetSlotPtr slot(new FrameWidgetSlot(x, y, width, height));
  parent->AddChild(child.Get(), slot);
  return child.Get();
}

// The sample layout's folder as "$layout:" of the engine's files, and its textures read from
// files while it lives.
class SampleFiles {
 public:
  explicit SampleFiles(DiskFileSystem& files) {
    files.AddRoot("layout", kSampleFolder);
    previous_resources_ = SetResourceManager(&textures_);
  }
  ~SampleFiles() {
    ReleaseImageSetCache();
    SetResourceManager(previous_resources_);
  }
  SampleFiles(const SampleFiles&) = delete;
  SampleFiles& operator=(const SampleFiles&) = delete;

 private:
  FileTextureManager textures_;
  ResourceManager* previous_resources_ = nullptr;
};

class UiDemo : public ConsoleCommandListener {
 public:
  UiDemo(HostEngine& engine, int width, int height)
      : files_(engine.GetFileSystem()), ui_(width, height) {
    ui_.report = PrintLine;
    ui_.unused_key = [this](uint32_t key, bool down) { return OnUnusedKey(key, down); };
    Build();
  }

  ~UiDemo() {
    ui_.GetWorkspace().RemoveHandler(&scroll_printer_);
    ui_.GetWorkspace().RemoveHandler(&change_printer_);
    ui_.GetWorkspace().RemoveHandler(&select_printer_);
    if (Widget* window = graph_window_.Get()) window->RemoveHandler(&window_printer_);
    sample_.Reset();
  }

  int Run(int width, int height) {
    platform::UiWindowSetup setup;
    setup.title = kTitle;
    setup.width = width;
    setup.height = height;
    if (!platform::RunUiWindow(setup, ui_)) {
      std::fprintf(stderr, "tsr_ui_demo: no display to open the window on\n");
      return 2;
    }
    return 0;
  }

  int32_t OnCommand(const char* command) override {
    PrintLine(std::string("command: ") + command);
    if (std::strcmp(command, "quit") == 0) ui_.RequestClose();
    if (std::strcmp(command, "dialog") == 0) OpenDialog();
    return 1;
  }

 private:
  // A button of the library's kind with its name as caption, which prints its clicks.
  Widget* AddButton(Widget* parent, const char* name, float x, float y, float width, float height,
                    const WidgetColor& colour) {
    WidgetManager& manager = ui_.GetManager();
    RefPtr<SampleButton> made(new SampleButton());
    made->SetWidgetClass(manager.FindWidgetClass(ButtonWidget::kClassHash));
    SampleButton* button = Place(parent, made, name, x, y, width, height, colour);
    button->AddHandler(&click_printer_);
    const WidgetColor white = Colour(1.0f, 1.0f, 1.0f);
    RefPtr<TextWidget> caption =
        CreateTextWidget(manager, button, nullptr,
                         WidgetFlags::VISIBLE | WidgetFlags::CENTER | WidgetFlags::VCENTER |
                             WidgetFlags::IGNORE_CURSOR,
                         &white, 0);
    if (caption) {
      caption->GetFontProperties().SetFont(ui_.GetDefaultFont());
      caption->SetExactFontSize(static_cast<int32_t>(kCaptionSize));
      caption->SetText(name);
    }
    return button;
  }

  // The sample layout, in reference units (1920 x 1080).
  void Build() {
    WorkspaceWidget& workspace = ui_.GetWorkspace();
    Widget* panel = Place(&workspace, RefPtr<SamplePanel>(new SamplePanel()), "Panel", 80, 80, 560,
                          920, Colour(0.16f, 0.2f, 0.26f));
    // The scroll layout shows part of a taller column of buttons and scrolls the focused one
    // into view.
    WidgetSlotPtr list_slot(new FrameWidgetSlot(40, 40, 480, 840));
    const WidgetColor list_colour = Colour(0.2f, 0.25f, 0.32f);
    RefPtr<Widget> list = ui_.GetManager().CreateWidget(
        ScrollLayoutWidget::kClassHash, panel, &list_slot,
        WidgetFlags::VISIBLE | WidgetFlags::CLIPCHILDREN, &list_colour, 0);
    list->SetName("List");
    RefPtr<SamplePanel> content(new SamplePanel());
    content->SetName("Column");
    content->SetFlags(WidgetFlags::VISIBLE);
    content->SetColor(list_colour);
    list->AddChild(content.Get());
    for (int i = 0; i < kButtonCount; ++i) {
      const std::string name = "Button" + std::to_string(i + 1);
      Widget* button = AddButton(content.Get(), name.c_str(), 40, 40 + i * 130.0f, 400, 100,
                                 Colour(0.3f, 0.45f, 0.7f));
      if (i == 0) {
        first_button_.Set(button);
        AttachTooltip(button, "Tooltip: the first button prints its clicks");
      }
    }

    console_ = Place(&workspace, RefPtr<SampleConsole>(new SampleConsole()), "Console", 700, 80,
                     440, 920, Colour(0.08f, 0.08f, 0.1f));
    LoadSample(Place(&workspace, RefPtr<SamplePanel>(new SamplePanel()), "Sample", 1160, 80, 740,
                     920, Colour(0.12f, 0.14f, 0.17f)));
    workspace.AddHandler(&scroll_printer_);
    workspace.AddHandler(&change_printer_);
    workspace.AddHandler(&select_printer_);
    console_->SetFont(ui_.GetDefaultFont());
    console_->AddCommandListener(this);
    console_->OnSetup();

    dialog_ = Place(&workspace, RefPtr<SamplePanel>(new SamplePanel()), "Dialog", 660, 390, 600,
                    300, Colour(0.35f, 0.3f, 0.2f));
    dialog_->SetZOrder(10);
    AddButton(dialog_, "Ok", 60, 180, 200, 80, Colour(0.3f, 0.6f, 0.35f));
    AddButton(dialog_, "Cancel", 340, 180, 200, 80, Colour(0.6f, 0.3f, 0.3f));
    dialog_->SetVisible(false);

    workspace.SetFocusedWidget(first_button_.Get(), true);
    LogPrintf(NORMAL, GUI, "Arrow keys move the focus; type \"dialog\" or \"quit\" in the console");
  }

  // A text tooltip, as a layout's "Tooltip" entry makes one.
  void AttachTooltip(Widget* widget, const char* text) {
    BaseClass* kind = ui_.GetManager().GetWidgetClasses()->FindByName("TextWidgetTooltip");
    if (kind == nullptr) return;
    RefPtr<BaseContainer> source = kind->CreateContainer(ResourceName());
    source->SetValueFromText(TextWidgetTooltipClass::text_index, text);
    widget->SetTooltip(CreateWidgetTooltip(source.Get()));
  }

  // The sample layout file with its styles, at its own size in the panel.
  void LoadSample(Widget* panel) {
    WidgetManager& manager = ui_.GetManager();
    LoadLayoutStyles(manager, kSampleStyles);
    ResourceName name;
    ResourceNameFromTextUnregistered(name, kSampleLayout);
    RefPtr<WidgetLayout> layout;
    manager.LoadLayout(layout, name, 0);
    RefPtr<Widget> root;
    if (layout) manager.CreateWidgetsFromLayout(root, layout.Get(), panel, 0);
    if (!root) {
      LogPrintf(WARNING, GUI, "The sample layout %s is missing", kSampleFolder);
      return;
    }
    WidgetSlotPtr slot(new FrameWidgetSlot(10, 10, 720, 900));
    root->SetSlot(slot);
    FillSampleLists(manager, root.Get(), ui_.GetDefaultFont());
    GiveFonts(root.Get());
    sample_.Set(root.Get());
    WatchWindowAndGraphs(root.Get());
    ShowWorldAndVideo(root.Get());
  }

  // The sample's world views show a world whose camera turns; its videos play, repeating.
  void ShowWorldAndVideo(Widget* sample) {
    StartSampleViews(sample, world_);
    Place(&ui_.GetWorkspace(), RefPtr<CameraTurner>(new CameraTurner(world_)), "CameraTurner", 0, 0,
          1, 1, Colour(0.0f, 0.0f, 0.0f));
  }

  // The sample's window prints its drags; a feeder of the workspace fills its graphs.
  void WatchWindowAndGraphs(Widget* sample) {
    if (Widget* window = sample->FindWidget("GraphWindow")) {
      window->AddHandler(&window_printer_);
      graph_window_.Set(window);
    }
    GraphFeed* feed = Place(&ui_.GetWorkspace(), RefPtr<GraphFeed>(new GraphFeed()), "GraphFeed", 0,
                            0, 1, 1, Colour(0.0f, 0.0f, 0.0f));
    feed->Watch(sample);
  }

  // Styled and text widgets without a font of their own take the demo's.
  void GiveFonts(Widget* widget) {
    FontProperties* properties = nullptr;
    if (auto* styled = ItemCast<UIWidget>(widget)) properties = &styled->GetFontProperties();
    if (auto* text = ItemCast<TextWidget>(widget)) properties = &text->GetFontProperties();
    if (properties != nullptr && properties->font == nullptr) {
      properties->SetFont(ui_.GetDefaultFont());
    }
    for (Widget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
      GiveFonts(child);
    }
  }

  void OpenDialog() {
    WorkspaceWidget& workspace = ui_.GetWorkspace();
    if (workspace.GetModal() == dialog_) return;
    dialog_->SetVisible(true);
    workspace.AddModal(dialog_, nullptr);
    PrintLine("modal: Dialog");
  }

  bool OnUnusedKey(uint32_t key, bool down) {
    WorkspaceWidget& workspace = ui_.GetWorkspace();
    if (!down || key != platform::kUiKeyEscape) return false;
    Widget* modal = workspace.GetModal();
    if (modal == nullptr) return false;
    workspace.RemoveModal(modal);
    modal->SetVisible(false);
    Widget* top = workspace.GetModal();
    PrintLine(std::string("modal: ") + (top != nullptr ? top->GetName() : ""));
    return true;
  }

  // The sample's files, its world and the printers outlive the widgets.
  SampleFiles files_;
  SampleWorld world_;
  ClickPrinter click_printer_;
  ScrollPrinter scroll_printer_;
  ChangePrinter change_printer_;
  SelectPrinter select_printer_;
  WindowMovePrinter window_printer_;
  UiHost ui_;
  WidgetWeakRef sample_;
  ConsoleWidget* console_ = nullptr;
  Widget* dialog_ = nullptr;
  WidgetWeakRef first_button_;
  WidgetWeakRef graph_window_;
};

bool ReadSize(const char* text, int& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 8192) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  int width = 960;
  int height = 540;
  if (argc != 1 &&
      (argc != 3 || !tsr::ReadSize(argv[1], width) || !tsr::ReadSize(argv[2], height))) {
    std::fprintf(stderr, "usage: tsr_ui_demo [WIDTH HEIGHT]\n");
    return 2;
  }
  tsr::HostEngine engine(argc, argv, {});
  tsr::UiDemo demo(engine, width, height);
  return demo.Run(width, height);
}
