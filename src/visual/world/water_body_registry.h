#pragma once
// WaterBodyRegistry: the water bodies of one world and their grid. Bodies are registered for an
// entity whose mesh shows the water; registering an entity again replaces its body.

#include <cstdint>
#include <memory>

#include "system/containers/generic_array.h"
#include "visual/world/water_grid.h"

namespace tsr {

class Entity;
class WaterBodyBase;

class WaterBodyRegistry {
 public:
  WaterBodyRegistry() = default;
  WaterBodyRegistry(const WaterBodyRegistry&) = delete;
  WaterBodyRegistry& operator=(const WaterBodyRegistry&) = delete;
  ~WaterBodyRegistry();

  const GenericArray<WaterBodyBase*>& GetBodies() const { return bodies_; }
  const WaterGrid& GetGrid() const { return grid_; }
  // The first body of `entity`, or null.
  WaterBodyBase* FindBody(const Entity* entity) const;

  // Takes the body in and lists it in the grid.
  void Add(std::unique_ptr<WaterBodyBase> body);
  // Removes and deletes the first body of `entity`; false when it has none.
  bool Remove(const Entity* entity);

 private:
  // Order is not kept: a removal moves the last body into the gap.
  GenericArray<WaterBodyBase*> bodies_;
  WaterGrid grid_;
};

}  // namespace tsr
