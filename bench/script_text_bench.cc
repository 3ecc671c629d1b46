// Script text churn: the VM blocks (AllocBlock/FreeBlock), text assignment into a value cell
// (AssignString) and concatenation (ConcatStrings), against malloc/free and std::string doing
// the same work. Texts are 8 to 300 bytes long, in a fixed random order; 64 values are live at
// once, as the locals and temporaries of a running script would be.
//
// The loops end in ClobberMemory rather than DoNotOptimize on the stored pointer: with GCC the
// read-write form of DoNotOptimize may drop the store into the slot.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/types/variable.h"

namespace {

using tsr::ScriptContext;

constexpr size_t kTextCount = 4096;  // a power of two, for the index mask
constexpr size_t kSlots = 64;        // also a power of two
constexpr uint32_t kMinLength = 8;
constexpr uint32_t kMaxLength = 300;

// Texts of 8 to 300 bytes on the heap (none is a pooled constant), the same for every run.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> result;
    std::mt19937 random(42);
    for (size_t i = 0; i < kTextCount; ++i) {
      const uint32_t length = kMinLength + random() % (kMaxLength - kMinLength + 1);
      result.emplace_back(length, static_cast<char>('a' + i % 26));
    }
    return result;
  }();
  return texts;
}

// Pairs of halves whose sums run from 8 to 300 bytes.
const std::vector<std::pair<std::string, std::string>>& Halves() {
  static const std::vector<std::pair<std::string, std::string>> halves = [] {
    std::vector<std::pair<std::string, std::string>> result;
    for (const std::string& text : Texts()) {
      const size_t split = text.size() / 3;
      result.emplace_back(text.substr(0, split), text.substr(split));
    }
    return result;
  }();
  return halves;
}

// The virtual machine the script side runs on; it lives as long as the program.
ScriptContext* Vm() {
  static ScriptContext* vm = [] {
    tsr::MainScriptVM = ScriptContext::CreateRoot();
    tsr::CurrentScriptVM = tsr::MainScriptVM.Get();
    return tsr::CurrentScriptVM;
  }();
  return vm;
}

// A block per text, copied in, freed when its slot comes round again.
void BM_TextBlocks_Vm(benchmark::State& state) {
  ScriptContext* vm = Vm();
  const std::vector<std::string>& texts = Texts();
  std::vector<char*> slots(kSlots, nullptr);
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next & (kTextCount - 1)];
    char*& slot = slots[next++ & (kSlots - 1)];
    vm->FreeBlock(slot);
    slot = vm->AllocBlock(static_cast<uint32_t>(text.size() + 1), text.c_str());
    benchmark::ClobberMemory();
  }
  for (char* slot : slots) vm->FreeBlock(slot);
  state.SetItemsProcessed(state.iterations());
}

void BM_TextBlocks_Malloc(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts();
  std::vector<char*> slots(kSlots, nullptr);
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next & (kTextCount - 1)];
    char*& slot = slots[next++ & (kSlots - 1)];
    std::free(slot);
    slot = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(slot, text.c_str(), text.size() + 1);
    benchmark::ClobberMemory();
  }
  for (char* slot : slots) std::free(slot);
  state.SetItemsProcessed(state.iterations());
}

// Value cells of one string variable, each starting as the empty text.
struct StringCells {
  explicit StringCells(ScriptContext* vm)
      : vm(vm),
        variable(vm->NewVariable(vm->stringType, 0, 1, false, vm->InternString("text"))),
        cells(kSlots, vm->emptyString) {}
  ~StringCells() {
    for (char* cell : cells) vm->FreeBlock(cell);
  }

  ScriptContext* vm;
  tsr::Variable* variable;
  std::vector<char*> cells;
};

void BM_AssignText_Vm(benchmark::State& state) {
  StringCells strings(Vm());
  const std::vector<std::string>& texts = Texts();
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next & (kTextCount - 1)];
    char*& cell = strings.cells[next++ & (kSlots - 1)];
    strings.vm->AssignString(text.c_str(), strings.variable, &cell, false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_AssignText_StdString(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts();
  std::vector<std::string> cells(kSlots);
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next & (kTextCount - 1)];
    std::string& cell = cells[next++ & (kSlots - 1)];
    cell.assign(text.c_str());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ConcatText_Vm(benchmark::State& state) {
  StringCells strings(Vm());
  const auto& halves = Halves();
  size_t next = 0;
  for (auto _ : state) {
    const auto& [first, second] = halves[next & (kTextCount - 1)];
    char*& cell = strings.cells[next++ & (kSlots - 1)];
    strings.vm->ConcatStrings(first.c_str(), second.c_str(), &cell);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ConcatText_StdString(benchmark::State& state) {
  const auto& halves = Halves();
  std::vector<std::string> cells(kSlots);
  size_t next = 0;
  for (auto _ : state) {
    const auto& [first, second] = halves[next & (kTextCount - 1)];
    std::string& cell = cells[next++ & (kSlots - 1)];
    cell.assign(first.c_str()).append(second.c_str());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TextBlocks_Vm);
BENCHMARK(BM_TextBlocks_Malloc);
BENCHMARK(BM_AssignText_Vm);
BENCHMARK(BM_AssignText_StdString);
BENCHMARK(BM_ConcatText_Vm);
BENCHMARK(BM_ConcatText_StdString);

}  // namespace

BENCHMARK_MAIN();
