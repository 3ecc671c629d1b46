/*
 * Remembers what each command context has bound and filters out repeated settings. Both
 * SetStageResource overloads end in Bind, which compares, notifies, stores and marks; the marks
 * stay readable through GetDirty and GetChangedSlots until ClearDirty. Colour and depth targets
 * are stored without a mark and serve the question IsNotBoundAsTarget answers. Stored pointers are
 * compared but neither owned nor followed.
 */
#include "visual/device/render_context.h"

#include <cmath>

#include "visual/device/texture.h"

namespace tsr {
namespace {

// NaN differs from itself, so without the second test a viewport with a NaN depth would be marked
// dirty on every call.
bool SameDepth(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameViewport(const RenderViewport& a, const RenderViewport& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         SameDepth(a.min_depth, b.min_depth) && SameDepth(a.max_depth, b.max_depth);
}

}  // namespace

// Only the stored flags are masked, not the incoming ones. After a bind with 0x21 the comparison
// value is 0x01: binding again with 0x01 is filtered out, while 0x21 goes through each time.
bool RenderContext::Bind(uint32_t context, uint32_t stage, uint32_t slot, const void* identity,
                         RenderResource* notified, uint32_t flags) {
  if (context >= kContextCount || stage >= kStageCount || slot >= kSlotCount) return false;
  State& state = states_[context];
  Binding& binding = state.bindings[stage][slot];
  // Flags with upper bits set never compare equal: such a bind always goes through.
  if (binding.resource == identity &&
      flags == (binding.flags & 0xFFFFu & ~kBindFlagIgnoredInCompare)) {
    return false;
  }
  // Called before the store, so the resource can still read the slot's previous binding.
  if (notified != nullptr) notified->OnBind(context, stage, slot);
  state.dirty |= kRenderDirtyStageResources;
  binding = Binding{identity, flags};
  state.changed[stage] |= uint64_t{1} << (slot % 64);
  return true;
}

bool RenderContext::SetStageResource(uint32_t context, uint32_t stage, uint32_t slot,
                                     const void* resource, uint32_t flags) {
  return Bind(context, stage, slot, resource, nullptr, flags);
}

// The identity is the address of the RenderResource part. An object with several bases may have
// another address when passed as a plain pointer, and would then count as a different resource.
bool RenderContext::SetStageResource(uint32_t context, uint32_t stage, uint32_t slot,
                                     RenderResource* resource, uint32_t flags) {
  return Bind(context, stage, slot, resource, resource, flags);
}

void RenderContext::SetViewport(uint32_t context, const RenderViewport& viewport,
                                RenderViewport* store) {
  if (context >= kContextCount) return;
  State& state = states_[context];
  // With a caller's store the context's own viewport stays as it was and GetViewport does not show
  // the change, yet the context is still marked dirty.
  RenderViewport& target = store != nullptr ? *store : state.viewport;
  if (SameViewport(target, viewport)) return;
  target = viewport;
  state.dirty |= kRenderDirtyViewport;
}

RenderViewport RenderContext::GetViewport(uint32_t context) const {
  return context < kContextCount ? states_[context].viewport : RenderViewport{};
}

void RenderContext::SetColorTarget(uint32_t context, uint32_t index, const Texture* target) {
  if (context < kContextCount && index < kColorTargetCount) {
    states_[context].color_targets[index] = target;
  }
}

void RenderContext::SetDepthTarget(uint32_t context, const void* depth_view) {
  if (context < kContextCount) states_[context].depth_target = depth_view;
}

bool RenderContext::IsNotBoundAsTarget(uint32_t context, const Texture* texture) const {
  if (texture == nullptr || (texture->GetTargetFlags() & kTextureRenderTarget) == 0) return true;
  if (context >= kContextCount) return true;
  const State& state = states_[context];
  for (const Texture* target : state.color_targets) {
    if (target == texture) return false;
  }
  // The null test comes first so that an unbound depth target cannot match a texture whose depth
  // view is null.
  return state.depth_target == nullptr || state.depth_target != texture->GetDepthView();
}

int32_t RenderContext::GetTargetFormat() const {
  if (target_format_ != 0) return target_format_;
  const int32_t format = default_formats_[output_mode_ == 1 ? 1 : 0];
  return format != 0 ? format : kRenderFormatUnknown;
}

void RenderContext::SetDefaultTargetFormat(uint32_t mode, int32_t format) {
  if (mode < 2) default_formats_[mode] = format;
}

RenderContext::Binding RenderContext::GetStageResource(uint32_t context, uint32_t stage,
                                                       uint32_t slot) const {
  if (context >= kContextCount || stage >= kStageCount || slot >= kSlotCount) return {};
  return states_[context].bindings[stage][slot];
}

uint64_t RenderContext::GetChangedSlots(uint32_t context, uint32_t stage) const {
  if (context >= kContextCount || stage >= kStageCount) return 0;
  return states_[context].changed[stage];
}

uint32_t RenderContext::GetDirty(uint32_t context) const {
  return context < kContextCount ? states_[context].dirty : 0;
}

// Bindings survive, so binding the same resource again after a submit is still filtered out.
void RenderContext::ClearDirty(uint32_t context) {
  if (context >= kContextCount) return;
  states_[context].dirty = 0;
  for (uint64_t& changed : states_[context].changed) changed = 0;
}

void RenderContext::Reset() {
  for (State& state : states_) state = State{};
  target_format_ = 0;
  default_formats_[0] = default_formats_[1] = 0;
  output_mode_ = 0;
}

RenderContext& GetRenderContext() {
  // The language makes this first construction thread-safe; the context's methods take no lock.
  static RenderContext context;
  return context;
}

}  // namespace tsr
