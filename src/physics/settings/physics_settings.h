#pragma once
// PhysicsSettings: the process-wide physics settings object. It names the interaction layers,
// holds the layer presets and response indices (sorted by name), each layer's interactions
// (matrix entry i: the layers that layer i interacts with), the default collision margin and
// gravity, the default surface and material, and the registry of shapes made for bodies. It is
// built from the "PhysicsSettings" data before any body exists (BuildPhysicsSettings) and only
// read afterwards.
//
//   PhysicsSettings::Set(settings.get());
//   int32_t layer = GetPhysicsSettings()->FindLayer("Character");

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "physics/materials/physics_material.h"
#include "physics/materials/surface_properties.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/particles/particle_collision_preset.h"

class btCollisionShape;

namespace tsr {

class PhysicsSettings : public PhysicsMaterialDefaults {
 public:
  static constexpr uint32_t kMaxLayers = 32;
  static constexpr float kDefaultMargin = 0.025f;
  // Caps on what a settings file can add to the name tables.
  static constexpr size_t kMaxLayerPresets = 1024;
  static constexpr size_t kMaxResponseIndices = 1024;

  PhysicsSettings() = default;
  // Layers named "Layer0" .. for a count of layers; more than 32 count as 32.
  explicit PhysicsSettings(uint32_t layer_count);
  ~PhysicsSettings() override;
  PhysicsSettings(const PhysicsSettings&) = delete;
  PhysicsSettings& operator=(const PhysicsSettings&) = delete;

  // Shapes of the physics library; the caller owns them.
  virtual btCollisionShape* CreateBoxShape(const Vector3& edge_sizes) const;
  virtual btCollisionShape* CreateSphereShape(float radius) const;
  virtual btCollisionShape* CreateCylinderShape(float radius, float height) const;
  virtual btCollisionShape* CreateCapsuleShape(float radius, float height) const;
  virtual btCollisionShape* CreateConeShape(float radius, float height) const;
  PhysicsMaterial* GetDefaultPhysicsMaterial() const override;
  virtual float GetCCDMargin() const { return 0.0f; }

  // --- Layers, presets, responses ------------------------------------------
  // False when all 32 positions are taken.
  bool AddLayer(const char* name);
  uint32_t GetLayerCount() const { return layer_count_; }
  // Null for an unused position.
  const char* GetLayerName(uint32_t position) const;
  int32_t FindLayer(const char* name) const;
  // A later entry of an existing name replaces its value; false past the cap.
  bool AddLayerPreset(const char* name, uint32_t mask);
  int32_t FindLayerPreset(const char* name) const;
  uint32_t GetLayerPresetMask(int32_t position) const { return presets_[position].value; }
  bool AddResponseIndex(const char* name, uint32_t index);
  // 0 for a name not in the table.
  uint32_t FindResponseIndex(const char* name) const;

  // --- Particle collision presets -------------------------------------------
  void SetDefaultParticlePreset(const char* name, const ParticleCollisionPreset& preset);
  // A later entry of an existing name replaces it; false past the cap.
  bool AddParticlePreset(const char* name, const ParticleCollisionPreset& preset);
  // The preset named `name`: the default for an empty name or its own, else an additional
  // one. Null when there is none.
  const ParticleCollisionPreset* FindParticlePreset(const char* name) const;

  void SetLayerInteractions(uint32_t layer, uint32_t mask);
  const std::array<uint32_t, kMaxLayers>& GetLayerMatrix() const { return matrix_; }
  // Fixed simulation steps per second, and the most of them one update runs.
  void SetStepRate(uint32_t ticks, uint32_t iterations) {
    ticks_ = ticks;
    iterations_ = iterations;
  }
  uint32_t GetTicks() const { return ticks_; }
  uint32_t GetIterations() const { return iterations_; }
  // Values that are not finite are refused (the old one stays): every shape and body would
  // take them on.
  void SetMargin(float margin) {
    if (std::isfinite(margin)) margin_ = margin;
  }
  float GetMargin() const { return margin_; }
  void SetGravity(const Vector3& gravity) {
    if (std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z)) {
      gravity_ = gravity;
    }
  }
  const Vector3& GetGravity() const { return gravity_; }

  // --- Shape registry -------------------------------------------------------
  // The record is kept (counted) until the shape is unregistered.
  void RegisterShape(const btCollisionShape* shape, RefPtr<SharedItem> record);
  // Nothing for a shape that is not registered.
  void UnregisterShape(const btCollisionShape* shape);
  size_t GetRegisteredShapeCount() const { return shapes_.size(); }

  // True for a mask no collision can use: zero, all ones, the mask of every defined layer, or
  // one with a bit beyond them. Asks the current settings (32 layers without any).
  static bool IsDegenerateLayerMask(uint32_t mask);

  // The settings in use; null when no physics module has started. They are the materials'
  // installed defaults too. Installing returns the settings it replaces.
  static const PhysicsSettings* Get();
  static const PhysicsSettings* Set(const PhysicsSettings* settings);

  // The surface of hits that name none. The process keeps it alive: a caller may drop the
  // reference and keep the pointer.
  static RefPtr<SurfaceProperties> GetDefaultSurfaceProperties();

 private:
  struct NamedValue {
    std::string name;
    uint32_t value;
  };
  static int32_t FindNamed(const std::vector<NamedValue>& table, const char* name);
  static bool InsertNamed(std::vector<NamedValue>& table, const char* name, uint32_t value,
                          size_t cap);

  std::array<std::string, kMaxLayers> layer_names_;
  uint32_t layer_count_ = 0;
  std::vector<NamedValue> presets_;
  std::vector<NamedValue> responses_;
  struct NamedParticlePreset {
    std::string name;
    ParticleCollisionPreset preset;
  };
  bool has_default_particle_preset_ = false;
  NamedParticlePreset default_particle_preset_;
  std::vector<NamedParticlePreset> particle_presets_;
  std::array<uint32_t, kMaxLayers> matrix_{};
  float margin_ = kDefaultMargin;
  uint32_t ticks_ = 60;
  uint32_t iterations_ = 10;
  Vector3 gravity_{0.0f, -9.81f, 0.0f};
  struct ShapeEntry {
    const btCollisionShape* shape;
    RefPtr<SharedItem> record;
  };
  std::vector<ShapeEntry> shapes_;
};

inline const PhysicsSettings* GetPhysicsSettings() {
  return PhysicsSettings::Get();
}

class BaseContainer;

// The interaction-layer mask a definition asks for: its preset's mask when the preset value is
// set (the default when the preset is unknown), else its layers value, else the default.
uint32_t ReadLayerMask(const BaseContainer& container, uint32_t default_mask, uint32_t preset_index,
                       uint32_t layers_index);

}  // namespace tsr
