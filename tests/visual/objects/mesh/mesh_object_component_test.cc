// Mesh components: which component a mesh makes, the animated component's bone overrides, the
// bones written from outside, the pose rebuild, bone queries, morph weights, the use of materials
// and the render target shown on the mesh.

#include "visual/objects/mesh/mesh_object_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "support/checks/vector_near.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/decal_test_support.h"
#include "visual/device/render_target_texture_source.h"
#include "visual/device/texture.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

void Near(const Vector3& got, const Vector3& want) {
  test::ExpectNear(got, want, 1e-5f);
}

// The axes stay the identity, so combining such matrices just adds their positions. The expected
// values in the tests below are sums of this kind.
Matrix34 Translation(float x, float y, float z) {
  Matrix34 m;
  m.SetIdentity();
  m.position = {x, y, z};
  return m;
}

// The translation is relative to the parent bone, unlike the bone transforms, which are in model
// space. Rotation and scale stay as a new BonePose has them.
BonePose PoseAt(float x, float y, float z) {
  BonePose pose;
  pose.translation = {x, y, z};
  return pose;
}

// A counted mesh whose skeleton is the chain root (0) - arm (1) - hand (2) along x and then y,
// plus a "spare" bone under the root when `bones` is 4; one bone is the root alone.
RefPtr<MeshObject> SkinnedMesh(uint32_t bones = 3) {
  RefPtr<MeshObject> mesh(new MeshObject);
  auto skeleton = std::make_unique<Skeleton>();
  skeleton->Allocate(bones);
  const char* names[] = {"root", "arm", "hand", "spare"};
  const BonePose poses[] = {PoseAt(0, 0, 0), PoseAt(1, 0, 0), PoseAt(0, 2, 0), PoseAt(0, 0, 3)};
  const int32_t parents[] = {-1, 0, 1, 0};
  // Parents stand before their children in the arrays. Summed along the chain, the hand is at
  // (0,0,0) + (1,0,0) + (0,2,0) = (1,2,0) in model space, and the spare bone at (0,0,3).
  for (uint32_t i = 0; i < bones; ++i) skeleton->SetBone(i, names[i], parents[i], poses[i]);
  // Comes after the loop because the inverse is taken from the bind poses set there.
  skeleton->InvertBindPose();
  mesh->SetSkeleton(std::move(skeleton));
  // The box ends at y = 1 while the hand is at y = 2, so bounds taken from the mesh can be told
  // from bounds taken from the bones.
  mesh->SetBounds({{-1, -1, -1}, {1, 1, 1}}, 2);
  return mesh;
}

// Makes a component through the same factory the engine code uses and hands it over as the
// animated type. When the mesh gives a plain component the result is null and the component is
// freed, because ownership is released only after the cast has succeeded.
std::unique_ptr<MeshObjectAnimatedComponent> Animated(MeshObject& mesh, Entity* entity = nullptr) {
  mesh.EnsureDefaultComponentData();
  std::unique_ptr<VObjectComponent> made =
      CreateMeshComponent(mesh, entity, mesh.GetComponentData({}, nullptr), false);
  if (ItemCast<MeshObjectAnimatedComponent>(made.get()) == nullptr) return nullptr;
  return std::unique_ptr<MeshObjectAnimatedComponent>(
      static_cast<MeshObjectAnimatedComponent*>(made.release()));
}

// Compares bytes, not values within a tolerance: a difference in the last bit counts, and so does
// 0 against -0.
bool SameMatrix(const Matrix34& a, const Matrix34& b) {
  return std::memcmp(&a, &b, sizeof(Matrix34)) == 0;
}

TEST(MeshComponentTest, MeshesWithBonesOrMorphTargetsGetAnAnimatedComponentPosedFromTheBindPose) {
  RefPtr<MeshObject> plain(new MeshObject);
  plain->EnsureDefaultComponentData();
  std::unique_ptr<VObjectComponent> made =
      CreateMeshComponent(*plain, nullptr, plain->GetComponentData({}, nullptr), false);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsA(MeshObjectComponent::kClassHash));
  EXPECT_FALSE(made->IsA(MeshObjectAnimatedComponent::kClassHash));
  // The same call returns 1 from the plain component and 0 from the animated one below, so the
  // result depends on the kind of component even when no animation is passed.
  EXPECT_EQ(made->Animate(nullptr, 0.5f, 0), 1);

  RefPtr<MeshObject> skinned = SkinnedMesh();
  std::unique_ptr<MeshObjectAnimatedComponent> animated = Animated(*skinned);
  ASSERT_NE(animated, nullptr);
  EXPECT_STREQ(animated->GetClassName().c_str(), "MeshObjectAnimatedComponent");
  EXPECT_EQ(animated->GetDepth(), 5u);
  EXPECT_EQ(animated->Animate(nullptr, 0.5f, 0), 0);
  ASSERT_EQ(animated->GetBoneCount(), 3u);
  // Creation has already built the transforms from the bind pose, so they can be read without a
  // first UpdatePose. The next two checks show both spaces: (0,2,0) relative to the arm, (1,2,0)
  // in the model.
  EXPECT_EQ(animated->GetFlags() & kComponentPoseDirty, 0u);
  Near(animated->GetBonePoses()[2].translation, {0, 2, 0});
  Near(animated->GetBoneTransforms()[2].position, {1, 2, 0});
  EXPECT_EQ(animated->GetPartVisibilityMask(), ~uint64_t{0});
  EXPECT_TRUE(animated->GetMorphWeights().empty());

  RefPtr<MeshObject> morphing(new MeshObject);
  // Morph targets alone are enough for an animated component. It then has no bones and one weight
  // for each target name.
  morphing->SetMorphTargetNames({"smile", "blink"});
  std::unique_ptr<MeshObjectAnimatedComponent> morphs = Animated(*morphing);
  ASSERT_NE(morphs, nullptr);
  EXPECT_EQ(morphs->GetBoneCount(), 0u);
  EXPECT_EQ(morphs->GetMorphWeights().size(), 2u);

  // Bone arrays are counted in the memory size.
  EXPECT_EQ(animated->GetMemorySize(),
            sizeof(MeshObjectAnimatedComponent) + 3 * (sizeof(BonePose) + sizeof(Matrix34)));
}

TEST(MeshComponentTest, OverridesAreSetOnceAndClearedByTheIdentity) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  Matrix34 identity;
  identity.SetIdentity();
  const Matrix34 lift = Translation(0, 0, 5);

  // The steps run in order on one component, and each builds on the state left by the one before.
  // The result says whether anything changed, so setting an equal override, or clearing one that
  // is not there, gives false.
  struct Step {
    const char* what;
    uint32_t bone;
    Matrix34 matrix;
    bool changed;
  };
  const Step steps[] = {
      {"identity without an override", 2, identity, false},
      {"a first override", 2, lift, true},
      {"the same override again", 2, lift, false},
      {"the identity clears it", 2, identity, true},
      {"cleared twice", 2, identity, false},
      {"a bone the skeleton does not have", 3, lift, false},
      {"far past the masks", 1000, lift, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(c->SetBoneOverride(nullptr, step.bone, step.matrix), step.changed);
  }
  // Clearing takes the bone's bit out of the mask and puts the identity in its slot, but the array
  // that the first override allocated stays.
  EXPECT_EQ(c->GetOverrideBlock().override_mask[0], 0u);
  ASSERT_NE(c->GetOverrideTransforms(), nullptr);
  EXPECT_TRUE(c->GetOverrideTransforms()[2].IsIdentity());

  // New bone arrays take the overrides and external bones with them.
  ASSERT_TRUE(c->SetBoneOverride(nullptr, 1, lift));
  // The initializer sets the first word and leaves the others zero, so the bones asked for are 0
  // to 63, of which this skeleton has three.
  const uint64_t all[kBoneMaskWords] = {~uint64_t{0}};
  c->SetExternalBones(all);
  c->AllocateBoneArrays(3, false);
  EXPECT_EQ(c->GetOverrideTransforms(), nullptr);
  EXPECT_EQ(c->GetOverrideBlock().override_mask[0], 0u);
  EXPECT_EQ(c->GetOverrideBlock().keep_mask[0], 0u);
  // False shows that the override of bone 1 is really gone: with one still set, the identity would
  // have cleared it and returned true.
  EXPECT_FALSE(c->SetBoneOverride(nullptr, 1, identity));
  // The new arrays hold identity poses instead of the bind pose, so the rebuild puts the hand at
  // the origin and not at (1,2,0).
  c->SetFlags(c->GetFlags() | kComponentPoseDirty);
  c->UpdatePose(nullptr);  // identity poses again
  Near(c->GetBoneTransforms()[2].position, {0, 0, 0});
}

// An override is combined with the bone's pose and does not replace it. For a bone without
// children the matrix is recomputed in the call; for one with children the component is marked
// dirty, and until UpdatePose runs, readers still get the old matrices of the whole chain.
TEST(MeshComponentTest, ALeafOverrideAppliesAtOnceAndAParentOverrideWaitsForThePose) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);

  // The hand has no child bones: its matrix is rebuilt from its parent at once.
  ASSERT_TRUE(c->SetBoneOverride(nullptr, 2, Translation(0, 0, 5)));
  EXPECT_EQ(c->GetFlags() & kComponentPoseDirty, 0u);
  Near(c->GetBoneTransforms()[2].position, {1, 2, 5});

  // The arm has: the pose goes dirty and nothing moves until it is rebuilt.
  ASSERT_TRUE(c->SetBoneOverride(nullptr, 1, Translation(0, 0, 7)));
  EXPECT_NE(c->GetFlags() & kComponentPoseDirty, 0u);
  Near(c->GetBoneTransforms()[1].position, {1, 0, 0});
  c->UpdatePose(nullptr);
  EXPECT_EQ(c->GetFlags() & kComponentPoseDirty, 0u);
  Near(c->GetBoneTransforms()[1].position, {1, 0, 7});
  // Both overrides count here: the arm at (1,0,7), plus the hand's own (0,2,0), plus its override
  // (0,0,5), gives (1,2,12).
  Near(c->GetBoneTransforms()[2].position, {1, 2, 12});
}

TEST(MeshComponentTest, BoundsFollowTheBoneBoxesOfLODZeroWhenAsked) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  // One geometry count for each LOD. The 1 passed with it is the index of the last LOD, not the
  // number of LODs.
  const uint32_t geoms[] = {1, 1};
  mesh->AllocateLODs(geoms, 1, 0, 0);
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  const Matrix34 none = Translation(0, 0, 0);
  // Without boxes bound to bones the mesh bounds serve, asked or not.
  Near(c->GetLocalBoundsAt(nullptr, none, kBoundsFollowBones).max, {1, 1, 1});

  // The hand's box where the bind pose puts the hand (1, 2, 0); boxes that bound nothing or
  // name no bone are passed over.
  std::vector<MeshBoneBox>& boxes = mesh->GetLOD(0)->BoneBoxes();
  boxes.push_back({{{0.5f, 1.5f, -0.5f}, {1.5f, 2.5f, 0.5f}}, -1, 2});
  // Its minimum is above its maximum, so it encloses nothing although bone 1 exists. The next box
  // names bone 40, which does not exist; were it counted, its 9s would show in the results.
  boxes.push_back({Aabb{{1, 1, 1}, {-1, -1, -1}}, -1, 1});
  boxes.push_back({{{-9, -9, -9}, {9, 9, 9}}, -1, 40});
  Near(c->GetLocalBoundsAt(nullptr, none, 0).max, {1, 1, 1});
  // The boxes are given in model space at the bind pose. The bones have not moved from it, so the
  // hand's box comes back unchanged.
  Aabb posed = c->GetLocalBoundsAt(nullptr, none, kBoundsFollowBones);
  Near(posed.min, {0.5f, 1.5f, -0.5f});
  Near(posed.max, {1.5f, 2.5f, 0.5f});

  // Moving the arm carries the hand's box along; the world box is the posed one placed.
  ASSERT_TRUE(c->SetBoneOverride(nullptr, 1, Translation(0, 0, 7)));
  // The boxes are moved by the bone transforms, and an override on a parent bone reaches those
  // only through the rebuild. The hand then goes from z = 0 to z = 7, and its box from -0.5..0.5
  // to 6.5..7.5.
  c->UpdatePose(nullptr);
  posed = c->GetLocalBoundsAt(nullptr, none, kBoundsFollowBones);
  Near(posed.min, {0.5f, 1.5f, 6.5f});
  Near(posed.max, {1.5f, 2.5f, 7.5f});
  const Aabb world = c->GetWorldBounds(nullptr, Translation(10, 0, 0), kBoundsFollowBones);
  Near(world.min, {10.5f, 1.5f, 6.5f});
  Near(world.max, {11.5f, 2.5f, 7.5f});
  // Without the flag the mesh box is placed instead: its maximum (1,1,1) moved by 10 along x gives
  // (11,1,1), wherever the bones are.
  Near(c->GetWorldBounds(nullptr, Translation(10, 0, 0), 0).max, {11, 1, 1});
}

TEST(MeshComponentTest, ALODWithItsOwnBoneListPosesOnlyThoseBones) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  const uint32_t geoms[] = {1, 1};
  mesh->AllocateLODs(geoms, 1, 0, 0);
  // Bone 40 is none of the skeleton's: passed over.
  mesh->GetLOD(1)->SetBoneList({0, 1, 40});
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  // Writes the local poses directly. The flag is set by hand further down, before each rebuild
  // that is to pick them up.
  c->GetBonePoses()[1].translation = {2, 0, 0};
  c->GetBonePoses()[2].translation = {0, 3, 0};

  // The second argument chooses the LOD whose bone list the pose follows.
  c->SetLODState(1, 1);
  c->SetFlags(c->GetFlags() | kComponentPoseDirty);
  c->UpdatePose(nullptr);
  // The arm has moved to x = 2, but the hand keeps the matrix of the last pose that included it.
  // Matrices of bones outside the list can therefore be out of step with their parents.
  Near(c->GetBoneTransforms()[1].position, {2, 0, 0});
  Near(c->GetBoneTransforms()[2].position, {1, 2, 0});  // not in the list: as it was

  // LOD 0 has no list of its own: every bone.
  c->SetLODState(1, 0);
  // Going back to a LOD that uses more bones needs a new pose before they are read. The hand then
  // follows the arm: (2,0,0) + (0,3,0) = (2,3,0).
  c->SetFlags(c->GetFlags() | kComponentPoseDirty);
  c->UpdatePose(nullptr);
  Near(c->GetBoneTransforms()[2].position, {2, 3, 0});
}

// SetBone turns angles, position and scale into a matrix and stores it as the bone's override. The
// comparison is by bytes, so each scale must take the same computation as the expected matrix. The
// second pass returns true because its matrix differs from the one stored by the first.
TEST(MeshComponentTest, SetBoneScalesTheRotationOnlyWhenTheScaleIsNotOne) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  const Vector3 angles{0.3f, -0.2f, 0.1f};
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(c->SetBone(nullptr, 2, angles, {1, 2, 3}, scale));
    Matrix34 expected;
    if (scale == 1.0f) {
      expected.axes.FromAngles(angles.x, angles.y, angles.z);
    } else {
      expected.axes.FromAnglesScaled(angles.x, angles.y, angles.z, scale);
    }
    // The scale goes into the axes alone; the position stays (1,2,3) at scale 2 as well.
    expected.position = {1, 2, 3};
    EXPECT_TRUE(SameMatrix(c->GetOverrideTransforms()[2], expected));
  }
}

// A matrix written from outside is a finished model space transform that takes the place of the
// posed one, whereas SetBoneOverride adds to the pose. A bone accepts it only after
// SetExternalBones has named it, and a rebuild then leaves it alone and poses its children from
// it.
TEST(MeshComponentTest, OnlyExternalBonesTakeMatricesFromOutsideAndThePoseKeepsThem) {
  RefPtr<MeshObject> mesh = SkinnedMesh(4);
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  const Matrix34 placed = Translation(9, 8, 7);
  EXPECT_FALSE(c->UpdateBoneOverride(nullptr, 3, placed));

  // Bits past the bone count are not taken.
  const uint64_t mask[kBoneMaskWords] = {0b1010 | (uint64_t{1} << 40), 1, 0, 0, 0, 0};
  c->SetExternalBones(mask);
  EXPECT_EQ(c->GetOverrideBlock().keep_mask[0], 0b1010u);
  EXPECT_EQ(c->GetOverrideBlock().keep_mask[1], 0u);
  // Bone 2 exists but was not named, and bone 40 was named but does not exist; both are refused.
  EXPECT_FALSE(c->UpdateBoneOverride(nullptr, 2, placed));
  EXPECT_FALSE(c->UpdateBoneOverride(nullptr, 40, placed));

  // The spare bone is a leaf: no rebuild asked for.
  ASSERT_TRUE(c->UpdateBoneOverride(nullptr, 3, placed));
  EXPECT_EQ(c->GetFlags() & kComponentPoseDirty, 0u);
  // The arm has a child: the pose is rebuilt, keeping both written matrices.
  ASSERT_TRUE(c->UpdateBoneOverride(nullptr, 1, Translation(4, 4, 4)));
  EXPECT_NE(c->GetFlags() & kComponentPoseDirty, 0u);
  c->UpdatePose(nullptr);
  // Posed normally, the spare bone would be back at (0,0,3). The arm likewise keeps (4,4,4), and
  // the hand, which is not external, is placed from it: (4,4,4) + (0,2,0) = (4,6,4).
  Near(c->GetBoneTransforms()[3].position, {9, 8, 7});
  Near(c->GetBoneTransforms()[1].position, {4, 4, 4});
  Near(c->GetBoneTransforms()[2].position, {4, 6, 4});

  c->ClearExternalBones();
  EXPECT_FALSE(c->UpdateBoneOverride(nullptr, 3, placed));
}

// The rebuild clears the dirty flag without computing anything: the root's matrix stays at the
// origin although its local pose now says (3,3,3).
TEST(MeshComponentTest, AOneBoneModelNeverRebuildsItsPose) {
  RefPtr<MeshObject> mesh = SkinnedMesh(1);
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  c->GetBonePoses()[0].translation = {3, 3, 3};
  c->SetFlags(c->GetFlags() | kComponentPoseDirty);
  c->UpdatePose(nullptr);
  EXPECT_EQ(c->GetFlags() & kComponentPoseDirty, 0u);
  Near(c->GetBoneTransforms()[0].position, {0, 0, 0});
}

TEST(MeshComponentTest, BoneTransformsAreFoundByHashAndInheritedFromAMatchingAncestor) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  Entity* parent = new Entity();
  Entity* child = new Entity();
  ASSERT_TRUE(parent->AddChild(child, -1, true, nullptr, false));
  parent->SetVObject(mesh.Get(), nullptr, 0);
  child->SetVObject(mesh.Get(), nullptr, 0);
  auto* up = ItemCast<MeshObjectAnimatedComponent>(parent->GetVisualComponent());
  auto* own = ItemCast<MeshObjectAnimatedComponent>(child->GetVisualComponent());
  ASSERT_NE(up, nullptr);
  ASSERT_NE(own, nullptr);
  // Overrides the hand on the parent alone, so the two components give different answers for one
  // bone: z = 5 from the parent, z = 0 from the child.
  ASSERT_TRUE(up->SetBoneOverride(parent, 2, Translation(0, 0, 5)));

  // Filled with a value that no bone has, so the check after the failed lookup shows that the
  // output is left untouched.
  Matrix34 out = Translation(-1, -1, -1);
  EXPECT_FALSE(own->GetBoneTransform(child, BoneNameHash("elbow"), out));
  Near(out.position, {-1, -1, -1});
  // The name hash ignores case, so "HAND" finds "hand". Without the inherit flag the child answers
  // from its own matrices.
  ASSERT_TRUE(own->GetBoneTransform(child, BoneNameHash("HAND"), out));
  Near(out.position, {1, 2, 0});

  own->SetFlags(own->GetFlags() | kComponentInheritsSkeleton);
  ASSERT_TRUE(own->GetPivotTransform(child, BoneNameHash("hand"), out));
  Near(out.position, {1, 2, 5});

  // An ancestor with another bone count is not followed: the own matrices answer.
  RefPtr<MeshObject> other = SkinnedMesh(4);
  // Four bones against the child's three. The call also replaces the parent's component, so the
  // pointer taken from it earlier must not be used from here on.
  parent->SetVObject(other.Get(), nullptr, 0);
  ASSERT_TRUE(own->GetBoneTransform(child, BoneNameHash("hand"), out));
  Near(out.position, {1, 2, 0});
  parent->Delete();
  child->Delete();
}

TEST(MeshComponentTest, AChildAtABonePivotFollowsTheBoneThroughTheUpdatePass) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  Entity* parent = new Entity();
  Entity* child = new Entity();
  // The model comes before the child is added, so the bone named as pivot already exists on the
  // parent.
  parent->SetVObject(mesh.Get(), nullptr, 0);
  // The pivot is passed as a signed number, so the hash is cast and may turn out negative.
  const auto hand = static_cast<int32_t>(BoneNameHash("hand"));
  ASSERT_TRUE(parent->AddChild(child, hand, true, nullptr, false));
  parent->Update();
  Near(child->GetWorldTransform().matrix.position, {1, 2, 0});

  // The arm has a child bone: the override waits for the next pass, which moves the child.
  auto* animated = ItemCast<MeshObjectAnimatedComponent>(parent->GetVisualComponent());
  ASSERT_TRUE(animated->SetBoneOverride(parent, 1, Translation(0, 0, 5)));
  // The pass first rebuilds the dirty pose, putting the hand at (1,0,5) + (0,2,0) = (1,2,5), and
  // the child is placed from that result.
  parent->Update();
  Near(child->GetWorldTransform().matrix.position, {1, 2, 5});
  parent->Delete();
  child->Delete();
}

// Weights are stored in the order of the target names, smile at 0 and blink at 1, and limited to
// -10..10: 25 is stored as 10, -11 as -10, and -0.25 as it is. An unknown or null name returns
// false.
TEST(MeshComponentTest, MorphWeightsAreFoundByNameAndClamped) {
  RefPtr<MeshObject> mesh(new MeshObject);
  mesh->SetMorphTargetNames({"smile", "blink"});
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  const std::string blink = "blink";  // equal text, another pointer
  EXPECT_TRUE(c->SetMorphState(blink.c_str(), 25.0f));
  EXPECT_EQ(c->GetMorphWeights()[1], 10.0f);
  EXPECT_TRUE(c->SetMorphState("smile", -0.25f));
  EXPECT_EQ(c->GetMorphWeights()[0], -0.25f);
  EXPECT_TRUE(c->SetMorphState("smile", -11.0f));
  EXPECT_EQ(c->GetMorphWeights()[0], -10.0f);
  EXPECT_FALSE(c->SetMorphState("frown", 1.0f));
  EXPECT_FALSE(c->SetMorphState(nullptr, 1.0f));
}

TEST(MeshComponentTest, AVisibleEntityTakesOneUseOfTheMaterialsUntilTheComponentGoes) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  mesh->EnsureDefaultComponentData();
  RefPtr<VObjectComponentData> data = mesh->GetComponentData({}, nullptr);
  Entity* entity = new Entity();
  // Set before the model is attached, so the component is already visible when it arrives and
  // takes its use at that moment.
  entity->SetFlags(Entity::VISIBLE, false);
  EntityVisual* shown = entity->SetVObject(mesh.Get(), data.Get(), 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(data->IsInUse());
  EXPECT_NE(shown->GetFlags() & kComponentHoldsMaterialUse, 0u);
  // Becoming visible again takes no second use.
  static_cast<VObjectComponent*>(shown)->SetVisible(true, entity);
  // Removing the model removes the component, and shown must not be used after this. One release
  // is enough to end the use, which proves that the repeated SetVisible above did not add a
  // second.
  entity->SetVObject(nullptr, nullptr, 0);
  EXPECT_FALSE(data->IsInUse());

  // A hidden entity takes none.
  Entity* hidden = new Entity();
  hidden->SetVObject(mesh.Get(), data.Get(), 0);
  EXPECT_FALSE(data->IsInUse());
  entity->Delete();
  hidden->Delete();
}

// A render target that goes away while a mesh still shows it.
class FakeRenderTarget : public WeakPtrBase, public RenderTargetTextureSource {
 public:
  Texture* UseRenderTexture() override {
    ++uses;
    return &texture;
  }
  // The tracker is what a holder keeps in place of the target itself: it tells when the target has
  // been destroyed, so a plain pointer is not needed.
  WeakPtrTracker* GetRenderTargetTracker() override { return GetWeakRef(); }

  Texture texture{ResourceName(), 0, 0xFF00FF00u};
  int uses = 0;
};

TEST(MeshComponentTest, TheRenderTargetIsHeldWeakly) {
  RefPtr<MeshObject> mesh = SkinnedMesh();
  std::unique_ptr<MeshObjectAnimatedComponent> c = Animated(*mesh);
  EXPECT_EQ(c->GetRenderTexture(), nullptr);
  auto* target = new FakeRenderTarget();
  c->SetRenderTarget(target);
  EXPECT_EQ(c->GetRenderTexture(), &target->texture);
  // The texture is requested when it is asked for; setting the target does not count as a use.
  EXPECT_EQ(target->uses, 1);
  // The texture is a member and goes with the target. The component must notice this through the
  // tracker and return null without calling the target.
  delete target;
  EXPECT_EQ(c->GetRenderTexture(), nullptr);
  c->SetRenderTarget(nullptr);
  EXPECT_EQ(c->GetRenderTexture(), nullptr);
}

using MeshDecalListTest = test::DecalTest;

TEST_F(MeshDecalListTest, ListsAreOnePerGeometryPlusOneAndFlagTheirDecalsWhenTheComponentLeaves) {
  RefPtr<MeshObject> mesh(new MeshObject);
  // LOD 0 has two geometries and LOD 1 has one. Only those of LOD 0 get decal lists: 1 + 2 = 3,
  // where counting both LODs would give 4.
  const uint32_t geoms[] = {2, 1};
  mesh->AllocateLODs(geoms, 1, 0, 0);
  mesh->EnsureDefaultComponentData();
  std::unique_ptr<VObjectComponent> made =
      CreateMeshComponent(*mesh, nullptr, mesh->GetComponentData({}, nullptr), false);
  auto* component = static_cast<MeshObjectComponent*>(made.get());
  EXPECT_EQ(component->GetDecalListCount(), 0u);
  component->MakeDecalLists();
  ASSERT_EQ(component->GetDecalListCount(), 3u);  // tracks, then LOD 0's two geometries
  // The slot exists, but the list in it is made when the first decal is attached. That is why
  // AttachDecal is given the slot and not a list.
  EXPECT_EQ(component->GetDecalList(2), nullptr);

  RefPtr<Material> material = NewMaterial();
  StaticDecal* on_geometry = BuiltStatic(material, {}, 1.0f);
  StaticDecal* child = BuiltStatic(material, {}, 1.0f);
  StaticDecal* parent = BuiltStatic(material, {}, 1.0f);
  // Just the child is attached to a list of the component; the parent is in none, so it can be
  // reached only through its child.
  AddChild(parent, child);
  AttachDecal(world_, on_geometry, component->GetDecalListSlot(2), kMeshMaxDecals,
              kMeshMaxTriangles);
  AttachDecal(world_, child, component->GetDecalListSlot(1), kMeshMaxDecals, kMeshMaxTriangles);
  EXPECT_EQ(component->GetDecalList(2)->count, 1u);

  // Leaving unlinks the decals and flags them for removal but does not free them, so the pointers
  // can still be read below.
  component->OnDetach(nullptr);
  EXPECT_EQ(component->GetDecalListCount(), 0u);
  EXPECT_TRUE(on_geometry->HasFlag(kDecalFlagged));
  EXPECT_FALSE(on_geometry->IsLinked());
  EXPECT_EQ(on_geometry->owning_list, nullptr);
  EXPECT_TRUE(parent->HasFlag(kDecalFlagged));  // a child flags the decal it belongs to
  EXPECT_EQ(child->owning_list, nullptr);
  // The world frees what the component left behind.
  world_.Register(parent);
  world_.FreeFlaggedDecals();
  EXPECT_EQ(world_.GetPlainCount(), 0u);
  EXPECT_EQ(material->GetUseCount(), 0u);
}

}  // namespace
}  // namespace tsr
