/*
 * Holds the bodies as owned raw pointers and keeps the array and the grid in step, so that both
 * list the same pointers until Remove or the destructor deletes them.
 */
#include "visual/world/water_body_registry.h"

#include <utility>

#include "visual/world/water_body.h"

namespace tsr {

WaterBodyRegistry::~WaterBodyRegistry() {
  // The grid still holds these pointers here; its own destructor frees nodes without reading the
  // bodies.
  for (WaterBodyBase* body : bodies_) delete body;
}

WaterBodyBase* WaterBodyRegistry::FindBody(const Entity* entity) const {
  if (entity == nullptr) return nullptr;
  for (WaterBodyBase* body : bodies_) {
    if (body->GetEntity() == entity) return body;
  }
  return nullptr;
}

void WaterBodyRegistry::Add(std::unique_ptr<WaterBodyBase> body) {
  WaterBodyBase* added = body.release();
  bodies_.Push(added);
  grid_.Insert(added);
}

bool WaterBodyRegistry::Remove(const Entity* entity) {
  if (entity == nullptr) return false;
  for (uint32_t i = 0; i < bodies_.Count(); ++i) {
    WaterBodyBase* body = bodies_[i];
    if (body->GetEntity() != entity) continue;
    bodies_[i] = bodies_.Back();
    bodies_.PopBack();
    // The grid reads the body's bounds to find its columns, so this comes before the delete.
    grid_.Remove(body);
    delete body;
    return true;
  }
  return false;
}

}  // namespace tsr
