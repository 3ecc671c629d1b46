/*
 * Gives the process-wide resource manager pointer its one definition, initially null.
 */
#include "system/core/resource_manager.h"

namespace tsr {

ResourceManager* g_resource_manager = nullptr;

}  // namespace tsr
