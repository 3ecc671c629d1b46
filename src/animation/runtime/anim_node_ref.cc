/*
 * Builds and resolves node references, and fills and drops the counted references of an attached
 * graph. Resolve uses the stored index only while the name id at that position still matches.
 */
#include "animation/runtime/anim_node_ref.h"

namespace tsr {

AnimNodeRef AnimNodeRef::Make(const AnimCompiledGraph* graph, const AnimNode* node) {
  if (graph == nullptr || node == nullptr) return {};
  return {node->runtimeIndex, graph->GetNodeNameId(static_cast<uint32_t>(node->runtimeIndex))};
}

AnimNode* AnimNodeRef::Resolve(const AnimCompiledGraph* graph) const {
  if (graph == nullptr || runtimeIndex < 0 ||
      static_cast<uint32_t>(runtimeIndex) >= graph->GetNodeCount()) {
    return nullptr;
  }
  const auto index = static_cast<uint32_t>(runtimeIndex);
  // The name lookup runs only when another name stands at the index, so an unchanged graph is
  // answered by direct access.
  if (graph->GetNodeNameId(index) == nameId) return graph->GetNode(index);
  return graph->FindNodeByNameId(nameId);
}

void AttachedGraphRef::Init(int32_t binding_id, AnimNodeRef root, AnimCompiledGraph* attached,
                            RefCountObject* instance) {
  bindingId = binding_id;
  node = root;
  graph.Reset(attached);
  animSetInstance.Reset(instance);
}

void AttachedGraphRef::Release() {
  graph.Release();
  animSetInstance.Release();
}

}  // namespace tsr
