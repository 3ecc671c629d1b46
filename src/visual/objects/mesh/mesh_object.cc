/*
 * Fills a mesh with LODs by one of two routes and keeps its derived state in step with them. A
 * run-time mesh goes through AllocateLODs and then InitLODGeoms, which relies on the LODs made by
 * the first. A loaded mesh gets its description from LoadFromStream. Each frame RequestLOD then
 * passes on to RequestLODs, which queues jobs that FinishLoads later deletes. The LODs point back
 * to their mesh, so exchanging contents has to repoint them, and the LOD values of the base class
 * are reset wherever the LOD list is.
 */
#include "visual/objects/mesh/mesh_object.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"
#include "visual/materials/material.h"
#include "visual/objects/mesh/mesh_load_jobs.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/mesh/mesh_object_component_data.h"
#include "visual/objects/mesh/mesh_recompute.h"
#include "visual/objects/mesh/xob_loader.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/objects/vobject_component.h"

namespace tsr {

// The entity runtime tells meshes from other visual objects by this class.
static_assert(MeshObject::kClassHash == EntityVisual::kMeshObjectHash);

// A mesh without vertices has the zero box, not the empty one.
MeshObject::MeshObject() {
  SetBounds(Aabb{{0, 0, 0}, {0, 0, 0}}, 0.0f);
}
MeshObject::~MeshObject() = default;

bool MeshObject::AllocateLODs(std::span<const uint32_t> geom_counts,
                              uint32_t material_slot_capacity, uint32_t bone_count,
                              uint32_t flags) {
  // Both limits are tested before anything is touched, so a refusal leaves the earlier LODs and
  // skeleton as they were.
  if (geom_counts.size() > kMaxVObjectLODs || bone_count > kMaxBones) return false;
  if (bone_count != 0) {
    if (skeleton_ == nullptr) skeleton_ = std::make_unique<Skeleton>();
    skeleton_->Allocate(bone_count);
  }
  lods_.clear();
  lods_.reserve(geom_counts.size());
  for (uint32_t count : geom_counts) {
    // The index is the list size before the push, so LODs are numbered 0, 1, 2 in the order of
    // geom_counts.
    auto lod = std::make_unique<MeshLOD>(this, static_cast<uint16_t>(lods_.size()), count);
    // There is no file to read for these LODs: marking them loaded makes RequestLODs pass over
    // them and FindLoadedLOD accept them.
    lod->SetLoaded();
    lods_.push_back(std::move(lod));
  }
  SetLODValues(std::vector<int32_t>(geom_counts.size(), 0));
  // The slot count only grows here: a capacity of 2 on a mesh that has 4 leaves 4.
  material_slot_count_ = std::max(material_slot_count_, material_slot_capacity);
  flags_ |= kMeshFlagCustom | (flags & kMeshFlagDynamicVertexes);
  return true;
}

bool MeshObject::InitLODGeoms(uint32_t lod, std::span<const uint32_t> vertex_counts,
                              std::span<const uint32_t> index_counts,
                              std::span<const uint32_t> skin_weight_counts,
                              std::span<const uint32_t> skin_bone_counts,
                              std::span<const uint32_t> material_usages,
                              const MeshUVRange* uv_range) {
  MeshLOD* target = GetLOD(lod);
  if (target == nullptr) return false;
  const uint32_t count = target->GetGeomCount();
  // Longer lists are accepted and their surplus ignored; a shorter one is refused before any
  // geometry is made.
  if (vertex_counts.size() < count || index_counts.size() < count) return false;
  // Stands in 0 for entries a list lacks, so an empty or short optional list needs no padding. One
  // skin weight count for three geometries leaves the second and third unskinned.
  auto entry = [](std::span<const uint32_t> list, uint32_t i) {
    return i < list.size() ? list[i] : 0u;
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (!target->InitGeometry(i, vertex_counts[i], index_counts[i], entry(skin_weight_counts, i),
                              entry(skin_bone_counts, i), entry(material_usages, i), uv_range)) {
      return false;
    }
  }
  return true;
}

MeshLOD* MeshObject::GetLOD(uint32_t index) {
  return index < lods_.size() ? lods_[index].get() : nullptr;
}

const MeshLOD* MeshObject::GetLOD(uint32_t index) const {
  return index < lods_.size() ? lods_[index].get() : nullptr;
}

// Prefers coarser detail to finer. With LODs 1 and 3 loaded, a start of 2 gives 3; with only 0 and
// 1 loaded it gives 1.
uint32_t MeshObject::FindLoadedLOD(uint32_t start) const {
  const uint32_t count = GetLODCount();
  for (uint32_t i = start; i < count; ++i) {
    if (lods_[i]->IsLoaded()) return i;
  }
  // A start past the end is cut to the count, so the search begins at the coarsest LOD. Testing
  // before the decrement lets the unsigned index reach 0 without wrapping.
  for (uint32_t i = std::min(start, count); i-- > 0;) {
    if (lods_[i]->IsLoaded()) return i;
  }
  return kNoLoadedLOD;
}

uint32_t MeshObject::CountLoadedLODs() const {
  uint32_t loaded = 0;
  for (const auto& lod : lods_) loaded += lod->IsLoaded() ? 1 : 0;
  return loaded;
}

int32_t MeshObject::RequestLODs(int32_t level) {
  MarkUsed(0);
  if (level < 0) return level;
  const int32_t count = static_cast<int32_t>(GetLODCount());
  // With four LODs, level 5 answers 3. A mesh without LODs answers -1 for level 0, so callers can
  // get a negative level back.
  if (level > count - 1) return count - 1;
  // Decided once before the loop, so the jobs queued below do not change the priority base of
  // those after them.
  bool any_loaded = false;
  for (const auto& lod : lods_) {
    if (lod->IsLoaded() || lod->pendingLoad != nullptr) {
      any_loaded = true;
      break;
    }
  }
  const uint32_t frame = GetGlobalFrameNumber();
  for (int32_t i = count - 1; i >= level; --i) {
    MeshLOD& lod = *lods_[i];
    // Skips the marking when the LOD already carries this frame and value 0.
    if (lod.lastUseFrame != frame || lod.lastUseValue != 0) lod.MarkUsed(0);
    if (lod.IsLoaded()) continue;
    // The pending test and the queueing happen under one hold of the LOD lock, so two callers
    // cannot both find no job and queue two.
    SpinLockGuard guard(lod.LodLock());
    // A job holds the model: an uncounted one would be deleted by the job's release.
    if (lod.pendingLoad != nullptr || RefCount() <= 0) continue;
    // With four LODs, nothing loaded and level 1, LODs 3, 2 and 1 get 9, 8 and 7. Once something
    // is loaded or pending, LOD 0 gets 1.
    const uint16_t priority =
        static_cast<uint16_t>(i + (any_loaded ? kNextLODLoadPriority : kFirstLODLoadPriority));
    lod.fileHandle = fileHandle;
    lod.fileArgument = fileArgument;
    auto* job = new LoadMeshLODResource(RefPtr<MeshObject>(this), &lod, priority);
    // Queued last: a file system without threads runs it at once.
    job->Queue();
  }
  return level;
}

bool MeshObject::RequestLOD(uint32_t level, const VObjectComponentData* data, float distance,
                            float scale, float factor) {
  const uint32_t frame = GetGlobalFrameNumber();
  // Requests for levels 2, 3, 1 and 1 within one frame reach RequestLODs twice, for 2 and for 1,
  // because a request for a level also covers the coarser ones.
  if (!requested_ || request_frame_ != frame || level < finest_requested_) {
    requested_ = true;
    request_frame_ = frame;
    finest_requested_ = level;
    // Capped so that a huge unsigned level does not turn negative, which RequestLODs would take as
    // marking the model only.
    RequestLODs(static_cast<int32_t>(std::min<uint32_t>(level, INT32_MAX)));
  }
  MeshLOD* lod = GetLOD(level);
  if (lod == nullptr) return false;
  bool ready = lod->IsLoaded();
  // Without component data there are no materials to wait for, so the geometry alone decides.
  if (data == nullptr) return ready;
  // Every material is asked, even after one said no, so all of them start streaming.
  for (const MeshGeometry& geom : lod->Geoms()) {
    Material* material = data->GetMaterial(geom.material_usage);
    // An unbound slot does not hold the LOD back.
    if (material == nullptr) continue;
    if (!material->RequestDetail(geom.uv_scales, geom.uv_set_count, scale, distance * distance,
                                 factor)) {
      ready = false;
    }
  }
  return ready;
}

uint32_t MeshObject::FinishLoads() {
  uint32_t finished = 0;
  for (const auto& lod : lods_) {
    FileLoadRequest* job = lod->pendingLoad;
    // Unfinished jobs stay pending and are looked at again on the next call.
    if (job == nullptr || !job->IsLoadFinished()) continue;
    delete job;
    ++finished;
  }
  return finished;
}

bool MeshObject::LoadFromStream(CInputStream& stream, uint32_t load_flags) {
  return XobLoader(*this).Load(stream, load_flags);
}

LoadResource* MeshObject::CreateLoader() {
  // The job takes a counted hold on the mesh, so the mesh must already be counted by someone else,
  // or the job's release would delete it.
  return new LoadMeshObjectResource(RefPtr<MeshObject>(this), 0);
}

void MeshObject::ResetData() {
  VObject::ResetData();
  // The skeleton is emptied but the object stays, unlike in Unload, which destroys it.
  if (skeleton_ != nullptr) skeleton_->Free();
  flags_ = 0;
  lods_.clear();
  SetLODValues({});
  entity_position_bone_ = -1;
  morph_names_.clear();
}

void MeshObject::Unload() {
  morph_names_.clear();
  // Each LOD gives up its data and file identity before the list destroys it.
  for (auto& lod : lods_) lod->Clear();
  lods_.clear();
  SetLODValues({});
  collision_.Release();
  // The grid is reference counted and may outlive this mesh, so it is marked detached while the
  // pointer to it is still held.
  if (occupancy_ != nullptr) occupancy_->attached = false;
  occupancy_.Release();
  skeleton_.reset();
  entity_position_bone_ = -1;
  // Last: it may give back the last reference on this model.
  VObject::Unload();
}

void MeshObject::SwapContents(MeshObject& other) {
  VObject::SwapContents(other);
  std::swap(skeleton_, other.skeleton_);
  std::swap(entity_position_bone_, other.entity_position_bone_);
  std::swap(part_names_, other.part_names_);
  std::swap(flags_, other.flags_);
  std::swap(lods_, other.lods_);
  // Copied first, because the next call overwrites this mesh's values before the other mesh
  // receives them.
  const std::vector<int32_t> mine(GetLODValues(), GetLODValues() + GetLODValueCount());
  SetLODValues(std::span<const int32_t>(other.GetLODValues(), other.GetLODValueCount()));
  other.SetLODValues(mine);
  // The LOD objects changed owner by pointer and still name their old mesh. Without this, GetMesh
  // would lead to the wrong model.
  for (auto& lod : lods_) lod->SetMesh(this);
  for (auto& lod : other.lods_) lod->SetMesh(&other);
  // What the Part's exchange leaves to the model itself is moved the same way here: the loaded
  // description belongs to the model that shows it.
  std::swap(model_bounds_, other.model_bounds_);
  std::swap(morph_names_, other.morph_names_);
  std::swap(points_, other.points_);
  std::swap(volumes_, other.volumes_);
  std::swap(occupancy_, other.occupancy_);
  std::swap(bsp_tree_, other.bsp_tree_);
  std::swap(probes_, other.probes_);
  std::swap(collision_, other.collision_);
  std::swap(memory_size_, other.memory_size_);
  std::swap(file_version_, other.file_version_);
  std::swap(material_slot_count_, other.material_slot_count_);
}

void MeshObject::SetCollisionGeometry(RefPtr<MeshCollisionGeometry> collision) {
  collision_ = std::move(collision);
}

void MeshObject::SetSkeleton(std::unique_ptr<Skeleton> skeleton) {
  skeleton_ = std::move(skeleton);
}

bool MeshObject::FindBonePivot(const char* name, uint32_t& pivot) const {
  const int32_t bone = skeleton_ != nullptr ? skeleton_->FindBoneName(name) : -1;
  // A missing skeleton and an unknown name both end here, with pivot left unchanged.
  if (bone < 0) return false;
  pivot = skeleton_->GetBoneHash(bone);
  return true;
}

void MeshObject::RecomputeBounds(Entity* entity) {
  if ((flags_ & kMeshFlagBoundsOutOfDate) == 0) return;
  // Cleared before the work, so repeated calls cost nothing until positions are marked as written
  // again.
  flags_ &= ~kMeshFlagBoundsOutOfDate;
  bool any = false;
  Aabb box{{0, 0, 0}, {0, 0, 0}};
  for (const auto& lod : lods_) {
    for (MeshGeometry& geom : lod->Geoms()) {
      const Aabb& bounds = GeometryBounds(geom);
      // The first geometry replaces the zero box instead of joining it; otherwise a mesh spanning
      // 10 to 12 on an axis would get bounds from 0 to 12. A mesh without geometries keeps the
      // zero box.
      if (!any) {
        box = bounds;
        any = true;
        continue;
      }
      box.min = {std::min(box.min.x, bounds.min.x), std::min(box.min.y, bounds.min.y),
                 std::min(box.min.z, bounds.min.z)};
      box.max = {std::max(box.max.x, bounds.max.x), std::max(box.max.y, bounds.max.y),
                 std::max(box.max.z, bounds.max.z)};
    }
  }
  const Vector3 centre = (box.min + box.max) * 0.5f;
  const Vector3 extent = box.max - box.min;
  // The distance of the centre from the model origin plus half the diagonal, so a sphere around
  // the origin encloses the box. For a box from (0, 0, 0) to (6, 8, 0) that is 5 + 5 = 10.
  SetBounds(box, centre.Length() + extent.Length() * 0.5f);
  if (entity != nullptr) entity->MarkTransformDirty(0, true);
}

void MeshObject::MakeDefaultComponentData() {
  std::vector<ResourceName> names(GetMaterialCount());
  // Names are filled by slot number, so entry i of the data matches material name i of the mesh.
  for (uint32_t slot = 0; slot < names.size(); ++slot) {
    ResourceNameFromText(names[slot], GetMaterialName(slot));
  }
  auto* data = new MeshObjectComponentData(*this, names);
  data->BindMaterials(ResourceName::GetPath(GetName()).c_str());
  AddComponentData(data);
}

RefPtr<VObjectComponentData> MeshObject::CreateComponentData(
    std::span<const ResourceName> overrides) {
  return RefPtr<VObjectComponentData>(new MeshObjectComponentData(*this, overrides));
}

std::unique_ptr<VObjectComponent> MeshObject::CreateEntityComponent(
    Entity* entity, RefPtr<VObjectComponentData> data, uint32_t extra) {
  // The extra value is not used for meshes; the hold on the data moves on to the component's
  // creation.
  return CreateMeshComponent(*this, entity, std::move(data), false);
}

}  // namespace tsr
