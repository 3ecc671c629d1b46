#include "widgets/core/widget_draw.h"

#include <algorithm>

#include "widgets/core/widget.h"
#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"

namespace tsr {
namespace {

// Renderers keep rectangles in fixed point; the unbounded clip rectangle is cut to this.
constexpr float kScissorLimit = 16777216.0f;

// What a widget hands down to its children.
struct Inherited {
  WidgetRect clip;
  WidgetColor color;
  float opacity;
};

class TreeDrawer {
 public:
  explicit TreeDrawer(WidgetDrawContext& context) : context_(context) {}

  // `root` as the top of a walk: its clip rectangle is its own.
  void DrawRoot(Widget* root) {
    if (!root->IsVisible()) return;
    DrawNestedTargets(root);
    const Inherited top{root->GetClipRect(), root->GetColor(), 1.0f};
    DrawWidget(root, top, /*is_root=*/true);
  }

  WidgetDrawStats stats;

 private:
  // Descendants with their own render target, deepest first, each drawn into its target with
  // its subtree before the walk that shows them.
  void DrawNestedTargets(Widget* widget) {
    for (Widget* child = widget->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
      if (!child->IsVisible()) continue;
      if (!child->HasOwnRenderTarget()) {
        DrawNestedTargets(child);
        continue;
      }
      DrawRoot(child);
      ++stats.render_targets;
    }
  }

  void DrawWidget(Widget* widget, const Inherited& from_parent, bool is_root) {
    if (!widget->PrepareDraw()) return;
    const uint32_t flags = widget->GetFlags();
    Inherited own = from_parent;
    if ((flags & WidgetFlags::INHERIT_COLOR) == 0) own.color = widget->GetColor();
    own.opacity *= widget->GetOpacity();

    SetClip(from_parent.clip);
    context_.widget_flags = flags;
    context_.colour[0] = own.color.r;
    context_.colour[1] = own.color.g;
    context_.colour[2] = own.color.b;
    context_.colour[3] = own.color.a * own.opacity;
    if (!is_root && widget->HasOwnRenderTarget()) {
      // Drawn already into its own target: only its image goes here, in drawing order.
      context_.EndPrimitive();
      widget->DrawRenderTarget();
      return;
    }
    widget->Draw(&context_);
    ++stats.drawn;

    if (widget->IsClippingChildren()) {
      own.clip = IntersectRects(from_parent.clip, widget->GetChildClipRect());
    } else {
      own.clip = from_parent.clip;
    }
    for (Widget* child = widget->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
      if (child->IsVisible()) DrawWidget(child, own, false);
    }
  }

  // The context's clip rectangle, and the renderer's scissor when it changes; what is batched
  // under the old scissor reaches the renderer first.
  void SetClip(const WidgetRect& clip) {
    context_.clip_rect = clip;
    if (scissor_set_ && clip == scissor_) return;
    if (context_.renderer == nullptr) return;
    context_.EndPrimitive();
    scissor_ = clip;
    scissor_set_ = true;
    WidgetRect bounded = clip;
    bounded.x = std::clamp(bounded.x, -kScissorLimit, kScissorLimit);
    bounded.y = std::clamp(bounded.y, -kScissorLimit, kScissorLimit);
    bounded.width = std::min(bounded.width, kScissorLimit);
    bounded.height = std::min(bounded.height, kScissorLimit);
    WidgetRect previous;
    context_.renderer->SetScissor(previous, context_.context_id, bounded);
    context_.renderer->ApplyScissor(context_.context_id);
  }

  WidgetDrawContext& context_;
  WidgetRect scissor_;
  bool scissor_set_ = false;
};

}  // namespace

WidgetDrawStats DrawWidgetTree(Widget* root, WidgetDrawContext& context) {
  TreeDrawer drawer(context);
  if (root != nullptr) drawer.DrawRoot(root);
  context.EndPrimitive();
  return drawer.stats;
}

}  // namespace tsr
