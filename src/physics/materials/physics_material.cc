/*
 * Holds friction and restitution as configurable variables and mirrors them into a plain record
 * that shapes can point to. The descriptor class registers the variables and creates the
 * materials; GetRecord copies the current values across and runs once more when an object has
 * loaded. The rest loads materials by resource name and keeps the process-wide slot for the
 * settings' defaults. Variables must be registered before a material is read, since the lookups go
 * through the static indices.
 */
#include "physics/materials/physics_material.h"

#include <cmath>
#include <new>
#include <utility>

#include "config/support/config_variable_table.h"
#include "physics/materials/surface_properties.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

// Borrowed pointer: nothing here deletes it, so whoever installs an object must replace it before
// that object dies.
const PhysicsMaterialDefaults* g_defaults = nullptr;

void* GlobalAlloc(size_t size) {
  void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                    ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                    : nullptr;
  // An oversized request and a failed one end alike. A throwing operator new must not return null,
  // or the constructor would run on a null address.
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

PhysicsMaterial::PhysicsMaterial(BaseClass* material_class, const ResourceName& name)
    : BaseSource(material_class, name) {}

void* PhysicsMaterial::operator new(size_t size) {
  return GlobalAlloc(size);
}

void PhysicsMaterial::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

// Refreshes the record on every call and returns the address of the member, valid only as long as
// the material lives. A changed variable reaches holders of the pointer at the next call, not by
// itself.
PhysicsMaterialRecord* PhysicsMaterial::GetRecord() {
  // A material built by another descriptor than ours keeps the record's defaults.
  if (GetClass() != nullptr && GetClass()->IsA(PhysicsMaterialClass::kClassHash)) {
    // A value that is not finite keeps the one before: contacts would hand it to both bodies.
    const float friction = GetFloat(PhysicsMaterialClass::friction_index);
    const float restitution = GetFloat(PhysicsMaterialClass::restitution_index);
    // The two values are judged separately: a NaN friction beside a restitution of 0.5 keeps the
    // old friction and still takes the 0.5.
    if (std::isfinite(friction)) record_.friction = friction;
    if (std::isfinite(restitution)) record_.restitution = restitution;
  }
  return &record_;
}

// Null entries are skipped, one conflict refuses the whole list, and an empty list is accepted.
bool PhysicsMaterial::CanInheritFrom(BaseContainer* const* containers, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) {
    BaseContainer* other = containers[i];
    if (other == nullptr) continue;
    if (ItemCast<PhysicsMaterial>(other) != nullptr && other->GetAncestor() == this) return false;
    const auto* surface = ItemCast<SurfaceProperties>(other);
    if (surface != nullptr && surface->GetPhysicsMaterial() == this) return false;
  }
  return true;
}

RefPtr<PhysicsMaterial> PhysicsMaterial::CloneMaterial() const {
  RefPtr<BaseContainer> copy = Clone();
  // The local copy keeps the clone alive until the returned reference has taken its own share.
  return RefPtr<PhysicsMaterial>(ItemCast<PhysicsMaterial>(copy.Get()));
}

void PhysicsMaterialClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "SingleSided",
       .default_text = "true",
       .editor_kind = "checkbox",
       .description = "Single sided",
       .index = &single_sided_index},
      {.type = VariableType::kScalar,
       .name = "Friction",
       .default_text = "1",
       .editor_kind = "editbox",
       .description = "Friction",
       .index = &friction_index},
      {.type = VariableType::kScalar,
       .name = "Restitution",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100 0",
       .description = "Restitution",
       .index = &restitution_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
  // Marked as the other resource-file data classes are.
  GetEditorInfo()->flags[2] = 1;
}

RefPtr<BaseContainer> PhysicsMaterialClass::CreateContainer(const ResourceName& name) {
  try {
    // PhysicsMaterial's operator new reports exhaustion by throwing; here that becomes a null
    // container for the caller.
    return RefPtr<BaseContainer>(new PhysicsMaterial(this, name));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void PhysicsMaterialClass::OnObjectLoaded(ContainerSerializeInput& adapter,
                                          BaseContainer* container, BaseContainer* parent) const {
  // Called only for its side effect: shapes already holding the record's address see the loaded
  // values.
  if (auto* material = ItemCast<PhysicsMaterial>(container)) material->GetRecord();
}

PhysicsMaterialClass* PhysicsMaterialClass::Standalone() {
  // Static storage, not the allocator's pages: the leak checker must see what it holds.
  static PhysicsMaterialClass descriptor("PhysicsMaterial", nullptr);
  // The comma expression makes registration part of a static initialiser, so it runs once, after
  // the descriptor above is constructed and before the first caller gets it.
  static const bool registered = (descriptor.RegisterVariables(nullptr, nullptr), true);
  (void)registered;
  return &descriptor;
}

const PhysicsMaterialDefaults* PhysicsMaterialDefaults::Current() {
  return g_defaults;
}

// Returns the previous pointer so that the caller can put it back; null empties the slot.
const PhysicsMaterialDefaults* PhysicsMaterialDefaults::Install(
    const PhysicsMaterialDefaults* defaults) {
  return std::exchange(g_defaults, defaults);
}

RefPtr<SharedItem> LoadPhysicsResourceItem(const ResourceName& name) {
  ResourceManager* manager = GetResourceManager();
  if (manager == nullptr || !HasResourcePath(name)) return nullptr;
  return manager->LoadResource(name, 0);
}

RefPtr<PhysicsMaterial> LoadPhysicsMaterialResource(const ResourceName& name) {
  return LoadPhysicsResource<PhysicsMaterial>(name);
}

bool HasResourcePath(const ResourceName& name) {
  // GetPath is reached only with a name that is set.
  if (name.Get() == nullptr) return false;
  const char* path = ResourceName::GetPath(name).c_str();
  return path != nullptr && path[0] != '\0';
}

PhysicsMaterial* GetProcessDefaultPhysicsMaterial() {
  // Made together with the default surface, which holds it.
  return GetProcessDefaultSurfaceProperties()->GetPhysicsMaterial();
}

}  // namespace tsr
