#pragma once
// RenderView: one view's record for a frame of drawing: the camera, the view planes the
// models cull against, the distance thresholds that pick passes, the local lights whose cube
// shadow faces an instance may reach, the draw lists the models file items into, and the
// per-frame memory the items point at (draw and instance records, bone palettes, transient
// vertices). BeginFrame starts a frame: lists and memory are reused, the slot tables are kept
// and tell records of this frame apart by the frame number.
//
//   RenderView view;
//   view.camera_position = eye; view.camera_forward = forward;
//   view.BeginFrame(frame);
//   mesh->Render(instances, 0, group, view);
//   for (const DrawItem& item : view.Lists().List(0, pass + 1)) ...

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "system/containers/chunk_list.h"
#include "system/math/math_types.h"
#include "visual/render/draw_lists.h"
#include "visual/render/draw_records.h"

namespace tsr {

class DecalRenderer;
class DynamicGeometryPool;
class GpuBuffer;
class RenderView;

// A view has six planes per set, each enabled by its bit in a mask.
inline constexpr uint32_t kViewPlaneCount = 6;
inline constexpr uint32_t kAllViewPlanes = 0x3F;
// Local lights a view keeps: six face bits each fill the 246-byte face buffer.
inline constexpr uint32_t kMaxLocalLights = 328;
inline constexpr uint32_t kShadowFaceBytes = 246;
using ShadowFaceBits = std::array<uint8_t, kShadowFaceBytes>;

inline bool ShadowFaceBit(const ShadowFaceBits& bits, uint32_t light, uint32_t face) {
  const uint32_t bit = 6 * light + face;
  return bit < 8 * kShadowFaceBytes && (bits[bit >> 3] >> (bit & 7) & 1) != 0;
}

// The lights code decides which cube faces of the view's local lights see a box.
class LocalLightFaceTest {
 public:
  virtual ~LocalLightFaceTest() = default;
  // Clears `out`, then sets bit 6i + k when face k of local light i (in the view's light list)
  // may see `world_box`; true when any bit was set.
  virtual bool Classify(const RenderView& view, const Aabb& world_box,
                        ShadowFaceBits& out) const = 0;
};

// One local light of the view: its index in the renderer's light table and the draw list its
// shadow items go into (within each face's block).
struct ViewLocalLight {
  uint32_t light = 0;
  uint32_t list = 0;
};

// A per-view slot of the record made for one (component data x geometry) pair.
struct RecordSlot {
  GeometryDrawRecord* record = nullptr;
  uint32_t frame = 0;
};

// Room in the view's transient vertex memory for this frame.
struct TransientVertices {
  const GpuBuffer* buffer = nullptr;
  uint32_t offset = 0;
  uint8_t* data = nullptr;
};

class RenderView {
 public:
  RenderView();
  virtual ~RenderView();
  RenderView(const RenderView&) = delete;
  RenderView& operator=(const RenderView&) = delete;

  // Starts frame `frame`: empties the lists and summaries, reuses the frame memory.
  virtual void BeginFrame(uint32_t frame);
  uint32_t Frame() const { return frame_; }

  DrawLists& Lists() { return lists_; }
  const DrawLists& Lists() const { return lists_; }

  // Zeroed records from the frame's chunks; null when none can be had.
  virtual GeometryDrawRecord* AllocateDrawRecord();
  // `count` instance records followed by `palette_matrices` matrices, zeroed; null when none
  // can be had or count is 0.
  virtual InstanceDrawRecord* AllocateInstanceRecords(uint32_t count, uint32_t palette_matrices);
  // A palette of `count` matrices for this frame; null for 0 or when none can be had.
  virtual Matrix34* AllocateSkinPalette(uint32_t count);
  // `bytes` of transient vertex memory, 16-byte aligned; empty when none can be had.
  virtual TransientVertices AllocateTransientVertices(uint32_t bytes);
  // The view's table of `count` slots for `owner` (one per component data x geometry), made
  // (empty) on first use and kept across frames; null for count 0. A table asked again with
  // another count is made anew.
  virtual RecordSlot* GetRecordSlots(const void* owner, uint32_t count);

  // Camera.
  Vector3 camera_position{0, 0, 0};
  Vector3 camera_forward{0, 0, 1};
  // Whether the camera follows an entity, and which: near instances are then placed in its
  // frame with `camera_offset`.
  const void* camera_entity = nullptr;
  Vector3 camera_offset{0, 0, 0};
  // View planes (inside where normal . p + distance >= 0) with their enable bits, and the set
  // cascaded shadows cull against.
  std::array<Plane, kViewPlaneCount> planes{};
  uint32_t plane_mask = 0;
  std::array<Plane, kViewPlaneCount> shadow_planes{};
  uint32_t shadow_plane_mask = 0;
  float pixel_size_factor = 1.0f;
  // Distance values (the instances' 16-bit scale) below which the near pass, decals, the extra
  // main list and wetness apply.
  uint32_t near_threshold = 0;
  uint32_t decal_limit = 0;
  bool wetness_pass = false;
  bool wetness_has_targets = false;
  uint32_t wetness_limit = 0;
  bool secondary_pass = false;
  uint32_t secondary_limit = 0;
  // The same limit in units, for decals (which know their distance, not a distance value).
  float secondary_distance = 0.0f;
  // Group distances above this are drawn batched (the far path).
  uint32_t far_batch_distance = 0xFFFFFFFF;
  // Subtracted from depth keys (in hundredths of a unit).
  float depth_offset = 0.0f;
  // Local lights (at most kMaxLocalLights are looked at) and the test of their faces.
  std::vector<ViewLocalLight> local_lights;
  const LocalLightFaceTest* face_test = nullptr;
  // Shadow bits 0-3 of every instance filed into the cascaded shadow list.
  uint32_t shadow_summary = 0;
  // The renderer's dynamic vertex pool, which morphed vertices are written into; none
  // without one.
  DynamicGeometryPool* vertex_pool = nullptr;
  // The renderer's decal pools and command memory; decals are not drawn without one.
  DecalRenderer* decal_renderer = nullptr;

 private:
  void* AllocateFrameBytes(size_t bytes);

  DrawLists lists_;
  ChunkList chunks_;
  // Requests larger than a chunk, freed at the next frame.
  std::vector<std::unique_ptr<uint8_t[]>> oversize_;
  std::vector<std::unique_ptr<GpuBuffer>> transient_buffers_;
  size_t transient_current_ = 0;
  uint32_t transient_used_ = 0;
  std::unordered_map<const void*, std::vector<RecordSlot>> slot_tables_;
  uint32_t frame_ = 0;
};

// How much of a fading thing is left at `distance` past its fade start: 1 at 0, falling
// linearly to 0 at `range` and beyond.
float DistanceFade(const RenderView& view, float range, float distance);

}  // namespace tsr
