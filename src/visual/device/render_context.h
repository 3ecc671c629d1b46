#pragma once
// RenderContext: the render device's cached state of each command context it drives: the
// resources bound to every pipeline stage's slots, the colour and depth targets and the
// viewport, with a dirty word saying what changed since the device last submitted. Binding
// what is already bound records nothing, so draw code may bind the same material for every
// line it draws. Resources are compared by identity; a resource that wants to hear of its
// binding derives from RenderResource.
//
//   GetRenderContext().SetStageResource(context, 0, 0, material, 0);

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Texture;

// Bits of a context's dirty word.
inline constexpr uint32_t kRenderDirtyStageResources = 0x1000;
inline constexpr uint32_t kRenderDirtyViewport = 0x200000;
// Bind flags: this one is not compared when deciding whether a binding changed.
inline constexpr uint32_t kBindFlagIgnoredInCompare = 0x20;
// The format answered when neither an explicit nor a default output format is set.
inline constexpr int32_t kRenderFormatUnknown = -49;

// A resource told when it is bound to a slot (before the binding is stored).
class RenderResource {
 public:
  virtual ~RenderResource() = default;
  virtual void OnBind(uint32_t context, uint32_t stage, uint32_t slot) = 0;
};

struct RenderViewport {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  float min_depth = 0.0f;
  float max_depth = 0.0f;
};

class RenderContext {
 public:
  // Command contexts, pipeline stages, slots per stage and colour targets per context.
  static constexpr uint32_t kContextCount = 16;
  static constexpr uint32_t kStageCount = 6;
  static constexpr uint32_t kSlotCount = 64;
  static constexpr uint32_t kColorTargetCount = 8;

  struct Binding {
    const void* resource = nullptr;
    uint32_t flags = 0;
    friend bool operator==(const Binding&, const Binding&) = default;
  };

  // Binds `resource` with `flags` to the slot. Nothing happens (false) when the slot holds the
  // same resource and `flags` equal the stored flags' low 16 bits without
  // kBindFlagIgnoredInCompare, or for a context, stage or slot that does not exist. Otherwise a
  // RenderResource is told first, then the binding is stored, the slot marked changed and the
  // context's kRenderDirtyStageResources set.
  bool SetStageResource(uint32_t context, uint32_t stage, uint32_t slot, const void* resource,
                        uint32_t flags);
  bool SetStageResource(uint32_t context, uint32_t stage, uint32_t slot, RenderResource* resource,
                        uint32_t flags);
  // Stores the viewport in `store`, or in the context's own when null; when it differs from what
  // is there (a NaN depth equals a NaN), also sets the context's kRenderDirtyViewport.
  void SetViewport(uint32_t context, const RenderViewport& viewport,
                   RenderViewport* store = nullptr);
  RenderViewport GetViewport(uint32_t context) const;

  // Targets the context draws into; null unbinds.
  void SetColorTarget(uint32_t context, uint32_t index, const Texture* target);
  void SetDepthTarget(uint32_t context, const void* depth_view);
  // False when `texture` is drawn into by the context (a colour target, or its depth view is the
  // depth target); true for anything else, null and textures that are no render target among it.
  bool IsNotBoundAsTarget(uint32_t context, const Texture* texture) const;

  // The explicit output format when set, else the default of the output's mode (a mode other
  // than 1 counts as 0), else kRenderFormatUnknown.
  int32_t GetTargetFormat() const;
  void SetTargetFormat(int32_t format) { target_format_ = format; }
  void SetDefaultTargetFormat(uint32_t mode, int32_t format);
  void SetOutputMode(uint32_t mode) { output_mode_ = mode; }

  // The binding of a slot; the empty binding for one that does not exist.
  Binding GetStageResource(uint32_t context, uint32_t stage, uint32_t slot) const;
  // One bit per changed slot of the stage.
  uint64_t GetChangedSlots(uint32_t context, uint32_t stage) const;
  uint32_t GetDirty(uint32_t context) const;
  // The device has submitted: the dirty word and the changed marks go (the state stays).
  void ClearDirty(uint32_t context);
  // Every context back to nothing bound.
  void Reset();

 private:
  struct State {
    uint32_t dirty = 0;
    uint64_t changed[kStageCount] = {};
    Binding bindings[kStageCount][kSlotCount];
    const Texture* color_targets[kColorTargetCount] = {};
    const void* depth_target = nullptr;
    RenderViewport viewport;
  };
  bool Bind(uint32_t context, uint32_t stage, uint32_t slot, const void* identity,
            RenderResource* notified, uint32_t flags);

  State states_[kContextCount];
  int32_t target_format_ = 0;
  int32_t default_formats_[2] = {};
  uint32_t output_mode_ = 0;
};

// The process-wide render device, made on first use.
RenderContext& GetRenderContext();

}  // namespace tsr
