#pragma once
// The draw walk of a widget tree: every visible widget, parents before children and children in
// ascending z-order (so higher z-orders land in front), each drawn by its own Draw through one
// draw context. Before a widget draws, the walk fills the context's widget fields (flags, colour,
// clip rectangle) and sets the renderer's scissor to the clip rectangle, so a widget below a
// clipping ancestor cannot paint outside it.
//
//   WidgetDrawContext context;
//   context.renderer = &widget_renderer;
//   DrawWidgetTree(workspace, context);  // ends the last primitive before returning
//
// User-interface thread only (the draw context's batch is process-wide).

#include <cstdint>

#include "platform/widget_render.h"

namespace tsr {

class Widget;
class WidgetDrawContext;

struct WidgetDrawStats {
  uint32_t drawn = 0;           // widgets whose Draw ran
  uint32_t render_targets = 0;  // nested render-target widgets drawn into their own target
};

// Draws `root` (when visible) and its visible subtree. A descendant with its own render target
// is drawn into it first, with its subtree, and then shown at its place through
// DrawRenderTarget. The open primitive is ended at the end, so everything has reached the
// renderer; the scissor stays at the last clip rectangle set (renderers have no "off").
WidgetDrawStats DrawWidgetTree(Widget* root, WidgetDrawContext& context);

}  // namespace tsr
