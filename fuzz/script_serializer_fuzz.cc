// libFuzzer target: any bytes as a "FileSerializer" file read as a sequence of values of one
// record class that holds every value form the walk knows (scalars, a text, a vector, a static
// array, a nested object, arrays, sets, maps with text, integer and record keys, and strongly
// held records). Each input is read
// until a read fails; each value read is written back, what that wrote must read back whole into
// a second holder, and that must write as many bytes again (sets of objects and maps may come
// back in another order). The values are released, and the VM must hold no instance more
// afterwards.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/registration/script_registrator.h"
#include "script/serializer/file_script_serializer.h"
#include "script/serializer/script_serializer.h"
#include "script/types/script_class.h"
#include "support/files/memory_file.h"
#include "support/script/script_module.h"
#include "system/io/file_system.h"
#include "system/log/log.h"

namespace tsr {
namespace {

class InputFile final : public FileSystemFile {
 public:
  InputFile(const uint8_t* data, size_t size) : data_(data), size_(static_cast<uint32_t>(size)) {}
  uint32_t Read(void* destination, uint32_t count) override {
    const uint32_t n = std::min(count, size_ - position_);
    std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return n;
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  uint32_t Position() override { return position_; }
  uint32_t Size() override { return size_; }
  bool Seek(uint32_t, uint32_t) override { return false; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
};

struct FuzzWorld {
  FuzzWorld() {
    SetLogMinimumLevel(FATAL + 1);
    ScriptContext* vm = module.root();
    DeclareScriptContainerClasses(module.module());
    ScriptRegistratorArgs args;
    args.context = module.module();
    ScriptSerializerClassRegistrator.Declare(args);
    API::FileScriptSerializerClassRegistrator.Declare(args);
    record = module.AddManagedClass("Rec");
    module.AddMember(record, "a", vm->intType);
    module.AddMember(record, "s", vm->stringType);
    module.AddMember(record, "v", vm->vectorType);
    module.AddMember(record, "f3", vm->floatType, 0, 3);
    module.AddMember(record, "inner", record, VAR_STRONG);
    module.AddMember(record, "ints", Container("array", "array<int>", vm->intType), VAR_STRONG);
    module.AddMember(record, "names", Container("set", "set<string>", vm->stringType), VAR_STRONG);
    module.AddMember(record, "places",
                     Container("map", "map<string,vector>", vm->stringType, vm->vectorType),
                     VAR_STRONG);
    module.AddMember(record, "byId", Container("map", "map<int,@Rec>", vm->intType, record),
                     VAR_STRONG);
    module.AddMember(record, "kids", Container("array", "array<@Rec>", record), VAR_STRONG);
    module.AddMember(record, "kidSet", Container("set", "set<@Rec>", record), VAR_STRONG);
    module.AddMember(record, "counts", Container("set", "set<int>", vm->intType), VAR_STRONG);
    module.AddMember(record, "weights", Container("set", "set<float>", vm->floatType), VAR_STRONG);
    module.AddMember(record, "byRec", Container("map", "map<Rec,int>", record, vm->intType),
                     VAR_STRONG);
    holder = vm->NewVariable(record, VAR_STRONG, 0, true, "holder");
    copy = vm->NewVariable(record, VAR_STRONG, 0, true, "copy");
    serializer = static_cast<API::FileScriptSerializer*>(
        module.module()->FindClass("FileSerializer")->NewInstance(false));
    AddReference(static_cast<WeakPtrBase*>(serializer));
    baseline = vm->liveInstances;
  }

  Class* Container(const char* container, const char* name, VarType* first,
                   VarType* second = nullptr) {
    Class* base = module.module()->FindClass(container);
    auto* made = static_cast<TemplatedClass*>(
        base->CreateTemplatedClass(module.module(), name, TYPE_TEMPLATED));
    made->templateArgs.Push({1, first});
    if (second != nullptr) made->templateArgs.Push({1, second});
    module.module()->AddType(made, 0);
    return made;
  }

  test::ScriptModule module;
  ManagedClass* record = nullptr;
  Variable* holder = nullptr;
  Variable* copy = nullptr;
  API::FileScriptSerializer* serializer = nullptr;
  int32_t baseline = 0;
};

// The bytes the value of `variable` writes, or false when the write fails (reading allows one
// level of nesting more than writing).
bool WriteBack(API::FileScriptSerializer& checker, Variable* variable,
               std::vector<uint8_t>* bytes) {
  auto file = std::make_unique<test::MemoryFile>();
  test::MemoryFile* written = file.get();
  checker.Attach(std::move(file), kFileModeWrite);
  const bool ok = checker.WriteRoot(variable, variable);
  *bytes = written->bytes();
  checker.Close();
  return ok;
}

// A value's own bytes read back to their end, into a value that writes as many bytes.
void CheckRoundTrip(FuzzWorld& world) {
  // A serializer of its own, released with what it holds before the next input.
  auto* checker = static_cast<API::FileScriptSerializer*>(
      world.module.module()->FindClass("FileSerializer")->NewInstance(false));
  AddReference(static_cast<WeakPtrBase*>(checker));
  std::vector<uint8_t> first;
  if (WriteBack(*checker, world.holder, &first)) {
    checker->Attach(std::make_unique<test::MemoryFile>(first), kFileModeRead);
    if (!checker->ReadRoot(world.copy, world.copy)) std::abort();
    if (checker->BytesLeft() != 0) std::abort();
    std::vector<uint8_t> second;
    if (!WriteBack(*checker, world.copy, &second) || second.size() != first.size()) std::abort();
    world.copy->ClearValue(world.copy);
  }
  ReleaseReference(static_cast<WeakPtrBase*>(checker));
}

FuzzWorld& GetWorld() {
  static FuzzWorld* world = new FuzzWorld;  // lives to the end of the run
  return *world;
}

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  tsr::GetWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tsr;
  FuzzWorld& world = GetWorld();
  world.serializer->Attach(std::make_unique<InputFile>(data, size), kFileModeRead);
  for (int i = 0; i < 8 && world.serializer->ReadRoot(world.holder, world.holder); ++i) {
    CheckRoundTrip(world);
  }
  world.serializer->Close();
  world.holder->ClearValue(world.holder);
  if (world.module.root()->liveInstances != world.baseline) std::abort();
  return 0;
}
