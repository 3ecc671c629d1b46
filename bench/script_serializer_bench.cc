// "FileSerializer" against cereal's binary archive on the same 10 MB object graph (records of an
// int, a float, a vector and a text, plus arrays of ints and floats), written to and read from a
// file in the same temporary folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/registration/script_registrator.h"
#include "script/serializer/file_script_serializer.h"
#include "script/serializer/script_serializer.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"
#include "system/io/disk_file_system.h"

namespace {

// Both graph builders use these counts, so the two sides carry the same data.
constexpr uint32_t kRecords = 200000;
constexpr uint32_t kNumbers = 150000;

// cereal calls the one serialize function for both saving and loading, so the order of the fields
// is the file layout. The three floats are passed one by one and so are written without a length.
struct Record {
  int32_t id;
  float weight;
  float where[3];
  std::string name;
  template <class Archive>
  void serialize(Archive& archive) {
    archive(id, weight, where[0], where[1], where[2], name);
  }
};

struct Graph {
  std::vector<Record> records;
  std::vector<int32_t> ints;
  std::vector<float> floats;
  template <class Archive>
  void serialize(Archive& archive) {
    archive(records, ints, floats);
  }
};

std::string RecordName(uint32_t i) {
  return "record-" + std::to_string(i * 7919u % 100000u);
}

std::string MakeFolder() {
  // A writable array, because mkdtemp replaces the X characters in place. It returns null on
  // failure, and /tmp itself is used then.
  char pattern[] = "/tmp/tsr_serializer_bench_XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "/tmp";
}

// The same graph as script values: Root { array<@Record> records; array<int> ints;
// array<float> floats }.
struct ScriptWorld {
  ScriptWorld() {
    using namespace tsr;
    // Has to come before the calls to Container, which look up the class "array" in the module.
    DeclareScriptContainerClasses(m.module());
    ScriptRegistratorArgs args;
    args.context = m.module();
    ScriptSerializerClassRegistrator.Declare(args);
    // Declares the class that is looked up as "FileSerializer" below.
    API::FileScriptSerializerClassRegistrator.Declare(args);
    ScriptContext* vm = m.root();
    record = m.AddManagedClass("Record");
    id = m.AddMember(record, "id", vm->intType);
    weight = m.AddMember(record, "weight", vm->floatType);
    where = m.AddMember(record, "where", vm->vectorType);
    name = m.AddMember(record, "name", vm->stringType);
    root = m.AddManagedClass("Root");
    records = m.AddMember(root, "records", Container("array<@Record>", record), VAR_STRONG);
    ints = m.AddMember(root, "ints", Container("array<int>", vm->intType), VAR_STRONG);
    floats = m.AddMember(root, "floats", Container("array<float>", vm->floatType), VAR_STRONG);
    // Two variables of the same class: holder keeps the graph that gets written, target receives
    // what is read back, so reading never replaces the source graph.
    holder = vm->NewVariable(root, VAR_STRONG, 0, true, "holder");
    target = vm->NewVariable(root, VAR_STRONG, 0, true, "target");
    // Needs holder and all the member variables, so it runs after they are declared.
    Build();
    serializer = static_cast<API::FileScriptSerializer*>(
        m.module()->FindClass("FileSerializer")->NewInstance(false));
    // The world keeps its own reference to the serializer, and the destructor gives it back.
    AddReference(static_cast<WeakPtrBase*>(serializer));
    folder = MakeFolder();
    // Maps the $profile: prefix to the temporary folder, so $profile:graph.bin is the same file as
    // folder + "/graph.bin", whose size the benchmarks read.
    disk.AddRoot("profile", folder);
    SetFileSystem(&disk);
  }
  ~ScriptWorld() {
    tsr::ReleaseReference(static_cast<tsr::WeakPtrBase*>(serializer));
    holder->ClearValue(holder);
    target->ClearValue(target);
    // Unset here, before the disk member that it points to is destroyed.
    tsr::SetFileSystem(nullptr);
  }

  // Makes an array class for one element type from the generic "array" class, and adds it to the
  // module under the given name so that a member can be declared with it.
  tsr::Class* Container(const char* type_name, tsr::VarType* element) {
    tsr::Class* array = m.module()->FindClass("array");
    auto* made = static_cast<tsr::TemplatedClass*>(
        array->CreateTemplatedClass(m.module(), type_name, tsr::TYPE_TEMPLATED));
    made->templateArgs.Push({1, element});
    m.module()->AddType(made, 0);
    return made;
  }
  // Member slots count units of four bytes: slot 3 is at offset 12.
  void* Cell(tsr::Instance* object, const tsr::Variable* member) {
    return object->GetStorageAt(uint32_t{member->memberSlot} * 4u);
  }
  // Creates an array of the member's declared type and stores it in the object. The strong
  // reference in the member's cell keeps it alive; the returned pointer is only borrowed.
  tsr::ScriptContainerInstance* NewArray(tsr::Instance* object, const tsr::Variable* member) {
    auto* array = static_cast<tsr::ScriptContainerInstance*>(
        static_cast<tsr::Class*>(member->GetType())->NewInstance(false));
    tsr::AssignStrongRef(Cell(object, member), array);
    return array;
  }
  void Build() {
    using namespace tsr;
    Instance* top = root->NewInstance(false);
    // The root goes into holder first, so it is referenced while the rest is being filled in.
    AssignStrongRef(holder, top);
    auto* list = NewArray(top, records);
    // Reserved up front, so 200,000 pushes do not make the array grow step by step.
    list->Elements<StrongInstancePointer>().Reserve(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      auto* item = static_cast<ManagedInstance*>(record->NewInstance(false));
      *static_cast<int32_t*>(Cell(item, id)) = static_cast<int32_t>(i);
      *static_cast<float*>(Cell(item, weight)) = i * 0.5f;
      float* xyz = CellFloats(Cell(item, where));
      xyz[0] = 1, xyz[1] = 2, xyz[2] = static_cast<float>(i);
      m.root()->AssignString(RecordName(i).c_str(), name, Cell(item, name), false);
      // The reference is added by hand, just before the raw pointer is stored as a strong element.
      AddReference(static_cast<WeakPtrBase*>(item));
      list->Elements<StrongInstancePointer>().Push(item);
    }
    auto* numbers = NewArray(top, ints);
    auto* fractions = NewArray(top, floats);
    for (uint32_t i = 0; i < kNumbers; ++i) {
      // The largest value is 149999 * 31 = 4649969, well inside an int32_t. The quarters pushed
      // next are exact in a float.
      numbers->Elements<ScriptInt>().Push(static_cast<int32_t>(i * 31));
      fractions->Elements<ScriptFloat>().Push(i * 0.25f);
    }
  }

  tsr::test::ScriptModule m;
  tsr::ManagedClass* record = nullptr;
  tsr::ManagedClass* root = nullptr;
  tsr::Variable *id, *weight, *where, *name, *records, *ints, *floats;
  tsr::Variable* holder = nullptr;
  tsr::Variable* target = nullptr;
  tsr::API::FileScriptSerializer* serializer = nullptr;
  tsr::DiskFileSystem disk;
  std::string folder;
};

ScriptWorld& World() {
  // Created on first use and never deleted. The benchmarks call World before their timed loops, so
  // building the graph is not measured.
  static ScriptWorld* world = new ScriptWorld;
  return *world;
}

// The cereal twin of ScriptWorld::Build. The counts and formulas must stay the same in both, or
// the two sides no longer store the same graph.
Graph MakeGraph() {
  Graph graph;
  graph.records.reserve(kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) {
    graph.records.push_back(
        {static_cast<int32_t>(i), i * 0.5f, {1, 2, static_cast<float>(i)}, RecordName(i)});
  }
  for (uint32_t i = 0; i < kNumbers; ++i) {
    graph.ints.push_back(static_cast<int32_t>(i * 31));
    graph.floats.push_back(i * 0.25f);
  }
  return graph;
}

// Opening at the end makes tellg return the file size. If the file cannot be opened, the result is
// -1.
int64_t FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<int64_t>(in.tellg());
}

void BM_FileSerializerWrite(benchmark::State& state) {
  ScriptWorld& world = World();
  for (auto _ : state) {
    // Opening and closing are timed too, as the peer opens and closes its stream in each
    // iteration.
    world.serializer->Open("$profile:graph.bin", tsr::kFileModeWrite);
    if (!world.serializer->WriteRoot(world.holder, world.holder)) state.SkipWithError("write");
    world.serializer->Close();
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(world.folder + "/graph.bin"));
}

void BM_FileSerializerRead(benchmark::State& state) {
  ScriptWorld& world = World();
  // Writes its own input, so this benchmark also works when it is selected alone.
  world.serializer->Open("$profile:graph.bin", tsr::kFileModeWrite);
  world.serializer->WriteRoot(world.holder, world.holder);
  world.serializer->Close();
  for (auto _ : state) {
    world.serializer->Open("$profile:graph.bin", tsr::kFileModeRead);
    if (!world.serializer->ReadRoot(world.target, world.target)) state.SkipWithError("read");
    world.serializer->Close();
    state.PauseTiming();
    // Empties the target outside the timing, so each read starts without the previous graph and
    // its release is not counted.
    world.target->ClearValue(world.target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(world.folder + "/graph.bin"));
}

void BM_CerealWrite(benchmark::State& state) {
  const Graph graph = MakeGraph();
  const std::string path = World().folder + "/graph.cereal";
  for (auto _ : state) {
    // The stream is closed and flushed at the end of each iteration, inside the timing, so the
    // file is complete when FileBytes measures it.
    std::ofstream out(path, std::ios::binary);
    cereal::BinaryOutputArchive archive(out);
    archive(graph);
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(path));
}

void BM_CerealRead(benchmark::State& state) {
  const std::string path = World().folder + "/graph.cereal";
  {
    // The inner block closes the file and frees this graph before the first read.
    const Graph graph = MakeGraph();
    std::ofstream out(path, std::ios::binary);
    cereal::BinaryOutputArchive archive(out);
    archive(graph);
  }
  for (auto _ : state) {
    Graph graph;
    std::ifstream in(path, std::ios::binary);
    cereal::BinaryInputArchive archive(in);
    archive(graph);
    benchmark::DoNotOptimize(graph.records.data());
    state.PauseTiming();
    // Frees the graph with the clock stopped, which leaves almost nothing for its destructor at
    // the end of the iteration.
    graph = Graph{};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(path));
}

// Each writer and each reader stands next to its peer. Bytes per second rest on each format's own
// file size, so the time per iteration is the figure to compare for the same graph.
BENCHMARK(BM_FileSerializerWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CerealWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSerializerRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CerealRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
