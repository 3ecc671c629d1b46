// Surface properties resolving their physics material, the inheritance refusals of a material,
// and how two partners' materials combine at a contact.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "physics/materials/physics_material.h"
#include "physics/materials/physics_material_record.h"
#include "physics/materials/surface_properties.h"
#include "physics/settings/physics_settings.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

// Answers loads from a table of named resources; counts the loads.
class NamedResources : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  // A miss returns null, as a failed load would, and is counted like a hit. The second argument
  // plays no part.
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t) override {
    ++loads;
    // The lookup uses the path held in the name, so a key in the table must be the very text the
    // name was made from.
    const auto found = items.find(ResourceName::GetPath(name).c_str());
    return found != items.end() ? found->second : nullptr;
  }
  // The table holds a reference of its own, so a material stays alive, and its count stays raised,
  // for as long as it is listed.
  std::map<std::string, RefPtr<SharedItem>> items;
  int loads = 0;
};

ResourceName Named(const char* text) {
  ResourceName name;
  ResourceNameFromText(name, text);
  return name;
}

// Puts the stub manager and a fresh settings object in the global slots for one test. The earlier
// manager is kept and put back, while the settings pointer simply returns to null. Both happen in
// the destructor body, before the members they point to are destroyed.
class PhysicsMaterialTest : public ::testing::Test {
 protected:
  PhysicsMaterialTest() {
    saved_ = SetResourceManager(&resources_);
    PhysicsSettings::Set(&settings_);
  }
  ~PhysicsMaterialTest() override {
    SetResourceManager(saved_);
    PhysicsSettings::Set(nullptr);
  }

  // Friction is passed as text because it goes in through the material's attribute, not directly
  // into its record. Listing the material under its path is what lets a surface find it by name.
  RefPtr<PhysicsMaterial> NewMaterial(const char* path, const char* friction) {
    RefPtr<PhysicsMaterial> material(
        new PhysicsMaterial(PhysicsMaterialClass::Standalone(), Named(path)));
    material->SetValueText(PhysicsMaterialClass::friction_index, friction);
    resources_.items[path] = material;
    return material;
  }
  // Null leaves the material attribute unset. Setting a name loads nothing yet; the tests call
  // ResolvePhysicsMaterial for that.
  RefPtr<SurfaceProperties> NewSurface(const char* material_name) {
    RefPtr<SurfaceProperties> surface(
        new SurfaceProperties(SurfacePropertiesClass::Standalone(), ResourceName()));
    if (material_name != nullptr) {
      surface->SetValueText(SurfacePropertiesClass::physics_material_index, material_name);
    }
    return surface;
  }

  NamedResources resources_;
  ResourceManager* saved_;
  PhysicsSettings settings_;
};

TEST_F(PhysicsMaterialTest, ASurfaceWithoutAMaterialGetsItsOwnCopyOfTheDefault) {
  PhysicsMaterial* fallback = settings_.GetDefaultPhysicsMaterial();
  // One surface has no name and the other names something the table lacks; both must fall back.
  // The cast gives the list a single element type, which nullptr beside a string literal would
  // not.
  for (const char* name : {static_cast<const char*>(nullptr), "materials/missing.physmat"}) {
    RefPtr<SurfaceProperties> surface = NewSurface(name);
    surface->ResolvePhysicsMaterial();
    PhysicsMaterial* own = surface->GetPhysicsMaterial();
    ASSERT_NE(own, nullptr);
    // A copy is needed because the record points back at its surface, as checked below. With one
    // shared default, each surface resolved would overwrite the link of the one before.
    EXPECT_NE(own, fallback);
    EXPECT_EQ(own->GetRecord()->friction, fallback->GetRecord()->friction);
    EXPECT_EQ(own->GetRecord()->restitution, fallback->GetRecord()->restitution);
    EXPECT_EQ(own->GetRecord()->surface, surface.Get());
  }
  // An empty name never reaches the resource manager.
  EXPECT_EQ(resources_.loads, 1);
}

TEST_F(PhysicsMaterialTest, ReloadingTheSameMaterialKeepsItsCount) {
  RefPtr<PhysicsMaterial> ice = NewMaterial("materials/ice.physmat", "0.05");
  RefPtr<SurfaceProperties> surface = NewSurface("materials/ice.physmat");
  surface->ResolvePhysicsMaterial();
  ASSERT_EQ(surface->GetPhysicsMaterial(), ice.Get());
  // Taken after the first resolve, so it already includes the surface's reference. Resolving again
  // must balance any reference it takes, or the count would creep up with each reload.
  const int32_t count = ice->RefCount();
  surface->ResolvePhysicsMaterial();
  EXPECT_EQ(ice->RefCount(), count);
  EXPECT_FLOAT_EQ(ice->GetRecord()->friction, 0.05f);
  EXPECT_EQ(ice->GetRecord()->surface, surface.Get());
}

TEST_F(PhysicsMaterialTest, WithoutSettingsAnUnnamedSurfaceKeepsNoMaterial) {
  // Undoes the fixture's setup: with no settings there is no default to copy, so the result is
  // null.
  PhysicsSettings::Set(nullptr);
  RefPtr<SurfaceProperties> surface = NewSurface(nullptr);
  surface->ResolvePhysicsMaterial();
  EXPECT_EQ(surface->GetPhysicsMaterial(), nullptr);
}

TEST_F(PhysicsMaterialTest, AMaterialRefusesToInheritFromWhatAlreadyDependsOnIt) {
  RefPtr<PhysicsMaterial> base = NewMaterial("materials/base.physmat", "1");
  RefPtr<PhysicsMaterial> child = NewMaterial("materials/child.physmat", "1");
  RefPtr<PhysicsMaterial> stranger = NewMaterial("materials/other.physmat", "1");
  // Two kinds of dependence on base are set up: child inherits from it, and the surface below uses
  // it as its material.
  SetAncestor(child.Get(), base.Get());
  RefPtr<SurfaceProperties> surface = NewSurface("materials/base.physmat");
  surface->ResolvePhysicsMaterial();

  // The harmless entry comes first, so the refusal shows that the check goes on past it to child.
  BaseContainer* with_child[] = {stranger.Get(), child.Get()};
  BaseContainer* with_surface[] = {surface.Get()};
  BaseContainer* unrelated[] = {stranger.Get(), nullptr};
  EXPECT_FALSE(base->CanInheritFrom(with_child, 2));
  EXPECT_FALSE(base->CanInheritFrom(with_surface, 1));
  // A null entry in the list is passed over and does not cause a refusal.
  EXPECT_TRUE(base->CanInheritFrom(unrelated, 2));
  EXPECT_TRUE(stranger->CanInheritFrom(with_child, 2));
}

TEST(MaterialCombineTest, TheDefaultHooksCombineTwoPartners) {
  const MaterialCombineHooks& hooks = DefaultMaterialCombineHooks();
  PhysicsMaterialRecord a;
  PhysicsMaterialRecord b;
  a.friction = 0.5f;
  b.friction = 0.8f;
  // Friction is multiplied: 0.5 x 0.8 = 0.4.
  EXPECT_FLOAT_EQ(hooks.friction(a, b), 0.4f);
  // A partner in this mode imposes its own value in place of the product, here b's 0.8.
  b.friction_mode = PhysicsMaterialRecord::kOwnFriction;
  EXPECT_FLOAT_EQ(hooks.friction(a, b), 0.8f);
  a.friction_mode = PhysicsMaterialRecord::kOwnFriction;
  EXPECT_FLOAT_EQ(hooks.friction(a, b), 0.5f);  // the first partner's own mode wins

  a.friction = 5.0f;
  b.friction = 5.0f;
  // Both modes are cleared so that the product applies again: 5 x 5 = 25, cut down to 10.
  b.friction_mode = a.friction_mode = 0;
  EXPECT_FLOAT_EQ(hooks.friction(a, b), 10.0f);  // clamped
  a.restitution = 0.5f;
  b.restitution = 0.4f;
  // Restitution is a plain product too: 0.5 x 0.4 = 0.2.
  EXPECT_FLOAT_EQ(hooks.restitution(a, b), 0.2f);
  a.contact_stiffness = 2.0f;
  b.contact_stiffness = 2.0f;
  // Two equal stiffnesses give half of one, 1 / (1/2 + 1/2) = 1, like springs in series.
  EXPECT_FLOAT_EQ(hooks.contact_stiffness(a, b), 1.0f);
  EXPECT_FLOAT_EQ(hooks.contact_damping(a, b), 0.2f);
  // Both frictions are still 5 from above. Each partner's rolling friction is weighted by the
  // other's friction, and b's was left at 0.
  a.rolling_friction = 0.5f;
  EXPECT_FLOAT_EQ(hooks.rolling_friction(a, b), 2.5f);  // 5 x 0 + 0.5 x 5
}

}  // namespace
}  // namespace tsr
