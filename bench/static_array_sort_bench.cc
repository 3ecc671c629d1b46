// Sorting a script static array (the StaticArray.Sort native, on 1,000,000 ints and floats and
// 100,000 texts) against std::sort and the C library's qsort sorting copies of the same data.
// Every run sorts a fresh copy of one fixed random data set; the copy is not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "script/containers/static_array_sort.h"
#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/variable.h"
#include "sort_timing.h"
#include "support/script/script_module.h"

namespace {

using tsr::Variable;

// Sorts ints, floats and texts with the script native, std::sort and qsort. Each data set is built
// once from a fixed seed and kept in a function-local static; RunSort copies it before every
// iteration and passes the copy to the sort under test. SortNative presents that copy as a script
// static array and calls the native directly, with no script running. The two dimensions it is
// given must multiply to the number of elements, as 1000 x 1000 and 1000 x 100 do for the counts
// here.
constexpr uint32_t kNumbers = 1000000;  // 1000 x 1000: a dimension holds at most 65535
constexpr uint32_t kTexts = 100000;     // 1000 x 100

const std::vector<int32_t>& Ints() {
  static const std::vector<int32_t> ints = [] {
    std::mt19937 random(1);
    std::vector<int32_t> result(kNumbers);
    // The cast maps the upper half of the generator's range to negative numbers, so 4294967295
    // becomes -1 and both signs are sorted.
    for (int32_t& value : result) value = static_cast<int32_t>(random());
    return result;
  }();
  return ints;
}

const std::vector<float>& Floats() {
  static const std::vector<float> floats = [] {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> range(-1e6f, 1e6f);
    std::vector<float> result(kNumbers);
    for (float& value : result) value = range(random);
    return result;
  }();
  return floats;
}

// Texts of 4 to 24 letters, many sharing a first letter or two.
const std::vector<std::string>& TextStorage() {
  static const std::vector<std::string> texts = [] {
    std::mt19937 random(3);
    std::vector<std::string> result;
    for (uint32_t i = 0; i < kTexts; ++i) {
      // The remainder is 0 to 20, which gives the lengths 4 to 24.
      std::string text(4 + random() % 21, ' ');
      // The codes run from 'A' (65) to 'z' (122), so the six marks between the two cases, such as
      // '[' and '_', occur as well.
      for (char& c : text) c = static_cast<char>('A' + random() % 58);
      result.push_back(std::move(text));
    }
    return result;
  }();
  return texts;
}

// The pointers lead into TextStorage, which is static and stays unchanged once built, so they
// remain valid for the whole program. Sorting reorders pointers and leaves the characters alone.
const std::vector<char*>& Texts() {
  static const std::vector<char*> texts = [] {
    std::vector<char*> result;
    for (const std::string& text : TextStorage()) result.push_back(const_cast<char*>(text.c_str()));
    return result;
  }();
  return texts;
}

tsr::test::ScriptModule& Module() {
  static tsr::test::ScriptModule module;
  return module;
}

// A static array parameter of `type` over the caller's elements, as the interpreter passes it.
template <typename T>
void SortNative(tsr::VarType* type, std::vector<T>& elements, uint16_t dim1, uint16_t dim2) {
  // The variable only borrows the vector's buffer, so the native's sorting is done in the caller's
  // copy.
  Variable array{};
  array.value.pointer = elements.data();
  array.typeWord = type->typeWord;
  array.flags = tsr::VAR_STATIC_ARRAY;
  array.context = type->context;
  array.dim1 = dim1;
  array.dim2 = dim2;
  // The value passed for a static array is the address of its Variable, not of its elements, so
  // the same pointer fills both lists.
  void* values[] = {&array};
  Variable* params[] = {&array};
  tsr::ScriptArgs args{values, params};
  tsr::StaticArray::Sort(&args, nullptr);
}

// Yields -1, 0 or 1 from two comparisons. For 3 and 7 that is 0 - 1 = -1. Returning a - b instead
// could overflow for distant ints and would turn a float difference of 0.25 into 0.
template <typename T>
int QsortCompare(const void* x, const void* y) {
  const T a = *static_cast<const T*>(x);
  const T b = *static_cast<const T*>(y);
  return (b < a) - (a < b);
}

// The elements are themselves pointers, so qsort hands over pointers to them and one more
// dereference reaches the text.
int QsortCompareTexts(const void* x, const void* y) {
  return std::strcmp(*static_cast<char* const*>(x), *static_cast<char* const*>(y));
}

void BM_IntsStaticArraySort(benchmark::State& state) {
  tsr::bench::RunSort(state, Ints(),
                      [](auto& v) { SortNative(Module().root()->intType, v, 1000, 1000); });
}
void BM_IntsStdSort(benchmark::State& state) {
  tsr::bench::RunSort(state, Ints(), [](auto& v) { std::sort(v.begin(), v.end()); });
}
// qsort calls its comparison through a function pointer, a cost that std::sort can avoid by
// inlining.
void BM_IntsQsort(benchmark::State& state) {
  tsr::bench::RunSort(state, Ints(), [](auto& v) {
    std::qsort(v.data(), v.size(), sizeof(int32_t), QsortCompare<int32_t>);
  });
}

void BM_FloatsStaticArraySort(benchmark::State& state) {
  tsr::bench::RunSort(state, Floats(),
                      [](auto& v) { SortNative(Module().root()->floatType, v, 1000, 1000); });
}
void BM_FloatsStdSort(benchmark::State& state) {
  tsr::bench::RunSort(state, Floats(), [](auto& v) { std::sort(v.begin(), v.end()); });
}
void BM_FloatsQsort(benchmark::State& state) {
  tsr::bench::RunSort(state, Floats(), [](auto& v) {
    std::qsort(v.data(), v.size(), sizeof(float), QsortCompare<float>);
  });
}

void BM_TextsStaticArraySort(benchmark::State& state) {
  tsr::bench::RunSort(state, Texts(),
                      [](auto& v) { SortNative(Module().root()->stringType, v, 1000, 100); });
}
void BM_TextsStdSort(benchmark::State& state) {
  tsr::bench::RunSort(state, Texts(), [](auto& v) {
    // Without this comparison, std::sort would order the pointers by address and not by the texts
    // they lead to.
    std::sort(v.begin(), v.end(),
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  });
}
void BM_TextsQsort(benchmark::State& state) {
  tsr::bench::RunSort(state, Texts(), [](auto& v) {
    std::qsort(v.data(), v.size(), sizeof(char*), QsortCompareTexts);
  });
}

BENCHMARK(BM_IntsStaticArraySort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntsStdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntsQsort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatsStaticArraySort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatsStdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatsQsort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextsStaticArraySort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextsStdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextsQsort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
