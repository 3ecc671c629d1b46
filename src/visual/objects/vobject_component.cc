/*
 * Ties an entity to one visual object through counted references to the object and to a shared
 * data record. The record's flags are copied once, at construction. Becoming visible goes through
 * AddMaterialUse, which a derived class can route to AcquireMaterialUse, and the destructor gives
 * that use back. The bounds queries build on each other: local box, world box, then the world box
 * taken back by the inverse.
 */
#include "visual/objects/vobject_component.h"

#include <algorithm>
#include <utility>

namespace tsr {

VObjectComponent::VObjectComponent(RefPtr<VObject> object, RefPtr<VObjectComponentData> data)
    : object_(std::move(object)), data_(std::move(data)) {
  if (data_ != nullptr) flags_ = data_->GetFlags();
}

VObjectComponent::~VObjectComponent() {
  // The use must go back while data_ still holds the record.
  if ((flags_ & kComponentHoldsMaterialUse) != 0 && data_ != nullptr) {
    bool held = true;
    data_->ReleaseUse(held);
  }
  flags_ &= ~kComponentHoldsMaterialUse;
  // The data may be an override record whose last reference frees it.
  data_.Release();
  object_.Release();
}

void VObjectComponent::Update(Entity* entity, const Matrix34* origin, bool inner) {
  if (origin == nullptr && entity != nullptr && (entity->GetFlags() & Entity::VISIBLE) != 0) {
    AddMaterialUse(true, entity);
  }
}

void VObjectComponent::SetVisible(bool visible, Entity* entity) {
  visible_ = visible;
  // Hiding gives nothing back: a use once taken stays until the destructor.
  if (visible) AddMaterialUse(true, entity);
}

void VObjectComponent::GetLocalBounds(Aabb& out) const {
  // A detached record gives the zero box even while object_ is set, since object_ is asked only
  // when there is no data.
  const VObject* object = data_ != nullptr ? data_->GetObject() : object_.Get();
  out = object != nullptr ? object->GetBounds() : Aabb{{0, 0, 0}, {0, 0, 0}};
}

Aabb VObjectComponent::GetWorldBounds(const Entity* entity, const Matrix34& world,
                                      uint32_t flags) const {
  Aabb local;
  GetLocalBounds(local);
  Aabb out;
  Aabb::Transform(world, local, out);
  if ((flags_ & kComponentRaisedBounds) != 0) {
    // With a top of y = 2 the box ends at 3.5, and a max.x of -4 becomes 0.
    out.max.x = std::max(out.max.x, 0.0f);
    out.max.z = std::max(out.max.z, 0.0f);
    out.max.y = std::max(out.max.y + 1.5f, out.max.y);
  }
  return out;
}

Aabb VObjectComponent::GetLocalBoundsAt(const Entity* entity, const Matrix34& world,
                                        uint32_t flags) const {
  const Aabb box = GetWorldBounds(entity, world, flags);
  Matrix34 inverse;
  Matrix34::Invert(world, inverse);
  Aabb out;
  Aabb::Transform(inverse, box, out);
  return out;
}

uint32_t VObjectComponent::SetCameraMask(uint32_t mask) {
  const uint32_t previous = camera_mask_;
  if (mask != previous) camera_mask_ = mask;
  return previous;
}

void VObjectComponent::SetFixedLOD(uint8_t lod) {
  lod_state_[0] = lod_state_[1] = lod_state_[2] = lod;
  lod_counter_ = 0;
}

void VObjectComponent::AcquireMaterialUse() {
  if (data_ == nullptr) return;
  bool held = (flags_ & kComponentHoldsMaterialUse) != 0;
  // On a repeat call the bit is already set and AcquireUse returns false, so one component is not
  // counted twice.
  if (data_->AcquireUse(held)) flags_ |= kComponentHoldsMaterialUse;
}

}  // namespace tsr
