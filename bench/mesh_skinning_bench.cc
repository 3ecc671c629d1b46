// Skinned positions of 10^5 vertices sharing 10^4 four-weight skin records over 64 bones: ours
// (MeshObject::ComputeSkinnedPositions, one blend per record) against Eigen blending the four
// matrices of every vertex and transforming it, from the same skinning matrices.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "system/core/ref_count.h"
#include "visual/objects/mesh/draw/mesh_skinning.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"

namespace {

constexpr uint32_t kVertices = 100000;
constexpr uint32_t kRecords = 10000;
constexpr uint32_t kBones = 64;

using Matrix3x4 = Eigen::Matrix<float, 3, 4>;

struct Rig {
  tsr::RefPtr<tsr::MeshObject> mesh;
  std::vector<tsr::BoneMatrix> transforms;
  std::vector<Matrix3x4, Eigen::aligned_allocator<Matrix3x4>> eigen;
};

Rig MakeRig() {
  Rig rig;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), weight(0.0f, 0.33f);
  rig.mesh = tsr::RefPtr<tsr::MeshObject>(new tsr::MeshObject);
  const uint32_t geoms[] = {1};
  rig.mesh->AllocateLODs(geoms, 1, 0, 0);
  const uint32_t vertices[] = {kVertices}, indices[] = {0}, slot[] = {0};
  rig.mesh->InitLODGeoms(0, vertices, indices, {}, {}, slot, nullptr);
  auto skeleton = std::make_unique<tsr::Skeleton>();
  skeleton->Allocate(kBones);
  skeleton->InvertBindPose();
  rig.mesh->SetSkeleton(std::move(skeleton));

  tsr::MeshGeometry& geom = rig.mesh->GetLOD(0)->GetGeomForLoad(0);
  geom.skinned = true;
  geom.max_influences = 4;
  for (uint16_t b = 0; b < kBones; ++b) geom.skin_bones.push_back(b);
  for (uint32_t r = 0; r < kRecords; ++r) {
    tsr::MeshSkinWeight record;
    for (uint8_t& b : record.bones) b = static_cast<uint8_t>(random() % kBones);
    for (float& w : record.weights) w = weight(random);
    geom.skin_weights.push_back(record);
  }
  geom.skin_weight_count = kRecords;
  for (uint32_t v = 0; v < kVertices; ++v) {
    tsr::MeshPosition& p = geom.positions[v];
    p = {unit(random), unit(random), unit(random), 0};
    const uint32_t record = static_cast<uint32_t>(random() % kRecords);
    std::memcpy(&p.w, &record, sizeof record);
  }

  std::vector<tsr::Matrix34> bones(kBones);
  for (tsr::Matrix34& m : bones) {
    tsr::Quaternion q{unit(random), unit(random), unit(random), unit(random)};
    const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = {q.x * n, q.y * n, q.z * n, q.w * n};
    q.ToMatrix34(m, {unit(random), unit(random), unit(random)});
  }
  rig.transforms.resize(kBones);
  rig.mesh->ComputeSkinningTransforms(geom, bones, rig.transforms);
  for (const tsr::BoneMatrix& t : rig.transforms) {
    Matrix3x4 m;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) m(i, j) = t.rows[i][j];
    }
    rig.eigen.push_back(m);
  }
  return rig;
}

Rig& TheRig() {
  static Rig rig = MakeRig();
  return rig;
}

void BM_OurSkinnedPositions(benchmark::State& state) {
  Rig& rig = TheRig();
  std::vector<tsr::MeshPosition> out(kVertices);
  tsr::MeshLOD& lod = *rig.mesh->GetLOD(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.mesh->ComputeSkinnedPositions(lod, 0, rig.transforms, out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_EigenBlendPerVertex(benchmark::State& state) {
  Rig& rig = TheRig();
  const tsr::MeshGeometry& geom = rig.mesh->GetLOD(0)->GetGeom(0);
  std::vector<Eigen::Vector3f> out(kVertices);
  for (auto _ : state) {
    for (uint32_t v = 0; v < kVertices; ++v) {
      const tsr::MeshPosition& p = geom.positions[v];
      const tsr::MeshSkinWeight& record = geom.skin_weights[tsr::SkinRecordIndex(p)];
      const float w3 = 1.0f - (record.weights[0] + record.weights[1] + record.weights[2]);
      const Matrix3x4 blended = record.weights[0] * rig.eigen[record.bones[0]] +
                                record.weights[1] * rig.eigen[record.bones[1]] +
                                record.weights[2] * rig.eigen[record.bones[2]] +
                                w3 * rig.eigen[record.bones[3]];
      out[v] = blended * Eigen::Vector4f(p.x, p.y, p.z, 1.0f);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

}  // namespace

BENCHMARK(BM_OurSkinnedPositions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenBlendPerVertex)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
