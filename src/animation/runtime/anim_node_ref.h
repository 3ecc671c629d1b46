#pragma once
// References to nodes of a compiled graph that survive a rebuild of the graph: the runtime
// index, checked against the node's name id and found again by name when it moved.

#include <cstdint>

#include "animation/runtime/anim_compiled_graph.h"
#include "system/core/ref_count.h"

namespace tsr {

struct AnimNodeRef {
  int32_t runtimeIndex = -1;
  int32_t nameId = -1;

  static AnimNodeRef Make(const AnimCompiledGraph* graph, const AnimNode* node);
  AnimNode* Resolve(const AnimCompiledGraph* graph) const;
};

// An attached graph of an instance: its binding, its root, and counted references to the graph
// and its anim-set instance.
struct AttachedGraphRef {
  int32_t bindingId = -1;
  AnimNodeRef node;
  RefPtr<AnimCompiledGraph> graph;
  RefPtr<RefCountObject> animSetInstance;

  void Init(int32_t binding_id, AnimNodeRef root, AnimCompiledGraph* attached,
            RefCountObject* instance);
  void Release();
};

}  // namespace tsr
