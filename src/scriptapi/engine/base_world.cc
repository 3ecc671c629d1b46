/*
 * Narrows a script object to a world by run-time type.
 */
#include "scriptapi/engine/base_world.h"

namespace tsr {

BaseWorld* AsBaseWorld(Instance* instance) {
  return dynamic_cast<BaseWorld*>(instance);
}

}  // namespace tsr
