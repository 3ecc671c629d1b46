#pragma once
// WorkspaceWidget: the root of one user-interface tree covering the whole screen in reference
// coordinates. It holds what exists once per tree: the keyboard and controller focus with the
// fade between highlights, the stack of modal widgets, the widgets awaiting a layout pass, the
// shown tooltip, the pixel size and the DPI scale between reference units and pixels. Every
// widget of the tree caches a weak reference to it; its own points at itself.
//
//   RefPtr<Widget> made = manager.CreateWidget(WorkspaceWidget::kClassHash, ...);
//   auto* workspace = ItemCast<WorkspaceWidget>(made.Get());
//   workspace->AddModal(dialog, nullptr);  // the focus goes into the dialog
//
// The focus, modals and tooltip never keep a widget alive. User-interface thread only.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/resources/resource_name.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_weak_ref.h"
#include "widgets/events/widget_event.h"
#include "widgets/render_target/rt_texture_widget.h"

namespace tsr {

// The performance-counter tick of the current user-interface frame, stored by the widget
// manager's frame update; the focus fade measures from it.
void SetUiFrameTimestamp(uint64_t ticks);
uint64_t GetUiFrameTimestamp();

class WorkspaceWidget : public RTTextureWidget {
  TSR_TYPED_ITEM(WorkspaceWidget, RTTextureWidget);

 public:
  // An open modal and the focus to give back when it closes.
  struct ModalEntry {
    WidgetWeakRef modal;
    WidgetWeakRef previous_focus;
  };

  // Children are placed by frame slots over the whole workspace (the render-target widget's).
  // The pixel size starts as the widget manager's reference size (1920 x 1080 without one).
  WorkspaceWidget();
  ~WorkspaceWidget() override;

  // ---- Widget operations replaced ----
  void LoadFromSource(BaseContainer* source) override;
  // The workspace never makes a render target of its own.
  bool PrepareDraw() override { return true; }
  // Advances the focus fade by the time since the frame's timestamp, then draws the tree.
  void Draw(WidgetDrawContext* context) override;
  // Binds and clears the workspace's render target for the tree, when it has one.
  void DrawIntoRenderTarget(WidgetDrawContext* context) { BeginDrawIntoTarget(context); }

  // ---- Size and DPI ----
  // Pixels per reference unit: the smaller of width / reference width and height / reference
  // height. A size that is not positive keeps the previous scale.
  void UpdateDpiScale();
  // Sets the pixel size (and the rectangle to cover it) and recomputes the scale.
  void SetPixelSize(int32_t width, int32_t height);
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  float GetDpiScale() const { return dpi_scale_; }
  float DPIScale(float value) const { return value * dpi_scale_; }
  float DPIUnscale(float value) const { return value / dpi_scale_; }
  bool IsSizeChanged() const { return size_changed_; }
  bool IsFocusChanged() const { return focus_changed_; }
  // The frame update reads and resets the two flags (a new size lays the whole tree out).
  void ClearChangeFlags() {
    size_changed_ = false;
    focus_changed_ = false;
  }

  // ---- Layout queue ----
  void QueueLayoutUpdate(Widget* widget);
  const GenericArray<WidgetWeakRef>& GetLayoutQueue() const { return layout_queue_; }
  // Runs a pass for every queued widget still alive and dirty, then empties the queue.
  void ProcessLayoutQueue();

  // ---- Modals ----
  void AddModal(Widget* modal, Widget* focus);
  bool RemoveModal(Widget* modal);
  Widget* GetModal() const;
  void PruneModalStack();
  uint32_t GetModalCount() const { return modals_.Count(); }

  // ---- Focus ----
  void SetFocusedWidget(Widget* widget, bool no_fade);
  Widget* GetFocusedWidget() const { return focused_.Get(); }
  Widget* GetPreviousFocusedWidget() const { return previous_focused_.Get(); }
  float GetFocusFadeProgress() const { return focus_fade_progress_; }
  // Adds elapsed milliseconds to the fade; a zero fade duration completes it at once.
  void AdvanceFocusFade(float elapsed_ms);
  // The highlight strength on `widget` as 0xAA000000.
  uint32_t GetFocusFadeAlpha(const Widget* widget) const;

  // ---- Navigation ----
  Widget* FindNavigationTarget(Widget* widget, Widget* root, const WidgetRect& rect_a,
                               const WidgetRect& rect_b, int32_t dx, int32_t dy);
  static GenericArray<Widget*> CollectScrollAncestors(const Widget* widget);

  // ---- Tooltip and widget creation ----
  void ShowTooltip(Widget* tooltip);
  Widget* GetShownTooltip() const { return tooltip_.Get(); }
  // The widgets of a layout resource under `parent`, or as a root stretched over the
  // workspace; null (logged) when the layout cannot be loaded or the parent takes no child.
  RefPtr<Widget> CreateWidgets(const ResourceName& layout, Widget* parent);

 private:
  // Removes entry `index`, handing its previous focus to the entry above it when there is one.
  void RemoveModalEntry(uint32_t index);
  // Lists the containers an EXPLICIT search passed through, so a cycle ends the search.
  Widget* FindNavigationTargetIn(Widget* widget, Widget* root, const WidgetRect& rect_a,
                                 const WidgetRect& rect_b, int32_t dx, int32_t dy,
                                 GenericArray<Widget*>& visited);

  GenericArray<WidgetWeakRef> layout_queue_;
  GenericArray<ModalEntry> modals_;
  // Weak: the tooltip may die while remembered.
  WidgetWeakRef tooltip_;
  WidgetWeakRef focused_;
  WidgetWeakRef previous_focused_;
  float focus_fade_progress_ = 0.0f;
  int32_t width_ = 0;
  int32_t height_ = 0;
  float dpi_scale_ = 1.0f;
  bool size_changed_ = true;
  bool focus_changed_ = false;
};

// Where a tooltip box of `size` at `position` (reference units) stays inside the workspace's
// right and bottom edges; the left and top edges are not enforced. `position` without a
// workspace.
Vector2 ClampPosToWorkspace(const WorkspaceWidget* workspace, Vector2 position, Vector2 size);

}  // namespace tsr
