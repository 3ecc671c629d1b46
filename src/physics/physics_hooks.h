#pragma once
// What physics answers for the layers below it and for the physics library it wraps: the entity
// runtime's mesh traces report the physics settings' default surface when a mesh names none,
// new materials take that surface, particle effects find their collision presets in the physics
// settings, and a model's COLL chunk becomes its collision geometry. The library's own two
// process-wide hooks go with them: contact points combine the hit shapes' materials, and its
// parallel loops run as engine jobs.
//
//   InstallPhysicsHooks();  // once, at a program's start-up

namespace tsr {

// Installs the physics hooks. The host start-up calls it, test fixtures before they make a
// physics world or load a model; installing again changes nothing.
void InstallPhysicsHooks();

}  // namespace tsr
