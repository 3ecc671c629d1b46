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
  if (index < nodeNameIds.size()) nodeNameIds[index] = name_id;
}

AnimNode* AnimCompiledGraph::FindNodeByNameId(int32_t name_id) const {
  if (name_id < 0) return nullptr;
  for (size_t i = 0; i < nodeNameIds.size(); ++i) {
    if (nodeNameIds[i] == name_id) return nodes[i];
  }
  return nullptr;
}

int32_t AnimCompiledGraph::FindNodeByName(const char* name) const {
  const AnimNode* node = FindNodeByNameId(AnimSystem::FindNameId(name));
  return node ? node->runtimeIndex : -1;
}

}  // namespace tsr
