#pragma once
// UiHost: the user interface as a program shows it in a window. It holds the widget manager
// with the widget classes of the start-up walk, one workspace covering the window, the software
// renderer the tree is drawn with (installed while the host lives) and the workspace's render
// target of the window's size, the default font and the engine's input manager, and turns
// the window's events into the engine's: the window's pixel size goes to the workspace (its DPI
// scale follows), keys (with the Shift and Ctrl modifier bits) and characters go to the
// keyboard listener, Ctrl+V pastes the clipboard to it and Ctrl+C copies its selected text;
// arrows not used by it go as controller events to the focused widget, and so do Space and Enter
// (SELECT) and Escape (BACK). A left press focuses the focusable widget under the cursor. Mouse
// moves, buttons, wheel notches and double clicks
// as mouse events to the widget under the cursor (or the one that captured the mouse). The
// widget manager keeps the widget on which each button went down; clicks are the widgets' own
// to raise. Hovering a widget that has a tooltip shows it.
//
//   UiHost ui(960, 540);
//   ui.report = [](const std::string& line) { std::puts(line.c_str()); };
//   platform::RunUiWindow({"Sample", 960, 540}, ui);
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_input_manager.h"
#include "host/render/world_camera_painter.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "platform/render_target_copy.h"
#include "platform/ui_window.h"
#include "reflection/classes/base_class.h"
#include "visual/device/render_target.h"
#include "visual/device/software_renderer_device.h"
#include "widgets/core/widget_weak_ref.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

class WidgetFont;

class UiHost final : public platform::UiWindowClient {
 public:
  // The colour the window shows where no widget draws.
  static constexpr uint32_t kBackground = 0xFF1E2228;

  // The most of the clipboard one paste hands on, in bytes.
  static constexpr size_t kMaxPasteBytes = 1 << 20;

  // A workspace of that pixel size (at least 1 x 1).
  UiHost(int width, int height);
  ~UiHost();
  UiHost(const UiHost&) = delete;
  UiHost& operator=(const UiHost&) = delete;

  WidgetManager& GetManager() { return manager_; }
  WorkspaceWidget& GetWorkspace() { return *workspace_; }
  HostInputManager& GetInput() { return input_; }
  SoftwareRenderer& GetRenderer() { return renderer_; }
  // The default font (DejaVu Sans); null when fontconfig finds none.
  WidgetFont* GetDefaultFont() const { return font_.Get(); }
  // Ends the window at the next frame.
  void RequestClose() { close_requested_ = true; }

  // Lines that say what changed, for programs that print them: "focus: <widget name>" (nothing
  // after the blank when the focus is cleared) and "dpi: <scale>".
  std::function<void(const std::string&)> report;
  // Offered the keys the keyboard listener did not use (also without a listener); its answer
  // becomes the key's. Programs hang their own shortcuts on it.
  std::function<bool(uint32_t key, bool down)> unused_key;

  // ---- The window's side ----
  // Runs the widget manager's frame update, which lays out and draws the workspace into its
  // render target, and keeps a copy of the picture.
  platform::UiFrameResult OnFrame() override;
  // The last drawn picture (empty before the first frame).
  platform::UiImage GetImage() override;
  void OnSize(int width, int height) override;
  bool OnKey(uint32_t key, bool down) override;
  void OnChar(uint32_t character) override;
  // A controller event of that direction with state 1 to the focused widget; nothing without
  // one.
  void OnArrow(platform::UiArrow arrow) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseButton(int button, bool down, int x, int y) override;
  void OnMouseWheel(float notches, int x, int y) override;
  void OnDoubleClick(int button, int x, int y) override;

 private:
  // Keeps the modifier bits of the input manager in step with Shift and Ctrl; true for those
  // keys.
  bool TrackModifier(uint32_t key, bool down);
  // Ctrl+V: the clipboard's text to the keyboard listener. Ctrl+C: the listener's selected text
  // to the clipboard. True when that happened.
  bool Paste();
  bool Copy();
  // Space and Enter as SELECT, Escape as BACK, to the focused widget; true when it used it.
  bool SendKeyAsControl(uint32_t key);
  // Focuses the widget, or its nearest ancestor that can take the focus.
  void FocusUnder(Widget* widget);
  // Reports a focus change since the last report.
  void ReportFocus();
  // Shows the tooltip of the hovered widget (or its nearest ancestor that has one) when the
  // hover moved to another owner; hides it when none has one.
  void UpdateTooltip();
  // The mouse events' widget: the capture, else the widget under the cursor.
  Widget* MouseTarget() const;

  // Holds one count on a font.
  class FontReference {
   public:
    explicit FontReference(WidgetFont* font);
    ~FontReference();
    FontReference(const FontReference&) = delete;
    FontReference& operator=(const FontReference&) = delete;
    WidgetFont* Get() const { return font_; }

   private:
    WidgetFont* font_;
  };

  // Installs a renderer for its own lifetime.
  class RendererInstall {
   public:
    explicit RendererInstall(Renderer* renderer);
    ~RendererInstall();
    RendererInstall(const RendererInstall&) = delete;
    RendererInstall& operator=(const RendererInstall&) = delete;

   private:
    Renderer* installed_;
    Renderer* previous_;
  };

  // A new render target of the window's size for the workspace; false (the old one kept) when
  // the renderer refuses the size.
  bool MakeTarget(int width, int height);

  // Declared in this order so that the widgets go first, then the manager, then what they use;
  // render targets are freed while the renderer is still installed.
  std::vector<std::unique_ptr<BaseClass>> classes_;
  SoftwareRenderer renderer_;
  RendererInstall renderer_install_;
  SoftwareWidgetRenderer widget_renderer_;
  SoftwareRendererDevice device_;
  RenderTargetDevice* previous_device_ = nullptr;
  WorldCameraPainter camera_painter_;
  WorldCameraRenderer* previous_camera_renderer_ = nullptr;
  HostInputManager input_;
  FontReference font_;
  WidgetManager manager_;
  RefPtr<RenderTarget> target_;
  RefPtr<Widget> workspace_holder_;
  WorkspaceWidget* workspace_ = nullptr;
  std::unique_ptr<RenderTargetCopy> image_;
  WidgetWeakRef reported_focus_;
  WidgetMouseState mouse_;
  uint64_t last_frame_ticks_ = 0;
  bool close_requested_ = false;
};

}  // namespace tsr
