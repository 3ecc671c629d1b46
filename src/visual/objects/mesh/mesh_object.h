#pragma once
// MeshObject: a visual object made of LODs of geometry, with an optional collision geometry
// and bounds over its vertices. Meshes built at run time (not loaded) carry the CUSTOM flag.
// A model loaded from a file (LoadFromStream) may leave its LODs unread: drawing asks for them
// with RequestLODs, which queues one load job per missing LOD, and the owner reaps the finished
// jobs with FinishLoads.
//
//   mesh->RequestLODs(wanted);                  // render side, each frame
//   const uint32_t lod = mesh->FindLoadedLOD(wanted);
//   if (lod != kNoLoadedLOD && mesh->GetLOD(lod)->TryLockData()) { ... UnlockData(); }

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "system/math/math_types.h"
#include "visual/model/bsp_tree.h"
#include "visual/model/mesh_collision_geometry.h"
#include "visual/objects/mesh/mesh_lod.h"
#include "visual/objects/vobject.h"

namespace tsr {

// Mesh flags.
inline constexpr uint32_t kMeshFlagCustom = 4;
// The vertices are rewritten after creation.
inline constexpr uint32_t kMeshFlagDynamicVertexes = 16;

class BaseContainer;
class BspTree;
class Decal;
class MeshObjectComponent;
class MeshObjectAnimatedComponent;
class RenderView;
class Skeleton;
class XobLoader;
struct BoneMatrix;
struct DecalProjector;
struct GeometryDrawRecord;
struct MeshDrawGroup;
struct MeshInstanceEntry;
struct MeshTraceHit;
struct MeshTraceSource;

// FindLoadedLOD's answer when no LOD is loaded.
inline constexpr uint32_t kNoLoadedLOD = 255;
// Load priority of a LOD when nothing of its model is loaded or pending yet: index + this.
inline constexpr uint16_t kFirstLODLoadPriority = 6;
inline constexpr uint16_t kNextLODLoadPriority = 1;
// Load flag: read the LODs with the model instead of streaming them.
inline constexpr uint32_t kMeshLoadLODsNow = 8;
// Mesh flag: the model bounds changed after loading.
inline constexpr uint32_t kMeshFlagBoundsOutOfDate = 0x80;

struct MeshVolume {
  Aabb box;
  Matrix34 transform;
  std::vector<Vector3> points;
};

// One bit per cell over the model bounds.
class MeshOccupancyGrid : public RefCountObject {
 public:
  std::vector<uint64_t> bits;
  Vector3 origin{0, 0, 0};
  Vector3 cell_size{0, 0, 0};
  uint16_t counts[3] = {1, 1, 1};
  bool attached = false;
};

struct MeshProbe {
  Aabb box;
  Vector3 position{0, 0, 0};
  std::vector<uint8_t> items;  // 16 bytes each, kept as read
  uint32_t flags = 0;
  float value = 1.0f;
};

class MeshObject : public VObject {
  TSR_TYPED_ITEM(MeshObject, VObject);

 public:
  // An empty mesh: no LODs, no collision geometry.
  MeshObject();
  ~MeshObject() override;

  // A mesh built at run time: one LOD per entry of `geom_counts` with that many geometries (for
  // InitLODGeoms), each LOD counting as loaded, its threshold 0; room for
  // `material_slot_capacity` material names; a new skeleton of `bone_count` bones (0 keeps the
  // skeleton the mesh has). The flags gain
  // CUSTOM and the DYNAMIC_VERTEXES bit of `flags` (its other bits are not taken). Replaces
  // earlier LODs. False (nothing replaced) for more LODs than a visual object has thresholds or
  // more bones than a skeleton holds.
  bool AllocateLODs(std::span<const uint32_t> geom_counts, uint32_t material_slot_capacity,
                    uint32_t bone_count, uint32_t flags);
  // MeshLOD::InitGeometry for every geometry of the LOD with the i-th entry of each list; the
  // skin and material lists may be empty (0 for each), `uv_range` null. False when the counts
  // do not cover the geometries or a geometry is refused (the ones before it are made).
  bool InitLODGeoms(uint32_t lod, std::span<const uint32_t> vertex_counts,
                    std::span<const uint32_t> index_counts,
                    std::span<const uint32_t> skin_weight_counts,
                    std::span<const uint32_t> skin_bone_counts,
                    std::span<const uint32_t> material_usages, const MeshUVRange* uv_range);

  uint32_t GetLODCount() const { return static_cast<uint32_t>(lods_.size()); }
  // Null past the end.
  MeshLOD* GetLOD(uint32_t index);
  const MeshLOD* GetLOD(uint32_t index) const;

  // The first loaded LOD at `start` or coarser, else the nearest loaded finer one;
  // kNoLoadedLOD when none is.
  uint32_t FindLoadedLOD(uint32_t start) const;
  uint32_t CountLoadedLODs() const;
  // Marks the model and the LODs from the coarsest down to `level` used this frame and queues a
  // load for each of them that is neither loaded nor pending. Answers `level`, or the finest
  // LOD there is when `level` is past it (nothing queued then); a negative level only marks
  // the model.
  int32_t RequestLODs(int32_t level);
  // What drawing asks before it draws LOD `level` with `data`'s materials at `distance`: the
  // first request of a frame, or one for a finer LOD than this frame asked for yet, goes on to
  // RequestLODs. True when the LOD is loaded and every bound material of its geometries has its
  // textures streamed for the geometry's UV scales (`scale` and `factor` are handed to the
  // material with them).
  bool RequestLOD(uint32_t level, const VObjectComponentData* data, float distance, float scale,
                  float factor) override;
  // Deletes the LOD jobs that have finished (their data is in place when they succeeded);
  // answers how many. The owner of the render side calls it.
  uint32_t FinishLoads();

  // Reads an XOB model; with kMeshLoadLODsNow in `load_flags` the LOD data too. False, and the
  // model unloaded, for a file that is not a model or is damaged.
  bool LoadFromStream(CInputStream& stream, uint32_t load_flags) override;
  LoadResource* CreateLoader() override;
  // The model's memory beyond its instance.
  uint64_t GetMemorySize() const override { return memory_size_ + sizeof(MeshObject); }
  void ResetData() override;
  // Frees the LODs (cancelling their loads), the collision geometry, the occupancy grid and the
  // skeleton; volumes, part names, points, the BSP tree and probes stay.
  void Unload() override;
  // Exchanges everything a load fills with `other` (the load job's private model).
  void SwapContents(MeshObject& other);

  const Aabb& GetModelBounds() const { return model_bounds_; }
  const std::vector<std::string>& GetPartNames() const { return part_names_; }
  const std::vector<MeshVolume>& GetVolumes() const { return volumes_; }
  const std::vector<std::array<uint32_t, 3>>& GetPoints() const { return points_; }
  const MeshOccupancyGrid* GetOccupancyGrid() const { return occupancy_.Get(); }
  const std::vector<MeshProbe>* GetProbes() const { return probes_.get(); }
  const BspTree* GetBspTree() const { return bsp_tree_.Get(); }
  int32_t GetEntityPositionBone() const { return entity_position_bone_; }
  // The file version of the loaded model (0 when none).
  uint32_t GetFileVersion() const { return file_version_; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetMaterialSlotCount() const { return material_slot_count_; }

  // Files the draw items of instances first .. group.end - 1 (entities whose visual component
  // shows this mesh) into the view's lists: LOD choice and cross-fade, upload, draw and
  // instance records, passes, culling and sort keys (mesh_draw.cc). Nothing while the mesh is
  // loading or no LOD is loaded.
  void Render(std::span<const MeshInstanceEntry> instances, uint32_t first,
              const MeshDrawGroup& group, RenderView& view);
  // The component for `entity`: animated (bind pose, hidden parts, morph weights, the source's
  // InheritSkeleton) when the mesh has bones or morph targets, else plain; null without
  // material slots. `data` null takes the mesh's own; a visible entity's component takes its
  // use of the materials at once.
  std::unique_ptr<VObjectComponent> CreateAnimatedComponent(Entity* entity,
                                                            RefPtr<VObjectComponentData> data,
                                                            const BaseContainer* source);
  // The world transform of the bone with name hash `bone` of the component on `entity`; false
  // (out unchanged) without such a bone.
  bool GetBoneTransform(const Entity& entity, const MeshObjectAnimatedComponent& component,
                        uint32_t bone, Matrix34& out) const;
  // The bone matrices the component draws with: an ancestor's when it inherits the skeleton
  // and the nearest animated ancestor that does not has the same bone count, else its own.
  static const Matrix34* GetPoseSource(const MeshObjectAnimatedComponent& component,
                                       const Entity* entity);
  // Writes the morphed stream 0 of geometry `g` into the view's dynamic vertex pool and points
  // the record at it; false (record unchanged) when no target has a weight or no room.
  static bool ApplyMorphTargets(const MeshObject& mesh, RenderView& view,
                                GeometryDrawRecord& record, MeshLOD& lod, uint32_t g,
                                const MeshObjectAnimatedComponent& component);

  // Null when the mesh has none.
  // Shared with the bodies built from it.
  MeshCollisionGeometry* GetCollisionGeometry() const { return collision_.Get(); }
  void SetCollisionGeometry(RefPtr<MeshCollisionGeometry> collision);

  // The bones children may be attached to by name; null when the mesh has none. Whoever reads
  // the mesh's bones sets it.
  const Skeleton* GetSkeleton() const { return skeleton_.get(); }
  void SetSkeleton(std::unique_ptr<Skeleton> skeleton);
  // The name hash of the skeleton's first bone called `name`; false without such a bone or
  // without a skeleton.
  bool FindBonePivot(const char* name, uint32_t& pivot) const override;

  // Once positions were written (kMeshFlagBoundsOutOfDate): the bounds become the union of
  // every geometry's bounds (GeometryBounds) with the radius around their centre, and `entity`,
  // when given, is marked to follow with its world bounds. Otherwise nothing changes.
  void RecomputeBounds(Entity* entity = nullptr);
  void MarkBoundsOutOfDate() { flags_ |= kMeshFlagBoundsOutOfDate; }

  // Skinning (mesh_skinning.cc). One matrix per bone of the geometry's bone list into `out`:
  // the bone's transform from `bone_transforms` (indexed by skeleton bone) after the skeleton's
  // inverse bind matrix. False, with nothing written, when the mesh has no skeleton, `out` is
  // shorter than the bone list or the list names a bone that neither the skeleton nor
  // `bone_transforms` has.
  bool ComputeSkinningTransforms(const MeshGeometry& geom,
                                 std::span<const Matrix34> bone_transforms,
                                 std::span<BoneMatrix> out) const;
  // Geometry `g` of `lod` posed by `transforms` (from ComputeSkinningTransforms): one record per
  // vertex into `out` with the posed x, y, z (w kept). Each skin record is blended once, not
  // once per vertex. Returns the vertex count written; 0 when the LOD has no data for it, `out`
  // or `transforms` are too short, or (for meshes built at run time) a vertex names a skin
  // record that does not exist or a record names a bone outside the bone list.
  uint32_t ComputeSkinnedPositions(MeshLOD& lod, uint32_t g, std::span<const BoneMatrix> transforms,
                                   std::span<MeshPosition> out) const;

  // Decals (mesh_decal_pass.cc). Cuts the projector's volume (in the space of its owner, the
  // entity `component` shows this mesh on) out of the geometries of LOD 0 it touches and attaches
  // the decals to the component's decal lists. Answers the first decal made, which stands for
  // the others, or null: LOD 0 not loaded, no owner in a world with a visual record, nothing
  // touched, or a similar decal refreshed instead.
  Decal* BuildDecalGeometry(const DecalProjector& projector, MeshObjectComponent& component);

  // Tracing (mesh_trace.cc). True when LOD 0 has triangles to trace against.
  bool CanTrace() const override;
  // The segment from `start` to `end` against the triangles of the LOD `source` draws (posed by
  // its bones when skinned); true on a hit nearer than the segment's end, with the nearest one
  // in `hit`. `start` and `end` are in world space when `source` gives a transform, else in
  // model space. Triangles naming vertices the geometry does not have are skipped.
  bool TraceLine(const MeshTraceSource& source, const Vector3& start, const Vector3& end,
                 MeshTraceHit& hit) const;
  // The same for LOD 0 with the mesh's own materials, `start` and `end` in model space; the
  // normal in `result` faces the start. `entity` is the one showing the mesh, or null.
  bool TraceLine(const Entity* entity, const Vector3& start, const Vector3& end,
                 TraceLineResult& result) const override;

  // The names of the morph targets, in target order; empty without morph targets.
  const std::vector<std::string>& GetMorphTargetNames() const { return morph_names_; }
  void SetMorphTargetNames(std::vector<std::string> names) { morph_names_ = std::move(names); }

  // Entry 0 for a mesh that was not loaded: one slot per material name, bound.
  void MakeDefaultComponentData() override;
  // A MeshObjectComponentData, which also keeps the mesh flags of the component's properties.
  RefPtr<VObjectComponentData> CreateComponentData(
      std::span<const ResourceName> overrides) override;
  // A mesh component (CreateMeshComponent): animated when the mesh has bones or morph targets;
  // null when this mesh is not counted yet (the component's hold would otherwise be the only
  // one, and its release would delete a mesh someone else owns).
  std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                          RefPtr<VObjectComponentData> data,
                                                          uint32_t extra) override;

 private:
  friend class XobLoader;

  std::vector<std::unique_ptr<MeshLOD>> lods_;
  RefPtr<MeshCollisionGeometry> collision_;
  std::unique_ptr<Skeleton> skeleton_;
  uint32_t flags_ = 0;
  uint32_t material_slot_count_ = 0;
  Aabb model_bounds_{{3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f},
                     {-3.402823466e+38f, -3.402823466e+38f, -3.402823466e+38f}};
  std::vector<std::string> morph_names_;
  std::vector<std::string> part_names_;
  std::vector<std::array<uint32_t, 3>> points_;
  std::vector<MeshVolume> volumes_;
  RefPtr<MeshOccupancyGrid> occupancy_;
  RefPtr<BspTree> bsp_tree_;
  std::unique_ptr<std::vector<MeshProbe>> probes_;
  uint64_t memory_size_ = 0;
  int32_t entity_position_bone_ = -1;
  uint32_t file_version_ = 0;
  // The frame of the last RequestLOD and the finest level it asked for in that frame.
  uint32_t request_frame_ = 0;
  uint32_t finest_requested_ = 0;
  bool requested_ = false;
};

}  // namespace tsr
