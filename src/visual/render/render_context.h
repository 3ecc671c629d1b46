#pragma once
// RenderContext: the resource bindings of the render pipeline's stages (materials, textures and
// buffers bound to a stage's slots) and what changed since the last submit. Binding what is
// already bound records nothing, so a caller may bind the same material for every line it
// draws and the submit still sees one change. Resources are compared by identity only; the
// context never reads or owns them.
//
//   GetRenderContext().SetStageResource(0, 0, 0, material, 0);

#include <cstdint>
#include <mutex>

namespace tsr {

class RenderContext {
 public:
  static constexpr uint32_t kStageCount = 6;
  static constexpr uint32_t kSlotCount = 32;

  struct Binding {
    const void* resource = nullptr;
    uint32_t flags = 0;
    friend bool operator==(const Binding&, const Binding&) = default;
  };

  // Binds `resource` with `flags` to the slot of the stage for context `context_id` and marks
  // the slot changed; true when the binding changed. Nothing happens (false) when the same
  // resource with the same flags is bound there already, or for a stage or slot that does not
  // exist.
  bool SetStageResource(uint32_t context_id, uint32_t stage, uint32_t slot, const void* resource,
                        uint32_t flags);

  // The binding of a slot; the empty binding for one that does not exist.
  Binding GetStageResource(uint32_t stage, uint32_t slot) const;
  // One bit per changed slot of the stage; cleared by TakeChanges.
  uint32_t GetChangedSlots(uint32_t stage) const;
  // The id of the context that made the latest change.
  uint32_t GetLastContextId() const;
  // How many changes were recorded since the last TakeChanges.
  uint32_t GetChangeCount() const;
  // Forgets the changed marks (the bindings stay) and returns how many changes there were.
  uint32_t TakeChanges();
  // Unbinds everything and forgets the changes.
  void Reset();

 private:
  mutable std::mutex lock_;
  Binding bindings_[kStageCount][kSlotCount];
  uint32_t changed_slots_[kStageCount] = {};
  uint32_t change_count_ = 0;
  uint32_t last_context_id_ = 0;
};

// The process-wide render context, made on first use.
RenderContext& GetRenderContext();

}  // namespace tsr
