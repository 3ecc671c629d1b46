// The script "string" natives through their ScriptArgs entries, on texts of 1 KB and 64 KB,
// against std::string_view::find and rfind, absl::StrReplaceAll, absl::StrSplit and
// absl::StripAsciiWhitespace doing the same work. The texts are lower-case letters with a comma
// every 16 bytes; searched samples lie at the far end from where the search starts.

#include <benchmark/benchmark.h>

#include <absl/strings/ascii.h>
#include <absl/strings/str_replace.h>
#include <absl/strings/str_split.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/string_api.h"

namespace {

using tsr::Funct;
using tsr::ScriptArgs;
using tsr::ScriptContext;
using tsr::Variable;

// The generator starts from the same seed on each call, so equal lengths give equal texts and a
// native and its peer work on the same bytes. Commas fall at indices 15, 31, 47 and so on: 1024
// bytes hold 64 of them, the last at index 1023.
std::string MakeText(size_t length) {
  std::mt19937 random(7);
  std::string text(length, 'a');
  for (size_t i = 0; i < length; ++i) {
    text[i] = i % 16 == 15 ? ',' : static_cast<char>('a' + random() % 26);
  }
  return text;
}

// The virtual machine, one module with "array<string>", and helpers for the cells; they live as
// long as the program.
struct Vm {
  // The order matters: the root must exist before a child can be made from it, and the container
  // classes must be declared in the module before "array" is looked up, as the lookup's result is
  // used at once.
  Vm() {
    tsr::MainScriptVM = ScriptContext::CreateRoot();
    root = tsr::MainScriptVM.Get();
    tsr::CurrentScriptVM = root;
    module_holder = ScriptContext::CreateChild(root);
    module = module_holder.Get();
    tsr::DeclareScriptContainerClasses(module);
    auto* texts =
        static_cast<tsr::TemplatedClass*>(module->FindClass("array")->CreateTemplatedClass(
            module, "array<string>", tsr::TYPE_TEMPLATED));
    // The element type goes in before the class is registered and instantiated, so neither step
    // meets an array without one.
    texts->templateArgs.Push({1, root->stringType});
    module->AddType(texts, 0);
    output = module->NewVariable(texts, tsr::VAR_STRONG, 1, false, "output");
    // The cell holds the array instance itself; BM_Split passes this cell to the native and later
    // casts the same pointer back to empty the array.
    output->value.pointer = texts->NewInstance(false);
  }
  // Each call makes a new variable, even for an equal text, so a native that rewrites its
  // argument, as Replace does, cannot disturb another benchmark's input.
  Variable* Text(const std::string& text) {
    Variable* v = module->NewVariable(root->stringType, 0, 1, true, "s");
    root->AssignStringValue(text.c_str(), v, true);
    return v;
  }
  Variable* Int(int32_t value) {
    Variable* v = module->NewVariable(root->intType, 0, 1, true, "i");
    v->value.i = value;
    return v;
  }
  // A native's function record with a result of the type; text results get their block.
  Funct* Native(tsr::VarType* result_type, uint32_t block = 0) {
    Funct* f = module->NewFunct(tsr::FUNC_NATIVE | tsr::FUNC_STATIC, "native");
    f->context = module;
    f->result = module->NewVariable(result_type, 0, 1, true, "result");
    // A block of 0 means the result lives in the variable itself, as for int and void. Otherwise
    // the record and the result variable point at the same block, which starts as an empty string
    // so that it is readable before the first call.
    if (block != 0) {
      f->result_block = root->AllocBlock(block, nullptr);
      f->result_block[0] = '\0';
      f->result->value.text = f->result_block;
    }
    return f;
  }

  tsr::RefPtr<ScriptContext> module_holder;
  ScriptContext* root = nullptr;
  ScriptContext* module = nullptr;
  Variable* output = nullptr;
};

// Built on the first call and never destroyed, so cells stay valid from one benchmark to the next
// and no teardown runs at exit. All script benchmarks share this machine and its one output array.
Vm& GetVm() {
  static Vm* vm = new Vm();
  return *vm;
}

// The argument record of a call, built once: the natives read only the cells and declarations.
struct Call {
  // The cells are filled from params, not from the argument, which has been moved from by then.
  // This relies on params being declared before cells, since members are initialised in
  // declaration order.
  explicit Call(std::vector<Variable*> variables)
      : params(std::move(variables)), cells(params.begin(), params.end()) {}
  // The record only borrows the two vectors' storage, so building it on each call costs two
  // pointers; the Call must outlive the native's run.
  void Run(tsr::ScriptNative native, Funct* f) {
    ScriptArgs args{cells.data(), params.data()};
    native(&args, f);
  }
  std::vector<Variable*> params;
  std::vector<void*> cells;
};

void BM_IndexOf(benchmark::State& state) {
  Vm& vm = GetVm();
  // At 1024 the needle starts at index 1024, so a forward search has the whole generated text to
  // pass first. The rate counts those 1024 bytes and leaves out the needle's six.
  const std::string text = MakeText(static_cast<size_t>(state.range(0))) + "needle";
  std::vector<Variable*> args = {vm.Text(text), vm.Text("needle")};
  Funct* f = vm.Native(vm.root->intType);
  std::vector<void*> cells(args.begin(), args.end());
  // This record points into both vectors, so neither may grow or go away while the loop runs.
  ScriptArgs script_args{cells.data(), args.data()};
  for (auto _ : state) {
    tsr::StringNatives::IndexOf(&script_args, f);
    benchmark::DoNotOptimize(f->result->value.i);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_StdFind(benchmark::State& state) {
  const std::string text = MakeText(static_cast<size_t>(state.range(0))) + "needle";
  std::string_view view = text;
  for (auto _ : state) {
    // Makes the compiler assume the view may have changed; otherwise the search, whose input is
    // constant, could be moved out of the loop.
    benchmark::DoNotOptimize(view);
    benchmark::DoNotOptimize(view.find("needle"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_LastIndexOf(benchmark::State& state) {
  Vm& vm = GetVm();
  // The mirror of BM_IndexOf: the needle sits at index 0, so a search from the end passes the
  // whole generated text.
  const std::string text = "needle" + MakeText(static_cast<size_t>(state.range(0)));
  std::vector<Variable*> args = {vm.Text(text), vm.Text("needle")};
  Funct* f = vm.Native(vm.root->intType);
  std::vector<void*> cells(args.begin(), args.end());
  ScriptArgs script_args{cells.data(), args.data()};
  for (auto _ : state) {
    tsr::StringNatives::LastIndexOf(&script_args, f);
    benchmark::DoNotOptimize(f->result->value.i);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_StdRFind(benchmark::State& state) {
  const std::string text = "needle" + MakeText(static_cast<size_t>(state.range(0)));
  std::string_view view = text;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view);
    benchmark::DoNotOptimize(view.rfind("needle"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Each round turns every ',' into ';' and back, so every call replaces the whole text.
void BM_Replace(benchmark::State& state) {
  Vm& vm = GetVm();
  Variable* text = vm.Text(MakeText(static_cast<size_t>(state.range(0))));
  Variable* comma = vm.Text(",");
  Variable* semicolon = vm.Text(";");
  // Both calls share the text variable, which Replace rewrites in place. The second call restores
  // the commas the first one removed, so each round starts from the same text; with only one of
  // them, later rounds would find nothing to replace.
  Call there({text, comma, semicolon});
  Call back({text, semicolon, comma});
  Funct* f = vm.Native(vm.root->intType);
  for (auto _ : state) {
    there.Run(tsr::StringNatives::Replace, f);
    back.Run(tsr::StringNatives::Replace, f);
    benchmark::DoNotOptimize(text->value.text);
  }
  // Two passes over the text per round: 2048 bytes for the 1 KB case.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * state.range(0));
}

void BM_AbslStrReplaceAll(benchmark::State& state) {
  std::string text = MakeText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    text = absl::StrReplaceAll(text, {{",", ";"}});
    text = absl::StrReplaceAll(text, {{";", ","}});
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * state.range(0));
}

void BM_Split(benchmark::State& state) {
  Vm& vm = GetVm();
  Call split(
      {vm.Text(MakeText(static_cast<size_t>(state.range(0)))), vm.Text(","), vm.output, vm.Int(0)});
  Funct* f = vm.Native(vm.root->voidType);
  for (auto _ : state) {
    split.Run(tsr::StringNatives::Split, f);
    // The native returns nothing and writes its pieces through the output cell, so the barrier has
    // the compiler treat that memory as read.
    benchmark::ClobberMemory();
  }
  // The pieces and their block go back, as the script array's release would give them.
  auto* list = static_cast<tsr::ScriptContainerInstance*>(vm.output->value.pointer);
  // The output array outlives this run and is used again by the next one, so it is emptied here,
  // after the timed loop.
  tsr::ScriptStringArray::Clear(list->Elements<tsr::ScriptString>(), true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The peer keeps its vector between rounds, as the script array keeps its block.
void BM_AbslStrSplit(benchmark::State& state) {
  const std::string text = MakeText(static_cast<size_t>(state.range(0)));
  std::vector<std::string> pieces;
  for (auto _ : state) {
    // Clearing destroys the strings but keeps the vector's capacity, so after the first round the
    // vector itself need not grow.
    pieces.clear();
    // The text ends in a comma, so 1024 bytes give 64 pieces of 15 letters and one empty piece, 65
    // in all.
    for (absl::string_view piece : absl::StrSplit(text, ','))
      pieces.emplace_back(piece.data(), piece.size());
    benchmark::DoNotOptimize(pieces.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Trim copies into its 8 KB block, so the peer copies the stripped text, cut the same way.
std::string SpacedText(size_t length) {
  std::string text = MakeText(length);
  // Eight spaces at each end: for 1024 bytes, indices 0 to 7 and 1016 to 1023, which leaves 1008
  // bytes after trimming. The test against length keeps both indices inside a text shorter than
  // eight.
  for (size_t i = 0; i < 8 && i < length; ++i) text[i] = text[length - 1 - i] = ' ';
  return text;
}

void BM_Trim(benchmark::State& state) {
  Vm& vm = GetVm();
  Call trim({vm.Text(SpacedText(static_cast<size_t>(state.range(0))))});
  Funct* f = vm.Native(vm.root->stringType, tsr::StringNatives::kTextResultBlock);
  for (auto _ : state) {
    trim.Run(tsr::StringNatives::Trim, f);
    benchmark::DoNotOptimize(f->result->value.text);
  }
}

void BM_AbslStripAsciiWhitespace(benchmark::State& state) {
  const std::string text = SpacedText(static_cast<size_t>(state.range(0)));
  static char out[tsr::StringNatives::kTextResultBlock];
  for (auto _ : state) {
    absl::string_view stripped = absl::StripAsciiWhitespace(text);
    // One byte is kept for the terminator. The 1 KB text fits whole; the 64 KB one, 65520 bytes
    // once stripped, is cut. The cut can expose whitespace at the new end, hence the second strip,
    // though these texts have none inside.
    if (stripped.size() > sizeof(out) - 1) {
      stripped = absl::StripTrailingAsciiWhitespace(stripped.substr(0, sizeof(out) - 1));
    }
    std::memcpy(out, stripped.data(), stripped.size());
    out[stripped.size()] = '\0';
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

// Each native is registered next to its peer with the same two sizes, 1024 and 65536; a size
// changed on one side must change on the other for the figures to compare.
BENCHMARK(BM_IndexOf)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_StdFind)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_LastIndexOf)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_StdRFind)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_Replace)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_AbslStrReplaceAll)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_Split)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_AbslStrSplit)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_Trim)->Arg(1 << 10)->Arg(64 << 10);
BENCHMARK(BM_AbslStripAsciiWhitespace)->Arg(1 << 10)->Arg(64 << 10);

BENCHMARK_MAIN();
