// The vector natives called through their ScriptArgs entries against GLM doing the same maths
// directly on the same batch: what the argument cells and the result rules cost on top of the
// arithmetic. Each pair is named Native/<name> and Glm/<name>.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/vector_api.h"
#include "support/script/script_module.h"
#include "system/math/math_types.h"

namespace {

using tsr::Funct;
using tsr::ScriptArgs;
using tsr::ScriptNative;
using tsr::Variable;

// A single fixture, built on first use and shared by all benchmarks, holds the inputs twice: as
// script variables and as GLM values copied from them. Native passes the variables to an entry
// through argument arrays and reads the answer from the function's result variable, while Glm runs
// a lambda on the copies. Both make one call per batch element and report items, so a pair differs
// only in how the operation is reached and carried out.
constexpr size_t kBatch = 1024;

// One VM with argument variables for a batch of calls: a vector and a second vector per call,
// one shared matrix and factor, and results of each kind.
struct Fixture {
  // Declared first, so it is built before and destroyed after the other members. The raw variable
  // pointers below are created through it, and the fixture never frees them.
  tsr::test::ScriptModule m;
  std::vector<Variable*> a;
  std::vector<Variable*> b;
  Variable* matrix;
  Variable* factor;
  Funct float_funct{tsr::FUNC_NATIVE | tsr::FUNC_STATIC, "float"};
  Funct vector_funct{tsr::FUNC_NATIVE | tsr::FUNC_STATIC, "vector"};
  std::vector<glm::vec3> ga;
  std::vector<glm::vec3> gb;
  glm::mat4x3 gmatrix{};

  Fixture() {
    tsr::ScriptContext* root = m.root();
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (size_t i = 0; i < kBatch; ++i) {
      a.push_back(NewVector(u(gen), u(gen), u(gen)));
      b.push_back(NewVector(u(gen), u(gen), u(gen)));
    }
    matrix = m.module()->NewVariable(root->vectorType, 0, 4, true, "m");
    // The matrix is an array of four vectors, read here as 12 consecutive floats.
    float* rows = tsr::CellFloats(matrix);
    for (int i = 0; i < 12; ++i) rows[i] = u(gen);
    // Each group of three floats becomes one GLM column: column 3 takes floats 9 to 11, which act
    // as the translation in Multiply4.
    for (int c = 0; c < 4; ++c)
      gmatrix[c] = glm::vec3(rows[3 * c], rows[3 * c + 1], rows[3 * c + 2]);
    factor = m.module()->NewVariable(root->floatType, 0, 1, true, "t");
    // The Glm/Lerp lambda repeats this number as a literal, so the two must change together.
    factor->value.f = 0.3f;
    // The GLM copies are read back from the cells and not drawn again, so both sides compute on
    // the same floats.
    for (size_t i = 0; i < kBatch; ++i) {
      const float* va = tsr::CellFloats(a[i]);
      const float* vb = tsr::CellFloats(b[i]);
      ga.emplace_back(va[0], va[1], va[2]);
      gb.emplace_back(vb[0], vb[1], vb[2]);
    }
    // Each call overwrites these results, so Native has to consume the value before the next call.
    float_funct.result = m.module()->NewVariable(root->floatType, 0, 1, true, "r");
    vector_funct.result = m.module()->NewVariable(root->vectorType, 0, 0, true, "r");
  }
  Variable* NewVector(float x, float y, float z) {
    Variable* v = m.module()->NewVariable(m.root()->vectorType, 0, 0, true, "v");
    float* f = tsr::CellFloats(v);
    f[0] = x;
    f[1] = y;
    f[2] = z;
    return v;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Second argument per call: 'b' the other vector, 'm' the matrix, 'n' none; third: the factor.
template <ScriptNative kNative, char kSecond, bool kFactor, bool kVectorResult>
void Native(benchmark::State& state) {
  Fixture& f = Shared();
  Funct* funct = kVectorResult ? &f.vector_funct : &f.float_funct;
  void* values[3] = {nullptr, f.matrix, f.factor};
  Variable* params[3] = {nullptr, f.matrix, f.factor};
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      values[0] = params[0] = f.a[i];
      if constexpr (kSecond == 'b') values[1] = params[1] = f.b[i];
      // Built anew for each call, so no call sees what the previous one left in the argument
      // object.
      ScriptArgs args{values, params};
      kNative(&args, funct);
      benchmark::DoNotOptimize(funct->result->value.bits);
      // A vector result is also read through its cells, so its first float counts as used.
      if constexpr (kVectorResult) benchmark::DoNotOptimize(*tsr::CellFloats(funct->result));
    }
  }
  // Marks the otherwise unused template parameter as used.
  static_cast<void>(kFactor);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

// Op returns its result by value, and the local copy is what DoNotOptimize keeps alive.
template <class Op>
void Glm(benchmark::State& state, Op op) {
  Fixture& f = Shared();
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      auto r = op(f, i);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

BENCHMARK(Native<tsr::VectorMethods::Length, 'n', false, false>)->Name("Native/Length");
BENCHMARK_CAPTURE(Glm, Length, [](Fixture& f, size_t i) {
  return glm::length(f.ga[i]);
})->Name("Glm/Length");
BENCHMARK(Native<tsr::VectorMethods::Dot, 'b', false, false>)->Name("Native/Dot");
BENCHMARK_CAPTURE(Glm, Dot, [](Fixture& f, size_t i) {
  return glm::dot(f.ga[i], f.gb[i]);
})->Name("Glm/Dot");
BENCHMARK(Native<tsr::VectorMethods::Normalized, 'n', false, true>)->Name("Native/Normalized");
BENCHMARK_CAPTURE(Glm, Normalized, [](Fixture& f, size_t i) {
  return glm::normalize(f.ga[i]);
})->Name("Glm/Normalized");
BENCHMARK(Native<tsr::VectorMethods::Lerp, 'b', true, true>)->Name("Native/Lerp");
BENCHMARK_CAPTURE(Glm, Lerp, [](Fixture& f, size_t i) {
  return f.ga[i] + (f.gb[i] - f.ga[i]) * 0.3f;
})->Name("Glm/Lerp");
BENCHMARK(Native<tsr::VectorMethods::Multiply4, 'm', false, true>)->Name("Native/Multiply4");
BENCHMARK_CAPTURE(Glm, Multiply4, [](Fixture& f, size_t i) {
  // With w set to 1 the fourth column is added once: x*c0 + y*c1 + z*c2 + c3.
  return f.gmatrix * glm::vec4(f.ga[i], 1.0f);
})->Name("Glm/Multiply4");

}  // namespace

BENCHMARK_MAIN();
