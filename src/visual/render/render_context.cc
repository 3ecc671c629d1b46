/*
 * Tracks stage bindings and, for each stage, a mask of the slots changed since the last take. One
 * mutex guards the bindings, masks, counter and last context id, so each call sees them in step.
 */
#include "visual/render/render_context.h"

namespace tsr {

bool RenderContext::SetStageResource(uint32_t context_id, uint32_t stage, uint32_t slot,
                                     const void* resource, uint32_t flags) {
  if (stage >= kStageCount || slot >= kSlotCount) return false;
  const Binding binding{resource, flags};
  std::lock_guard<std::mutex> hold(lock_);
  // An identical binding returns before the marks, the count and the last context id are touched.
  if (bindings_[stage][slot] == binding) return false;
  bindings_[stage][slot] = binding;
  // Slot 5 sets bit 0x20; the 32 slots exactly fill the mask.
  changed_slots_[stage] |= 1u << slot;
  // Counts changes, not slots: binding A, B, then A again to an empty slot adds 3 but marks one
  // bit.
  ++change_count_;
  last_context_id_ = context_id;
  return true;
}

RenderContext::Binding RenderContext::GetStageResource(uint32_t stage, uint32_t slot) const {
  if (stage >= kStageCount || slot >= kSlotCount) return {};
  std::lock_guard<std::mutex> hold(lock_);
  return bindings_[stage][slot];
}

uint32_t RenderContext::GetChangedSlots(uint32_t stage) const {
  if (stage >= kStageCount) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  return changed_slots_[stage];
}

uint32_t RenderContext::GetLastContextId() const {
  std::lock_guard<std::mutex> hold(lock_);
  return last_context_id_;
}

uint32_t RenderContext::GetChangeCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return change_count_;
}

// Clears the masks along with the count, so read GetChangedSlots before calling this.
uint32_t RenderContext::TakeChanges() {
  std::lock_guard<std::mutex> hold(lock_);
  for (uint32_t& slots : changed_slots_) slots = 0;
  const uint32_t count = change_count_;
  change_count_ = 0;
  return count;
}

void RenderContext::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& stage : bindings_) {
    for (Binding& binding : stage) binding = {};
  }
  for (uint32_t& slots : changed_slots_) slots = 0;
  change_count_ = 0;
  last_context_id_ = 0;
}

RenderContext& GetRenderContext() {
  // Never destroyed: draw code running from other static destructors may still bind.
  static RenderContext* context = new RenderContext;
  return *context;
}

}  // namespace tsr
