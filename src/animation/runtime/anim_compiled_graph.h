#pragma once
// AnimCompiledGraph: the compiled form of an animation graph, shared by every instance: its
// control template, the runtime nodes in creation order (index = runtime index) with their
// name ids, and the store of its compiled expressions. Nodes live in the graph's own arena.

#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/runtime/anim_expr_store.h"
#include "animation/runtime/anim_node.h"
#include "animation/runtime/compiled_control_template.h"
#include "system/core/ref_count.h"

namespace tsr {

class AnimSetTemplate;

// The memory runtime nodes are made in; freed with its graph.
class AnimNodeArena {
 public:
  AnimNodeArena() = default;
  ~AnimNodeArena();
  AnimNodeArena(const AnimNodeArena&) = delete;
  AnimNodeArena& operator=(const AnimNodeArena&) = delete;

  void* Allocate(size_t size);

 private:
  static constexpr size_t kBlockSize = 16384;
  std::vector<void*> blocks_;
  size_t used_ = kBlockSize;
};

// A prediction a source node samples: where (bone), when (percent time or an event) and what.
struct AnimPrediction {
  int32_t name = -1;
  int32_t bone = -1;
  int32_t event = -1;
  float percentTime = 0.0f;
  uint32_t boneHash = 0;
  uint8_t translation = 0;
  uint8_t rotation = 0;
  uint8_t mainPath = 0;
};

struct AnimNodeLink {
  int32_t runtimeIndex;
  int32_t nameId;
};

class AnimCompiledGraph : public RefCountObject {
 public:
  AnimCompiledGraph();
  ~AnimCompiledGraph() override;

  // The arena a definition's runtime node is made from (one per graph).
  AnimNodeArena& GetNodeAllocator() { return arena_; }
  // Makes a node in the arena; the graph destroys it.
  template <class T, class... Args>
  T* MakeNode(Args&&... args) {
    void* memory = arena_.Allocate(sizeof(T));
    return ::new (memory) T(std::forward<Args>(args)...);
  }
  // Appends a node made in the arena: its runtime index becomes the node count.
  int32_t AddNode(AnimNode* node);

  uint32_t GetNodeCount() const { return static_cast<uint32_t>(nodes.size()); }
  AnimNode* GetNode(uint32_t index) const { return index < nodes.size() ? nodes[index] : nullptr; }
  // The runtime index of the node registered under a text, -1 when none.
  int32_t FindNodeByName(const char* name) const;
  AnimNode* FindNodeByNameId(int32_t name_id) const;
  int32_t GetNodeNameId(uint32_t index) const {
    return index < nodeNameIds.size() ? nodeNameIds[index] : -1;
  }
  void SetNodeNameId(uint32_t index, int32_t name_id);
  static AnimNodeLink DefaultLink() { return {0, -1}; }
  // Appends and returns the prediction's index.
  int32_t AddPrediction(const AnimPrediction& prediction);

  CompiledControlTemplate controlTemplate;
  // The compiled anim-set template whose groups the source ids name (not owned).
  const AnimSetTemplate* animSetTemplate = nullptr;
  // The node the graph runs by default; -1 when the graph names none.
  int32_t defaultRunNode = -1;
  std::vector<AnimNode*> nodes;
  std::vector<int32_t> nodeNameIds;
  std::vector<AnimPrediction> predictions;
  AnimExprStore exprStore;

 private:
  AnimNodeArena arena_;
  // The first runtime index registered under each name id: graphs of many nodes resolve each
  // link in constant time.
  std::unordered_map<int32_t, int32_t> node_by_name_id_;
};

}  // namespace tsr
