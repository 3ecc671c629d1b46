// The Math3D script natives called through their ScriptArgs entries, as the interpreter calls
// them (argument cells pointing at the script's storage, results into the function's result
// variable), against GLM doing the same maths directly on the same batches.
//
// GLM's affine transforms are 4x4 column-vector matrices; ours are 3x4 row-vector ones. Both
// sides compute the same numbers.

#define GLM_ENABLE_EXPERIMENTAL
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/intersect.hpp>
#include <random>
#include <vector>

#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/math3d/math3d_geometry.h"
#include "scriptapi/math3d/math3d_matrices.h"
#include "scriptapi/math3d/math3d_quaternions.h"
#include "support/script/script_module.h"

namespace {

using tsr::Funct;
using tsr::Matrix34;
using tsr::Quaternion;
using tsr::ScriptArgs;
using tsr::ScriptNative;
using tsr::Variable;
using tsr::Vector3;

// Items per timed iteration. The item counts multiply by it, so the reported rate is per matrix,
// quaternion or ray and not per batch.
constexpr size_t kBatch = 1024;

// The same inputs in two forms: index i of a g-prefixed array holds the GLM counterpart of index i
// in the array without the prefix. Anything added to one side must be pushed to the other in the
// same pass, or the two benchmarks of a pair stop working on equal data.
struct Batches {
  std::vector<Matrix34> a, b, out;
  std::vector<glm::mat4> ga, gb, gout;
  std::vector<Quaternion> qa, qb, qout;
  std::vector<glm::quat> gqa, gqb, gqout;
  std::vector<Vector3> angles, origins, directions;
  std::vector<glm::vec3> gangles, gorigins, gdirections;
};

// Lays the three axes and the position out as four GLM columns. The fourth components are 0 for
// the axes and 1 for the position, which makes the result a proper affine matrix;
// glm::affineInverse depends on that.
glm::mat4 ToGlm(const Matrix34& m) {
  // Our rows are GLM's columns.
  return glm::mat4(glm::vec4(m.axes.right.x, m.axes.right.y, m.axes.right.z, 0.0f),
                   glm::vec4(m.axes.up.x, m.axes.up.y, m.axes.up.z, 0.0f),
                   glm::vec4(m.axes.forward.x, m.axes.forward.y, m.axes.forward.z, 0.0f),
                   glm::vec4(m.position.x, m.position.y, m.position.z, 1.0f));
}

// Fills the batches once, from a fixed seed, and hands out a const reference. The benchmarks copy
// it before their loops, so the results they write stay in their own copy and the next benchmark
// starts from the same inputs.
const Batches& GetBatches() {
  static const Batches batches = [] {
    Batches d;
    std::mt19937 gen(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (size_t i = 0; i < kBatch; ++i) {
      const glm::quat r = glm::normalize(glm::quat(u(gen), u(gen), u(gen), u(gen)));
      const glm::quat s = glm::normalize(glm::quat(u(gen), u(gen), u(gen), u(gen)));
      // Copied component by component by name, so the two quaternion types need not agree on where
      // they store w.
      const Quaternion qr{r.x, r.y, r.z, r.w};
      const Quaternion qs{s.x, s.y, s.z, s.w};
      Matrix34 a, b;
      // A unit quaternion yields a pure rotation and the offset adds a translation of up to 10 per
      // axis, so the matrices are rigid. BM_MatrixInvMultiply4_Glm needs this, because it uses the
      // transpose as the inverse rotation.
      qr.ToMatrix34(a, {u(gen) * 10.0f, u(gen) * 10.0f, u(gen) * 10.0f});
      qs.ToMatrix34(b, {u(gen) * 10.0f, u(gen) * 10.0f, u(gen) * 10.0f});
      d.a.push_back(a);
      d.b.push_back(b);
      d.ga.push_back(ToGlm(a));
      d.gb.push_back(ToGlm(b));
      d.qa.push_back(qr);
      d.qb.push_back(qs);
      d.gqa.push_back(r);
      d.gqb.push_back(s);
      // Degrees, in the order yaw, pitch, roll, as BM_AnglesToMatrix_Glm reads them. The pitch
      // stops at 89 either way, short of 90, where yaw and roll would turn about the same axis.
      const Vector3 angles{u(gen) * 180.0f, u(gen) * 89.0f, u(gen) * 180.0f};
      d.angles.push_back(angles);
      d.gangles.push_back({angles.x, angles.y, angles.z});
      const Vector3 origin{u(gen) * 5.0f, u(gen) * 5.0f, u(gen) * 5.0f};
      // glm::intersectRaySphere expects a unit direction. Origins reach 5 per axis while the
      // sphere's radius is 2, so rays can start inside or outside it.
      const glm::vec3 direction = glm::normalize(glm::vec3(u(gen), u(gen), u(gen)));
      d.origins.push_back(origin);
      d.gorigins.push_back({origin.x, origin.y, origin.z});
      d.directions.push_back({direction.x, direction.y, direction.z});
      d.gdirections.push_back(direction);
    }
    // Sized here so that the timed loops store by index and allocate nothing.
    d.out.resize(kBatch);
    d.gout.resize(kBatch);
    d.qout.resize(kBatch);
    d.gqout.resize(kBatch);
    return d;
  }();
  return batches;
}

// A script call site: argument variables whose storage pointers the loop points at each item.
class NativeSite {
 public:
  // With a float result variable, for natives that return one.
  explicit NativeSite(bool float_result = false) {
    funct_ = m_.AddFunction("Native", tsr::FUNC_NATIVE | tsr::FUNC_STATIC);
    if (float_result) m_.SetResult(funct_, m_.root()->floatType);
  }
  // Call order is argument order: each variable is appended to vars_, and that array is what the
  // native receives. The matrix natives take their output last while the quaternion ones take it
  // first, so the Arg calls differ accordingly.
  Variable* Arg(tsr::VarType* type, uint32_t flags, uint32_t count) {
    Variable* var = m_.module()->NewVariable(type, flags, count, true, "a");
    vars_.push_back(var);
    return var;
  }
  tsr::ScriptContext* root() { return m_.root(); }
  void Call(ScriptNative native) {
    // Both fields receive the same array, once viewed as untyped cells and once as variables. The
    // address is read afresh on each call, so adding arguments between calls does no harm even if
    // the vector moves.
    ScriptArgs args{reinterpret_cast<void**>(vars_.data()), vars_.data()};
    native(&args, funct_);
  }
  Funct* funct() { return funct_; }

 private:
  tsr::test::ScriptModule m_;
  Funct* funct_;
  std::vector<Variable*> vars_;
};

// Stores only the address, so the value must outlive the calls that use it. The const_cast lets
// one helper serve inputs and outputs alike; an output must therefore refer to storage that is
// really writable, such as the benchmark's own copy of the batches. Float scalars do not go
// through here: their value.f is set directly.
template <class T>
void Point(Variable* var, const T& value) {
  var->value.pointer = const_cast<T*>(&value);
}

void BM_MatrixMultiply4_Native(benchmark::State& state) {
  Batches d = GetBatches();
  NativeSite site;
  // A matrix argument is an array of four vectors, which matches a Matrix34: three axes followed
  // by the position.
  Variable* a = site.Arg(site.root()->vectorType, 0, 4);
  Variable* b = site.Arg(site.root()->vectorType, 0, 4);
  Variable* out = site.Arg(site.root()->vectorType, 0, 4);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      // Retargeting the variables is part of the timed work. It stands for the argument cells that
      // a script call would point at its storage.
      Point(a, d.a[i]);
      Point(b, d.b[i]);
      Point(out, d.out[i]);
      site.Call(tsr::Math3D::MatrixMultiply4);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MatrixMultiply4_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  for (auto _ : state) {
    // With column vectors this product applies b first and then a.
    for (size_t i = 0; i < kBatch; ++i) d.gout[i] = d.ga[i] * d.gb[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MatrixInvMultiply4_Native(benchmark::State& state) {
  Batches d = GetBatches();
  NativeSite site;
  Variable* a = site.Arg(site.root()->vectorType, 0, 4);
  Variable* b = site.Arg(site.root()->vectorType, 0, 4);
  Variable* out = site.Arg(site.root()->vectorType, 0, 4);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      Point(a, d.a[i]);
      Point(b, d.b[i]);
      Point(out, d.out[i]);
      site.Call(tsr::Math3D::MatrixInvMultiply4);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The rigid inverse of a times b: the transposed rotation applied to b's axes and offset.
void BM_MatrixInvMultiply4_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      const glm::mat3 rt = glm::transpose(glm::mat3(d.ga[i]));
      // Building a mat4 from a mat3 sets the last column to 0, 0, 0, 1; the next line then
      // replaces that column with the offset.
      glm::mat4 r(rt * glm::mat3(d.gb[i]));
      // The offset is the vector from a's position to b's, turned into a's frame. With an
      // unrotated a at (1, 0, 0) and b at (4, 0, 0) it becomes (3, 0, 0).
      r[3] = glm::vec4(rt * (glm::vec3(d.gb[i][3]) - glm::vec3(d.ga[i][3])), 1.0f);
      d.gout[i] = r;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MatrixGetInverse4_Native(benchmark::State& state) {
  Batches d = GetBatches();
  NativeSite site;
  Variable* a = site.Arg(site.root()->vectorType, 0, 4);
  Variable* out = site.Arg(site.root()->vectorType, 0, 4);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      Point(a, d.a[i]);
      Point(out, d.out[i]);
      site.Call(tsr::Math3D::MatrixGetInverse4);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MatrixGetInverse4_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  for (auto _ : state) {
    // affineInverse inverts the 3x3 part in general, without assuming a pure rotation, so this
    // does more arithmetic than the transpose used in BM_MatrixInvMultiply4_Glm.
    for (size_t i = 0; i < kBatch; ++i) d.gout[i] = glm::affineInverse(d.ga[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_QuatMultiply_Native(benchmark::State& state) {
  Batches d = GetBatches();
  NativeSite site;
  // A quaternion argument is a static array of four floats, and the output comes first. Reordering
  // these Arg calls would hand the native an input as its destination.
  Variable* out = site.Arg(site.root()->floatType, tsr::VAR_STATIC_ARRAY, 4);
  Variable* a = site.Arg(site.root()->floatType, tsr::VAR_STATIC_ARRAY, 4);
  Variable* b = site.Arg(site.root()->floatType, tsr::VAR_STATIC_ARRAY, 4);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      Point(out, d.qout[i]);
      Point(a, d.qa[i]);
      Point(b, d.qb[i]);
      site.Call(tsr::Math3D::QuatMultiply);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_QuatMultiply_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) d.gqout[i] = d.gqa[i] * d.gqb[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_QuatLerp_Native(benchmark::State& state) {
  Batches d = GetBatches();
  NativeSite site;
  Variable* out = site.Arg(site.root()->floatType, tsr::VAR_STATIC_ARRAY, 4);
  Variable* a = site.Arg(site.root()->floatType, tsr::VAR_STATIC_ARRAY, 4);
  Variable* b = site.Arg(site.root()->floatType, tsr::VAR_STATIC_ARRAY, 4);
  Variable* t = site.Arg(site.root()->floatType, 0, 1);
  // The blend factor is a plain float that stays the same for the whole batch, so it is set once
  // outside the loop. It must equal the 0.3f given to glm::slerp.
  t->value.f = 0.3f;
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      Point(out, d.qout[i]);
      Point(a, d.qa[i]);
      Point(b, d.qb[i]);
      site.Call(tsr::Math3D::QuatLerp);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_QuatLerp_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  for (auto _ : state) {
    // slerp is the GLM counterpart here and not a component-wise blend: it turns along the arc,
    // and takes the shorter way round by negating one quaternion when their dot product is
    // negative.
    for (size_t i = 0; i < kBatch; ++i) d.gqout[i] = glm::slerp(d.gqa[i], d.gqb[i], 0.3f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AnglesToMatrix_Native(benchmark::State& state) {
  Batches d = GetBatches();
  NativeSite site;
  Variable* angles = site.Arg(site.root()->vectorType, 0, 0);
  Variable* out = site.Arg(site.root()->vectorType, 0, 3);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      Point(angles, d.angles[i]);
      // Three vectors are passed, so the output is pointed at the axes alone and the position has
      // no part in the call.
      Point(out, d.out[i].axes);
      site.Call(tsr::Math3D::AnglesToMatrix);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AnglesToMatrix_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      // The native is given the same angles in degrees, so the conversion to radians belongs
      // inside the timed loop.
      const glm::vec3 r = glm::radians(d.gangles[i]);
      d.gout[i] = glm::yawPitchRoll(r.x, r.y, r.z);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_IntersectionRaySphere_Native(benchmark::State& state) {
  Batches d = GetBatches();
  // This native returns a float, so the site needs a result variable; without it there would be
  // nothing for result to read below.
  NativeSite site(true);
  Variable* origin = site.Arg(site.root()->vectorType, 0, 0);
  Variable* direction = site.Arg(site.root()->vectorType, 0, 0);
  Variable* centre = site.Arg(site.root()->vectorType, 0, 0);
  Variable* radius = site.Arg(site.root()->floatType, 0, 1);
  const Vector3 zero{0.0f, 0.0f, 0.0f};
  // Centre and radius are the same for the whole batch and are set once. zero has to stay alive
  // until the loop ends, as the variable holds only its address.
  Point(centre, zero);
  radius->value.f = 2.0f;
  const Variable* result = site.funct()->result;
  float sum = 0.0f;
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      Point(origin, d.origins[i]);
      Point(direction, d.directions[i]);
      site.Call(tsr::Math3D::IntersectionRaySphere);
      // Read straight after the call, because the next call reuses the same result variable.
      // Summing gives the results a use, and DoNotOptimize on the sum keeps the work from being
      // dropped.
      sum += result->value.f;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_IntersectionRaySphere_Glm(benchmark::State& state) {
  Batches d = GetBatches();
  float sum = 0.0f;
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      float t = 0.0f;
      // GLM takes the squared radius, so 4 matches the native's radius of 2. A miss adds -1; a ray
      // from (0, 0, -5) along +z hits after 3 and adds 3.
      sum += glm::intersectRaySphere(d.gorigins[i], d.gdirections[i], glm::vec3(0.0f), 4.0f, t)
                 ? t
                 : -1.0f;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Each native is registered next to its GLM counterpart, so the two rows of a pair appear together
// in the report.
BENCHMARK(BM_MatrixMultiply4_Native);
BENCHMARK(BM_MatrixMultiply4_Glm);
BENCHMARK(BM_MatrixInvMultiply4_Native);
BENCHMARK(BM_MatrixInvMultiply4_Glm);
BENCHMARK(BM_MatrixGetInverse4_Native);
BENCHMARK(BM_MatrixGetInverse4_Glm);
BENCHMARK(BM_QuatMultiply_Native);
BENCHMARK(BM_QuatMultiply_Glm);
BENCHMARK(BM_QuatLerp_Native);
BENCHMARK(BM_QuatLerp_Glm);
BENCHMARK(BM_AnglesToMatrix_Native);
BENCHMARK(BM_AnglesToMatrix_Glm);
BENCHMARK(BM_IntersectionRaySphere_Native);
BENCHMARK(BM_IntersectionRaySphere_Glm);

}  // namespace

BENCHMARK_MAIN();
