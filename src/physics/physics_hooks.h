#pragma once
// What physics answers for the layers below it: the entity runtime's mesh traces report the
// physics settings' default surface when a mesh names none, and particle effects find their
// collision presets in the physics settings.
//
//   InstallPhysicsHooks();  // once, at a program's start-up

namespace tsr {

// Installs the physics hooks. Programs call it at start-up (the host engine does), test fixtures
// before they trace; installing again changes nothing.
void InstallPhysicsHooks();

}  // namespace tsr
