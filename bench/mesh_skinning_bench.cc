// Skinned positions of one geometry as large as a geometry may be (kMaxGeometryVertices: its
// triangles name positions with 16-bit indices), one skin record per ten vertices over 64 bones.
// Every side starts from the same skinning matrices and writes the same four floats per vertex
// (the fourth keeps the record index), and its output is checked against ours before timing.
// - ours: MeshObject::ComputeSkinnedPositions. The mesh is built at run time, so it checks every
//   record's bones and every vertex's record index; it blends each record's four matrices once
//   (into a buffer it allocates per call) and transforms each vertex by its record's blend.
// - Eigen, per vertex: the usual loop, blending the four matrices of every vertex and
//   transforming it.
// - Eigen, per record: ours' two steps without the checks, its blend buffer allocated per pass
//   as ours is.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "system/core/ref_count.h"
#include "visual/objects/mesh/draw/mesh_skinning.h"
#include "visual/objects/mesh/mesh_lod.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"

namespace {

constexpr uint32_t kVertices = tsr::kMaxGeometryVertices;
constexpr uint32_t kRecords = kVertices / 10;
constexpr uint32_t kBones = 64;

using Matrix3x4 = Eigen::Matrix<float, 3, 4>;
using Matrices = std::vector<Matrix3x4, Eigen::aligned_allocator<Matrix3x4>>;

struct Rig {
  // False when the mesh refused the geometry: nothing below is set.
  bool made = false;
  tsr::RefPtr<tsr::MeshObject> mesh;
  std::vector<tsr::BoneMatrix> transforms;
  Matrices eigen;
  // Ours' output, which the other sides must match.
  std::vector<tsr::MeshPosition> expected;
};

Rig MakeRig() {
  Rig rig;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), weight(0.0f, 0.33f);
  rig.mesh = tsr::RefPtr<tsr::MeshObject>(new tsr::MeshObject);
  const uint32_t geoms[] = {1};
  const uint32_t vertices[] = {kVertices}, indices[] = {0}, slot[] = {0};
  if (!rig.mesh->AllocateLODs(geoms, 1, 0, 0) ||
      !rig.mesh->InitLODGeoms(0, vertices, indices, {}, {}, slot, nullptr)) {
    return rig;
  }
  auto skeleton = std::make_unique<tsr::Skeleton>();
  skeleton->Allocate(kBones);
  skeleton->InvertBindPose();
  rig.mesh->SetSkeleton(std::move(skeleton));

  tsr::MeshGeometry& geom = rig.mesh->GetLOD(0)->GetGeomForLoad(0);
  if (geom.positions.size() != kVertices) return rig;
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
  if (!rig.mesh->ComputeSkinningTransforms(geom, bones, rig.transforms)) return rig;
  for (const tsr::BoneMatrix& t : rig.transforms) {
    Matrix3x4 m;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) m(i, j) = t.rows[i][j];
    }
    rig.eigen.push_back(m);
  }
  rig.expected.resize(kVertices);
  rig.made = rig.mesh->ComputeSkinnedPositions(*rig.mesh->GetLOD(0), 0, rig.transforms,
                                               rig.expected) == kVertices;
  return rig;
}

Rig& TheRig() {
  static Rig rig = MakeRig();
  return rig;
}

// Null, after skipping the benchmark, when the rig could not be made.
Rig* RigFor(benchmark::State& state) {
  Rig& rig = TheRig();
  if (rig.made) return &rig;
  state.SkipWithError("the mesh refused the geometry or could not skin it");
  return nullptr;
}

bool MatchesOurs(const Rig& rig, const std::vector<tsr::MeshPosition>& out) {
  for (uint32_t v = 0; v < kVertices; ++v) {
    const tsr::MeshPosition& a = out[v];
    const tsr::MeshPosition& b = rig.expected[v];
    if (std::fabs(a.x - b.x) > 1e-4f || std::fabs(a.y - b.y) > 1e-4f ||
        std::fabs(a.z - b.z) > 1e-4f || std::memcmp(&a.w, &b.w, sizeof a.w) != 0) {
      return false;
    }
  }
  return true;
}

tsr::MeshPosition Transform(const Matrix3x4& m, const tsr::MeshPosition& p) {
  const Eigen::Vector3f q = m * Eigen::Vector4f(p.x, p.y, p.z, 1.0f);
  return {q.x(), q.y(), q.z(), p.w};
}

Matrix3x4 Blend(const Matrices& bones, const tsr::MeshSkinWeight& record) {
  const float w3 = 1.0f - (record.weights[0] + record.weights[1] + record.weights[2]);
  return record.weights[0] * bones[record.bones[0]] + record.weights[1] * bones[record.bones[1]] +
         record.weights[2] * bones[record.bones[2]] + w3 * bones[record.bones[3]];
}

void EigenPerVertex(const Rig& rig, std::vector<tsr::MeshPosition>& out) {
  const tsr::MeshGeometry& geom = rig.mesh->GetLOD(0)->GetGeom(0);
  for (uint32_t v = 0; v < kVertices; ++v) {
    const tsr::MeshPosition& p = geom.positions[v];
    out[v] = Transform(Blend(rig.eigen, geom.skin_weights[tsr::SkinRecordIndex(p)]), p);
  }
}

void EigenPerRecord(const Rig& rig, std::vector<tsr::MeshPosition>& out) {
  const tsr::MeshGeometry& geom = rig.mesh->GetLOD(0)->GetGeom(0);
  Matrices blended(kRecords);
  for (uint32_t r = 0; r < kRecords; ++r) blended[r] = Blend(rig.eigen, geom.skin_weights[r]);
  for (uint32_t v = 0; v < kVertices; ++v) {
    const tsr::MeshPosition& p = geom.positions[v];
    out[v] = Transform(blended[tsr::SkinRecordIndex(p)], p);
  }
}

void BM_OurSkinnedPositions(benchmark::State& state) {
  Rig* rig = RigFor(state);
  if (rig == nullptr) return;
  std::vector<tsr::MeshPosition> out(kVertices);
  tsr::MeshLOD& lod = *rig->mesh->GetLOD(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig->mesh->ComputeSkinnedPositions(lod, 0, rig->transforms, out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

template <void (*kSkin)(const Rig&, std::vector<tsr::MeshPosition>&)>
void BM_Eigen(benchmark::State& state) {
  Rig* rig = RigFor(state);
  if (rig == nullptr) return;
  std::vector<tsr::MeshPosition> out(kVertices);
  kSkin(*rig, out);
  if (!MatchesOurs(*rig, out)) {
    state.SkipWithError("Eigen's positions differ from ours");
    return;
  }
  for (auto _ : state) {
    kSkin(*rig, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}

}  // namespace

BENCHMARK(BM_OurSkinnedPositions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Eigen<EigenPerVertex>)->Name("BM_EigenBlendPerVertex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Eigen<EigenPerRecord>)->Name("BM_EigenBlendPerRecord")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
