// Skinned positions against Eigen blending the same bone matrices vertex by vertex, for none, one,
// two and four weights per vertex; the transforms after the inverse bind pose; short outputs.

#include "visual/objects/mesh/draw/mesh_skinning.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

using Affine = Eigen::Transform<double, 3, Eigen::Affine>;

// Matrix34 keeps its axes as rows and Eigen multiplies column vectors, so right, up and forward
// become columns 0, 1 and 2. A point p then maps to p.x * right + p.y * up + p.z * forward +
// position.
Affine ToEigen(const Matrix34& m) {
  Affine a = Affine::Identity();
  const Vector3* rows[3] = {&m.axes.right, &m.axes.up, &m.axes.forward};
  for (int i = 0; i < 3; ++i)
    a.linear().col(i) = Eigen::Vector3d(rows[i]->x, rows[i]->y, rows[i]->z);
  a.translation() = Eigen::Vector3d(m.position.x, m.position.y, m.position.z);
  return a;
}

Affine ToEigen(const BonePose& pose) {
  // Eigen's constructor takes w first, while the engine's rotation lists x, y, z, w, as the
  // initialiser in RandomPose shows.
  const Eigen::Quaterniond q(pose.rotation.w, pose.rotation.x, pose.rotation.y, pose.rotation.z);
  Affine a = Affine::Identity();
  a.linear() = q.toRotationMatrix();
  a.translation() = Eigen::Vector3d(pose.translation.x, pose.translation.y, pose.translation.z);
  return a;
}

// Four uniform numbers are normalised into a unit quaternion. C++ leaves the order in which the
// constructor's arguments are evaluated open, so one seed can give different rotations on
// different compilers; the tests compute what they expect from the same fixture and don't depend
// on particular values.
BonePose RandomPose(std::mt19937& random) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Eigen::Quaternionf q(unit(random), unit(random), unit(random), unit(random));
  q.normalize();
  BonePose pose;
  pose.rotation = {q.x(), q.y(), q.z(), q.w()};
  pose.translation = {unit(random), unit(random), unit(random)};
  return pose;
}

// A run-time mesh with a six-bone chain and one skinned geometry over bones 5, 2, 0 and 3.
struct SkinnedFixture {
  RefPtr<MeshObject> mesh;
  std::vector<Affine> bind;     // absolute bind transforms, by bone
  std::vector<Matrix34> bones;  // the pose, by bone
};

// Builds one LOD with one geometry of the given vertex count and no indices, then its skeleton,
// pose and weights. `records` must not be 0, because vertices pick their record by a remainder.
SkinnedFixture MakeFixture(std::mt19937& random, uint32_t vertices, uint32_t records) {
  constexpr uint32_t kBones = 6;
  SkinnedFixture made;
  made.mesh = RefPtr<MeshObject>(new MeshObject);
  const uint32_t geoms[] = {1};
  made.mesh->AllocateLODs(geoms, 1, 0, 0);
  const uint32_t v[] = {vertices}, i[] = {0}, slot[] = {0};
  made.mesh->InitLODGeoms(0, v, i, {}, {}, slot, nullptr);

  auto skeleton = std::make_unique<Skeleton>();
  skeleton->Allocate(kBones);
  for (uint32_t k = 0; k < kBones; ++k) {
    const BonePose pose = RandomPose(random);
    // Bone 0 gets no SetBone call, so its drawn pose goes unused and its expected bind transform
    // is the identity. The draw still advances the generator.
    if (k > 0)
      skeleton->SetBone(k, ("b" + std::to_string(k)).c_str(), static_cast<int32_t>(k - 1), pose);
    // Parent first: the absolute transform of bone k needs that of bone k - 1 already in the list.
    made.bind.push_back(k == 0 ? Affine::Identity() : made.bind[k - 1] * ToEigen(pose));
    Matrix34 m;
    // Just the rotation of the random pose is used. The position depends on the bone: bone 4
    // stands at (2, -1, 1).
    RandomPose(random).rotation.ToMatrix34(m, {0.5f * k, -0.25f * k, 1.0f});
    made.bones.push_back(m);
  }
  // Comes after the last SetBone, since the inverses are taken from the finished chain.
  skeleton->InvertBindPose();
  made.mesh->SetSkeleton(std::move(skeleton));

  MeshGeometry& geom = made.mesh->GetLOD(0)->GetGeomForLoad(0);
  geom.skinned = true;
  // Skin records index this list and not the skeleton: a record entry of 1 means bone 2. No entry
  // equals its own position except the last, so mixing up the two kinds of index moves vertices.
  geom.skin_bones = {5, 2, 0, 3};
  // Three weights below 0.33 add up to less than 0.99, which leaves the implied fourth weight
  // positive.
  std::uniform_real_distribution<float> weight(0.0f, 0.33f), coordinate(-2.0f, 2.0f);
  std::uniform_int_distribution<int> list_bone(0, 3);
  for (uint32_t r = 0; r < records; ++r) {
    MeshSkinWeight record;
    for (uint8_t& b : record.bones) b = static_cast<uint8_t>(list_bone(random));
    for (float& w : record.weights) w = weight(random);
    geom.skin_weights.push_back(record);
  }
  geom.skin_weight_count = records;
  for (uint32_t k = 0; k < vertices; ++k) {
    MeshPosition& p = geom.positions[k];
    p = {coordinate(random), coordinate(random), coordinate(random), 0};
    const uint32_t record = k % records;
    // The record index is stored as raw bits in w, not converted to a float, and SkinRecordIndex
    // reads it back. With 9 records, vertex 10 uses record 1.
    std::memcpy(&p.w, &record, sizeof record);
  }
  return made;
}

TEST(MeshSkinningTest, MatchesEigenBlendingEveryVertexForOneTwoAndFourWeights) {
  std::mt19937 random(7);
  SkinnedFixture fixture = MakeFixture(random, 40, 9);
  MeshObject& mesh = *fixture.mesh;
  MeshLOD& lod = *mesh.GetLOD(0);
  MeshGeometry& geom = lod.GetGeomForLoad(0);

  // One transform for each entry of the geometry's bone list, four here, although the skeleton has
  // six bones.
  std::vector<BoneMatrix> transforms(geom.skin_bones.size());
  ASSERT_TRUE(mesh.ComputeSkinningTransforms(geom, fixture.bones, transforms));
  std::vector<Affine> skinning;
  for (uint16_t bone : geom.skin_bones) {
    // The inverse bind takes a vertex from the mesh into the bone's space and the pose takes it
    // out again. The results stand in list order, so the bone numbers of a record index them
    // directly.
    skinning.push_back(ToEigen(fixture.bones[bone]) * fixture.bind[bone].inverse());
  }

  // No influences blends the first bone alone, as one does.
  for (uint8_t count : {0, 1, 2, 4}) {
    SCOPED_TRACE(static_cast<int>(count));
    geom.max_influences = count;
    std::vector<MeshPosition> out(geom.vertex_count);
    ASSERT_EQ(mesh.ComputeSkinnedPositions(lod, 0, transforms, out), geom.vertex_count);
    // Any lock the call takes on the LOD has to be given back by the time it returns.
    EXPECT_EQ(lod.GetLockCount(), 0);
    for (uint32_t k = 0; k < geom.vertex_count; ++k) {
      const MeshPosition& p = geom.positions[k];
      const MeshSkinWeight& record = geom.skin_weights[SkinRecordIndex(p)];
      // Three weights are stored and the fourth is what is missing to 1: 0.2, 0.3 and 0.1 leave
      // 0.4.
      const double w[4] = {
          record.weights[0], record.weights[1], record.weights[2],
          1.0 - (double{record.weights[0]} + record.weights[1] + record.weights[2])};
      const Eigen::Vector3d position(p.x, p.y, p.z);
      Eigen::Vector3d want = Eigen::Vector3d::Zero();
      if (count <= 1) {
        want = skinning[record.bones[0]] * position;  // the weights are not looked at
      } else {
        // With a count of 2 the first two weights are used as they are, without scaling them up to
        // a sum of 1. Weights 0.2 and 0.3 give 0.2 * a + 0.3 * b.
        for (uint32_t j = 0; j < count; ++j) want += w[j] * (skinning[record.bones[j]] * position);
      }
      EXPECT_NEAR(out[k].x, want.x(), 2e-4) << k;
      EXPECT_NEAR(out[k].y, want.y(), 2e-4) << k;
      EXPECT_NEAR(out[k].z, want.z(), 2e-4) << k;
      // The output keeps the record index in w, so skinned positions can still be matched to their
      // weights.
      EXPECT_EQ(SkinRecordIndex(out[k]), SkinRecordIndex(p));
    }
  }
}

TEST(MeshSkinningTest, WritesNothingIntoTooShortArraysOrWithoutASkeleton) {
  std::mt19937 random(3);
  SkinnedFixture fixture = MakeFixture(random, 2000, 1500);  // blended on the heap
  MeshObject& mesh = *fixture.mesh;
  MeshLOD& lod = *mesh.GetLOD(0);
  const MeshGeometry& geom = lod.GetGeom(0);
  std::vector<BoneMatrix> transforms(geom.skin_bones.size());
  // Room for three transforms, but the bone list has four entries.
  EXPECT_FALSE(mesh.ComputeSkinningTransforms(geom, fixture.bones, std::span(transforms).first(3)));
  // Five poses cover bones 0 to 4, and the bone list names bone 5.
  EXPECT_FALSE(mesh.ComputeSkinningTransforms(geom, std::span(fixture.bones).first(5), transforms));
  // Valid transforms are needed from here on, so that the zero results below come from the
  // argument under test.
  ASSERT_TRUE(mesh.ComputeSkinningTransforms(geom, fixture.bones, transforms));

  std::vector<MeshPosition> out(geom.vertex_count);
  EXPECT_EQ(mesh.ComputeSkinnedPositions(lod, 0, transforms, out), 2000u);
  // One element short gives 0 and not 1999: the output has to hold the whole geometry.
  EXPECT_EQ(mesh.ComputeSkinnedPositions(lod, 0, transforms, std::span(out).first(1999)), 0u);
  EXPECT_EQ(mesh.ComputeSkinnedPositions(lod, 0, std::span(transforms).first(3), out), 0u);
  // The LOD has a single geometry, so index 1 is out of range.
  EXPECT_EQ(mesh.ComputeSkinnedPositions(lod, 1, transforms, out), 0u);
  EXPECT_EQ(lod.GetLockCount(), 0);

  // The same arguments succeeded above with the fixture's mesh; the missing skeleton is the
  // difference.
  MeshObject bare;
  EXPECT_FALSE(bare.ComputeSkinningTransforms(geom, fixture.bones, transforms));
}

}  // namespace
}  // namespace tsr
