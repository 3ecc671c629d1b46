#include "animation/runtime/anim_compiled_graph.h"

#include "animation/names/anim_system.h"
#include "system/memory/memory.h"

namespace tsr {

AnimNodeArena::~AnimNodeArena() {
  for (void* block : blocks_) MemFree(block);
}

void* AnimNodeArena::Allocate(size_t size) {
  size = (size + 15) & ~size_t{15};
  if (size > kBlockSize) {
    // A node larger than a block gets one of its own, kept before the current block.
    void* block = MemAlloc(size);
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, block);
    return block;
  }
  if (used_ + size > kBlockSize) {
    blocks_.push_back(MemAlloc(kBlockSize));
    used_ = 0;
  }
  void* memory = static_cast<uint8_t*>(blocks_.back()) + used_;
  used_ += size;
  return memory;
}

AnimCompiledGraph::AnimCompiledGraph() = default;

AnimCompiledGraph::~AnimCompiledGraph() {
  for (AnimNode* node : nodes) node->~AnimNode();
  exprStore.Release();
}

int32_t AnimCompiledGraph::AddNode(AnimNode* node) {
  node->runtimeIndex = static_cast<int32_t>(nodes.size());
  nodes.push_back(node);
  nodeNameIds.push_back(-1);
  return node->runtimeIndex;
}

void AnimCompiledGraph::SetNodeNameId(uint32_t index, int32_t name_id) {
  if (index >= nodeNameIds.size()) return;
  const int32_t previous = nodeNameIds[index];
  // The compile registers each node's name more than once: nothing changes then.
  if (previous == name_id) return;
  nodeNameIds[index] = name_id;
  if (previous >= 0) {
    auto found = node_by_name_id_.find(previous);
    if (found != node_by_name_id_.end() && found->second == static_cast<int32_t>(index)) {
      // Another node may still carry the old name: the first of them takes over. This node was
      // the first, so only later ones can.
      node_by_name_id_.erase(found);
      for (size_t i = index + 1; i < nodeNameIds.size(); ++i) {
        if (nodeNameIds[i] == previous) {
          node_by_name_id_.emplace(previous, static_cast<int32_t>(i));
          break;
        }
      }
    }
  }
  if (name_id >= 0) {
    auto [entry, added] = node_by_name_id_.emplace(name_id, static_cast<int32_t>(index));
    if (!added && entry->second > static_cast<int32_t>(index))
      entry->second = static_cast<int32_t>(index);
  }
}

AnimNode* AnimCompiledGraph::FindNodeByNameId(int32_t name_id) const {
  if (name_id < 0) return nullptr;
  auto found = node_by_name_id_.find(name_id);
  return found == node_by_name_id_.end() ? nullptr : nodes[found->second];
}

int32_t AnimCompiledGraph::FindNodeByName(const char* name) const {
  const AnimNode* node = FindNodeByNameId(AnimSystem::FindNameId(name));
  return node ? node->runtimeIndex : -1;
}

int32_t AnimCompiledGraph::AddPrediction(const AnimPrediction& prediction) {
  predictions.push_back(prediction);
  return static_cast<int32_t>(predictions.size() - 1);
}

}  // namespace tsr
