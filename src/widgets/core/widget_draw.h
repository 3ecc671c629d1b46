#pragma once
// The draw walk of a widget tree: every visible widget, parents before children and children in
// ascending z-order (so higher z-orders land in front), each drawn by its own Draw through one
// draw context. Before a widget draws, the walk fills the context's widget fields (flags,
// colour, clip rectangle) and sets the renderer's scissor to the clip rectangle, so a widget
// below a clipping ancestor cannot paint outside it.
//
//   WidgetDrawContext context;
//   context.renderer = &widget_renderer;
//   DrawWidgetTree(workspace, context, &cache);  // ends the last primitive before returning
//
// User-interface thread only (the draw context's batch is process-wide).

#include <cstdint>

#include "system/containers/generic_array.h"
#include "widgets/core/widget_weak_ref.h"

namespace tsr {

class Widget;
class WidgetDrawContext;

struct WidgetDrawStats {
  uint32_t drawn = 0;           // widgets whose Draw ran
  uint32_t render_targets = 0;  // nested render-target widgets drawn into their own target
};

// What a walk keeps of one root between frames: the descendants with their own render target,
// deepest first, looked for again only after a child joined a parent somewhere
// (Widget::GetTreeGeneration). Entries that died, left the tree or are hidden are passed over.
struct WidgetDrawCache {
  uint64_t generation = 0;
  GenericArray<WidgetWeakRef> render_targets;
};

// Draws `root` (when visible) and its visible subtree. A visible descendant with its own render
// target is drawn into it first, with its subtree, and then shown at its place through
// DrawRenderTarget; a root without a render target of its own then draws into the installed
// software renderer's back buffer again. The open primitive is ended at the end, so everything has
// reached the renderer; the scissor stays at the last clip rectangle set (renderers have no "off").
// Without a cache the render-target descendants are looked for on every call.
WidgetDrawStats DrawWidgetTree(Widget* root, WidgetDrawContext& context,
                               WidgetDrawCache* cache = nullptr);

}  // namespace tsr
