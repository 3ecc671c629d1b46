// MeshObject::Render: a group of entities showing one model becomes draw items. The LODs drawn
// are uploaded on first use, get one draw record per geometry and frame (shared by every
// component data's slot), and each instance gets a record with its camera-relative transform
// and bone palette. Near instances pick their passes one by one and are culled per geometry;
// far groups of a model without bones are filed in bulk.

#include "visual/objects/mesh/draw/mesh_draw.h"
#include "platform/numbers/saturating_cast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "entity_runtime/entities/transform_in_ancestor.h"
#include "system/math/transform_math.h"
#include "system/threads/critical_section.h"
#include "system/threads/spin_lock.h"
#include "visual/decals/decal_drawing.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_world_record.h"
#include "visual/materials/material.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/draw/mesh_skinning.h"
#include "visual/objects/mesh/draw/mesh_upload.h"
#include "visual/objects/mesh/draw/skinned_decal_draw.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/render/decal_renderer.h"
#include "visual/render/render_view.h"

namespace tsr {

// Steps get coarser with depth: 3456 becomes 3450, 6789 becomes 6700, 9999 becomes 9900. The
// thresholds 3000, 6000 and 9900 are multiples of the step that starts there, so a larger depth
// can't come out smaller than a nearer one. Depths up to 3000, negative ones included, pass
// unchanged.
int64_t QuantiseDepth(int64_t depth) {
  if (depth >= 9900) return depth - depth % 300;
  if (depth >= 6000) return depth - depth % 100;
  if (depth > 3000) return depth - depth % 10;
  return depth;
}

// The word holds the inverted depth in bits 34-53, the material's order and id in bits 16-33 and
// an item count of 1 in the low 16 bits. Depth 50 gives 0xFFFCD and depth 100 gives 0xFFF9B, so
// the nearer item has the larger key. Items with the same quantised depth are ordered by material.
uint64_t DepthSortKey(int64_t depth, const Material& material) {
  // A depth behind the camera would push the key's depth field past its 20 bits.
  const auto clamped = static_cast<uint64_t>(std::clamp<int64_t>(depth, 0, 0xFFFFF));
  // Adding 8 makes orders -8 to 7 non-negative: order -8 adds 0, order 0 adds 0x20000 and order 7
  // adds 0x3C000. An id below 0x4000 stays under the order bits. The mask keeps the sum inside its
  // 18 bits, so it can't spill into the depth field.
  const uint32_t order_id =
      (static_cast<uint32_t>(material.GetSortId()) +
       static_cast<uint32_t>(int32_t{material.GetSortOrder()} + 8) * 0x4000u) &
      0x3FFFFu;
  return ((0xFFFFFu - clamped) << 18 | order_id) << 16 | 1;
}

uint64_t MaterialListKey(const Material& material) {
  // The cast comes before the shift so that the key's upper bits survive it. The low 16 bits are
  // the item count, here 1.
  return static_cast<uint64_t>(material.GetSortKey(0)) << 16 | 1;
}

namespace {

struct DrawnLod {
  // Stays under its data lock from a successful PrepareLod until the end of Run.
  MeshLOD* lod = nullptr;
  // Per geometry: its record this frame, or null when it draws nothing.
  std::vector<const GeometryDrawRecord*> records;
  // Matrices of the LOD's palette slice per instance.
  uint32_t palette_size = 0;
};

uint32_t RenderVertexCount(const MeshGeometry& geom) {
  // A render vertex count of zero means that none was set, and the plain vertex count is used.
  return geom.render_vertex_count != 0 ? geom.render_vertex_count : geom.vertex_count;
}

// The skinning layout's transposed rows back as a Matrix34.
Matrix34 FromBoneMatrix(const BoneMatrix& b) {
  Matrix34 m;
  // Row r of the source holds component r of right, up, forward and position in that order, so an
  // axis is read down a column and the position comes from the fourth column.
  m.axes.right = {b.rows[0][0], b.rows[1][0], b.rows[2][0]};
  m.axes.up = {b.rows[0][1], b.rows[1][1], b.rows[2][1]};
  m.axes.forward = {b.rows[0][2], b.rows[1][2], b.rows[2][2]};
  m.position = {b.rows[0][3], b.rows[1][3], b.rows[2][3]};
  return m;
}

bool BoxOutsidePlane(const Aabb& box, const Plane& plane) {
  // The corner farthest along the normal decides: if even that one is behind the plane, the whole
  // box is. With normal (1, 0, 0) and distance -5, a box reaching x = 4 gives -1 and is outside,
  // while one reaching x = 6 gives 1 and is kept. A box that just touches the plane counts as
  // inside.
  const Vector3 far{plane.normal.x >= 0 ? box.max.x : box.min.x,
                    plane.normal.y >= 0 ? box.max.y : box.min.y,
                    plane.normal.z >= 0 ? box.max.z : box.min.z};
  return Dot(plane.normal, far) + plane.distance < 0.0f;
}

// The geometry's box outside one of the enabled planes.
bool CulledByPlanes(const Aabb& world_box, const std::array<Plane, kViewPlaneCount>& planes,
                    uint32_t mask) {
  // One plane with the whole box behind it is enough to cull. A box that is partly inside each
  // enabled plane is kept even if it misses the view, and a mask of zero culls nothing.
  for (uint32_t i = 0; i < kViewPlaneCount; ++i) {
    if ((mask >> i & 1) != 0 && BoxOutsidePlane(world_box, planes[i])) return true;
  }
  return false;
}

// `geom` supplies the ranges and streams and may be another geometry's data, while the material is
// passed separately, because a geometry sharing arrays still draws with its own material.
void FillDrawRecord(const MeshLOD& lod, const MeshGeometry& geom, uint16_t first_skin_bone,
                    Material* material, const TransientVertices* dynamic,
                    GeometryDrawRecord& record) {
  const VertexStreamSizes sizes = GetVertexStreamSizes(geom);
  record.kind = kDrawIndexedTriangles;
  record.strides[0] = static_cast<uint8_t>(sizes.stream0);
  record.strides[1] = static_cast<uint8_t>(sizes.stream1);
  record.vertex_format =
      (geom.attribute_flags & (kXobNormals | kXobColours)) | (geom.skinned ? kXobSkinned : 0u);
  record.index_buffer = lod.indexBuffer.get();
  for (uint32_t s = 0; s < 2; ++s) {
    if (dynamic != nullptr) {
      record.vertex_buffers[s] = dynamic->buffer;
      // A dynamic model's offsets count from the start of this frame's transient block, so the
      // block's own offset in the buffer is added.
      record.stream_offsets[s] = dynamic->offset + geom.stream_offsets[s];
    } else {
      record.vertex_buffers[s] = lod.vertexBuffer.get();
      record.stream_offsets[s] = geom.stream_offsets[s];
    }
  }
  record.index_start = geom.index_start;
  record.vertex_count = RenderVertexCount(geom);
  record.triangle_count = geom.triangle_count;
  record.material = material;
  record.first_skin_bone = first_skin_bone;
  // The count is capped before narrowing: 256 cast directly to 8 bits would become 0.
  record.skin_bone_count = static_cast<uint8_t>(std::min<uint32_t>(geom.skin_bone_count, 255));
  record.max_influences = geom.max_influences;
  for (uint32_t set = 0; set < 2; ++set) {
    // A UV set the geometry lacks gets the range 0 to 1. Set 0 fills elements 0 and 1 of each
    // array, set 1 elements 2 and 3.
    const bool has_set = set < geom.uv_set_count;
    const MeshUVRange& range = geom.uv_ranges[set];
    record.uv_min[2 * set] = has_set ? range.min_u : 0.0f;
    record.uv_min[2 * set + 1] = has_set ? range.min_v : 0.0f;
    record.uv_max[2 * set] = has_set ? range.max_u : 1.0f;
    record.uv_max[2 * set + 1] = has_set ? range.max_v : 1.0f;
  }
}

// Writes a dynamic model's two streams for this frame into the view's transient memory; the
// geometries' stream offsets become relative to it.
bool WriteDynamicStreams(MeshLOD& lod, RenderView& view, TransientVertices& out) {
  // The sum is made in 64 bits so that the check against the 32-bit limit sees the true size. An
  // empty model, one over the limit or a failed allocation returns false, and the caller then
  // makes no new records from it.
  const uint64_t bytes = VertexStreamBytes(lod, 0) + VertexStreamBytes(lod, 1);
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  out = view.AllocateTransientVertices(static_cast<uint32_t>(bytes));
  if (out.data == nullptr) return false;
  // Stream 1 starts where stream 0 ended, but both calls get the same base address, so one buffer
  // offset serves both streams.
  uint8_t* end = FillVertexStream(lod, out.data, out.data, 0);
  FillVertexStream(lod, end, out.data, 1);
  return true;
}

// Everything one Render call shares between its steps.
class MeshDrawPass {
 public:
  // Needs first < group.end <= instances.size(), which Render checks, as the subtraction would
  // wrap otherwise. The pass keeps references to its arguments, so they must outlive it.
  MeshDrawPass(MeshObject& mesh, std::span<const MeshInstanceEntry> instances, uint32_t first,
               const MeshDrawGroup& group, const VObjectComponentData& data, RenderView& view)
      : mesh_(mesh),
        entries_(instances.subspan(first, group.end - first)),
        group_(group),
        data_(data),
        view_(view) {}

  void Run(uint32_t lod_a, uint32_t lod_b, bool cross_fade);

 private:
  bool PrepareLod(uint32_t index, DrawnLod& out);
  void BuildDrawRecords(DrawnLod& drawn, bool dynamic);
  bool FillInstanceRecords();
  uint32_t PassFlags(const MeshInstanceEntry& entry, const InstanceDrawRecord& record,
                     const MeshObjectComponent& component) const;
  void Submit(const DrawnLod& drawn, uint32_t flags, const MeshInstanceEntry& entry,
              const InstanceDrawRecord& record, Matrix34* palette);
  void FileGeometry(const MeshGeometry& geom, const GeometryDrawRecord& record,
                    const InstanceDrawRecord& instance, const MeshInstanceEntry& entry,
                    uint32_t flags, const ShadowFaceBits* faces);
  void SubmitFar();
  // The decals on geometry `g` (list g + 1) of the instance's component.
  void DrawGeometryDecals(const MeshGeometry& geom, uint32_t g, const GeometryDrawRecord& record,
                          const InstanceDrawRecord& instance, WorldDecals& world);
  int64_t ViewDepth(const Matrix34& transform, const MeshGeometry& geom) const;
  Aabb WorldBox(const Matrix34& relative, const Aabb& local) const;
  // A camera-relative transform back in world space.
  Matrix34 WorldTransform(const Matrix34& relative) const;

  MeshObject& mesh_;
  std::span<const MeshInstanceEntry> entries_;
  const MeshDrawGroup& group_;
  const VObjectComponentData& data_;
  RenderView& view_;
  // The first lod_count_ elements are valid and locked. If the first wanted LOD can't be prepared,
  // the second takes its place at index 0.
  DrawnLod lods_[2];
  uint32_t lod_count_ = 0;
  bool cross_fade_ = false;
  // entries_.size() records, then as many copies for the second LOD when cross-fading, then
  // the palettes.
  InstanceDrawRecord* records_ = nullptr;
  // Null when the mesh has no bones or the drawn LODs use none. Palettes follow one another by
  // instance, and within an instance by LOD.
  Matrix34* palettes_ = nullptr;
  // Matrices per instance over all drawn LODs. With LODs of 30 and 12 matrices the stride is 42:
  // instance 2 starts at matrix 84 and its second LOD at 114.
  uint32_t palette_stride_ = 0;
  // Parallel to entries_. Null marks an instance that FillInstanceRecords left out.
  std::vector<const MeshObjectComponent*> components_;
};

// Meant to run once per object, as lod_count_ is not reset. LODs are prepared first, since the
// instance records need their palette sizes, and items are filed last, since they point at both
// kinds of record.
void MeshDrawPass::Run(uint32_t lod_a, uint32_t lod_b, bool cross_fade) {
  const uint32_t wanted[2] = {lod_a, lod_b};
  for (uint32_t i = 0; i < (cross_fade ? 2u : 1u); ++i) {
    // The count advances only on success, so a failed LOD's slot is reused by the next one. When
    // LOD 0 fails and LOD 1 succeeds, LOD 1 is drawn alone without a fade.
    if (PrepareLod(wanted[i], lods_[lod_count_])) ++lod_count_;
  }
  // Only both LODs cross-fade.
  cross_fade_ = cross_fade && lod_count_ == 2;
  if (lod_count_ > 0 && FillInstanceRecords()) {
    const bool has_bones = mesh_.GetSkeleton() != nullptr && mesh_.GetSkeleton()->GetBoneCount();
    // Bones force the near path because SubmitFar writes no palettes. Otherwise a group is near if
    // its mode isn't batchable, its flags demand it, or it lies within the batch distance.
    const bool near = has_bones || group_.mode != kGroupModeBatchable ||
                      (group_.flags & kGroupForceNear) != 0 ||
                      group_.distance <= view_.far_batch_distance;
    if (near) {
      const auto count = static_cast<uint32_t>(entries_.size());
      for (uint32_t i = 0; i < count; ++i) {
        const MeshObjectComponent* component = components_[i];
        if (component == nullptr) continue;
        const MeshInstanceEntry& entry = entries_[i];
        const uint32_t flags = PassFlags(entry, records_[i], *component);
        Matrix34* palette = palettes_ != nullptr ? palettes_ + i * palette_stride_ : nullptr;
        Submit(lods_[0], flags, entry, records_[i], palette);
        // The second LOD is filed for entries flagged near. The keep mask strips decals, rain,
        // extra main, both further passes and wetness, so it reaches the main and shadow lists but
        // not those.
        if (cross_fade_ && (entry.flags & kInstanceNear) != 0) {
          Matrix34* second = palette != nullptr ? palette + lods_[0].palette_size : nullptr;
          Submit(lods_[1], (flags & kSecondLODKeep) | kPassSecondLOD, entry, records_[count + i],
                 second);
        }
      }
    } else {
      SubmitFar();
    }
  }
  // Releases the locks that successful PrepareLod calls left held. A failed call has already
  // released its own, so it must not be unlocked here.
  for (uint32_t i = 0; i < lod_count_; ++i) lods_[i].lod->UnlockData();
}

// On true the LOD's data lock stays held and the caller must release it. On false no lock is left
// behind.
bool MeshDrawPass::PrepareLod(uint32_t index, DrawnLod& out) {
  MeshLOD* lod = mesh_.GetLOD(index);
  if (lod == nullptr || lod->GetGeomCount() == 0) return false;
  // Held until the pass ends: the arrays may not be released while records are made from them.
  if (!lod->TryLockData()) return false;
  out.lod = lod;
  const bool dynamic = (mesh_.GetFlags() & kMeshFlagDynamicVertexes) != 0;
  // Upload takes the upload lock itself; the records are built under it, as the slot table
  // and a dynamic model's stream offsets are shared by every thread drawing the LOD.
  if (!Upload(*lod)) {
    lod->UnlockData();
    return false;
  }
  SpinLockGuard guard(lod->UploadLock());
  BuildDrawRecords(out, dynamic);
  return true;
}

void MeshDrawPass::BuildDrawRecords(DrawnLod& drawn, bool dynamic) {
  MeshLOD& lod = *drawn.lod;
  const uint32_t geom_count = lod.GetGeomCount();
  const uint32_t data_count = std::max<uint32_t>(mesh_.GetComponentDataCount(), 1);
  // The slot table has a row per component data and a column per geometry. A model without
  // component data still gets one row.
  RecordSlot* slots = view_.GetRecordSlots(&lod, data_count * geom_count);
  const int32_t table = data_.GetTableIndex();
  // Component data outside the table gets no slot, so its records are made afresh for this call
  // and not shared.
  const bool has_slot = table >= 0 && static_cast<uint32_t>(table) < data_count;

  // Where each owning geometry's bones start in the LOD's palette slice.
  std::vector<uint16_t> first_bone(geom_count, 0);
  uint32_t bones = 0;
  for (uint32_t g = 0; g < geom_count; ++g) {
    const MeshGeometry& geom = lod.GetGeom(g);
    first_bone[g] = static_cast<uint16_t>(bones);
    // A sharing geometry adds no bones, as it uses its source's matrices. With 20 bones, a
    // geometry sharing the first, then 15 bones, the owners start at 0 and 20 and the slice is 35
    // long.
    if (geom.share_source < 0) bones += geom.skin_bone_count;
  }
  drawn.palette_size = bones;

  TransientVertices transient;
  bool wrote_dynamic = false;
  drawn.records.assign(geom_count, nullptr);
  for (uint32_t g = 0; g < geom_count; ++g) {
    const MeshGeometry& own = lod.GetGeom(g);
    Material* material = data_.GetMaterial(own.material_usage);
    // The entry stays null, which makes Submit and SubmitFar pass over the geometry.
    if (material == nullptr) continue;
    // This comes before the slot check so that a group reusing a finished record still requests
    // texture detail for its own distance.
    if (material->HasTechnique()) {
      material->RequestDetail(own.uv_scales, own.uv_set_count, data_.GetPixelSizeScale(),
                              group_.distance_sq, view_.pixel_size_factor);
    }
    // With 3 geometries, table index 2 and geometry 1 use slot 2 * 3 + 1 = 7.
    RecordSlot* slot = has_slot ? &slots[static_cast<uint32_t>(table) * geom_count + g] : nullptr;
    // The frame must match too: a record left in the slot by an earlier frame is replaced, not
    // reused.
    if (slot != nullptr && slot->record != nullptr && slot->frame == view_.Frame()) {
      drawn.records[g] = slot->record;
      continue;
    }
    // The streams are written when the first missing record needs them, and at most once per call.
    // If all records come from slots, nothing is written.
    if (dynamic && !wrote_dynamic) {
      if (!WriteDynamicStreams(lod, view_, transient)) return;
      wrote_dynamic = true;
    }
    GeometryDrawRecord* record = view_.AllocateDrawRecord();
    // Running out of records ends the loop with the remaining entries null. Geometries that
    // already have a record are still drawn.
    if (record == nullptr) return;
    // A geometry sharing another's arrays draws the other's ranges with its own material.
    const bool shares =
        own.share_source >= 0 && static_cast<uint32_t>(own.share_source) < geom_count;
    // The bone offset comes from the geometry that owns the matrices. A share index outside the
    // LOD is ignored and the geometry counts as its own source.
    const uint32_t source = shares ? static_cast<uint32_t>(own.share_source) : g;
    FillDrawRecord(lod, lod.DataOf(g), first_bone[source], material,
                   wrote_dynamic ? &transient : nullptr, *record);
    if (slot != nullptr) *slot = {record, view_.Frame()};
    drawn.records[g] = record;
  }
}

bool MeshDrawPass::FillInstanceRecords() {
  const auto count = static_cast<uint32_t>(entries_.size());
  const bool has_bones = mesh_.GetSkeleton() != nullptr && mesh_.GetSkeleton()->GetBoneCount();
  palette_stride_ = 0;
  if (has_bones) {
    for (uint32_t i = 0; i < lod_count_; ++i) palette_stride_ += lods_[i].palette_size;
  }
  const uint32_t record_count = cross_fade_ ? 2 * count : count;
  // Records and palettes come from one allocation, so they succeed or fail together and the
  // palettes begin right after the last record.
  records_ = view_.AllocateInstanceRecords(record_count, palette_stride_ * count);
  if (records_ == nullptr) return false;
  if (palette_stride_ != 0) palettes_ = reinterpret_cast<Matrix34*>(records_ + record_count);

  // Without a cross-fade the mask clears each instance's fade bits, whatever its entry holds.
  const uint8_t group_fade = cross_fade_ ? 0xFF : 0x00;
  components_.assign(count, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    const MeshInstanceEntry& entry = entries_[i];
    const auto* component = entry.entity != nullptr
                                ? ItemCast<MeshObjectComponent>(entry.entity->GetVisualComponent())
                                : nullptr;
    // An entity may lack a mesh component or show a different model than the group's. Its
    // component stays null and the near path skips it.
    if (component == nullptr || component->GetMeshObject() != &mesh_) continue;
    components_[i] = component;
    InstanceDrawRecord& record = records_[i];
    // Very close instances get their transform through the entity hierarchy and the camera's
    // entity. Subtracting two large world positions in floating point would lose the small offset
    // between them, which shows most at this range.
    if (entry.distance < 3 && view_.camera_entity != nullptr) {
      ComputeTransformInAncestor(entry.entity, record.transform, view_.camera_position,
                                 static_cast<const Entity*>(view_.camera_entity),
                                 view_.camera_offset);
    } else {
      record.transform = entry.entity->GetWorldTransform().matrix;
      record.transform.position = record.transform.position - view_.camera_position;
    }
    record.component = component;
    record.fade_mask = entry.fade_mask & group_fade;
    if (palettes_ != nullptr) record.bone_palette = palettes_ + i * palette_stride_;
    if (cross_fade_) {
      InstanceDrawRecord& second = records_[count + i];
      // The copy is taken after the transform, component and palette are set, so the second record
      // needs just its own fade mask and palette start. The masks are complements: 0x0F on the
      // first LOD gives 0xF0 on the second.
      second = record;
      second.fade_mask = static_cast<uint8_t>(~record.fade_mask);
      if (palettes_ != nullptr) second.bone_palette = record.bone_palette + lods_[0].palette_size;
    }
  }
  return true;
}

// Turns what the renderer found for the instance, the component's flags and the view's limits into
// pass bits. FileGeometry then combines them with the material's flags for each geometry.
uint32_t MeshDrawPass::PassFlags(const MeshInstanceEntry& entry, const InstanceDrawRecord& record,
                                 const MeshObjectComponent& component) const {
  const uint32_t cf = component.GetFlags();
  const uint32_t distance = entry.distance;
  uint32_t flags = 0;
  if ((entry.flags & kInstanceNear) != 0) {
    flags = distance < view_.near_threshold ? (kPassMain | kPassNearMain) : kPassMain;
    // Culling per geometry is requested when at least one plane bit is clear and the LOD has more
    // than 12 geometries. Without it, Submit still tests geometries whose material has a
    // kMaterialAnyViewTexture bit.
    if ((entry.flags & kInstancePlaneBits) != kInstancePlaneBits &&
        lods_[0].lod->GetGeomCount() > 12) {
      flags |= kPassCull;
    }
    if (component.GetDecalListCount() != 0 && distance < view_.decal_limit &&
        lods_[0].lod->GetIndex() == 0) {
      flags |= kPassDecals;
    }
    if (view_.secondary_pass && (cf & (kDataClutterOccluder | kDataSortedMaterial)) != 0 &&
        distance < view_.secondary_limit) {
      flags |= kPassExtraMain;
    }
  }
  if ((cf & kDataNoShadow) == 0) {
    if ((entry.shadow_bits & 0xF) != 0 && (entry.flags & kInstanceCascadeShadow) != 0) {
      flags |= kPassCascadeShadow;
    }
    if ((entry.flags & kInstanceCubeShadow) != 0) flags |= kPassCubeShadow;
  }
  if ((entry.flags & kInstanceRain) != 0 && (cf & kDataNoRainOcclusion) == 0 &&
      (entry.shadow_bits & 0x30) != 0) {
    flags |= kPassRain;
  }
  // This bit chooses between the two further passes, so an instance can't be given both.
  const bool alt = (record.pass_bits & 0x20) != 0;
  if (!alt && (entry.flags & kInstanceFurtherPass) != 0 && (entry.shadow_bits & 0xC0) != 0) {
    flags |= kPassFurther;
  }
  if (alt && record.pass_extra != 0 && (entry.flags & kInstanceFurtherPassAlt) != 0) {
    flags |= kPassFurtherAlt;
  }
  if (view_.wetness_pass && view_.wetness_has_targets && (cf & kDataWetnessAdder) != 0 &&
      distance < view_.wetness_limit) {
    flags |= kPassWetness;
  }
  return flags;
}

Aabb MeshDrawPass::WorldBox(const Matrix34& relative, const Aabb& local) const {
  // The relative transform is taken back to world space first, because the view's planes are
  // tested against world boxes.
  Aabb out;
  Aabb::Transform(WorldTransform(relative), local, out);
  return out;
}

int64_t MeshDrawPass::ViewDepth(const Matrix34& transform, const MeshGeometry& geom) const {
  const Vector3 centre = (geom.bounds.min + geom.bounds.max) * 0.5f;
  // The transform is camera-relative, so the dot product is the distance along the view direction,
  // scaled to hundredths. With no offset, a centre 45.67 ahead gives 4567, quantised to 4560. The
  // 0.001 keeps a product that falls just short of a whole number from being floored to the one
  // below.
  const float depth = Dot(view_.camera_forward, TransformPoint(transform, centre)) * 100.0f -
                      view_.depth_offset + 0.001f;
  // Positions and bounds come from scripts and files: NaN or a huge depth must not convert
  // to whatever the processor makes of it.
  return QuantiseDepth(SaturatingCast<int64_t>(std::floor(depth)));
}

void MeshDrawPass::Submit(const DrawnLod& drawn, uint32_t flags, const MeshInstanceEntry& entry,
                          const InstanceDrawRecord& record, Matrix34* palette) {
  const MeshLOD& lod = *drawn.lod;
  const auto* animated = ItemCast<MeshObjectAnimatedComponent>(record.component);
  // A component that isn't animated has no visibility mask, so all its parts count as visible.
  const uint64_t visible_parts =
      animated != nullptr ? animated->GetPartVisibilityMask() : ~uint64_t{0};
  const Matrix34* pose =
      animated != nullptr ? MeshObject::GetPoseSource(*animated, entry.entity) : nullptr;
  const Skeleton* skeleton = mesh_.GetSkeleton();
  // Limited by both the skeleton and the component, so the pose and the inverse bind matrices are
  // not read past the smaller count.
  const uint32_t bone_count =
      skeleton != nullptr && animated != nullptr
          ? std::min<uint32_t>(skeleton->GetBoneCount(), animated->GetBoneCount())
          : 0;

  ShadowFaceBits faces{};
  bool faces_known = false;
  // Decals are drawn under their world's decal lock; an entity outside a world has none.
  DecalWorldRecord* world = (flags & kPassDecals) != 0 && entry.entity != nullptr
                                ? GetDecalWorldRecord(entry.entity->GetWorld())
                                : nullptr;
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    const GeometryDrawRecord* shared = drawn.records[g];
    if (shared == nullptr) continue;
    const MeshGeometry& own = lod.GetGeom(g);
    // `own` gives the part, facing box and bone list, while `geom` gives the arrays and bounds,
    // which belong to another geometry when this one shares.
    const MeshGeometry& geom = lod.DataOf(g);
    const uint32_t mat = shared->material->GetFlags();
    // Parts from 64 up have no bit in the mask and are drawn regardless. The range check must come
    // first, as shifting a 64-bit value by 64 or more is undefined.
    if (own.part_index < 64 && (visible_parts >> own.part_index & 1) == 0) continue;
    // A material that doesn't cross-fade is left to the first LOD, which keeps it from being drawn
    // twice.
    if ((flags & kPassSecondLOD) != 0 && (mat & kMaterialCrossFades) == 0) continue;
    if (own.oriented_box != nullptr && (mat & kMaterialOneSided) != 0 &&
        (mat & kMaterialAnyViewTexture) != 0) {
      // Seen from behind its facing plane: in camera-relative space the camera is the origin.
      const Vector3 base =
          geom.positions.empty()
              ? own.oriented_box->centre
              : Vector3{geom.positions[0].x, geom.positions[0].y, geom.positions[0].z};
      const Vector3 point = TransformPoint(record.transform, base);
      const Vector3 normal = TransformVector(record.transform.axes, own.oriented_box->axes.forward);
      // With the point at (0, 0, 10), a normal of (0, 0, 1) gives -10 and the geometry is skipped,
      // while (0, 0, -1) gives 10 and it is drawn. A camera exactly in the plane counts as behind.
      if (Dot(normal, Vector3{0, 0, 0} - point) <= 0.0f) continue;
    }
    // Skinned geometry is exempt because its bounds are moved by the instance's transform alone,
    // and the bones may carry vertices outside them.
    if (!group_.has_local_lights && geom.skin_bone_count == 0 &&
        ((flags & kPassCull) != 0 || (mat & kMaterialAnyViewTexture) != 0)) {
      // An instance that casts a cascade shadow is tested against the shadow planes instead, as
      // geometry out of view can still throw a shadow into it.
      const bool shadow = (flags & kPassCascadeShadow) != 0;
      const uint32_t mask =
          entry.flags & kInstancePlaneBits & (shadow ? view_.shadow_plane_mask : view_.plane_mask);
      if (CulledByPlanes(WorldBox(record.transform, geom.bounds),
                         shadow ? view_.shadow_planes : view_.planes, mask)) {
        continue;
      }
    }
    const GeometryDrawRecord* draw = shared;
    // The shared record may serve other instances and groups this frame, so morph targets must be
    // applied to a private copy. If no copy can be had, this geometry is skipped for the instance.
    if (!geom.morph_refs.empty() || (mat & kMaterialBatchable) == 0) {
      GeometryDrawRecord* copy = view_.AllocateDrawRecord();
      if (copy == nullptr) continue;
      *copy = *shared;
      if (!geom.morph_refs.empty() && animated != nullptr) {
        MeshObject::ApplyMorphTargets(mesh_, view_, *copy, *drawn.lod, g, *animated);
      }
      draw = copy;
    }
    // A geometry that shares its arrays writes nothing here, since its first_skin_bone points at
    // the source's matrices. A non-null palette implies a skeleton with bones, so the skeleton can
    // be read without a check.
    if (palette != nullptr && pose != nullptr && own.share_source < 0 && own.skin_bone_count != 0) {
      const BoneMatrix* inverse_bind = skeleton->GetInverseBindMatrices();
      const size_t bones = std::min<size_t>(own.skin_bone_count, own.skin_bones.size());
      for (size_t j = 0; j < bones; ++j) {
        const uint16_t bone = own.skin_bones[j];
        Matrix34& out = palette[draw->first_skin_bone + j];
        // A bone index beyond the pose gets an identity matrix, so its slot in the palette doesn't
        // stay unwritten.
        if (bone >= bone_count) {
          out.SetIdentity();
          continue;
        }
        out = FromBoneMatrix(BoneAfterInverseBind(pose[bone], inverse_bind[bone]));
      }
    }
    // The faces are classified once, on first need, from the whole component's bounds, and the
    // result serves the remaining geometries.
    if ((flags & kPassCubeShadow) != 0 && !faces_known && view_.face_test != nullptr &&
        !view_.local_lights.empty()) {
      Aabb local;
      record.component->GetLocalBounds(local);
      view_.face_test->Classify(view_, WorldBox(record.transform, local), faces);
      faces_known = true;
    }
    FileGeometry(geom, *draw, record, entry, flags, faces_known ? &faces : nullptr);
    if (world != nullptr) DrawGeometryDecals(geom, g, *draw, record, world->decals);
  }
  // List 0 belongs to the component as a whole, so it is drawn once after the loop rather than
  // with a geometry.
  if (world != nullptr) {
    const auto* component = static_cast<const MeshObjectComponent*>(record.component);
    DrawDecalList(view_, kDecalPassMain, WorldTransform(record.transform),
                  component->GetDecalList(0), 0, world->decals.GetLock());
  }
}

Matrix34 MeshDrawPass::WorldTransform(const Matrix34& relative) const {
  Matrix34 world = relative;
  world.position = world.position + view_.camera_position;
  return world;
}

void MeshDrawPass::DrawGeometryDecals(const MeshGeometry& geom, uint32_t g,
                                      const GeometryDrawRecord& record,
                                      const InstanceDrawRecord& instance, WorldDecals& world) {
  const auto* component = static_cast<const MeshObjectComponent*>(instance.component);
  DecalList* list = component->GetDecalList(g + 1);
  if (list == nullptr) return;
  const Matrix34 transform = WorldTransform(instance.transform);
  // Without bones one transform fits the whole geometry, so the list is drawn in one call that
  // receives the lock.
  if (geom.skin_bone_count == 0) {
    DrawDecalList(view_, kDecalPassMain, transform, list, 0, world.GetLock());
    return;
  }
  // This path walks the list itself, so it must hold the lock for the whole loop.
  CriticalSectionGuard guard(world.GetLock());
  for (Decal& decal : list->decals) {
    // The kind check also guards the downcast below, which is valid for dynamic decals alone.
    if (decal.kind != DecalKind::kDynamic || decal.IsFlagged()) continue;
    DrawSkinnedDecal(static_cast<DynamicDecal&>(decal), view_, record, instance, geom, transform);
  }
}

// Files one geometry in each list for which the instance's pass bit and the material's flag agree,
// so the same record pair can appear in several lists.
void MeshDrawPass::FileGeometry(const MeshGeometry& geom, const GeometryDrawRecord& record,
                                const InstanceDrawRecord& instance, const MeshInstanceEntry& entry,
                                uint32_t flags, const ShadowFaceBits* faces) {
  const Material& material = *record.material;
  const uint32_t mat = material.GetFlags();
  const uint64_t id = material.GetSortId();
  const uint32_t shadow = entry.shadow_bits;
  DrawLists& lists = view_.Lists();
  auto push = [&](uint32_t list, uint64_t word, uint32_t face = 0) {
    // The words are built with their count field, as in the sort keys, and the shift drops those
    // 16 bits because PushDrawItem takes the key without them.
    PushDrawItem(lists, &record, &instance, list, word >> 16, face);
  };
  if ((flags & kPassCascadeShadow) != 0 && (mat & kMaterialCastsShadow) != 0) {
    // The cascade bits sit above the material id, so items for the same set of cascades sort
    // together. Cascades 0x5 with id 0x12 give 0x28001200 after the shift in `push`.
    push(kCascadeShadowList, (uint64_t{shadow & 0xFu} << 19 | id) << 24 | 1);
    view_.shadow_summary |= shadow & 0xF;
  }
  if ((flags & kPassRain) != 0 && (mat & kMaterialRainOccluder) != 0) {
    push(kRainOcclusionList, (uint64_t{(shadow >> 4) & 3u} * 0x80000 + id) << 24 | 1);
  }
  if ((flags & kPassFurther) != 0 && (mat & kMaterialFurtherPass) != 0) {
    push(kFurtherPassList, (uint64_t{shadow >> 6} * 0x80000 + id) << 24 | 1);
  }
  if ((flags & kPassFurtherAlt) != 0 && (mat & kMaterialFurtherPass) != 0) {
    // The constant sets bit 43 and a count of 1. Bit 43 is where a selector value of 1 lands in
    // the rain and further-pass words.
    push(kFurtherPassAltList, id << 24 | 0x80000000001);
  }
  if ((flags & kPassWetness) != 0 && (mat & kMaterialWetness) != 0) {
    push(kWetnessList, id << 24 | 0x80000000001);
  }
  if ((flags & kPassCubeShadow) != 0 && (mat & kMaterialCastsShadow) != 0 && faces != nullptr) {
    // Lights beyond kMaxLocalLights get no items, which also bounds the light index passed to
    // ShadowFaceBit.
    const auto lights =
        std::min<size_t>(view_.local_lights.size(), static_cast<size_t>(kMaxLocalLights));
    for (size_t i = 0; i < lights; ++i) {
      for (uint32_t face = 0; face < kDrawFaceCount; ++face) {
        if (ShadowFaceBit(*faces, static_cast<uint32_t>(i), face)) {
          push(view_.local_lights[i].list, id << 24 | 1, face);
        }
      }
    }
  }
  if ((flags & kPassMain) != 0) {
    const uint32_t pass = material.GetPassIndex();
    // Either bit of kMaterialExtraMain is enough. This item is in addition to the one filed in the
    // material's own pass list below.
    if ((flags & kPassExtraMain) != 0 && (mat & kMaterialExtraMain) != 0) {
      push(kExtraMainList, MaterialListKey(material));
    }
    const bool near_list = (flags & kPassNearMain) != 0 && (mat & kMaterialNearList) != 0;
    const uint32_t list = near_list ? pass + kNearPassListBase : pass + 1;
    push(list, pass >= kDepthSortedPass
                   ? DepthSortKey(ViewDepth(instance.transform, geom), material)
                   : MaterialListKey(material));
  }
}

// Far groups skip PassFlags and Submit, so they reach the main pass lists alone, with no culling
// per geometry, shadows or decals.
void MeshDrawPass::SubmitFar() {
  const auto count = static_cast<uint32_t>(entries_.size());
  DrawLists& lists = view_.Lists();
  for (uint32_t l = 0; l < lod_count_; ++l) {
    const DrawnLod& drawn = lods_[l];
    // A second LOD exists here only when cross-fading, so its copies are present and start at
    // index `count`.
    const InstanceDrawRecord* records = records_ + (l == 1 ? count : 0);
    for (uint32_t g = 0; g < drawn.lod->GetGeomCount(); ++g) {
      const GeometryDrawRecord* record = drawn.records[g];
      if (record == nullptr) continue;
      const Material& material = *record->material;
      const uint32_t pass = material.GetPassIndex();
      const MeshGeometry& geom = drawn.lod->DataOf(g);
      if (pass >= kDepthSortedPass) {
        // Depth differs between instances, so each one needs its own key and can't join a run.
        for (uint32_t i = 0; i < count; ++i) {
          if (components_[i] == nullptr) continue;
          const uint64_t key = DepthSortKey(ViewDepth(records[i].transform, geom), material);
          PushDrawItem(lists, record, &records[i], pass + 1, key >> 16, 0);
        }
      } else if ((material.GetFlags() & kMaterialBatchable) != 0) {
        // One item per run of instances; the count field holds at most 0xFFFF.
        const uint64_t key = MaterialListKey(material) & ~uint64_t{0xFFFF};
        // 70000 instances become two items, of 65535 and 4465. The next run starts at the record
        // after the last one covered, which relies on the records lying side by side in instance
        // order.
        for (uint32_t start = 0; start < count; start += 0xFFFF) {
          const uint32_t run = std::min<uint32_t>(count - start, 0xFFFF);
          lists.Push(0, pass + 1, {record, &records[start], key | run});
        }
      } else {
        const uint64_t key = MaterialListKey(material);
        // A material that can't be batched gets an item per instance, all with the same key.
        for (uint32_t i = 0; i < count; ++i) {
          if (components_[i] != nullptr)
            PushDrawItem(lists, record, &records[i], pass + 1, key >> 16, 0);
        }
      }
    }
  }
}

}  // namespace

// The group's first instance chooses the LODs for all of them. Nothing is drawn when the model
// isn't loaded, the range is empty or runs past the span, or there is neither group nor default
// component data.
void MeshObject::Render(std::span<const MeshInstanceEntry> instances, uint32_t first,
                        const MeshDrawGroup& group, RenderView& view) {
  if (!IsLoaded()) return;
  if (group.end > instances.size() || first >= group.end) return;
  const VObjectComponentData* data = group.data != nullptr ? group.data : GetDefaultComponentData();
  if (data == nullptr) return;
  const MeshInstanceEntry& lead = instances[first];
  const uint32_t lod_a = FindLoadedLOD(lead.drawn_lod);
  if (lod_a == kNoLoadedLOD) return;
  // If the wanted LOD can't be found loaded, the drawn one is used alone. When both resolve to the
  // same loaded LOD there is nothing to fade between.
  const uint32_t lod_b = lead.wanted_lod != lead.drawn_lod ? FindLoadedLOD(lead.wanted_lod) : lod_a;
  const bool cross_fade = lod_b != lod_a && lod_b != kNoLoadedLOD &&
                          (data->GetFlags() & kDataCrossFade) != 0 &&
                          (group.flags & kGroupCrossFade) != 0;
  MeshDrawPass(*this, instances, first, group, *data, view).Run(lod_a, lod_b, cross_fade);
}

}  // namespace tsr
