#pragma once
// EntityVisualWorld: the visual side of a world (terrain, water, ocean, what the renderer keeps
// per world) as the runtime hands it through. The visual library implements it
// (WorldVisualRecord); the world carries it in its visual slot.

namespace tsr {

class EntityVisualWorld {
 public:
  virtual ~EntityVisualWorld() = default;
};

}  // namespace tsr
