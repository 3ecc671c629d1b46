// Geometry definitions and descriptors: the declared classes, a definition's shape and
// placement, descriptor references, and the layer update of a shared collision geometry.

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "physics/geometry/collision_geometry.h"
#include "physics/geometry/geometry_definition.h"
#include "physics/geometry/physics_geom_desc.h"
#include "physics/geometry/physics_geometry_classes.h"
#include "physics/query/compound_shape.h"
#include "physics/query/shape_tag.h"
#include "physics/settings/physics_settings.h"
#include "reflection/containers/base_container.h"
#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

// Builds definitions from text values, turns them into shapes and descriptors, and checks how a
// shared collision geometry takes layers. Each test runs with the fixture's own settings as the
// current ones. settings_ is constructed before the constructor body publishes its address, and
// the destructor body withdraws that address before the member dies, so the global pointer does
// not outlive its target. walk_ supplies the class registry from which New makes its containers.
class GeometryDefinitionTest : public ::testing::Test {
 protected:
  GeometryDefinitionTest() { PhysicsSettings::Set(&settings_); }
  ~GeometryDefinitionTest() override { PhysicsSettings::Set(nullptr); }

  // The lookup result is used unchecked, so class_name must be a class that the module walk
  // registers.
  RefPtr<BaseContainer> New(const char* class_name) {
    return walk_.registry().FindByName(class_name)->CreateContainer(ResourceName());
  }

  PhysicsSettings settings_{4};
  test::ModuleWalk walk_{"PhysicsModule"};
};

TEST_F(GeometryDefinitionTest, TheGeometryClassesDeclareTheirVariables) {
  // Compares the whole dump with the fixture text, so adding, renaming or reordering a declared
  // variable means updating that text too.
  EXPECT_EQ(
      test::DumpClasses(
          walk_, {"PhysicsGeometry", "PhysicsModelGeometry", "PhysicsBoxGeometry",
                  "PhysicsSphereGeometry", "PhysicsCylinderGeometry", "PhysicsCapsuleGeometry",
                  "PhysicsConeGeometry", "PhysicsMaterial", "SurfaceProperties", "GeometryParam"}),
      test::ReadFixture("physics/geometry_classes.txt"));
}

TEST_F(GeometryDefinitionTest, EachKindGivesItsShapeAndPlainGeometryNone) {
  RefPtr<BaseContainer> box = New("PhysicsBoxGeometry");
  std::unique_ptr<btCollisionShape> shape(ShapeFromDefinition(*box, settings_, nullptr));
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->getShapeType(), BOX_SHAPE_PROXYTYPE);
  // No Extents: edges of 1.
  EXPECT_FLOAT_EQ(static_cast<btBoxShape*>(shape.get())->getHalfExtentsWithMargin().x(), 0.5f);
  // Bullet does not own a shape's user pointer, and deleting through unique_ptr leaves the tag
  // behind. It is freed here while the shape can still be asked for it.
  delete static_cast<ShapeTag*>(shape->getUserPointer());

  RefPtr<BaseContainer> sphere = New("PhysicsSphereGeometry");
  sphere->SetValueText(PhysicsSphereGeometryClass::radius_index, "2");
  PhysicsGeomDesc desc;
  sphere->SetValueText(PhysicsGeometryClass::layers_index, "5");
  sphere->SetValueText(PhysicsGeometryClass::offset_index, "0 1 0");
  sphere->SetValueText(PhysicsGeometryClass::orientation_index, "90 0 0");
  ASSERT_TRUE(DescriptorFromDefinition(*sphere, settings_, nullptr, 1, desc));
  EXPECT_EQ(desc.layer_mask, 5u);
  EXPECT_FLOAT_EQ(desc.transform.position.y, 1.0f);
  // For a unit right axis in the x-z plane this sum is 1 only along x or z, whatever the sign; a
  // 45 degree turn would give about 1.41.
  EXPECT_NEAR(std::fabs(desc.transform.axes.right.z) + std::fabs(desc.transform.axes.right.x), 1.0f,
              1e-5f);
  EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(desc.shape)->getRadius(), 2.0f);
  // The definition names no surface, so the descriptor carries the default one.
  EXPECT_EQ(desc.surface.Get(), PhysicsSettings::GetDefaultSurfaceProperties().Get());
  // The descriptor holds its shape by plain pointer, so the test frees it once the radius has been
  // read.
  DeleteShape(desc.shape);

  PhysicsGeomDesc untouched;
  EXPECT_FALSE(DescriptorFromDefinition(*New("PhysicsGeometry"), settings_, nullptr, 1, untouched));
  EXPECT_EQ(untouched.shape, nullptr);
  RefPtr<BaseContainer> model = New("PhysicsModelGeometry");
  // A collider name that leads to no shape is reported as false, like plain geometry, not as a
  // descriptor with a null shape.
  model->SetValueText(PhysicsModelGeometryClass::collider_index, "missing");
  EXPECT_FALSE(DescriptorFromDefinition(*model, settings_, nullptr, 1, untouched));
}

TEST_F(GeometryDefinitionTest, DescriptorsCountTheirSurfaceReferences) {
  SurfaceProperties* fallback = PhysicsSettings::GetDefaultSurfaceProperties().Get();
  // Others hold the default surface as well, so the checks compare with this starting count
  // instead of fixed numbers.
  const int32_t before = fallback->RefCount();
  {
    PhysicsGeomDesc desc;
    EXPECT_EQ(fallback->RefCount(), before + 1);
    Matrix34 identity;
    identity.SetIdentity();
    desc.Assign(nullptr, identity, 0, fallback, 1, 0.0f);  // the one it holds: no change
    EXPECT_EQ(fallback->RefCount(), before + 1);
    // The vector copies desc three times and each copy takes its own reference: one for desc plus
    // three makes before + 4. Leaving the block must give back all four.
    std::vector<PhysicsGeomDesc> copies(3, desc);
    EXPECT_EQ(fallback->RefCount(), before + 4);
  }
  EXPECT_EQ(fallback->RefCount(), before);
  // With no current settings there is no default surface to reference, so a new descriptor starts
  // with null.
  PhysicsSettings::Set(nullptr);
  EXPECT_EQ(PhysicsGeomDesc().surface.Get(), nullptr);
}

TEST_F(GeometryDefinitionTest, ApplyLayerMaskGivesANewGeometryItsLayersOnce) {
  std::vector<CollisionGeometryEntry> entries(2);
  entries[0].name = "a";
  entries[0].shape = settings_.CreateSphereShape(1.0f);
  entries[0].transform.SetIdentity();
  entries[1].name = "b";
  entries[1].shape = settings_.CreateSphereShape(1.0f);
  entries[1].transform.SetIdentity();
  RefPtr<CollisionGeometry> geometry = CollisionGeometry::Create(std::move(entries));
  // Borrowed from the geometry, which must stay alive while the child masks are read through this
  // pointer.
  btCollisionShape* prebuilt = geometry->GetPrebuiltShape();

  EXPECT_TRUE(geometry->ApplyLayerMask(0xFFFFFFFFu, 0));  // nothing asked
  EXPECT_TRUE(geometry->ApplyLayerMask(0, 0x3));          // never set: taken
  EXPECT_EQ(GetCompoundChildMask(prebuilt, 0), 0x3u);
  EXPECT_EQ(GetCompoundChildMask(prebuilt, 1), 0x3u);
  // From here both children hold 3, and the results agree with comparing (3 & first) | second
  // against 3. (0, 3) and (all bits, 1) give 3 and succeed; (0, 4) gives 4 and (all bits, 4) gives
  // 7, so both are refused.
  EXPECT_TRUE(geometry->ApplyLayerMask(0, 0x3));            // the same again
  EXPECT_FALSE(geometry->ApplyLayerMask(0, 0x4));           // another: build your own
  EXPECT_EQ(GetCompoundChildMask(prebuilt, 0), 0x3u);       // nothing changed
  EXPECT_TRUE(geometry->ApplyLayerMask(0xFFFFFFFFu, 0x1));  // every child holds bit 0
  EXPECT_FALSE(geometry->ApplyLayerMask(0xFFFFFFFFu, 0x4));
  EXPECT_EQ(geometry->FindEntry("b"), 1);
  EXPECT_EQ(geometry->FindEntry("c"), -1);

  EXPECT_FALSE(CollisionGeometry::Create({})->ApplyLayerMask(0, 1));  // no prebuilt shape
}

}  // namespace
}  // namespace tsr
