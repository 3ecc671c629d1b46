#pragma once
// Contact points of bodies flagged for custom materials take their friction, restitution and
// the rest from the two hit shapes' material records through the material combination hooks.
// The physics library keeps one process-wide callback; InstallPhysicsHooks installs it.

namespace tsr {

void InstallContactMaterialHook();

}  // namespace tsr
