#include "widgets/core/widget_draw.h"

#include <algorithm>
#include <cstddef>

#include "platform/render.h"
#include "platform/render/software_renderer.h"
#include "widgets/core/widget.h"
#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/render_target/rt_texture_widget.h"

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

  // `root` as the top of a walk: its clip rectangle is its own. The render-target
  // descendants of `targets` are drawn first, in their order.
  void DrawRoot(Widget* root, const GenericArray<WidgetWeakRef>& targets) {
    if (!root->IsVisible()) return;
    // The list holds every render-target descendant: without one the walk needs not ask.
    any_targets_ = !targets.IsEmpty();
    for (const WidgetWeakRef& ref : targets) {
      Widget* target = ref.Get();
      if (target == nullptr || target == root || !target->IsSelfOrAncestor(root) ||
          !IsShownBelow(target, root)) {
        continue;
      }
      // The target holds the widget's rectangle: its top left corner is the target's origin.
      SetOrigin(target->GetScreenRect().x, target->GetScreenRect().y);
      if (DrawWidget(target, {target->GetClipRect(), target->GetColor(), 1.0f},
                     /*is_root=*/true)) {
        // Its children are in its target: back to the outer one.
        context_.EndPrimitive();
        target->DrawRenderTarget();
      }
      SetOrigin(0.0f, 0.0f);
      ++stats.render_targets;
    }
    if (stats.render_targets != 0) RebindOuterTarget(root);
    DrawWidget(root, {root->GetClipRect(), root->GetColor(), 1.0f}, /*is_root=*/true);
  }

  // The descendants of `widget` with their own render target, deepest first.
  static void CollectRenderTargets(Widget* widget, GenericArray<WidgetWeakRef>& out) {
    for (Widget* child = widget->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
      CollectRenderTargets(child, out);
      if (child->HasOwnRenderTarget()) out.Push(WidgetWeakRef(child));
    }
  }

  WidgetDrawStats stats;

 private:
  // The nested targets went back to the back buffer. A root that binds its own target in its
  // Draw needs nothing more; any other root draws into the back buffer, which frames without
  // render targets draw into.
  void RebindOuterTarget(Widget* root) {
    context_.EndPrimitive();
    const auto* own = ItemCast<RTTextureWidget>(root);
    if (own != nullptr && own->GetRenderTarget() != nullptr) return;
    if (auto* renderer = dynamic_cast<SoftwareRenderer*>(GetRenderer())) {
      renderer->SetRenderTarget(0, kBackBufferTarget);
    }
  }

  // Geometry and text from here on are drawn shifted by (-x, -y) (through the context's base
  // transform, which fonts follow), and scissors and text clips likewise.
  void SetOrigin(float x, float y) {
    if (context_.renderer == nullptr || (x == origin_x_ && y == origin_y_)) return;
    context_.EndPrimitive();
    origin_x_ = x;
    origin_y_ = y;
    SetIdentity(context_.base_transform);
    context_.base_transform[0][3] = -x;
    context_.base_transform[1][3] = -y;
    context_.renderer->SetTransform(context_.context_id, context_.base_transform);
    scissor_set_ = false;
  }

  // Visible itself and in every ancestor up to `root`.
  static bool IsShownBelow(const Widget* widget, const Widget* root) {
    for (const Widget* current = widget; current != root; current = current->GetParent()) {
      if (!current->IsVisible()) return false;
    }
    return root->IsVisible();
  }

  // False when the widget did not draw (PrepareDraw declined).
  bool DrawWidget(Widget* widget, const Inherited& from_parent, bool is_root) {
    if (!widget->PrepareDraw()) return false;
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
    if (!is_root && any_targets_ && widget->HasOwnRenderTarget()) {
      // Drawn already into its own target, which others show as a texture.
      return true;
    }
    widget->Draw(&context_);
    ++stats.drawn;

    Widget* child = widget->GetFirstChild();
    if (child == nullptr) return true;
    if (ClipsChildren(widget, flags)) {
      own.clip = IntersectRects(from_parent.clip, widget->GetChildClipRect());
    }
    for (; child != nullptr; child = child->GetNextSibling()) {
      // Siblings lie apart in memory: the next one is fetched while this one draws.
      if (Widget* next = child->GetNextSibling()) Prefetch(next);
      if (child->IsVisible()) DrawWidget(child, own, false);
    }
    return true;
  }

  static void Prefetch(const Widget* widget) {
    const char* bytes = reinterpret_cast<const char*>(widget);
    for (size_t offset = 0; offset < sizeof(Widget); offset += 64) {
      __builtin_prefetch(bytes + offset);
    }
  }

  // IsClippingChildren without the climb for the common case of a widget that decides itself.
  static bool ClipsChildren(const Widget* widget, uint32_t flags) {
    if ((flags & WidgetFlags::INHERIT_CLIPPING) == 0) {
      return (flags & WidgetFlags::CLIPCHILDREN) != 0;
    }
    return widget->IsClippingChildren();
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
    bounded.x -= origin_x_;
    bounded.y -= origin_y_;
    bounded.x = std::clamp(bounded.x, -kScissorLimit, kScissorLimit);
    bounded.y = std::clamp(bounded.y, -kScissorLimit, kScissorLimit);
    bounded.width = std::min(bounded.width, kScissorLimit);
    bounded.height = std::min(bounded.height, kScissorLimit);
    WidgetRect previous;
    context_.renderer->SetScissor(previous, context_.context_id, bounded);
    context_.renderer->ApplyScissor(context_.context_id);
  }

  WidgetDrawContext& context_;
  bool any_targets_ = false;
  float origin_x_ = 0.0f;
  float origin_y_ = 0.0f;
  WidgetRect scissor_;
  bool scissor_set_ = false;
};

}  // namespace

WidgetDrawStats DrawWidgetTree(Widget* root, WidgetDrawContext& context, WidgetDrawCache* cache) {
  TreeDrawer drawer(context);
  if (root != nullptr) {
    WidgetDrawCache found;
    WidgetDrawCache& targets = cache != nullptr ? *cache : found;
    if (targets.generation != Widget::GetTreeGeneration() || cache == nullptr) {
      targets.render_targets.Clear();
      TreeDrawer::CollectRenderTargets(root, targets.render_targets);
      targets.generation = Widget::GetTreeGeneration();
    }
    drawer.DrawRoot(root, targets.render_targets);
  }
  context.EndPrimitive();
  return drawer.stats;
}

}  // namespace tsr
