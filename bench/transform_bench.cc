// Our transform math against Eigen on the same batches: the product that
// expresses one transform in another's frame, the inverse of a transform
// (orthogonal axes, and general axes), and quaternion to rotation matrix.
// Eigen holds the same numbers as column-vector transforms (its rotation is
// our axes transposed), so both sides do the same work.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <Eigen/Dense>

#include "system/math/math_types.h"
#include "system/math/transform_math.h"

namespace {

// Each benchmark reads one batch of 1024 inputs, made from a fixed seed and held in the layout of
// the side under test, and writes the results to an output vector sized before timing starts. The
// two transform sets are built on first use and then shared, while the quaternions are generated
// again for each benchmark call. One timed iteration covers the whole batch, and Finish turns
// iterations into items so that the pairs compare per element. DoNotOptimize and ClobberMemory
// after each pass force the results to be really stored.
constexpr size_t kBatch = 1024;

struct EigenTransform {
  Eigen::Matrix3f linear;
  Eigen::Vector3f translation;
};

struct Data {
  std::vector<tsr::Matrix34> ours;
  std::vector<EigenTransform> theirs;
};

// Rotations with per-axis scale (rows pairwise orthogonal), or general axes.
Data MakeTransforms(bool orthogonal) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Data d;
  for (size_t i = 0; i < kBatch; ++i) {
    Eigen::Matrix3f axes;  // rows are our axes
    if (orthogonal) {
      // The order in which the draws reach the arguments is up to the compiler, yet both sides
      // stay equal because both are filled from the same axes and p.
      const Eigen::Quaternionf q = Eigen::Quaternionf(u(gen), u(gen), u(gen), u(gen)).normalized();
      // Factors lie between 0.5 and 2.5, so no axis collapses to zero length and the transform
      // stays invertible.
      const Eigen::Vector3f scale(1.5f + u(gen), 1.5f + u(gen), 1.5f + u(gen));
      // The diagonal matrix stands on the left, so it scales whole rows: the axes get different
      // lengths but stay perpendicular. On the right it would scale columns and break that.
      axes = scale.asDiagonal() * q.toRotationMatrix().transpose();
    } else {
      // Diagonal entries fall between 1 and 3 and the others between -1 and 1, so the rows are in
      // general not perpendicular.
      axes =
          Eigen::Matrix3f::NullaryExpr([&] { return u(gen); }) + 2.0f * Eigen::Matrix3f::Identity();
    }
    const Eigen::Vector3f p(u(gen) * 10, u(gen) * 10, u(gen) * 10);
    d.ours.push_back({{{axes(0, 0), axes(0, 1), axes(0, 2)},
                       {axes(1, 0), axes(1, 1), axes(1, 2)},
                       {axes(2, 0), axes(2, 1), axes(2, 2)}},
                      {p.x(), p.y(), p.z()}});
    // The transpose turns our axis rows into columns, so linear * v + translation gives the same
    // point as our row vector times axes plus p.
    d.theirs.push_back({axes.transpose(), p});
  }
  return d;
}

const Data& OrthogonalAxes() {
  // The library may call a benchmark function several times while it settles the iteration count;
  // the static keeps the batch from being rebuilt each time.
  static const Data data = MakeTransforms(true);
  return data;
}

const Data& General() {
  static const Data data = MakeTransforms(false);
  return data;
}

void Finish(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void BM_MultiplyTransformsTsr(benchmark::State& state) {
  const auto& in = OrthogonalAxes().ours;
  std::vector<tsr::Matrix34> out(kBatch);
  for (auto _ : state) {
    // Element i is paired with its mirror, 0 with 1023 and 511 with 512, so the two operands are
    // always different transforms.
    for (size_t i = 0; i < kBatch; ++i) tsr::MultiplyTransforms(in[i], out[i], in[kBatch - 1 - i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_MultiplyTransformsEigen(benchmark::State& state) {
  const auto& in = OrthogonalAxes().theirs;
  std::vector<EigenTransform> out(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      const EigenTransform& a = in[i];
      const EigenTransform& b = in[kBatch - 1 - i];
      // This is the transpose and not the inverse, so scale is multiplied in and not divided out:
      // an axis of length 2 against itself gives 4. noalias skips a temporary, which is valid
      // because out shares no storage with the inputs.
      out[i].linear.noalias() = a.linear.transpose() * b.linear;
      out[i].translation.noalias() = a.linear.transpose() * (b.translation - a.translation);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void InvertTsr(benchmark::State& state, const Data& data) {
  const auto& in = data.ours;
  std::vector<tsr::Matrix34> out(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) tsr::Matrix34::Invert(in[i], out[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void InvertEigen(benchmark::State& state, const Data& data) {
  const auto& in = data.theirs;
  std::vector<EigenTransform> out(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      out[i].linear = in[i].linear.inverse();
      // Uses the inverse written just above, so the order matters. With a scale of 2 and a
      // translation of 6, the inverse has scale 0.5 and translation -3.
      out[i].translation.noalias() = -(out[i].linear * in[i].translation);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_InvertOrthogonalTsr(benchmark::State& state) {
  InvertTsr(state, OrthogonalAxes());
}
void BM_InvertOrthogonalEigen(benchmark::State& state) {
  InvertEigen(state, OrthogonalAxes());
}
void BM_InvertGeneralTsr(benchmark::State& state) {
  InvertTsr(state, General());
}
void BM_InvertGeneralEigen(benchmark::State& state) {
  InvertEigen(state, General());
}

// The seed is fixed, so each call returns the same list and both quaternion benchmarks convert
// equal rotations.
std::vector<tsr::Quaternion> Quaternions() {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<tsr::Quaternion> q;
  for (size_t i = 0; i < kBatch; ++i) {
    const Eigen::Quaternionf e = Eigen::Quaternionf(u(gen), u(gen), u(gen), u(gen)).normalized();
    q.push_back({e.x(), e.y(), e.z(), e.w()});
  }
  return q;
}

void BM_QuaternionToMatrixTsr(benchmark::State& state) {
  const std::vector<tsr::Quaternion> in = Quaternions();
  std::vector<tsr::Matrix33> out(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) in[i].ToMatrix33(out[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void BM_QuaternionToMatrixEigen(benchmark::State& state) {
  std::vector<Eigen::Quaternionf> in;
  // Eigen's constructor takes w first, while our type is filled as x, y, z, w.
  for (const tsr::Quaternion& q : Quaternions()) in.emplace_back(q.w, q.x, q.y, q.z);
  std::vector<Eigen::Matrix3f> out(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) out[i] = in[i].toRotationMatrix();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}

BENCHMARK(BM_MultiplyTransformsTsr);
BENCHMARK(BM_MultiplyTransformsEigen);
BENCHMARK(BM_InvertOrthogonalTsr);
BENCHMARK(BM_InvertOrthogonalEigen);
BENCHMARK(BM_InvertGeneralTsr);
BENCHMARK(BM_InvertGeneralEigen);
BENCHMARK(BM_QuaternionToMatrixTsr);
BENCHMARK(BM_QuaternionToMatrixEigen);

}  // namespace

// Defines main, so it has to stay outside the namespace.
BENCHMARK_MAIN();
