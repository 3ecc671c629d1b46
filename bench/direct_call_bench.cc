// One call of a native with a plain C signature (four arguments, ints and floats mixed, a float
// result): Funct::CallDirect, which reads the argument cells by the parameters' kinds and calls
// the adapter made from the native's C++ signature, against libffi's ffi_call of the same
// function with a call interface prepared once.

#include <benchmark/benchmark.h>
#include <ffi.h>

#include <cstdint>

#include "script/context/script_context.h"
#include "script/natives/direct_native.h"
#include "script/types/funct.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

// Kept out of line so that both sides pay for a real call of it.
[[gnu::noinline]] float Mix(int32_t count, float scale, int32_t offset, float bias) {
  return static_cast<float>(count) * scale + static_cast<float>(offset) * bias;
}

void BM_CallDirect(benchmark::State& state) {
  test::ScriptModule module;
  ScriptContext* root = module.root();
  Funct* funct = module.AddFunction("Mix", FUNC_NATIVE_DIRECT, DirectNative<&Mix>());
  module.AddParam(funct, root->intType, 0, "count")->value.i = 3;
  module.AddParam(funct, root->floatType, 0, "scale")->value.f = 1.5f;
  module.AddParam(funct, root->intType, 0, "offset")->value.i = -2;
  module.AddParam(funct, root->floatType, 0, "bias")->value.f = 0.25f;
  module.SetResult(funct, root->floatType);
  // The cells as the interpreter hands them over.
  void* cells[] = {&funct->variables[0]->value, &funct->variables[1]->value,
                   &funct->variables[2]->value, &funct->variables[3]->value};
  for (auto _ : state) {
    funct->CallDirect(nullptr, cells);
    benchmark::DoNotOptimize(funct->result->value.f);
  }
}
BENCHMARK(BM_CallDirect);

void BM_FfiCall(benchmark::State& state) {
  ffi_type* types[] = {&ffi_type_sint32, &ffi_type_float, &ffi_type_sint32, &ffi_type_float};
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, 4, &ffi_type_float, types) != FFI_OK) {
    state.SkipWithError("ffi_prep_cif failed");
    return;
  }
  int32_t count = 3;
  float scale = 1.5f;
  int32_t offset = -2;
  float bias = 0.25f;
  void* values[] = {&count, &scale, &offset, &bias};
  float result = 0;
  for (auto _ : state) {
    ffi_call(&cif, FFI_FN(Mix), &result, values);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_FfiCall);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
