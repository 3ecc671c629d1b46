// Writing a container tree of about 10 MB of text: the container writer
// (text and TBIN) against RapidJSON's Writer producing the equivalent JSON
// document (same values, floats with the same decimals) into a StringBuffer.
// Bytes per second count the output each one produces.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "formats/containers/container_output_adapter.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// Measures how fast one generated scene can be serialized by the container writer, as text or
// TBIN, and by RapidJSON's streaming writer. Random but repeatable plain records are made first,
// and a container tree is built from them; a shared fixture keeps both, so the container runs walk
// the tree while the JSON run reads the records directly. Generating the data and building the
// tree happen before the timed loops. Each pass writes the whole scene into a new memory buffer,
// and the size of that output gives the throughput.
constexpr uint32_t kEntityCount = 26000;
// Goes into each variable declaration and into the JSON writer's decimal limit; both must use the
// same value for the outputs to stay comparable.
constexpr int kDecimals = 3;

// A linear congruential step modulo 2^64, where unsigned wraparound is intended. The low bits of
// such a generator repeat quickly, so only the top 31 are returned, which also means the result
// fits a non-negative int32_t.
uint32_t NextRandom(uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(state >> 33);
}

float RandomFloat(uint64_t& state, float scale) {
  return (static_cast<float>(NextRandom(state)) / 2147483648.0f - 1.0f) * scale;
}

// The tree's data as plain values, for the JSON side.
struct EntityData {
  // MakeTree and the JSON run both read these fields, so a field added here has to be handled in
  // both, and registered in Classes, to keep the outputs equivalent.
  std::string name;
  float position[3];
  float rotation[4];
  float scale;
  int32_t id;
  bool enabled;
  std::string tags[2];
  float weights[8];
  uint64_t model_guid;
  std::string model_path;
  float mass;
  float friction;
};

std::vector<EntityData> MakeData() {
  std::vector<EntityData> data(kEntityCount);
  // The fixed seed gives the same scene in every run. All draws share this state, so adding,
  // removing or moving one changes every value drawn after it.
  uint64_t state = 7;
  for (uint32_t i = 0; i < kEntityCount; ++i) {
    EntityData& e = data[i];
    e.name = "Entity_" + std::to_string(i);
    for (float& v : e.position) v = RandomFloat(state, 4000);
    for (float& v : e.rotation) v = RandomFloat(state, 1);
    e.scale = 1 + RandomFloat(state, 0.5f);
    e.id = static_cast<int32_t>(NextRandom(state));
    // False for entities 0, 3, 6 and so on, so both spellings of a bool get written.
    e.enabled = (i % 3) != 0;
    e.tags[0] = "static";
    e.tags[1] = "group " + std::to_string(i % 17);
    for (float& v : e.weights) v = RandomFloat(state, 10);
    e.model_guid = (uint64_t{NextRandom(state)} << 32) | NextRandom(state);
    // There are 250 different paths, each used by 104 of the 26000 entities, while the guid is
    // drawn anew for each entity.
    e.model_path = "Assets/Models/Prop_" + std::to_string(i % 250) + ".xob";
    e.mass = 10 + RandomFloat(state, 9);
    e.friction = 0.5f + RandomFloat(state, 0.4f);
  }
  return data;
}

uint32_t Add(BaseClass& target, VariableType type, const char* name, BaseClass* object = nullptr) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, kDecimals, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  const uint32_t index = target.RegisterVariable(decl);
  // The class of a nested object is set on the registered variable, found through the returned
  // index, since the declaration call is not given it. It stays null for plain values.
  target.GetVariable(index).object_class = object;
  return index;
}

// Registration order defines the indices that MakeTree uses as bare numbers: name is 0, position
// 1, and so on up to physics at 9. Inserting a variable in the middle shifts those after it, and
// MakeTree must follow.
struct Classes {
  Classes() {
    Add(physics, VariableType::kScalar, "mass");
    Add(physics, VariableType::kScalar, "friction");
    Add(entity, VariableType::kString, "name");
    Add(entity, VariableType::kVector3, "position");
    Add(entity, VariableType::kVector4, "rotation");
    Add(entity, VariableType::kScalar, "scale");
    Add(entity, VariableType::kInteger, "id");
    Add(entity, VariableType::kBoolean, "enabled");
    Add(entity, VariableType::kStringArray, "tags");
    Add(entity, VariableType::kScalarArray, "weights");
    Add(entity, VariableType::kResourceName, "model");
    Add(entity, VariableType::kObject, "physics", &physics);
    Add(scene, VariableType::kObjectArray, "entities", &entity);
  }
  BaseClass physics{"Physics", nullptr};
  BaseClass entity{"Entity", nullptr};
  BaseClass scene{"Scene", nullptr};
};

// Returns a reference into the container, so assignments and pushes change the stored value
// itself. kType must match the type registered at that index.
template <VariableType kType>
typename ContainerValue<kType>::Type& Value(BaseContainer* container, uint32_t index) {
  return *container->GetWritableValue<kType>(index);
}

RefPtr<BaseContainer> MakeTree(Classes& classes, const std::vector<EntityData>& data) {
  RefPtr<BaseContainer> scene = classes.scene.CreateContainer(ResourceName());
  // This reference points into the scene, which stays alive through the local RefPtr while the
  // entities are added.
  auto& entities = Value<VariableType::kObjectArray>(scene.Get(), 0);
  for (const EntityData& e : data) {
    RefPtr<BaseContainer> entity = classes.entity.CreateContainer(ResourceName());
    BaseContainer* c = entity.Get();
    Value<VariableType::kString>(c, 0) = e.name.c_str();
    Value<VariableType::kVector3>(c, 1) = {e.position[0], e.position[1], e.position[2]};
    Value<VariableType::kVector4>(c, 2) = {e.rotation[0], e.rotation[1], e.rotation[2],
                                           e.rotation[3]};
    Value<VariableType::kScalar>(c, 3) = e.scale;
    Value<VariableType::kInteger>(c, 4) = e.id;
    Value<VariableType::kBoolean>(c, 5) = e.enabled;
    auto& tags = Value<VariableType::kStringArray>(c, 6);
    for (const std::string& tag : e.tags) tags.Push(DynStringBase(tag.c_str()));
    auto& weights = Value<VariableType::kScalarArray>(c, 7);
    for (float w : e.weights) weights.Push(w);
    ResourceNameCreate(Value<VariableType::kResourceName>(c, 8), e.model_guid,
                       DynStringBase(e.model_path.c_str()), -1);
    RefPtr<BaseContainer> physics = classes.physics.CreateContainer(ResourceName());
    Value<VariableType::kScalar>(physics.Get(), 0) = e.mass;
    Value<VariableType::kScalar>(physics.Get(), 1) = e.friction;
    // The parent's reference keeps the physics container alive once the local RefPtr goes out of
    // scope.
    Value<VariableType::kObject>(c, 9) = physics;
    entities.Push(entity);
  }
  return scene;
}

struct Fixture {
  // Members are initialized in the order they are declared below, not as listed here. The tree
  // needs both classes and data, so it has to stay last.
  Fixture() : data(MakeData()), tree(MakeTree(classes, data)) {}
  Classes classes;
  std::vector<EntityData> data;
  RefPtr<BaseContainer> tree;
};

// Built on the first call and then shared by all the benchmarks. The object is never deleted, so
// the tree is not torn down during static destruction at exit.
Fixture& GetFixture() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void WriteContainerTree(benchmark::State& state, bool binary) {
  Fixture& fixture = GetFixture();
  uint64_t bytes = 0;
  for (auto _ : state) {
    MemoryBuffer buffer;
    // 16 << 20 is 16777216 bytes, above the roughly 10 MB of text expected. The JSON buffer is
    // given the same figure, so neither side gets a head start.
    buffer.Init(16 << 20);
    CMemoryOutputStream stream(buffer);
    {
      // The inner scope destroys the adapter before the buffer's size is read, so anything it
      // still writes at that point is counted.
      ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, binary);
      adapter.WriteContainer(fixture.tree.Get());
    }
    bytes = buffer.Size();
    benchmark::DoNotOptimize(buffer.Data());
  }
  // Every pass writes the same tree, so the size of the last output times the number of passes is
  // the total.
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ContainerWriteText(benchmark::State& state) {
  WriteContainerTree(state, false);
}
BENCHMARK(BM_ContainerWriteText)->Unit(benchmark::kMillisecond);

void BM_ContainerWriteTbin(benchmark::State& state) {
  WriteContainerTree(state, true);
}
BENCHMARK(BM_ContainerWriteTbin)->Unit(benchmark::kMillisecond);

void WriteFloats(rapidjson::Writer<rapidjson::StringBuffer>& writer, const float* values,
                 int count) {
  writer.StartArray();
  // Each float is widened to double, which alone would print digits such as 0.10000000149011612
  // for 0.1f; the writer's decimal limit cuts that to 0.1.
  for (int i = 0; i < count; ++i) writer.Double(values[i]);
  writer.EndArray();
}

void BM_RapidJsonWrite(benchmark::State& state) {
  const std::vector<EntityData>& data = GetFixture().data;
  uint64_t bytes = 0;
  // Holds an opening brace, 16 guid characters and a closing brace, with no terminator, which is
  // why the length 18 is passed explicitly when it is copied.
  char guid_text[18];
  // Kept outside the loop so that its capacity is reused from entity to entity.
  std::string model;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer(nullptr, 16 << 20);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Has to come before the first number, and again in each pass because the writer is new. Extra
    // digits are cut off, not rounded: 1.2346 becomes 1.234.
    writer.SetMaxDecimalPlaces(kDecimals);
    writer.StartObject();
    writer.Key("class");
    writer.String("Scene");
    writer.Key("entities");
    writer.StartArray();
    for (const EntityData& e : data) {
      writer.StartObject();
      // The class name is written as an ordinary member, so the JSON carries the type of each
      // object as well as its values.
      writer.Key("class");
      writer.String("Entity");
      writer.Key("name");
      writer.String(e.name.data(), static_cast<rapidjson::SizeType>(e.name.size()));
      writer.Key("position");
      WriteFloats(writer, e.position, 3);
      writer.Key("rotation");
      WriteFloats(writer, e.rotation, 4);
      writer.Key("scale");
      writer.Double(e.scale);
      writer.Key("id");
      writer.Int(e.id);
      writer.Key("enabled");
      writer.Bool(e.enabled);
      writer.Key("tags");
      writer.StartArray();
      for (const std::string& tag : e.tags) {
        writer.String(tag.data(), static_cast<rapidjson::SizeType>(tag.size()));
      }
      writer.EndArray();
      writer.Key("weights");
      WriteFloats(writer, e.weights, 8);
      writer.Key("model");
      guid_text[0] = '{';
      FormatResourceGuid(e.model_guid, guid_text + 1);
      // Set after the guid is formatted, so index 17 holds the brace whatever the call left there.
      guid_text[17] = '}';
      model.assign(guid_text, 18);
      model += e.model_path;
      writer.String(model.data(), static_cast<rapidjson::SizeType>(model.size()));
      writer.Key("physics");
      writer.StartObject();
      writer.Key("class");
      writer.String("Physics");
      writer.Key("mass");
      writer.Double(e.mass);
      writer.Key("friction");
      writer.Double(e.friction);
      writer.EndObject();
      writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
