// The value text conversion against the standard library on a million values:
// the float text (fixed decimals, halves up) against std::to_chars, and the
// parsers of SCALAR, INTEGER and VECTOR3 texts against std::from_chars.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "reflection/values/float_text.h"
#include "reflection/values/value_text.h"
#include "reflection/variables/variable_type.h"

namespace {

// Input numbers come from seeded generators, and the texts to parse are written from those same
// numbers, so each parser of a kind reads identical characters. Every set is a function-local
// static: the first benchmark that asks for it builds it, along with the sets it depends on,
// before its timed loop begins. RunOverValues then applies a small body to each index, and the
// body hands its result to DoNotOptimize so the work can't be dropped.
constexpr size_t kCount = 1000000;

// A 64-bit linear congruential step that relies on unsigned wraparound. The low bits of such a
// generator repeat quickly, so only the top 31 are returned, giving 0 to 2147483647. The caller's
// state advances with each call.
uint32_t NextRandom(uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(state >> 33);
}

// Values as properties hold them: mostly small, a few decimals, either sign.
const std::vector<float>& Floats() {
  static const std::vector<float> values = [] {
    std::vector<float> v(kCount);
    uint64_t state = 1;
    for (float& x : v) x = (static_cast<float>(NextRandom(state)) / 2147483648.0f - 1.0f) * 1000;
    return v;
  }();
  return values;
}

const std::vector<int32_t>& Integers() {
  static const std::vector<int32_t> values = [] {
    std::vector<int32_t> v(kCount);
    uint64_t state = 2;
    // A 31-bit draw never sets the sign bit, so these numbers are not negative. The second draw
    // shifts by 0 to 30 places to vary the digit count: 2000000000 shifted by 20 becomes 1907.
    for (int32_t& x : v) x = static_cast<int32_t>(NextRandom(state)) >> (NextRandom(state) % 31);
    return v;
  }();
  return values;
}

// NUL-terminated texts packed in one block, with their starts and lengths.
struct Texts {
  // Starts are offsets and not pointers, so they stay valid when the block reallocates as it
  // grows. Being 32-bit, they need the block to stay under 4 GiB.
  std::string block;
  std::vector<uint32_t> starts;
  std::vector<uint32_t> lengths;

  // The start has to be taken before the append. Adding "1.5" and then "20" gives starts 0 and 4,
  // lengths 3 and 2, and a block of 7 bytes, since lengths leave out the NUL.
  void Add(const char* text, uint32_t length) {
    starts.push_back(static_cast<uint32_t>(block.size()));
    lengths.push_back(length);
    block.append(text, length);
    block.push_back('\0');
  }
  // The pointer holds only until the next Add, which may move the block.
  const char* operator[](size_t i) const { return block.data() + starts[i]; }
};

const Texts& ScalarTexts() {
  static const Texts texts = [] {
    Texts t;
    char buffer[tsr::kFloatTextCapacity];
    for (float x : Floats()) t.Add(buffer, tsr::WriteFloatText(buffer, x, 3));
    return t;
  }();
  return texts;
}

const Texts& IntegerTexts() {
  static const Texts texts = [] {
    Texts t;
    char buffer[16];
    for (int32_t x : Integers()) {
      // to_chars writes no NUL and returns the end of the text, so the difference is the length.
      // The longest int32_t text has 11 characters, so 16 are enough.
      t.Add(buffer, static_cast<uint32_t>(std::to_chars(buffer, buffer + 16, x).ptr - buffer));
    }
    return t;
  }();
  return texts;
}

const Texts& Vector3Texts() {
  static const Texts texts = [] {
    Texts t;
    const std::vector<float>& v = Floats();
    for (size_t i = 0; i < kCount; ++i) {
      char buffer[3 * tsr::kFloatTextCapacity];
      uint32_t length = 0;
      for (size_t k = 0; k < 3; ++k) {
        if (k > 0) buffer[length++] = ' ';
        // Components come from indices 7919 apart and wrap at the end: text 999999 uses values
        // 999999, 7918 and 15837.
        length += tsr::WriteFloatText(buffer + length, v[(i + k * 7919) % kCount], 3);
      }
      t.Add(buffer, length);
    }
    return t;
  }();
  return texts;
}

// One iteration is a full pass over a million values, so a reported millisecond per iteration
// means a nanosecond per value. Body is a template parameter, which lets the compiler inline the
// lambda into the loop.
template <typename Body>
void RunOverValues(benchmark::State& state, Body body) {
  for (auto _ : state) {
    for (size_t i = 0; i < kCount; ++i) body(i);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

// Writing: the decimals are the benchmark argument.

void BM_FloatTextTsr(benchmark::State& state) {
  const auto decimals = static_cast<uint8_t>(state.range(0));
  const std::vector<float>& values = Floats();
  char buffer[tsr::kFloatTextCapacity];
  RunOverValues(state, [&](size_t i) {
    benchmark::DoNotOptimize(tsr::WriteFloatText(buffer, values[i], decimals));
    benchmark::ClobberMemory();
  });
}

void BM_FloatTextStdFixed(benchmark::State& state) {
  const int decimals = static_cast<int>(state.range(0));
  const std::vector<float>& values = Floats();
  char buffer[tsr::kFloatTextCapacity];
  RunOverValues(state, [&](size_t i) {
    // Widening float to double is exact, so the digits still come from the same value.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(values[i]),
                                std::chars_format::fixed, decimals);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::ClobberMemory();
  });
}

// Without a precision, to_chars writes the fewest digits that read back to the same float. The
// text length therefore depends on the value, and the benchmark takes no decimals argument.
void BM_FloatTextStdShortest(benchmark::State& state) {
  const std::vector<float>& values = Floats();
  char buffer[64];
  RunOverValues(state, [&](size_t i) {
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), values[i]);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::ClobberMemory();
  });
}

// Reading: our parsers take NUL-terminated texts; from_chars is handed the
// lengths, which spares it the scan for the end.

void BM_ParseScalarTsr(benchmark::State& state) {
  const Texts& texts = ScalarTexts();
  alignas(8) unsigned char block[8];
  RunOverValues(state, [&](size_t i) {
    benchmark::DoNotOptimize(tsr::ParseValueFromText(block, tsr::VariableType::kScalar, texts[i]));
    benchmark::ClobberMemory();
  });
}

void BM_ParseScalarStdDouble(benchmark::State& state) {
  const Texts& texts = ScalarTexts();
  RunOverValues(state, [&](size_t i) {
    double value = 0;
    std::from_chars(texts[i], texts[i] + texts.lengths[i], value);
    // Narrowing to float is part of the measured work, because the text stands for a float value.
    benchmark::DoNotOptimize(static_cast<float>(value));
  });
}

void BM_ParseDoubleTsr(benchmark::State& state) {
  const Texts& texts = ScalarTexts();
  RunOverValues(state, [&](size_t i) {
    double value = 0;
    tsr::ParseDouble(&value, texts[i]);
    benchmark::DoNotOptimize(value);
  });
}

void BM_ParseDoubleStrtod(benchmark::State& state) {
  const Texts& texts = ScalarTexts();
  // strtod finds the end of the number itself, so like our parsers it needs the NUL that Add puts
  // after each text.
  RunOverValues(state, [&](size_t i) { benchmark::DoNotOptimize(std::strtod(texts[i], nullptr)); });
}

void BM_ParseIntegerTsr(benchmark::State& state) {
  const Texts& texts = IntegerTexts();
  alignas(8) unsigned char block[8];
  RunOverValues(state, [&](size_t i) {
    benchmark::DoNotOptimize(tsr::ParseValueFromText(block, tsr::VariableType::kInteger, texts[i]));
    benchmark::ClobberMemory();
  });
}

void BM_ParseIntOrTsr(benchmark::State& state) {
  const Texts& texts = IntegerTexts();
  RunOverValues(state, [&](size_t i) { benchmark::DoNotOptimize(tsr::ParseIntOr(texts[i], 0)); });
}

void BM_ParseIntegerStd(benchmark::State& state) {
  const Texts& texts = IntegerTexts();
  RunOverValues(state, [&](size_t i) {
    int32_t value = 0;
    std::from_chars(texts[i], texts[i] + texts.lengths[i], value);
    benchmark::DoNotOptimize(value);
  });
}

void BM_ParseVector3Tsr(benchmark::State& state) {
  const Texts& texts = Vector3Texts();
  alignas(8) unsigned char block[16];
  RunOverValues(state, [&](size_t i) {
    benchmark::DoNotOptimize(tsr::ParseValueFromText(block, tsr::VariableType::kVector3, texts[i]));
    benchmark::ClobberMemory();
  });
}

void BM_ParseVector3Std(benchmark::State& state) {
  const Texts& texts = Vector3Texts();
  RunOverValues(state, [&](size_t i) {
    const char* p = texts[i];
    const char* end = p + texts.lengths[i];
    float v[3] = {};
    // from_chars does not skip leading spaces, so they are stepped over before each component. Its
    // returned pointer is where the next one begins; if nothing parses, it returns its start and
    // the component stays 0.
    for (float& component : v) {
      while (p < end && *p == ' ') ++p;
      p = std::from_chars(p, end, component).ptr;
    }
    benchmark::DoNotOptimize(v);
  });
}

// Each Arg registers a separate run whose value the body reads through state.range(0). Both
// fixed-decimal writers need the same list to be comparable.
BENCHMARK(BM_FloatTextTsr)->Arg(0)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatTextStdFixed)->Arg(0)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatTextStdShortest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseScalarTsr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseScalarStdDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDoubleTsr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDoubleStrtod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIntegerTsr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIntOrTsr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIntegerStd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVector3Tsr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVector3Std)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
