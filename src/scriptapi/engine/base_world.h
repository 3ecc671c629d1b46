#pragma once
// The world as scripts hand it to natives: a plain native script object. What the natives read
// of it is the list its diagnostic texts go into and the books it keeps on its entities.

#include "script/instances/instance.h"

namespace tsr {

class DebugTextList;
class WorldBookkeeping;

class BaseWorld : public Instance {
 public:
  BaseWorld() = default;
  explicit BaseWorld(Class* type) : Instance(type) {}

  // Owned by the world's renderer; null when the world draws no diagnostic texts.
  DebugTextList* debugTexts = nullptr;
  // The entity bookkeeping (event registry, names, IDs, cameras) of the world's implementation;
  // null for a world without entities.
  WorldBookkeeping* entities = nullptr;
};

// The world an object argument stands for; null for a null argument or any other object.
BaseWorld* AsBaseWorld(Instance* instance);

}  // namespace tsr
