#pragma once
// Builds the run-time settings object from a "PhysicsSettings" container: layers, presets and
// response indices from its InteractionDef, matrix entry i from Matrix row i, the margin and
// gravity. Missing parts leave the defaults.

#include <memory>

#include "physics/settings/physics_settings.h"

namespace tsr {

class BaseContainer;

std::unique_ptr<PhysicsSettings> BuildPhysicsSettings(const BaseContainer* settings);

}  // namespace tsr
