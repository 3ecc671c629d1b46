/*
 * Gives each loaded surface its physics material. When a surface has been loaded, its class
 * descriptor asks it to resolve the named material; if that fails, the surface clones the default
 * one from the settings. Either way TakeMaterial stores the reference, and the material's record
 * points back at a surface for hits to report. Surfaces made by the descriptor come from the small
 * block allocator, while the process default is built in static storage.
 */
#include "physics/materials/surface_properties.h"

#include <new>
#include <utility>

#include "config/support/config_variable_table.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

SurfaceProperties::SurfaceProperties(BaseClass* surface_class, const ResourceName& name)
    : BaseSource(surface_class, name) {}

SurfaceProperties::~SurfaceProperties() = default;

void* SurfaceProperties::operator new(size_t size) {
  // A size above the allocator's largest block is never requested. It takes the same path as a
  // failed allocation and ends in bad_alloc, which CreateContainer turns into null.
  void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                    ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                    : nullptr;
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void SurfaceProperties::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

const char* SurfaceProperties::GetPath() const {
  const char* path = ResourceName::GetPath(GetName()).c_str();
  return path != nullptr ? path : "";
}

void SurfaceProperties::TakeMaterial(RefPtr<PhysicsMaterial> material) {
  if (material == material_) return;
  // The first surface to take a material is the one its hits report.
  if (material && material->GetRecord()->surface == nullptr) material->GetRecord()->surface = this;
  material_ = std::move(material);
}

void SurfaceProperties::ResolvePhysicsMaterial() {
  const uint32_t index = SurfacePropertiesClass::physics_material_index;
  // The index starts as kNotFound and is filled in through the registered row, so it is checked
  // against the class's variable count before it is used for a lookup.
  const ResourceName* name =
      index < GetClass()->GetVariableCount() ? GetResourceName(index) : nullptr;
  if (name != nullptr) {
    if (RefPtr<PhysicsMaterial> loaded = LoadPhysicsMaterialResource(*name)) {
      TakeMaterial(std::move(loaded));
      return;
    }
  }
  // Without settings there is no default to copy; the material stays as it is.
  const PhysicsMaterialDefaults* defaults = PhysicsMaterialDefaults::Current();
  PhysicsMaterial* fallback = defaults != nullptr ? defaults->GetDefaultPhysicsMaterial() : nullptr;
  if (fallback == nullptr) return;
  RefPtr<PhysicsMaterial> copy = fallback->CloneMaterial();
  // The clone belongs to this surface alone, so its record is pointed here outright. TakeMaterial
  // only fills in a null pointer and would keep a surface the clone already carried.
  if (copy) copy->GetRecord()->surface = this;
  TakeMaterial(std::move(copy));
}

void SurfacePropertiesClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "Physics material",
       .editor_kind = "resourcePickerSimple",
       .range_text = "physmat",
       .description = "Physics material properties",
       .index = &physics_material_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

RefPtr<BaseContainer> SurfacePropertiesClass::CreateContainer(const ResourceName& name) {
  try {
    return RefPtr<BaseContainer>(new SurfaceProperties(this, name));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void SurfacePropertiesClass::OnObjectLoaded(ContainerSerializeInput& adapter,
                                            BaseContainer* container, BaseContainer* parent) const {
  // A container of another type casts to null and is skipped.
  if (auto* surface = ItemCast<SurfaceProperties>(container)) surface->ResolvePhysicsMaterial();
}

SurfacePropertiesClass* SurfacePropertiesClass::Standalone() {
  // Static storage, not the allocator's pages: the leak checker must see what it holds.
  static SurfacePropertiesClass descriptor("SurfaceProperties", nullptr);
  // The comma expression lets a static initializer run the registration exactly once, on the first
  // call.
  static const bool registered = (descriptor.RegisterVariables(nullptr, nullptr), true);
  (void)registered;
  return &descriptor;
}

RefPtr<SurfaceProperties> LoadSurfacePropertiesResource(const ResourceName& name) {
  return LoadPhysicsResource<SurfaceProperties>(name);
}

SurfaceProperties* GetProcessDefaultSurfaceProperties() {
  // Static storage, never destroyed (no exit order can leave a caller's pointer dangling), and
  // seen by the leak checker, which does not scan the allocator's pages.
  alignas(SurfaceProperties) static unsigned char surface_block[sizeof(SurfaceProperties)];
  alignas(PhysicsMaterial) static unsigned char material_block[sizeof(PhysicsMaterial)];
  static SurfaceProperties* const surface = [] {
    // The class's own operator new takes only a size and hides the placement form, so the leading
    // :: is needed to build in the static block.
    auto* made = ::new (surface_block)
        SurfaceProperties(SurfacePropertiesClass::Standalone(), ResourceName());
    // This extra reference is never released, so balanced use by callers cannot bring the count to
    // zero and send static storage to the allocator's Free.
    AddReference(made);
    auto* material =
        ::new (material_block) PhysicsMaterial(PhysicsMaterialClass::Standalone(), ResourceName());
    material->GetRecord()->surface = made;
    made->material_.Reset(material);
    return made;
  }();
  return surface;
}

}  // namespace tsr
