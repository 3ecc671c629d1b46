/*
 * Holds the physics configuration and creates the primitive collision shapes. Layers are numbered
 * in the order they are added, and that number is their bit in a mask; presets and response
 * indices sit in tables sorted by name, shape records in one sorted by address. One settings
 * object at a time is installed for the process, and ReadLayerMask uses it to turn a container's
 * preset or layer variables into a mask. The lookups return plain positions or pointers into these
 * tables, so later additions can make them stale.
 */
#include "physics/settings/physics_settings.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "physics/query/shape_tag.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

// Compares bytes, so names are case-sensitive. Insertion and search must share this order, or the
// binary searches would miss entries.
bool NameLess(const std::string& a, const char* b) {
  return std::strcmp(a.c_str(), b) < 0;
}

// Every shape the settings make carries a tag, so its material can be set later.
btCollisionShape* Tagged(btCollisionShape* shape, float margin) {
  shape->setMargin(margin);
  TagOf(shape);
  return shape;
}

}  // namespace

// A request for more than kMaxLayers layers is cut down to that number.
PhysicsSettings::PhysicsSettings(uint32_t layer_count) {
  const uint32_t count = std::min(layer_count, kMaxLayers);
  for (uint32_t i = 0; i < count; ++i) {
    // Sixteen characters fit the longest case: "Layer", ten digits and the terminator.
    char name[16];
    std::snprintf(name, sizeof(name), "Layer%u", i);
    AddLayer(name);
  }
}

PhysicsSettings::~PhysicsSettings() = default;

btCollisionShape* PhysicsSettings::CreateBoxShape(const Vector3& edge_sizes) const {
  const btVector3 half(edge_sizes.x * 0.5f, edge_sizes.y * 0.5f, edge_sizes.z * 0.5f);
  return Tagged(new btBoxShape(half), margin_);
}

btCollisionShape* PhysicsSettings::CreateSphereShape(float radius) const {
  // A sphere's margin is its radius: the library keeps it so.
  auto* sphere = new btSphereShape(radius);
  TagOf(sphere);
  return sphere;
}

// The library takes half extents here as well, with the axis along y: radius 0.5 and height 2
// become (0.5, 1, 0.5).
btCollisionShape* PhysicsSettings::CreateCylinderShape(float radius, float height) const {
  return Tagged(new btCylinderShape(btVector3(radius, height * 0.5f, radius)), margin_);
}

// The height is the distance between the centers of the two end spheres, so radius 0.3 and height
// 1.2 make a capsule 1.8 tall. margin_ is not applied, because the library treats the radius as
// the margin.
btCollisionShape* PhysicsSettings::CreateCapsuleShape(float radius, float height) const {
  auto* capsule = new btCapsuleShape(radius, height);
  TagOf(capsule);
  return capsule;
}

// Unlike the cylinder, the library's cone takes its full height.
btCollisionShape* PhysicsSettings::CreateConeShape(float radius, float height) const {
  return Tagged(new btConeShape(radius, height), margin_);
}

PhysicsMaterial* PhysicsSettings::GetDefaultPhysicsMaterial() const {
  return GetProcessDefaultPhysicsMaterial();
}

// The position a layer gets is its bit number: the third layer added is position 2, mask 4. Names
// are not checked for duplicates, and FindLayer returns the first match.
bool PhysicsSettings::AddLayer(const char* name) {
  if (layer_count_ >= kMaxLayers) return false;
  layer_names_[layer_count_++] = name != nullptr ? name : "";
  return true;
}

const char* PhysicsSettings::GetLayerName(uint32_t position) const {
  return position < layer_count_ ? layer_names_[position].c_str() : nullptr;
}

int32_t PhysicsSettings::FindLayer(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < layer_count_; ++i) {
    if (layer_names_[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// The result is a position in the sorted table, and a later insertion of a smaller name shifts it.
int32_t PhysicsSettings::FindNamed(const std::vector<NamedValue>& table, const char* name) {
  if (name == nullptr || table.empty()) return -1;
  const auto found = std::lower_bound(
      table.begin(), table.end(), name,
      [](const NamedValue& entry, const char* key) { return NameLess(entry.name, key); });
  // lower_bound gives the first name that is not smaller, which need not be the one asked for.
  if (found == table.end() || found->name != name) return -1;
  return static_cast<int32_t>(found - table.begin());
}

bool PhysicsSettings::InsertNamed(std::vector<NamedValue>& table, const char* name, uint32_t value,
                                  size_t cap) {
  const char* key = name != nullptr ? name : "";
  const auto at = std::lower_bound(
      table.begin(), table.end(), key,
      [](const NamedValue& entry, const char* k) { return NameLess(entry.name, k); });
  // An existing name is updated before the cap is checked, so values can still be changed in a
  // full table.
  if (at != table.end() && at->name == key) {
    at->value = value;
    return true;
  }
  if (table.size() >= cap) return false;
  // Inserting at the lower bound keeps the table sorted without a separate sort.
  table.insert(at, NamedValue{key, value});
  return true;
}

bool PhysicsSettings::AddLayerPreset(const char* name, uint32_t mask) {
  return InsertNamed(presets_, name, mask, kMaxLayerPresets);
}

int32_t PhysicsSettings::FindLayerPreset(const char* name) const {
  return FindNamed(presets_, name);
}

bool PhysicsSettings::AddResponseIndex(const char* name, uint32_t index) {
  return InsertNamed(responses_, name, index, kMaxResponseIndices);
}

// An unknown name gives 0, which callers cannot tell from a response stored as 0.
uint32_t PhysicsSettings::FindResponseIndex(const char* name) const {
  const int32_t found = FindNamed(responses_, name);
  return found < 0 ? 0 : responses_[found].value;
}

void PhysicsSettings::SetDefaultParticlePreset(const char* name,
                                               const ParticleCollisionPreset& preset) {
  default_particle_preset_ = {name != nullptr ? name : "", preset};
  has_default_particle_preset_ = true;
}

// Kept in the order of addition and searched linearly, unlike the sorted tables. The same name
// overwrites its preset, even when the list is full.
bool PhysicsSettings::AddParticlePreset(const char* name, const ParticleCollisionPreset& preset) {
  const char* key = name != nullptr ? name : "";
  for (NamedParticlePreset& entry : particle_presets_) {
    if (entry.name == key) {
      entry.preset = preset;
      return true;
    }
  }
  if (particle_presets_.size() >= kMaxLayerPresets) return false;
  particle_presets_.push_back({key, preset});
  return true;
}

// The default preset answers for a null or empty name and takes precedence over a list entry of
// the same name. The returned pointer refers into the settings, so adding presets may invalidate
// it.
const ParticleCollisionPreset* PhysicsSettings::FindParticlePreset(const char* name) const {
  const char* key = name != nullptr ? name : "";
  if (has_default_particle_preset_ && (key[0] == '\0' || default_particle_preset_.name == key)) {
    return &default_particle_preset_.preset;
  }
  if (key[0] == '\0') return nullptr;
  for (const NamedParticlePreset& entry : particle_presets_) {
    if (entry.name == key) return &entry.preset;
  }
  return nullptr;
}

// Only the row of `layer` is written; the rows of the layers named in `mask` stay as they are.
void PhysicsSettings::SetLayerInteractions(uint32_t layer, uint32_t mask) {
  if (layer < kMaxLayers) matrix_[layer] = mask;
}

// The table keeps a reference to the record, and registering the same shape again replaces it.
void PhysicsSettings::RegisterShape(const btCollisionShape* shape, RefPtr<SharedItem> record) {
  const auto at = std::lower_bound(
      shapes_.begin(), shapes_.end(), shape,
      [](const ShapeEntry& entry, const btCollisionShape* key) { return entry.shape < key; });
  if (at != shapes_.end() && at->shape == shape) {
    at->record = std::move(record);
    return;
  }
  shapes_.insert(at, ShapeEntry{shape, std::move(record)});
}

// Needed when a shape goes away: a new shape at the same address would otherwise find the old
// record. An unknown shape is ignored.
void PhysicsSettings::UnregisterShape(const btCollisionShape* shape) {
  const auto at = std::lower_bound(
      shapes_.begin(), shapes_.end(), shape,
      [](const ShapeEntry& entry, const btCollisionShape* key) { return entry.shape < key; });
  if (at == shapes_.end() || at->shape != shape) return;
  shapes_.erase(at);
}

// True for masks that select nothing, select everything or use bits beyond the known layers. With
// four layers the full mask is 0xF, so 0x5 is false while 0xF and 0x10 are true. Without settings
// kMaxLayers is assumed.
bool PhysicsSettings::IsDegenerateLayerMask(uint32_t mask) {
  const PhysicsSettings* settings = Get();
  const uint32_t layers = settings != nullptr ? settings->GetLayerCount() : kMaxLayers;
  // Shifts by 32 are undefined: the full mask is spelled out.
  const uint32_t full = layers >= kMaxLayers ? ~0u : (1u << layers) - 1u;
  return mask == 0 || mask == ~0u || mask == full || (mask & ~full) != 0;
}

namespace {

// The settings in use. The materials' defaults slot holds the same object, seen as their
// interface; this typed copy lets the settings hand back what they replaced without casting a
// pointer down, which the replaced settings may no longer be alive for.
const PhysicsSettings* g_settings = nullptr;

}  // namespace

const PhysicsSettings* PhysicsSettings::Get() {
  return g_settings;
}

// Updates the materials' slot and the typed copy together, so both refer to the same object. The
// previous pointer is returned without being dereferenced, and no ownership changes hands.
const PhysicsSettings* PhysicsSettings::Set(const PhysicsSettings* settings) {
  Install(settings);
  return std::exchange(g_settings, settings);
}

RefPtr<SurfaceProperties> PhysicsSettings::GetDefaultSurfaceProperties() {
  return RefPtr<SurfaceProperties>(GetProcessDefaultSurfaceProperties());
}

// A preset that is set decides alone: if its name is unknown the result is the default mask, and
// the layers variable is not consulted. An index beyond the class's variables counts as not set.
uint32_t ReadLayerMask(const BaseContainer& container, uint32_t default_mask, uint32_t preset_index,
                       uint32_t layers_index) {
  const BaseClass* container_class = container.GetClass();
  if (container_class == nullptr) return default_mask;
  const uint32_t count = container_class->GetVariableCount();
  const PhysicsSettings* settings = GetPhysicsSettings();
  if (preset_index < count && container.IsSet(preset_index)) {
    const int32_t preset =
        settings != nullptr ? settings->FindLayerPreset(container.GetString(preset_index)) : -1;
    // A position of zero or more can only come from existing settings, so the pointer needs no
    // second check.
    return preset >= 0 ? settings->GetLayerPresetMask(preset) : default_mask;
  }
  if (layers_index >= count || !container.IsSet(layers_index)) return default_mask;
  // The variable's declared type decides how it is read: flags are already a mask, while a string
  // names a single layer, so a name at position 3 gives mask 8.
  switch (container_class->GetVariable(layers_index).type) {
    case VariableType::kFlags:
      return static_cast<uint32_t>(container.GetFlags(layers_index));
    case VariableType::kString: {
      // A text that names no layer asks for nothing the layers know: the default serves.
      const int32_t layer =
          settings != nullptr ? settings->FindLayer(container.GetString(layers_index)) : -1;
      return layer >= 0 ? 1u << layer : default_mask;
    }
    default:
      return default_mask;
  }
}

}  // namespace tsr
