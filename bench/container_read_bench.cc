// Reading a container file of about 10 MB, as text and as TBIN, against
// RapidJSON parsing the same data written as JSON into a DOM.
//
// Each reader runs twice: /0 frees the tree it made outside the timing, /1
// inside it.
//
// RapidJSON's document takes its nodes from a pool. The *Pooled runs give the
// readers the same kind of help: the adapter hands a pool (a value allocator)
// to every container the read makes, and the values are taken from it. The
// plain runs use no value allocator, as a read does by default.
//
// The tree: a Scene holding an object array of Items, each with a float, an
// int, a bool, a string, a vector, a resource name, an int array and a string
// array. The JSON document holds the same values under the same names.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/container_output_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

enum ItemVar : uint32_t { kSpeed, kCount, kEnabled, kLabel, kOffset, kModel, kIds, kNames };

uint32_t Add(BaseClass& target, VariableType type, const char* name, uint8_t decimals = 0) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, decimals, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  return target.RegisterVariable(decl);
}

struct Classes {
  Classes() {
    Add(item, VariableType::kScalar, "Speed", 3);
    Add(item, VariableType::kInteger, "Count");
    Add(item, VariableType::kBoolean, "Enabled");
    Add(item, VariableType::kString, "Label");
    Add(item, VariableType::kVector3, "Offset", 3);
    Add(item, VariableType::kResourceName, "Model");
    Add(item, VariableType::kIntegerArray, "Ids");
    Add(item, VariableType::kStringArray, "Names");
    Add(scene, VariableType::kObjectArray, "Items");
    registry.AddClass(&item);
    registry.AddClass(&scene);
  }
  BaseClass item{"Item", nullptr};
  BaseClass scene{"Scene", nullptr};
  ClassRegistry registry;
};

Classes& GetClasses() {
  static Classes classes;
  return classes;
}

template <VariableType kType>
typename ContainerValue<kType>::Type& Set(BaseContainer* container, uint32_t index) {
  return *container->GetWritableValue<kType>(index);
}

constexpr uint32_t kItemCount = 40000;

RefPtr<BaseContainer> BuildScene() {
  Classes& classes = GetClasses();
  RefPtr<BaseContainer> scene = classes.scene.CreateContainer(ResourceName());
  auto& items = Set<VariableType::kObjectArray>(scene.Get(), 0);
  char text[64];
  for (uint32_t i = 0; i < kItemCount; ++i) {
    std::snprintf(text, sizeof(text), "item%u", i);
    ResourceName name;
    ResourceNameCreate(name, 0, DynStringBase(text), -1);
    RefPtr<BaseContainer> item = classes.item.CreateContainer(name);
    BaseContainer* c = item.Get();
    Set<VariableType::kScalar>(c, kSpeed) = static_cast<float>(i % 1000) * 0.125f;
    Set<VariableType::kInteger>(c, kCount) = static_cast<int32_t>(i * 7919);
    Set<VariableType::kBoolean>(c, kEnabled) = (i & 1) != 0;
    std::snprintf(text, sizeof(text), "Label of item %u", i);
    Set<VariableType::kString>(c, kLabel) = text;
    Set<VariableType::kVector3>(c, kOffset) = {static_cast<float>(i), 2.5f, -0.75f};
    std::snprintf(text, sizeof(text), "models/item%u.xob", i % 97);
    ResourceNameCreate(Set<VariableType::kResourceName>(c, kModel), 0x1000 + i % 97,
                       DynStringBase(text), -1);
    auto& ids = Set<VariableType::kIntegerArray>(c, kIds);
    for (int32_t k = 0; k < 4; ++k) ids.Push(static_cast<int32_t>(i) + k);
    auto& names = Set<VariableType::kStringArray>(c, kNames);
    names.Push(DynStringBase("alpha"));
    names.Push(DynStringBase("beta"));
    items.Push(RefPtr<SharedItem>(c));
  }
  return scene;
}

std::string WriteScene(const BaseContainer* scene, bool binary) {
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, binary);
    adapter.WriteContainer(scene);
  }
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// The same values as JSON, in the layout a JSON user would choose.
std::string SceneJson() {
  std::string json = "{\"class\":\"Scene\",\"Items\":[";
  char text[512];
  for (uint32_t i = 0; i < kItemCount; ++i) {
    std::snprintf(text, sizeof(text),
                  "%s{\"class\":\"Item\",\"name\":\"item%u\",\"Speed\":%g,\"Count\":%d,"
                  "\"Enabled\":%s,\"Label\":\"Label of item %u\",\"Offset\":[%u,2.5,-0.75],"
                  "\"Model\":\"{%016X}models/item%u.xob\",\"Ids\":[%u,%u,%u,%u],"
                  "\"Names\":[\"alpha\",\"beta\"]}",
                  i ? "," : "", i, static_cast<float>(i % 1000) * 0.125f,
                  static_cast<int32_t>(i * 7919), (i & 1) ? "true" : "false", i, i, 0x1000 + i % 97,
                  i % 97, i, i + 1, i + 2, i + 3);
    json += text;
  }
  return json + "]}";
}

struct Inputs {
  Inputs() {
    RefPtr<BaseContainer> scene = BuildScene();
    text = WriteScene(scene.Get(), false);
    tbin = WriteScene(scene.Get(), true);
    json = SceneJson();
  }
  std::string text, tbin, json;
};

const Inputs& GetInputs() {
  static Inputs inputs;
  return inputs;
}

// With argument 0 the tree is freed outside the timing, with 1 inside it.
template <class Free>
void ReleaseTree(benchmark::State& state, Free free) {
  if (state.range(0) != 0) return free();
  state.PauseTiming();
  free();
  state.ResumeTiming();
}

// A value allocator that cuts blocks from 64 KB chunks and frees them all at
// once, as RapidJSON's pool does.
class ValuePool final : public ValueAllocator {
 public:
  ValuePool() = default;
  ValuePool(const ValuePool&) = delete;
  ValuePool& operator=(const ValuePool&) = delete;
  ~ValuePool() { Clear(); }

  void* Allocate(uint64_t size, uint32_t alignment) override {
    uint64_t start = (used_ + alignment - 1) & ~uint64_t{alignment - 1};
    if (chunks_.empty() || start + size > kChunkSize) {
      chunks_.push_back(static_cast<char*>(std::malloc(std::max(size, kChunkSize))));
      start = 0;
    }
    used_ = start + size;
    return chunks_.back() + start;
  }
  void Free(void*) override {}

  void Clear() {
    for (char* chunk : chunks_) std::free(chunk);
    chunks_.clear();
    used_ = 0;
  }

 private:
  static constexpr uint64_t kChunkSize = 64 * 1024;
  std::vector<char*> chunks_;
  uint64_t used_ = 0;
};

void ReadContainer(benchmark::State& state, const std::string& file, bool pooled) {
  ValuePool pool;
  for (auto _ : state) {
    ContainerSerializeInputAdapter adapter(pooled ? &pool : nullptr, nullptr, nullptr);
    CBufferInputStream stream(file.data(), file.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &GetClasses().registry, nullptr);
    if (!adapter.Succeeded() || !root) state.SkipWithError("the read failed");
    benchmark::DoNotOptimize(root.Get());
    // The tree gives its values back before the pool goes.
    ReleaseTree(state, [&] {
      root.Release();
      pool.Clear();
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_ReadContainerText(benchmark::State& state) {
  ReadContainer(state, GetInputs().text, /*pooled=*/false);
}
BENCHMARK(BM_ReadContainerText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadContainerTbin(benchmark::State& state) {
  ReadContainer(state, GetInputs().tbin, /*pooled=*/false);
}
BENCHMARK(BM_ReadContainerTbin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadContainerTextPooled(benchmark::State& state) {
  ReadContainer(state, GetInputs().text, /*pooled=*/true);
}
BENCHMARK(BM_ReadContainerTextPooled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadContainerTbinPooled(benchmark::State& state) {
  ReadContainer(state, GetInputs().tbin, /*pooled=*/true);
}
BENCHMARK(BM_ReadContainerTbinPooled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDom(benchmark::State& state) {
  const std::string& json = GetInputs().json;
  for (auto _ : state) {
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse(json.c_str(), json.size());
    if (document->HasParseError()) state.SkipWithError("the parse failed");
    benchmark::DoNotOptimize(document->MemberCount());
    ReleaseTree(state, [&] { document.reset(); });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
  state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
}
BENCHMARK(BM_RapidJsonDom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
