// libFuzzer target: any bytes as the members of one script instance, read through the input
// adapter. The string table names the members (index i | 0x80000000 is member name i), and the
// table of contents has a stored object of the member class (id 1), a stored object of an
// unrelated class (id 2) and an entry without block (id 3). Each input is read into a fresh
// instance, written out again, and released; the VM must hold no instance more afterwards.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/serializer/serialize_input_adapter.h"
#include "script/serializer/serialize_output_adapter.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "system/memory/memory_buffer.h"

namespace tsr {
namespace {

struct FuzzWorld {
  FuzzWorld() {
    // Refused members are logged on most inputs; printing them would slow the run down.
    SetLogMinimumLevel(FATAL + 1);
    ScriptContext* vm = module.root();
    part = module.AddManagedClass("Part");
    Class* unrelated = module.AddClass("Unrelated");
    type = module.AddManagedClass("Fuzzed");
    module.AddMember(type, "number", vm->intType);
    module.AddMember(type, "ratio", vm->floatType);
    module.AddMember(type, "where", vm->vectorType, 0, 2);
    module.AddMember(type, "name", vm->stringType);
    module.AddMember(type, "names", vm->stringType, 0, 3);
    module.AddMember(type, "floats", vm->floatType, 0, 4);
    module.AddMember(type, "strong", part, VAR_STRONG);
    module.AddMember(type, "weak", part);
    module.AddMember(type, "parts", part, VAR_STRONG, 2);
    module.AddMember(type, "plain", unrelated);
    module.AddMember(type, "handle", vm->intType, VAR_STATIC_ARRAY, 0);
    module.AddMember(type, "pointer", vm->pointerType)->typeWord =
        (KIND_TYPENAME << 28) | vm->pointerType->GetIndex();
    module.AddMember(type, "flag", vm->boolType, VAR_STATIC);
    for (const Variable* member : type->variables) names.Push(member->name);
    names.Push("free text");
    part_object = RefPtr<ManagedInstance>(static_cast<ManagedInstance*>(part->NewInstance(false)));
    unrelated_object = unrelated->NewInstance(false);
    baseline = vm->liveInstances;
  }

  test::ScriptModule module;
  ManagedClass* part = nullptr;
  ManagedClass* type = nullptr;
  GenericArray<const char*> names;
  RefPtr<ManagedInstance> part_object;
  Instance* unrelated_object = nullptr;
  int32_t baseline = 0;
};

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
  CBufferInputStream stream(data, size);
  SerializeInputAdapter input(stream);
  for (const char* text : world.names) input.AddString(text);
  input.AddObject({0, kNoClassName, 1, 0, 0, 1});
  input.SetCreatedObject(0, world.part_object.Get());
  input.AddObject({0, kNoClassName, 2, 0, 0, 1});
  input.SetCreatedObject(1, world.unrelated_object);
  input.AddObject({0, kNoClassName, 3, 0, 0, 0});
  {
    RefPtr<ManagedInstance> instance(static_cast<ManagedInstance*>(world.type->NewInstance(false)));
    instance->Deserialize(input);
    MemoryBuffer buffer;
    CMemoryOutputStream output_stream(buffer);
    SerializeOutputAdapter output(output_stream, &world.module.module()->pool);
    instance->Serialize(output);
    instance->GetMemoryUsage();
  }
  // Whatever was read, releasing the instance gives every reference back.
  if (world.module.root()->liveInstances != world.baseline || world.part_object->RefCount() != 1) {
    std::abort();
  }
  return 0;
}
