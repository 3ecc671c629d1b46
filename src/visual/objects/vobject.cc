/*
 * Holds what a visual object shares between its instances: bounds, LOD values, material names and
 * a table of component data records. The table stores plain pointers, while a record in use holds
 * a reference on the object, so the two must be separated with care on unload. A request for a
 * visual goes from MakeEntityVisual through GetComponentData, which finds or creates a matching
 * record, to CreateEntityComponent, which wraps object and record in a component. Entry 0 of the
 * table serves as the default record.
 */
#include "visual/objects/vobject.h"

#include <cfloat>
#include <utility>

#include "visual/objects/vobject_component.h"

namespace tsr {

// The box starts inside out, with min above max, so the first point merged into it would set both
// corners.
VObject::VObject() : bounds_{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}} {}

VObject::~VObject() {
  // No record is in use here: each would hold a reference on this object.
  DetachComponentData();
}

void VObject::SetBounds(const Aabb& bounds, float radius) {
  bounds_ = bounds;
  radius_ = radius;
}

// Adds the three side lengths and divides by six: a 2 x 4 x 6 box gives 12 / 6 = 2, the mean of
// the halves 1, 2 and 3. Real bounds must be set first, since the constructor's inverted box
// overflows to infinity.
void VObject::ComputeMeanHalfExtent() {
  mean_half_extent_ = ((bounds_.max.x - bounds_.min.x) + (bounds_.max.y - bounds_.min.y) +
                       (bounds_.max.z - bounds_.min.z)) *
                      0.16666667f;
}

// Leaves a zero-size box at the origin, not the inverted one of the constructor; LOD values,
// materials and records stay.
void VObject::ResetData() {
  bounds_ = Aabb{{0, 0, 0}, {0, 0, 0}};
  mean_half_extent_ = 0.0f;
  radius_ = 0.0f;
}

// Too many values are refused with the old ones intact. A shorter list leaves stale entries behind
// it, so lod_count_ decides what is valid.
bool VObject::SetLODValues(std::span<const int32_t> values) {
  if (values.size() > kMaxVObjectLODs) return false;
  std::copy(values.begin(), values.end(), lod_values_);
  lod_count_ = static_cast<uint8_t>(values.size());
  return true;
}

// The returned pointer lasts only until the material list changes, as adding a name may move the
// strings.
const char* VObject::GetMaterialName(uint32_t index) const {
  return index < materials_.size() ? materials_[index].path.c_str() : nullptr;
}

uint32_t VObject::GetMaterialNameFlags(uint32_t index) const {
  return index < materials_.size() ? materials_[index].flags : 0;
}

uint32_t VObject::FindOrAddMaterialName(const char* path, uint32_t flags) {
  const std::string text = path != nullptr ? path : "";
  // Set before the search because stored flags include this bit; without it a repeated request
  // would miss its slot and append a duplicate.
  flags |= kMaterialNameUsed;
  // The same material made for other flags is another slot: its material differs.
  for (uint32_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i].flags == flags && materials_[i].path == text) return i;
  }
  materials_.push_back({text, flags});
  return static_cast<uint32_t>(materials_.size() - 1);
}

// Fills the first gap left by ForgetComponentData before growing: with entries {A, null, C} the
// new record gets index 1. If entry 0 is the gap, the new record becomes the default one. The
// table itself takes no reference.
void VObject::AddComponentData(VObjectComponentData* data) {
  if (data == nullptr) return;
  data->object_ = this;
  for (uint32_t i = 0; i < components_.size(); ++i) {
    if (components_[i] == nullptr) {
      components_[i] = data;
      data->table_index_ = static_cast<int32_t>(i);
      return;
    }
  }
  data->table_index_ = static_cast<int32_t>(components_.size());
  components_.push_back(data);
}

// Null both for an empty table and for an entry 0 that has been forgotten.
VObjectComponentData* VObject::GetDefaultComponentData() const {
  return components_.empty() ? nullptr : components_[0];
}

const VObjectComponentData* VObject::GetComponentDataAt(uint32_t index) const {
  return index < components_.size() ? components_[index] : nullptr;
}

// The new record is not in the table yet; GetComponentData registers it.
RefPtr<VObjectComponentData> VObject::CreateComponentData(std::span<const ResourceName> overrides) {
  return RefPtr<VObjectComponentData>(new VObjectComponentData(*this, overrides));
}

RefPtr<VObjectComponentData> VObject::GetComponentData(std::span<const ResourceName> overrides,
                                                       const BaseContainer* source) {
  VObjectComponentData* first = GetDefaultComponentData();
  // Without overrides the default record is the answer unless `source` differs from it. When there
  // is no default, this returns null and creates nothing, which is why MakeEntityVisual calls
  // EnsureDefaultComponentData first.
  if (overrides.empty() &&
      (source == nullptr || components_.empty() || first == nullptr || first->Matches(*source))) {
    return RefPtr<VObjectComponentData>(first);
  }
  const uint64_t hash = VObjectComponentData::OverrideHash(overrides, GetMaterialCount(), first);
  for (VObjectComponentData* data : components_) {
    if (data == nullptr || data->override_hash_ != hash) continue;
    // Without a source an equal hash is enough; with one, the record must match its contents too.
    if (source == nullptr || data->Matches(*source)) return RefPtr<VObjectComponentData>(data);
  }
  RefPtr<VObjectComponentData> made = CreateComponentData(overrides);
  if (!made) return nullptr;
  made->BindMaterials(ResourceName::GetPath(GetName()).c_str());
  if (source != nullptr) made->ReadFromSource(*source);
  // Registered while counted: the registration itself takes the object reference a record in
  // use holds, as its first reference would have.
  AddComponentData(made.Get());
  // Unload gives this reference back if the record is still in use when it gets detached.
  AddReference(this);
  return made;
}

// The entry is emptied, not erased, so the table_index_ of later records stays right. It is
// compared with the record first because the index may be out of date, for instance after the
// table was emptied.
void VObject::ForgetComponentData(VObjectComponentData& data) {
  const int32_t index = data.table_index_;
  if (index >= 0 && static_cast<size_t>(index) < components_.size() &&
      components_[static_cast<size_t>(index)] == &data) {
    components_[static_cast<size_t>(index)] = nullptr;
  }
  data.Detach();
}

uint32_t VObject::DetachComponentData() {
  std::vector<VObjectComponentData*> table;
  // Taken out of the member first, so code reached from Detach or the delete sees an empty table.
  table.swap(components_);
  uint32_t held = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    VObjectComponentData* data = table[i];
    if (data == nullptr) continue;
    // A record in use holds a reference on this object, which it can no longer give back.
    const bool in_use = data->RefCount() > 0;
    data->Detach();
    if (in_use) {
      ++held;
    } else if (i == 0) {
      delete data;  // entry 0 belongs to the table while nobody uses it
    }
  }
  // The number of object references the detached records can no longer return; Unload releases
  // that many.
  return held;
}

// If the final release destroys the object, the destructor finds the table already empty. The
// count is a local, so the loop test reads no member afterwards.
void VObject::Unload() {
  // Records still held by components stay with them, detached: freeing them would leave their
  // holders pointing at freed memory.
  const uint32_t held = DetachComponentData();
  ResourceObject::Unload();
  for (uint32_t i = 0; i < held; ++i) ReleaseReference(this);  // may be the last: nothing after
}

// Whole tables change places, so each record keeps its table_index_ and only its back pointer
// needs correcting.
void VObject::SwapContents(VObject& other) {
  components_.swap(other.components_);
  for (VObjectComponentData* data : components_) {
    if (data != nullptr) data->object_ = this;
  }
  for (VObjectComponentData* data : other.components_) {
    if (data != nullptr) data->object_ = &other;
  }
  std::swap(bounds_, other.bounds_);
  std::swap(mean_half_extent_, other.mean_half_extent_);
  std::swap(radius_, other.radius_);
  materials_.swap(other.materials_);
}

std::unique_ptr<VObjectComponent> VObject::CreateEntityComponent(Entity* entity,
                                                                 RefPtr<VObjectComponentData> data,
                                                                 uint32_t extra) {
  // An object without references is refused: the component's RefPtr would become its sole owner
  // and end its life when released.
  if (data == nullptr || RefCount() <= 0) return nullptr;
  return std::make_unique<VObjectComponent>(RefPtr<VObject>(this), std::move(data));
}

std::unique_ptr<EntityVisual> VObject::MakeEntityVisual(Entity* entity, EntityVisualData* data,
                                                        uint32_t extra) {
  // Component data comes from visual objects alone, so it is always a VObjectComponentData.
  RefPtr<VObjectComponentData> component_data(static_cast<VObjectComponentData*>(data));
  if (data == nullptr) {
    EnsureDefaultComponentData();
    component_data = GetComponentData({}, nullptr);
  }
  return CreateEntityComponent(entity, std::move(component_data), extra);
}

}  // namespace tsr
