// The light gizmo's component and descriptor (declarations, properties, bounds, the shared
// object and its data), and the deferred decal descriptor.

#include "visual/objects/light_source_visualization_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entity_runtime/entities/entity.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "support/reflection/declaration_dump.h"
#include "visual/objects/deferred_decal_component_class.h"
#include "visual/objects/light_source_visualization_object.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {
namespace {

// Checks the light gizmo from its class declaration down to the component placed on an entity. The
// fixture looks up the gizmo class in a walked module registry, and Source builds property
// containers for it from texts. Some tests apply those to a component made by hand, to see the
// packed colour, the cone and the bounds. Another goes through the class, where component data is
// shared between equal settings and refers to one gizmo object kept by a global holder. The
// deferred decal class is checked beside it for its declarations and its lookup of the bounding
// volume class.
class LightGizmoClassTest : public ::testing::Test {
 protected:
  LightGizmoClassTest() : walk_("EntityModule") {
    gizmo_class_ = static_cast<LightSourceVisualizationComponentClass*>(
        walk_.registry().FindByName("LightSourceVisualizationObject"));
  }
  RefPtr<BaseContainer> Source(std::initializer_list<std::pair<const char*, const char*>> values) {
    RefPtr<BaseContainer> source = gizmo_class_->CreateContainer(ResourceName());
    for (const auto& [name, text] : values) {
      source->SetValueText(gizmo_class_->FindVariable(name), text);
    }
    return source;
  }

  test::ModuleWalk walk_;
  // Not owned: it points to the class found in walk_'s registry.
  LightSourceVisualizationComponentClass* gizmo_class_ = nullptr;
};

TEST_F(LightGizmoClassTest, DeclarationsOfTheGizmoAndDeferredDecalClasses) {
  ASSERT_NE(gizmo_class_, nullptr);
  EXPECT_EQ(test::DumpClasses(walk_, {"LightSourceVisualizationObject", "DeferredDecalObject"}),
            test::ReadFixture("visual/light_gizmo_and_decal_classes.txt"));
  EXPECT_EQ(gizmo_class_->GetDepth(), 5u);
  EXPECT_EQ(std::string(gizmo_class_->GetClassName()), "LightSourceVisualizationComponentClass");

  BaseClass* decal = walk_.registry().FindByName("DeferredDecalObject");
  ASSERT_NE(decal, nullptr);
  // The registry finds the class as "DeferredDecalObject", but its class name, and the type key
  // hashed from it, use "DeferredDecalComponent".
  EXPECT_EQ(std::string(decal->GetClassName()), "DeferredDecalComponent");
  EXPECT_EQ(decal->GetTypeKey(), ClassHash("DeferredDecalComponent"));
  EXPECT_TRUE(decal->IsA(VObjectComponentClass::kClassHash));
  EXPECT_EQ(decal->GetDepth(), 5u);
  EXPECT_EQ(static_cast<DeferredDecalComponentClass*>(decal)->CreateComponent(nullptr, nullptr, {}),
            nullptr);

  // The box's class is the registry's "BoundingVolume" when it has one.
  ClassRegistry registry;
  BaseClass bounding_volume("BoundingVolume", nullptr);
  registry.AddClass(&bounding_volume);
  DeferredDecalComponentClass own;
  // Registering against this small registry, not the walked one, shows that the box's class is
  // looked up in the registry passed in.
  own.RegisterVariables(&registry, nullptr);
  EXPECT_EQ(own.GetVariable(DeferredDecalComponentClass::box_index).object_class, &bounding_volume);
}

TEST_F(LightGizmoClassTest, PropertiesPackTheColourAndLimitTheCone) {
  struct Case {
    const char* what;
    const char* cone;
    const char* color;
    float cone_cos;
    uint32_t colour;
  };
  // The cosine is that of half the angle after limiting it to 0 to 360 degrees: 400 becomes 360
  // and cos 180 = -1, -20 becomes 0 and cos 0 = 1, and 90 gives cos 45. Colours are given as red,
  // green, blue, alpha but packed with alpha on top: 0.2 0.4 0.6 1 scales to 51, 102, 153, 255,
  // hence 0xFF336699, and 0.5 rounds up to 0x80.
  const Case cases[] = {
      {"defaults: the colour's default text leaves alpha 0", nullptr, nullptr, -1.0f, 0x00FFFFFFu},
      {"400 degrees is the full cone", "400", "1 0.5 0 1", -1.0f, 0xFFFF8000u},
      {"a negative angle is none", "-20", "0 0 1 0.5", 1.0f, 0x800000FFu},
      {"90 degrees", "90", "0.2 0.4 0.6 1", std::cos(0.25f * 3.14159265f), 0xFF336699u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<BaseContainer> source = Source({{"Size", "2"}, {"LV", "3.5"}});
    // Set only when the case names a text, so that the first case keeps the declared defaults.
    if (c.cone != nullptr) source->SetValueText(gizmo_class_->FindVariable("ConeAngle"), c.cone);
    if (c.color != nullptr) source->SetValueText(gizmo_class_->FindVariable("Color"), c.color);
    RefPtr<LightSourceVisualizationObject> object(new LightSourceVisualizationObject(nullptr));
    LightSourceVisualizationComponent component(object, nullptr);
    // Checked before ApplyProperties, so these flags have to come from the constructor.
    EXPECT_EQ(component.GetFlags() & kGizmoComponentFlags, kGizmoComponentFlags);
    component.ApplyProperties(source.Get());
    EXPECT_NEAR(component.GetConeCos(), c.cone_cos, 1e-6f);
    EXPECT_EQ(component.GetColour(), c.colour);
    EXPECT_EQ(component.GetGizmoSize(), 2.0f);
    EXPECT_EQ(component.GetLightValue(), 3.5f);
  }
}

TEST_F(LightGizmoClassTest, TheGizmosBoundsIgnoreRotation) {
  RefPtr<LightSourceVisualizationObject> object(new LightSourceVisualizationObject(nullptr));
  LightSourceVisualizationComponent component(object, nullptr);
  component.ApplyProperties(Source({{"Size", "2"}}).Get());
  Matrix34 world;
  world.axes = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  world.position = {10, 20, 30};
  // Size 2 reaches 1 unit to either side of the position, so x starts at 10 - 1 = 9 and z ends at
  // 30 + 1 = 31.
  const Aabb box = component.GetWorldBounds(nullptr, world, 0);
  EXPECT_EQ(box.min.x, 9.0f);
  EXPECT_EQ(box.max.z, 31.0f);
  // The local box is centred on the origin and leaves out the world position, hence -1 and not 19.
  EXPECT_EQ(component.GetLocalBoundsAt(nullptr, world, 0).min.y, -1.0f);
  Aabb core;
  component.GetLocalBounds(core);
  EXPECT_FLOAT_EQ(core.max.x, 0.3f);
}

TEST_F(LightGizmoClassTest, LightsShareTheGizmoAndItsDataUntilTheLastGoes) {
  RefPtr<BaseContainer> a = Source({{"Size", "1"}});
  RefPtr<BaseContainer> b = Source({{"Size", "3"}, {"PixelSizeScale", "1"}});
  RefPtr<BaseContainer> other = Source({{"Material", "{12}m/other.tmat"}});
  CommonLightSourceVisualizationObjectHolder& holder =
      CommonLightSourceVisualizationObjectHolder::Get();
  // The holder is global, so this needs every earlier user of the gizmo to have released it.
  EXPECT_FALSE(holder.HasObject());
  {
    RefPtr<VObjectComponentData> first = gizmo_class_->GetComponentData(a.Get());
    // Differs from the first source in Size, which belongs to the component and not to the shared
    // data. The pixel-size scale of 1 yields the same data as leaving it unset.
    RefPtr<VObjectComponentData> second = gizmo_class_->GetComponentData(b.Get());
    RefPtr<VObjectComponentData> third = gizmo_class_->GetComponentData(other.Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);  // same material, same pixel-size scale and LOD factors
    EXPECT_NE(first, third);
    EXPECT_EQ(ResourceName::GetPath(first->GetMaterialName(0)).sv(),
              "system/materials/lightSourceDefault.tmat");
    EXPECT_EQ(ResourceName::GetPath(third->GetMaterialName(0)).sv(), "m/other.tmat");
    ASSERT_TRUE(holder.HasObject());
    // Another material means other data, yet both still refer to the one shared gizmo object.
    EXPECT_EQ(first->GetObject(), third->GetObject());
    EXPECT_TRUE(first->GetObject()->IsA(LightSourceVisualizationObject::kClassHash));
    EXPECT_EQ(std::string(first->GetObject()->GetMaterialName(0)), "LightSourceMaterial");

    Entity* entity = new Entity();
    EntityComponentCreateContext context;
    context.entity = entity;
    auto* made = ItemCast<LightSourceVisualizationComponent>(
        gizmo_class_->CreateComponent(b.Get(), nullptr, context));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetGizmoSize(), 3.0f);
    // The component made from b uses the data already shared by a and b instead of a copy.
    EXPECT_EQ(made->GetComponentData(), first.Get());
    // Must come before the holder is checked below, since the component on the entity also keeps
    // the shared object in use.
    entity->Delete();
  }
  // The last reference handed the shared object back to the holder, which destroyed it.
  EXPECT_FALSE(holder.HasObject());
}

}  // namespace
}  // namespace tsr
