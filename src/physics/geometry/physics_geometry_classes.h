/*
 * Forms a small class tree in which the base holds what the geometries have in common and each
 * derived kind adds what its shape needs. RegisterVariables declares a class's variables and
 * records their positions in its static indices. These are shared by all objects of the class, so
 * registration has to come before a lookup by index.
 */
#pragma once
// The geometry definitions of bodies and ragdoll bones: "PhysicsGeometry" with its layers,
// preset, surface, mass and placement, and its six kinds (model collider, box, sphere,
// cylinder, capsule, cone) with their dimensions. Each kind keeps its own variable indices.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

// Its variables are part of each derived kind as well, which is why the model kind can look up
// offset_index on itself.
class PhysicsGeometryClass : public BaseClass {
  TSR_TYPED_ITEM(PhysicsGeometryClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The indices hold kNotFound until registration. One set serves the base and its kinds, so a
  // common variable has to sit at the same position in each of them.
  inline static uint32_t layers_index = kNotFound;
  inline static uint32_t layer_preset_index = kNotFound;
  inline static uint32_t surface_properties_index = kNotFound;
  inline static uint32_t mass_index = kNotFound;
  inline static uint32_t offset_index = kNotFound;
  inline static uint32_t orientation_index = kNotFound;
};

// Has no dimensions of its own: it names a collider of the model instead.
class PhysicsModelGeometryClass : public PhysicsGeometryClass {
  TSR_TYPED_ITEM(PhysicsModelGeometryClass, PhysicsGeometryClass);

 public:
  using PhysicsGeometryClass::PhysicsGeometryClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t collider_index = kNotFound;
};

class PhysicsBoxGeometryClass : public PhysicsGeometryClass {
  TSR_TYPED_ITEM(PhysicsBoxGeometryClass, PhysicsGeometryClass);

 public:
  using PhysicsGeometryClass::PhysicsGeometryClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // One vector variable holds the three edge sizes, so a single index is enough.
  inline static uint32_t extents_index = kNotFound;
};

class PhysicsSphereGeometryClass : public PhysicsGeometryClass {
  TSR_TYPED_ITEM(PhysicsSphereGeometryClass, PhysicsGeometryClass);

 public:
  using PhysicsGeometryClass::PhysicsGeometryClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Separate from the radius_index of the cylinder, capsule and cone: these are unrelated statics
  // that share a name, so qualify them with the right class.
  inline static uint32_t radius_index = kNotFound;
};

// The three kinds of a radius and a height differ in their descriptions and indices only.
#define TSR_RADIUS_HEIGHT_GEOMETRY_CLASS(Name)                                         \
  class Name : public PhysicsGeometryClass {                                           \
    TSR_TYPED_ITEM(Name, PhysicsGeometryClass);                                        \
                                                                                       \
   public:                                                                             \
    using PhysicsGeometryClass::PhysicsGeometryClass;                                  \
    void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override; \
                                                                                       \
    inline static uint32_t radius_index = kNotFound;                                   \
    inline static uint32_t height_index = kNotFound;                                   \
  }

// The macro body ends without a semicolon, so each use supplies the one that closes the class.
TSR_RADIUS_HEIGHT_GEOMETRY_CLASS(PhysicsCylinderGeometryClass);
TSR_RADIUS_HEIGHT_GEOMETRY_CLASS(PhysicsCapsuleGeometryClass);
TSR_RADIUS_HEIGHT_GEOMETRY_CLASS(PhysicsConeGeometryClass);

#undef TSR_RADIUS_HEIGHT_GEOMETRY_CLASS

}  // namespace tsr
