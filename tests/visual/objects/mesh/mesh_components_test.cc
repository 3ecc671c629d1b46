// What a mesh makes for the entities that show it: the kind of component, parts hidden until
// shown, bone transforms in the world, and the pose an inheriting component draws with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "support/worlds/xob_files.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"

namespace tsr {
namespace {

// Loads the model from written bytes and makes its default component data, which the tests pass to
// SetVObject and which CreateAnimatedComponent falls back on when given none.
RefPtr<MeshObject> Load(const XobModelSource& model) {
  bool loaded = false;
  RefPtr<MeshObject> mesh = test::LoadXobBytes(WriteXob(model), kMeshLoadLODsNow, &loaded);
  EXPECT_TRUE(loaded);
  mesh->EnsureDefaultComponentData();
  return mesh;
}

// Dropping the sample's bones leaves a mesh with neither bones nor morphs, the case that gets a
// plain component.
XobModelSource BonelessCube() {
  XobModelSource cube = MakeCubeXob();
  cube.bones.clear();
  return cube;
}

// The arm with a second geometry, a glove part that starts hidden.
XobModelSource ArmWithGlove() {
  XobModelSource arm = MakeArmXob();
  // A copy, not a reference: the push_back below may move the geometries, and the arm must keep
  // its own name and flags.
  XobGeometrySource glove = arm.lods[0].geometries[0];
  glove.part_name = "glove";
  glove.part_flags = 0x10;
  arm.lods[0].geometries.push_back(glove);
  return arm;
}

// Entities are created raw and listed here, and the destructor deletes them. By then the test body
// has ended and its own mesh references are gone.
class MeshComponentsTest : public ::testing::Test {
 protected:
  ~MeshComponentsTest() override {
    for (Entity* entity : entities_) entity->Delete();
  }
  Entity* NewEntity(const Vector3& at) {
    auto* entity = new Entity();
    Matrix34 m;
    // With no rotation, a bone's place in the world is its offset plus the entity's position.
    m.SetIdentity();
    m.position = at;
    entity->SetWorldTransformFromMatrix(m, false);
    entities_.push_back(entity);
    return entity;
  }
  std::vector<Entity*> entities_;
};

TEST_F(MeshComponentsTest, BonesOrMorphsMakeAnAnimatedComponentWithItsOptionalPartsHidden) {
  RefPtr<MeshObject> cube = Load(BonelessCube());
  std::unique_ptr<VObjectComponent> plain =
      cube->CreateAnimatedComponent(nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->IsA(MeshObjectComponent::kClassHash));
  EXPECT_FALSE(plain->IsA(MeshObjectAnimatedComponent::kClassHash));
  // No data was passed in, so the component shares the mesh's default data: the same object, not
  // an equal one.
  EXPECT_EQ(plain->GetComponentData(), cube->GetDefaultComponentData());

  RefPtr<MeshObject> arm = Load(ArmWithGlove());
  std::unique_ptr<VObjectComponent> made = arm->CreateAnimatedComponent(nullptr, nullptr, nullptr);
  const auto* animated = ItemCast<MeshObjectAnimatedComponent>(made.get());
  ASSERT_NE(animated, nullptr);
  EXPECT_EQ(animated->GetBoneCount(), 3u);
  const std::vector<std::string>& parts = arm->GetPartNames();
  // A part's place in the name list is also its bit in the visibility mask. An unknown name would
  // give the list's size.
  const auto index = [&](const char* name) {
    return static_cast<uint32_t>(std::find(parts.begin(), parts.end(), name) - parts.begin());
  };
  // The shift binds tighter than &, so this reads one bit: a mask of 01 gives 1 for part 0 and 0
  // for part 1.
  EXPECT_EQ(animated->GetPartVisibilityMask() >> index("arm") & 1, 1u);
  EXPECT_EQ(animated->GetPartVisibilityMask() >> index("glove") & 1, 0u);

  // A mesh without material slots has no component data to show it with.
  RefPtr<MeshObject> empty(new MeshObject);
  EXPECT_EQ(empty->CreateAnimatedComponent(nullptr, nullptr, nullptr), nullptr);
  // The components go before their meshes are unloaded.
  made.reset();
  plain.reset();
  arm->Unload();
  cube->Unload();
}

TEST_F(MeshComponentsTest, BoneTransformsAreInTheWorldAndUnknownBonesLeaveTheOutputAlone) {
  RefPtr<MeshObject> arm = Load(MakeArmXob());
  Entity* entity = NewEntity({10, 0, 0});
  entity->SetVObject(arm.Get(), arm->GetDefaultComponentData(), 0);
  const auto* component = ItemCast<MeshObjectAnimatedComponent>(entity->GetVisualComponent());
  ASSERT_NE(component, nullptr);

  Matrix34 out;
  out.SetIdentity();
  // Marker values: a failed lookup has to leave them standing.
  out.position = {7, 7, 7};
  EXPECT_FALSE(arm->GetBoneTransform(*entity, *component, BoneNameHash("Finger"), out));
  EXPECT_EQ(out.position.x, 7.0f);
  ASSERT_TRUE(arm->GetBoneTransform(*entity, *component, BoneNameHash("elbow"), out));
  // 10 from the entity plus 1 from the bone. A result in the mesh's own space would be 1.
  EXPECT_FLOAT_EQ(out.position.x, 11.0f);  // the elbow is 1 along x from the entity
  EXPECT_FLOAT_EQ(out.position.y, 0.0f);
}

TEST_F(MeshComponentsTest, AnInheritingComponentDrawsWithAnAncestorsPoseOfTheSameBoneCount) {
  RefPtr<MeshObject> arm = Load(MakeArmXob());
  RefPtr<MeshObject> sphere = Load(MakeSphereXob());  // one bone
  Entity* parent = NewEntity({0, 0, 0});
  parent->SetVObject(arm.Get(), arm->GetDefaultComponentData(), 0);
  const auto* parent_component =
      ItemCast<MeshObjectAnimatedComponent>(parent->GetVisualComponent());
  ASSERT_NE(parent_component, nullptr);

  // The inherit flag and the bone count both have to fit; the second and third cases each break
  // one of them.
  const struct {
    MeshObject* mesh;
    bool inherits;
    bool uses_parent;
  } cases[] = {
      {arm.Get(), true, true},
      {arm.Get(), false, false},
      {sphere.Get(), true, false},  // another bone count: its own poses
  };
  for (const auto& c : cases) {
    Entity* child = NewEntity({0, 0, 0});
    // The child has to hang below the parent before the pose is looked up, since the search
    // follows the entity's ancestors.
    ASSERT_TRUE(parent->AddChild(child, -1, false, nullptr, false));
    child->SetVObject(c.mesh, c.mesh->GetDefaultComponentData(), 0);
    auto* component = ItemCast<MeshObjectAnimatedComponent>(child->GetVisualComponent());
    ASSERT_NE(component, nullptr);
    // Adds the flag to those already set, which SetFlags would otherwise replace.
    if (c.inherits) component->SetFlags(component->GetFlags() | kComponentInheritsSkeleton);
    const Matrix34* pose = MeshObject::GetPoseSource(*component, child);
    // Compares addresses, not matrices. Two arms at rest may hold equal poses, so only the pointer
    // tells whose array is used; it also shows that an inherited pose is shared and not copied.
    EXPECT_EQ(pose, c.uses_parent ? parent_component->GetBoneTransforms().data()
                                  : component->GetBoneTransforms().data())
        << c.mesh->GetPartNames().size() << " " << c.inherits;
  }
}

}  // namespace
}  // namespace tsr
