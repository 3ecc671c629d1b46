// A file a script reads through FileHandle: the reading natives (ReadLine, Read into an int, a
// float or a string, ReadArray of ints packed 1 to 4 bytes or of floats, Seek, GetPos,
// GetLength, IsEOF) run over fuzzed file contents, in an order the input gives. Every native runs
// twice, on the buffered file FileIO.OpenFile makes and on the plain file under it: both must
// answer alike, and no position may pass the end.
//
// Input: a count byte, that many (native, argument) byte pairs, then the file's contents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/files/buffered_file.h"
#include "scriptapi/files/file_handle.h"
#include "support/files/memory_file.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "system/log/log.h"

namespace {

namespace Methods = tsr::API::FileHandleMethods;
using tsr::Variable;

// Larger files only repeat the same paths; the buffered file's block is 64 KiB, so files a
// little past it still cross a block edge.
constexpr size_t kMaxInputBytes = 80 * 1024;
constexpr size_t kMaxOps = 48;

// Made once: the module, the call's function and its cells. Each input resets what it used.
struct World {
  World() : arrays(m.module()) {
    funct = m.AddFunction("Native", tsr::FUNC_NATIVE | tsr::FUNC_STATIC);
    tsr::ScriptContext* root = m.root();
    for (int side = 0; side < 2; ++side) {
      Side& s = sides[side];
      s.result = m.module()->NewVariable(root->intType, 0, 1, true, "result");
      s.text = m.module()->NewVariable(root->stringType, 0, 1, true, "text");
      s.number = m.module()->NewVariable(root->intType, 0, 1, true, "number");
      s.real = m.module()->NewVariable(root->floatType, 0, 1, true, "real");
      s.ints = arrays.Make(root->intType, "array<int>");
      s.floats = arrays.Make(root->floatType, "array<float>");
    }
    length = m.module()->NewVariable(root->intType, 0, 1, true, "length");
    count = m.module()->NewVariable(root->intType, 0, 1, true, "count");
  }

  struct Side {
    Variable* result;
    Variable* text;
    Variable* number;
    Variable* real;
    Variable* ints;
    Variable* floats;
  };

  tsr::test::ScriptModule m;
  tsr::test::ScriptArrayVars arrays;
  tsr::Funct* funct = nullptr;
  Side sides[2];
  Variable* length = nullptr;
  Variable* count = nullptr;
};

World& GetWorld() {
  static World* world = new World;
  return *world;
}

using Method = void (*)(tsr::Instance*, tsr::ScriptArgs*, tsr::Funct*);

void Call(World& w, Method method, tsr::API::FileHandle& handle, Variable* result,
          std::vector<Variable*> args) {
  w.funct->result = result;
  std::vector<void*> cells(args.begin(), args.end());
  tsr::ScriptArgs script_args{cells.data(), args.data()};
  result->value.bits = 0xDEAD;
  method(&handle, &script_args, w.funct);
}

const char* TextOf(const Variable* v) {
  return v->value.text != nullptr ? v->value.text : "";
}

// Runs one native on both handles and compares what they answered.
void Step(World& w, uint8_t op, uint8_t arg, tsr::API::FileHandle* handles[2]) {
  for (int side = 0; side < 2; ++side) {
    World::Side& s = w.sides[side];
    tsr::API::FileHandle& h = *handles[side];
    switch (op % 10) {
      case 0:
        Call(w, Methods::ReadLine, h, s.result, {s.text});
        break;
      case 1:
        w.length->value.i = arg % 10;  // 0 to 8 bytes, and past the int's size
        Call(w, Methods::Read, h, s.result, {s.number, w.length});
        break;
      case 2:
        w.length->value.i = 4;
        Call(w, Methods::Read, h, s.result, {s.real, w.length});
        break;
      case 3:
        // Lengths around the buffered block, the whole file (-1) and another negative.
        {
          static constexpr int32_t kLengths[] = {65535, 65536, 65537, -7, -1, 200000};
          w.length->value.i = arg < 250 ? arg * 37 : kLengths[arg - 250];
        }
        Call(w, Methods::Read, h, s.result, {s.text, w.length});
        break;
      case 4:
        w.length->value.i = arg % 6 - 1;  // element sizes -1 to 4
        w.count->value.i = arg / 6 * 97 - 1;
        Call(w, Methods::ReadArray, h, s.result, {s.ints, w.length, w.count});
        break;
      case 5:
        w.length->value.i = 4;
        w.count->value.i = arg * 3;
        Call(w, Methods::ReadArray, h, s.result, {s.floats, w.length, w.count});
        break;
      case 6:
        // Positions inside the file, at the block edge, and negative (read as past the end).
        w.length->value.i = arg < 128 ? arg * 613 : arg < 255 ? 65536 + (arg - 192) : -arg;
        Call(w, Methods::Seek, h, s.result, {w.length});
        break;
      case 7:
        Call(w, Methods::GetPos, h, s.result, {});
        break;
      case 8:
        Call(w, Methods::GetLength, h, s.result, {});
        break;
      case 9:
        Call(w, Methods::IsEOF, h, s.result, {});
        break;
    }
    if (h.file->Position() > h.file->Size()) __builtin_trap();
  }
  World::Side& a = w.sides[0];
  World::Side& b = w.sides[1];
  if (a.result->value.bits != b.result->value.bits) __builtin_trap();
  if (std::strcmp(TextOf(a.text), TextOf(b.text)) != 0) __builtin_trap();
  if (a.number->value.bits != b.number->value.bits) __builtin_trap();
  if (a.real->value.bits != b.real->value.bits) __builtin_trap();
  for (auto [x, y] : {std::pair{a.ints, b.ints}, std::pair{a.floats, b.floats}}) {
    auto& xs = tsr::test::ScriptArrayVars::Elements<tsr::ScriptInt>(x);
    auto& ys = tsr::test::ScriptArrayVars::Elements<tsr::ScriptInt>(y);
    if (xs.Count() != ys.Count() ||
        (xs.Count() != 0 && std::memcmp(xs.Data(), ys.Data(), xs.Count() * 4) != 0)) {
      __builtin_trap();
    }
  }
  if (handles[0]->file->Position() != handles[1]->file->Position()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unsupported-type messages are logged; printing them would slow the run down.
  tsr::SetLogMinimumLevel(tsr::FATAL + 1);
  GetWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInputBytes) return 0;
  const size_t ops = std::min<size_t>(data[0], kMaxOps);
  if (size < 1 + 2 * ops) return 0;
  const uint8_t* program = data + 1;
  std::vector<uint8_t> contents(data + 1 + 2 * ops, data + size);

  World& w = GetWorld();
  tsr::API::FileHandle buffered(
      std::make_unique<tsr::API::BufferedFile>(std::make_unique<tsr::test::MemoryFile>(contents)));
  tsr::API::FileHandle plain(
      std::unique_ptr<tsr::FileSystemFile>(std::make_unique<tsr::test::MemoryFile>(contents)));
  tsr::API::FileHandle* handles[2] = {&buffered, &plain};
  for (size_t i = 0; i < ops; ++i) Step(w, program[2 * i], program[2 * i + 1], handles);

  // What this input left in the cells goes with it.
  for (World::Side& s : w.sides) {
    s.text->ClearValue(s.text);
    s.number->value.bits = 0;
    s.real->value.bits = 0;
    tsr::test::ScriptArrayVars::Elements<tsr::ScriptInt>(s.ints).FreeStorage();
    tsr::test::ScriptArrayVars::Elements<tsr::ScriptInt>(s.floats).FreeStorage();
  }
  return 0;
}
