// Bone matrices against Eigen composing the same random hierarchies, with keep and override
// bits; the inverse bind matrices; the bone limit.

#include "visual/objects/skeleton/skeleton.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <random>
#include <vector>

namespace tsr {
namespace {

using Affine = Eigen::Transform<double, 3, Eigen::Affine>;

// Eigen's quaternion constructor takes w first, while the pose stores it last. The rotation must
// already be a unit quaternion, because toRotationMatrix does not normalize; MakeSkeleton does
// that before it fills a pose.
Affine ToEigen(const BonePose& pose) {
  const Eigen::Quaterniond q(pose.rotation.w, pose.rotation.x, pose.rotation.y, pose.rotation.z);
  Affine a = Affine::Identity();
  a.linear() = q.toRotationMatrix();
  a.translation() = Eigen::Vector3d(pose.translation.x, pose.translation.y, pose.translation.z);
  return a;
}

// Engine rows are the images of the unit axes: row i of the axes is column i of Eigen's linear
// part.
Affine ToEigen(const Matrix34& m) {
  Affine a = Affine::Identity();
  const Vector3* rows[3] = {&m.axes.right, &m.axes.up, &m.axes.forward};
  for (int i = 0; i < 3; ++i)
    a.linear().col(i) = Eigen::Vector3d(rows[i]->x, rows[i]->y, rows[i]->z);
  a.translation() = Eigen::Vector3d(m.position.x, m.position.y, m.position.z);
  return a;
}

// Either test is enough. isApprox scales the tolerance with the size of the matrices, so a bone
// far from the origin may be off by more, while the second test bounds the absolute difference of
// every entry.
void ExpectNear(const Matrix34& ours, const Affine& theirs, double tolerance, uint32_t bone) {
  const Affine mine = ToEigen(ours);
  EXPECT_TRUE(mine.matrix().isApprox(theirs.matrix(), tolerance) ||
              (mine.matrix() - theirs.matrix()).cwiseAbs().maxCoeff() < tolerance)
      << "bone " << bone << "\n"
      << mine.matrix() << "\n\n"
      << theirs.matrix();
}

struct RandomSkeleton {
  Skeleton skeleton;
  std::vector<int32_t> parents;
  std::vector<BonePose> poses;
};

// Each parent index is below its bone's, so one pass in index order always finds the parent's
// matrix ready. Bone 0 is the only root and is handled first, which also keeps `random() % k` from
// dividing by zero. Allocate is checked with EXPECT because ASSERT cannot be used in a function
// that returns a value.
RandomSkeleton MakeSkeleton(std::mt19937& random, uint32_t count) {
  RandomSkeleton made;
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  EXPECT_TRUE(made.skeleton.Allocate(count));
  for (uint32_t k = 0; k < count; ++k) {
    // Half the bones follow their parent directly, the others hang anywhere above.
    const int32_t parent = k == 0         ? -1
                           : random() % 2 ? static_cast<int32_t>(k - 1)
                                          : static_cast<int32_t>(random() % k);
    Eigen::Quaternionf q(unit(random), unit(random), unit(random), unit(random));
    q.normalize();
    BonePose pose;
    pose.rotation = {q.x(), q.y(), q.z(), q.w()};
    pose.translation = {unit(random), unit(random), unit(random)};
    made.skeleton.SetBone(k, ("bone" + std::to_string(k)).c_str(), parent, pose);
    made.parents.push_back(parent);
    made.poses.push_back(pose);
  }
  return made;
}

// One generator runs through all four rounds, so each round gets a new hierarchy, and even and odd
// rounds alternate the instruction set where AVX2 is there.
TEST(SkeletonTransformsTest, MatchEigenOnBothPathsWithKeepAndOverrideBits) {
  std::mt19937 random(42);
  for (int round = 0; round < 4; ++round) {
    // Every instruction set the processor has, the baseline always.
    const BoneIsa isa =
        round % 2 == 0 || !BoneIsaSupported(BoneIsa::kAvx2) ? BoneIsa::kBaseline : BoneIsa::kAvx2;
    SCOPED_TRACE(isa == BoneIsa::kAvx2 ? "avx2" : "baseline");
    RandomSkeleton made = MakeSkeleton(random, kMaxBones);
    std::vector<Matrix34> out(kMaxBones);
    ASSERT_EQ(made.skeleton.ComputeBoneTransformsWith(isa, nullptr, made.poses.data(), out.data()),
              kMaxBones);
    std::vector<Affine> expected(kMaxBones);
    for (uint32_t k = 0; k < kMaxBones; ++k) {
      const Affine local = ToEigen(made.poses[k]);
      // Parent times local applies the local pose first, then everything above it. Bone 0 has
      // parent -1 and must not index the vector.
      expected[k] = k == 0 ? local : expected[made.parents[k]] * local;
      ExpectNear(out[k], expected[k], 1e-4, k);
    }

    // Every fourth bone kept (its old matrix stays), every fourth other one overridden.
    BoneOverrideBlock block;
    std::vector<Matrix34> overrides(kMaxBones);
    Matrix34 sentinel;
    sentinel.SetIdentity();
    sentinel.position = {100.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < kMaxBones; ++k) {
      overrides[k].SetIdentity();
      overrides[k].position = {0.0f, 0.5f, 0.0f};
      // Bit k % 64 of word k / 64 stands for bone k: bone 69 is bit 5 of word 1 and is kept, bone
      // 71 is bit 7 of word 1 and is overridden.
      if (k % 4 == 1) block.keep_mask[k / 64] |= uint64_t{1} << (k % 64);
      if (k % 4 == 3) block.override_mask[k / 64] |= uint64_t{1} << (k % 64);
      // Filling every entry, not just the kept ones, wipes the first pass, so a bone the second
      // call skipped by mistake cannot match with its old result.
      out[k] = sentinel;
    }
    block.overrides = overrides.data();
    made.skeleton.ComputeBoneTransformsWith(isa, &block, made.poses.data(), out.data());
    for (uint32_t k = 0; k < kMaxBones; ++k) {
      if (k % 4 == 1 && k != 0) {
        // Children of a kept bone hang from the matrix it kept, so the sentinel has to enter the
        // expected chain before later bones read it.
        expected[k] = ToEigen(sentinel);
      } else {
        const Affine local = ToEigen(made.poses[k]);
        expected[k] = k == 0 ? local : expected[made.parents[k]] * local;
        // The override multiplies on the right, so its 0.5 offset runs along the bone's own y
        // axis, and the bone's children inherit it.
        if (k % 4 == 3) expected[k] = expected[k] * ToEigen(overrides[k]);
      }
      ExpectNear(out[k], expected[k], 1e-4, k);
    }
  }
}

// Bone 1 names itself and bone 2 names a bone past the end; both become children of bone 0. Each
// pose moves 1 along x, so both end at 1 + 1 = 2.
TEST(SkeletonTransformsTest, ParentsNotBelowTheBoneHangFromTheRoot) {
  Skeleton skeleton;
  ASSERT_TRUE(skeleton.Allocate(3));
  BonePose pose;
  pose.translation = {1.0f, 0.0f, 0.0f};
  skeleton.SetBone(0, "root", -1, pose);
  skeleton.SetBone(1, "self", 1, pose);
  skeleton.SetBone(2, "later", 7, pose);
  EXPECT_EQ(skeleton.GetParent(1), 0);
  EXPECT_EQ(skeleton.GetParent(2), 0);
  EXPECT_EQ(skeleton.GetFirstChild(0), 1);
  EXPECT_EQ(skeleton.GetNextSibling(1), 2);
  BonePose poses[3] = {pose, pose, pose};
  Matrix34 out[3];
  ASSERT_EQ(skeleton.ComputeBoneTransforms(nullptr, poses, out), 3u);
  EXPECT_FLOAT_EQ(out[1].position.x, 2.0f);
  EXPECT_FLOAT_EQ(out[2].position.x, 2.0f);
}

// The tolerance is ten times wider than above, since the rounding of the bind matrix and of its
// inverse add up in the product.
TEST(SkeletonTransformsTest, BindPoseTimesItsInverseIsTheIdentityAndTheLimitHolds) {
  std::mt19937 random(7);
  RandomSkeleton made = MakeSkeleton(random, kMaxBones);
  made.skeleton.InvertBindPose();
  std::vector<Matrix34> bind(kMaxBones);
  made.skeleton.ComputeBoneTransforms(nullptr, made.skeleton.GetBindPoses(), bind.data());
  for (uint32_t k = 0; k < kMaxBones; ++k) {
    const BoneMatrix& inverse = made.skeleton.GetInverseBindMatrices()[k];
    Affine inv = Affine::Identity();
    for (int r = 0; r < 3; ++r) {
      // These rows are already laid out as Eigen's, with the translation in column 3, so they copy
      // straight over without the transposing that Matrix34 needs. The bottom row stays that of
      // the identity.
      for (int c = 0; c < 4; ++c) inv.matrix()(r, c) = inverse.rows[r][c];
    }
    ExpectNear(Matrix34{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}, ToEigen(bind[k]) * inv, 1e-3,
               k);
  }

  Skeleton one;
  ASSERT_TRUE(one.Allocate(1));
  BonePose pose;
  pose.translation = {0.0f, 2.0f, 0.0f};
  Matrix34 out[2];
  // A single bone may write only out[0]; the nines in out[1] show whether anything was stored past
  // it.
  out[1].position = {9.0f, 9.0f, 9.0f};
  EXPECT_EQ(one.ComputeBoneTransforms(nullptr, &pose, out), 1u);
  EXPECT_FLOAT_EQ(out[0].position.y, 2.0f);
  EXPECT_FLOAT_EQ(out[1].position.x, 9.0f);

  // A refused count leaves the skeleton as it was, with its one bone, whereas zero is a valid
  // count that empties it.
  EXPECT_FALSE(one.Allocate(kMaxBones + 1));
  EXPECT_EQ(one.GetBoneCount(), 1);
  EXPECT_TRUE(one.Allocate(0));
  EXPECT_EQ(one.GetBoneCount(), 0);
}

}  // namespace
}  // namespace tsr
