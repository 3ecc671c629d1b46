/*
 * Keeps the live debug shapes in a growable slot table whose empty slots form a free list, and
 * builds sphere and cylinder meshes on first request. The table holds plain pointers, plus one
 * counted reference for each inserted ONCE shape, which Remove or the destructor gives back. One
 * lock covers the table and both mesh caches; Register relies on its caller holding it, while
 * Remove takes it itself.
 */
#include "visual/shapes/shape_manager.h"

#include <algorithm>
#include <atomic>
#include <numbers>

#include "platform/numbers/saturating_cast.h"

namespace tsr {
namespace {

std::atomic<ShapeManager*> g_default_manager{nullptr};

// Pointed caps put the rings at q / 65536 of the half height; 65536 itself would spill into the
// segment bits of the key.
constexpr uint32_t kMaxRingHeight = 65535;

}  // namespace

ShapeManager* GetDefaultShapeManager() {
  return g_default_manager.load();
}

ShapeManager* SetDefaultShapeManager(ShapeManager* manager) {
  return g_default_manager.exchange(manager);
}

// The clamp lets spheres of similar size share a mesh: radius 0.5 gives 6.28 and so 8, radius 3
// gives 37.7 and so 32. At most 25 different keys can result.
uint32_t SphereSegments(float radius) {
  const float a = radius * 2.0f * std::numbers::pi_v<float> * 2.0f;
  return std::clamp(SaturatingCast<uint32_t>(a), 8u, 32u);
}

uint32_t CylinderSegments(float radius) {
  const float s = radius * 8.0f * std::numbers::pi_v<float>;
  return std::clamp(SaturatingCast<uint32_t>(s), 8u, 24u);
}

// Radius 1 and height 1 give 24 segments and a ratio of 32768, so the key is 0x80000018.
// GetCylinderMesh unpacks the same fields and turns 32768 back into a ring height of 0.5.
uint32_t CylinderKey(float radius, float height, bool flat_caps) {
  const uint32_t s = CylinderSegments(radius);
  if (flat_caps) return s;
  const float sum = radius + height;
  const float ratio = sum > 0.0f ? height * 65536.0f / sum : 0.0f;
  const uint32_t q = std::min(kMaxRingHeight, static_cast<uint32_t>(ratio));
  return s | q << 16;
}

ShapeManager::ShapeManager(uint32_t limit, uint32_t initial_capacity) : limit_(limit) {
  placeholder_ = RefPtr<Shape>(new Shape());
  // At least one slot, because Register grows the table by doubling and twice zero would add none.
  const uint32_t capacity = std::max(1u, initial_capacity);
  slots_.resize(capacity);
  for (uint32_t i = 0; i < capacity; ++i) {
    slots_[i].next_free = i + 1 < capacity ? static_cast<int32_t>(i + 1) : -1;
  }
  free_head_ = 0;
}

ShapeManager::~ShapeManager() {
  // Shapes that outlive the manager forget it; ONCE shapes lose the table's reference.
  std::vector<Shape*> once;
  for (Slot& slot : slots_) {
    if (slot.shape == nullptr) continue;
    slot.shape->manager_ = nullptr;
    slot.shape->slot_ = -1;
    if (slot.shape->flags_ & kShapeOnce) once.push_back(slot.shape);
    slot.shape = nullptr;
  }
  for (Shape* shape : once) ReleaseReference(shape);
}

uint32_t ShapeManager::GetCount() const {
  CriticalSectionGuard guard(lock_);
  return count_;
}

uint32_t ShapeManager::GetCapacity() const {
  CriticalSectionGuard guard(lock_);
  return static_cast<uint32_t>(slots_.size());
}

// Needs lock_ held. A full table of 64 grows to 128, chains slots 64 to 127 and continues at 64.
// The free head must move on before the slot is overwritten, as the next link lives in that slot.
void ShapeManager::Register(Shape& shape) {
  if (free_head_ < 0) {
    const auto old_capacity = static_cast<uint32_t>(slots_.size());
    slots_.resize(old_capacity * 2);
    for (uint32_t i = old_capacity; i < slots_.size(); ++i) {
      slots_[i] = {nullptr, i + 1 < slots_.size() ? static_cast<int32_t>(i + 1) : -1};
    }
    free_head_ = static_cast<int32_t>(old_capacity);
  }
  Slot& slot = slots_[static_cast<size_t>(free_head_)];
  shape.slot_ = free_head_;
  free_head_ = slot.next_free;
  slot = {&shape, -1};
  shape.manager_ = this;
  ++count_;
}

RefPtr<Shape> ShapeManager::Create(ShapeType type, uint32_t flags) {
  CriticalSectionGuard guard(lock_);
  const bool insert = (flags & kShapeNoInsert) == 0;
  // The count is tested under the same lock hold that registers the shape, so concurrent callers
  // cannot pass the limit together.
  if (insert && count_ >= limit_) {
    return (flags & kShapeOnce) != 0 ? placeholder_ : nullptr;
  }
  RefPtr<Shape> shape(new Shape());
  shape->type_ = type;
  shape->flags_ |= flags & ~kShapeNoInsert;
  if (insert) {
    Register(*shape);
    // This extra reference keeps a ONCE shape alive after its creator drops it, until Remove.
    if (flags & kShapeOnce) AddReference(shape.Get());
    // Runs with the lock held, on a shape that has only its type, flags and slot so far.
    if (listener_) listener_(*shape);
  }
  return shape;
}

bool ShapeManager::Remove(Shape* shape) {
  bool drop_once = false;
  {
    CriticalSectionGuard guard(lock_);
    const int32_t index = shape->slot_;
    // The slot must point back at this very shape, so a second Remove, or one for another
    // manager's shape, returns false.
    if (index < 0 || static_cast<size_t>(index) >= slots_.size() ||
        slots_[static_cast<size_t>(index)].shape != shape) {
      return false;
    }
    slots_[static_cast<size_t>(index)] = {nullptr, free_head_};
    free_head_ = index;
    --count_;
    shape->manager_ = nullptr;
    shape->slot_ = -1;
    drop_once = (shape->flags_ & kShapeOnce) != 0;
  }
  // Outside the lock: the last reference runs the shape's destructor.
  if (drop_once) ReleaseReference(shape);
  return true;
}

std::vector<RefPtr<Shape>> ShapeManager::Snapshot() {
  CriticalSectionGuard guard(lock_);
  std::vector<RefPtr<Shape>> shapes;
  shapes.reserve(count_);
  for (const Slot& slot : slots_) {
    // A shape whose last reference is going waits on this lock in its destructor: leave it.
    if (slot.shape != nullptr && slot.shape->RefCount() > 0) shapes.emplace_back(slot.shape);
  }
  return shapes;
}

void ShapeManager::RemoveOnceShapes() {
  std::vector<Shape*> once;
  {
    CriticalSectionGuard guard(lock_);
    for (const Slot& slot : slots_) {
      if (slot.shape != nullptr && (slot.shape->flags_ & kShapeOnce)) once.push_back(slot.shape);
    }
  }
  for (Shape* shape : once) Remove(shape);
}

RefPtr<ShapeMesh> ShapeManager::GetSphereMesh(float radius) {
  const uint32_t key = SphereSegments(radius);
  CriticalSectionGuard guard(lock_);
  // A first request inserts a null entry, filled under the same lock so that each key's mesh is
  // built once.
  RefPtr<ShapeMesh>& mesh = spheres_[key];
  if (!mesh) mesh = MakeSphereMesh(key);
  return mesh;
}

RefPtr<ShapeMesh> ShapeManager::GetCylinderMesh(float radius, float height, bool flat_caps) {
  const uint32_t key = CylinderKey(radius, height, flat_caps);
  CriticalSectionGuard guard(lock_);
  RefPtr<ShapeMesh>& mesh = cylinders_[key];
  if (!mesh) {
    const float ring_height = flat_caps ? 1.0f : static_cast<float>(key >> 16) / 65536.0f;
    mesh = MakeCylinderMesh(key & 0xFFFFu, ring_height);
  }
  return mesh;
}

}  // namespace tsr
