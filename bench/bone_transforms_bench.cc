// Bone matrices of a 384-bone skeleton from one pose: ours against GLM composing the same
// hierarchy with glm::mat4, without masks and with every fourth bone kept or overridden. GLM is
// built for the baseline instruction set, as the engine is; ours also picks AVX2 at run time.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "visual/objects/skeleton/skeleton.h"

namespace {

using tsr::BonePose;
using tsr::kMaxBones;

// The same skeleton data in the form each side needs. block.overrides points into the buffer of
// overrides, so a Rig may be moved but a copy would still point at the first one's matrices.
struct Rig {
  tsr::Skeleton skeleton;
  std::vector<int32_t> parents;
  std::vector<BonePose> poses;
  tsr::BoneOverrideBlock block;
  std::vector<tsr::Matrix34> overrides;
  std::vector<glm::mat4> glm_overrides;
};

Rig MakeRig() {
  Rig rig;
  // The fixed seed gives each benchmark the same rig.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  rig.skeleton.Allocate(kMaxBones);
  // A parent's index is below its child's, since it is either k - 1 or a remainder of k.
  // ComposeGlm relies on this to finish in one forward pass.
  for (uint32_t k = 0; k < kMaxBones; ++k) {
    // Chains as in a body: most bones follow their parent directly.
    const int32_t parent = k == 0              ? -1
                           : random() % 4 != 0 ? static_cast<int32_t>(k - 1)
                                               : static_cast<int32_t>(random() % k);
    // glm::quat takes w first while BonePose is filled x, y, z, w. Normalizing matters because
    // only a unit quaternion turns into a pure rotation matrix.
    glm::quat q = glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
    BonePose pose;
    pose.rotation = {q.x, q.y, q.z, q.w};
    pose.translation = {unit(random), unit(random), unit(random)};
    rig.skeleton.SetBone(k, "bone", parent, pose);
    // Read back from the skeleton, so that GLM walks the hierarchy the skeleton really holds.
    rig.parents.push_back(rig.skeleton.GetParent(static_cast<int32_t>(k)));
    rig.poses.push_back(pose);
    tsr::Matrix34 m;
    m.SetIdentity();
    m.position = {0.0f, 0.1f, 0.0f};
    rig.overrides.push_back(m);
    // GLM fills matrices column by column, so the last four numbers are the translation (0, 0.1,
    // 0), equal to the Matrix34 above.
    rig.glm_overrides.push_back(glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0, 1));
    // One bit per bone in 64-bit words: bone 69 has remainder 1 and sets bit 5 of word 1. The two
    // remainders differ, so no bone is both kept and overridden.
    if (k % 4 == 1) rig.block.keep_mask[k / 64] |= uint64_t{1} << (k % 64);
    if (k % 4 == 3) rig.block.override_mask[k / 64] |= uint64_t{1} << (k % 64);
  }
  // Set only after the loop, because push_back may move the buffer while it grows.
  rig.block.overrides = rig.overrides.data();
  return rig;
}

glm::mat4 Local(const BonePose& pose) {
  const glm::quat q(pose.rotation.w, pose.rotation.x, pose.rotation.y, pose.rotation.z);
  glm::mat4 m = glm::mat4_cast(q);
  m[3] = glm::vec4(pose.translation.x, pose.translation.y, pose.translation.z, 1.0f);
  return m;
}

// Bone 0 has no parent and neither mask bit, so it is handled before the loop. With masks on, a
// kept bone's entry in out stays as the caller left it, and its children still multiply by it.
void ComposeGlm(const Rig& rig, bool masks, std::vector<glm::mat4>& out) {
  out[0] = Local(rig.poses[0]);
  for (uint32_t k = 1; k < kMaxBones; ++k) {
    if (masks && tsr::BoneOverrideBlock::Test(rig.block.keep_mask, k)) continue;
    out[k] = out[rig.parents[k]] * Local(rig.poses[k]);
    if (masks && tsr::BoneOverrideBlock::Test(rig.block.override_mask, k)) {
      // Multiplying on the right applies the override in the bone's own space, and doing it here,
      // before any child is reached, passes it on to the children.
      out[k] = out[k] * rig.glm_overrides[k];
    }
  }
}

void BM_BoneTransforms_Ours(benchmark::State& state) {
  const Rig rig = MakeRig();
  const bool masks = state.range(0) != 0;
  std::vector<tsr::Matrix34> out(kMaxBones);
  for (auto _ : state) {
    // A null block stands for the run without masks, argument 0.
    rig.skeleton.ComputeBoneTransforms(masks ? &rig.block : nullptr, rig.poses.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    // Together with DoNotOptimize on the pointer, this forces the matrices to be really written in
    // each round.
    benchmark::ClobberMemory();
  }
  // Items are bones, and kept bones count too, so rates with and without masks share one base.
  state.SetItemsProcessed(state.iterations() * kMaxBones);
}
BENCHMARK(BM_BoneTransforms_Ours)->Arg(0)->Arg(1);

// The form every x86-64 processor runs, for processors without AVX2.
void BM_BoneTransforms_OursBaseline(benchmark::State& state) {
  const Rig rig = MakeRig();
  const bool masks = state.range(0) != 0;
  std::vector<tsr::Matrix34> out(kMaxBones);
  for (auto _ : state) {
    // Names the instruction set explicitly instead of leaving the choice to the processor check at
    // run time.
    rig.skeleton.ComputeBoneTransformsWith(tsr::BoneIsa::kBaseline, masks ? &rig.block : nullptr,
                                           rig.poses.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaxBones);
}
BENCHMARK(BM_BoneTransforms_OursBaseline)->Arg(0)->Arg(1);

void BM_BoneTransforms_Glm(benchmark::State& state) {
  const Rig rig = MakeRig();
  const bool masks = state.range(0) != 0;
  // Allocated once outside the loop, as in the other two benchmarks, so allocation is not timed.
  std::vector<glm::mat4> out(kMaxBones);
  for (auto _ : state) {
    ComposeGlm(rig, masks, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaxBones);
}
BENCHMARK(BM_BoneTransforms_Glm)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
