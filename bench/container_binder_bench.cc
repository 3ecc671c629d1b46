// Copying a 20-variable configuration (ints, floats, vectors, strings, an int array) into a
// script instance and back, against RapidJSON writing the same struct into a DOM and reading it
// back by member name.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "script/binder/base_source_script_binder.h"
#include "script/containers/script_container.h"
#include "support/script/script_module.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

// Times a round trip of the same 20 values along two routes. For the binder, a container class and
// a script class are set up with shared member names, a source container is filled once, and each
// timed pass copies it into a script instance and from there into a target container. The
// RapidJSON run builds a fresh document in each pass and fills a plain struct by looking members
// up by name. MakeSettings supplies both runs, so they carry equal data.
constexpr int kInts = 5;
constexpr int kFloats = 5;
constexpr int kVectors = 4;
constexpr int kStrings = 5;
constexpr int kArrayLength = 8;

// The RapidJSON document points at these names instead of copying them, so they must outlive it;
// string literals do.
const char* const kIntNames[kInts] = {"i0", "i1", "i2", "i3", "i4"};
const char* const kFloatNames[kFloats] = {"f0", "f1", "f2", "f3", "f4"};
const char* const kVectorNames[kVectors] = {"v0", "v1", "v2", "v3"};
const char* const kStringNames[kStrings] = {"s0", "s1", "s2", "s3", "s4"};
const char* const kArrayName = "list";

struct Settings {
  std::array<int32_t, kInts> ints;
  std::array<float, kFloats> floats;
  std::array<std::array<float, 3>, kVectors> vectors;
  std::array<std::string, kStrings> strings;
  std::vector<int32_t> list;
};

// Each value follows from its index, so the two runs get identical data: ints are 0, 7, 14, 21,
// 28, floats go from 0 to 2 in steps of 0.5, and list holds 0 to 7.
Settings MakeSettings() {
  Settings s;
  for (int i = 0; i < kInts; ++i) s.ints[i] = i * 7;
  for (int i = 0; i < kFloats; ++i) s.floats[i] = 0.5f * i;
  for (int i = 0; i < kVectors; ++i) s.vectors[i] = {1.0f * i, 2.0f, 3.0f};
  for (int i = 0; i < kStrings; ++i) s.strings[i] = "text value " + std::to_string(i);
  for (int i = 0; i < kArrayLength; ++i) s.list.push_back(i);
  return s;
}

void Declare(BaseClass& cls, VariableType type, const char* name) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  cls.RegisterVariable(decl);
}

void BM_Binder_WriteThenRead(benchmark::State& state) {
  test::ScriptModule m;
  DeclareScriptContainerClasses(m.module());
  ScriptContext* vm = m.root();
  ManagedClass* type = m.AddManagedClass("Settings");
  BaseClass config("Settings", nullptr);
  // The order of these blocks has to match the order in which the source is filled further down,
  // because filling goes by index and not by name.
  for (const char* name : kIntNames) {
    m.AddMember(type, name, vm->intType);
    Declare(config, VariableType::kInteger, name);
  }
  for (const char* name : kFloatNames) {
    m.AddMember(type, name, vm->floatType);
    Declare(config, VariableType::kScalar, name);
  }
  for (const char* name : kVectorNames) {
    m.AddMember(type, name, vm->vectorType);
    Declare(config, VariableType::kVector3, name);
  }
  for (const char* name : kStringNames) {
    m.AddMember(type, name, vm->stringType);
    Declare(config, VariableType::kString, name);
  }
  // The list member needs a concrete array type, so the array template is instantiated for int and
  // given its element type before the class joins the module and is used for the member.
  auto* ints =
      static_cast<ScriptContainerClass*>(m.module()->FindClass("array")->CreateTemplatedClass(
          m.module(), "array<int>", TYPE_TEMPLATED));
  ints->templateArgs.Push({1, vm->intType});
  m.module()->AddType(ints, 0);
  m.AddMember(type, kArrayName, ints, VAR_STRONG);
  Declare(config, VariableType::kIntegerArray, kArrayName);

  const Settings s = MakeSettings();
  RefPtr<BaseContainer> source = config.CreateContainer(ResourceName());
  // j runs on across the loops: ints take 0 to 4, floats 5 to 9, vectors 10 to 13 and strings 14
  // to 18.
  uint32_t j = 0;
  for (int i = 0; i < kInts; ++i)
    *source->GetWritableValue<VariableType::kInteger>(j++) = s.ints[i];
  for (int i = 0; i < kFloats; ++i) {
    *source->GetWritableValue<VariableType::kScalar>(j++) = s.floats[i];
  }
  for (int i = 0; i < kVectors; ++i) {
    *source->GetWritableValue<VariableType::kVector3>(j++) =
        Vector3{s.vectors[i][0], s.vectors[i][1], s.vectors[i][2]};
  }
  for (int i = 0; i < kStrings; ++i) {
    *source->GetWritableValue<VariableType::kString>(j++) = s.strings[i].c_str();
  }
  // j is now 19, the last declared variable, so it is not advanced again.
  auto* list = source->GetWritableArray<VariableType::kIntegerArray>(j);
  for (int32_t v : s.list) list->Push(v);

  // One instance and one target serve all passes, which keeps their creation out of the timing.
  RefPtr<ManagedInstance> instance(static_cast<ManagedInstance*>(type->NewInstance(false)));
  RefPtr<BaseContainer> target = config.CreateContainer(ResourceName());
  for (auto _ : state) {
    BaseSourceScriptBinder::WriteToInstance(instance.Get(), type, source.Get());
    BaseSourceScriptBinder::ReadFromInstance(instance.Get(), type, target.Get());
    benchmark::DoNotOptimize(target->FindValueInherited(0));
  }
}
BENCHMARK(BM_Binder_WriteThenRead);

void BM_RapidJson_WriteThenRead(benchmark::State& state) {
  const Settings s = MakeSettings();
  Settings back;
  for (auto _ : state) {
    // Created and destroyed within the pass, so the document's allocations and their release are
    // part of the measured time.
    rapidjson::Document doc;
    doc.SetObject();
    auto& a = doc.GetAllocator();
    for (int i = 0; i < kInts; ++i) doc.AddMember(rapidjson::StringRef(kIntNames[i]), s.ints[i], a);
    for (int i = 0; i < kFloats; ++i) {
      doc.AddMember(rapidjson::StringRef(kFloatNames[i]), s.floats[i], a);
    }
    for (int i = 0; i < kVectors; ++i) {
      rapidjson::Value v(rapidjson::kArrayType);
      for (float c : s.vectors[i]) v.PushBack(c, a);
      doc.AddMember(rapidjson::StringRef(kVectorNames[i]), v, a);
    }
    for (int i = 0; i < kStrings; ++i) {
      // Passing the allocator makes the value hold its own copy of the text, unlike the member
      // names.
      rapidjson::Value text(s.strings[i].c_str(),
                            static_cast<rapidjson::SizeType>(s.strings[i].size()), a);
      doc.AddMember(rapidjson::StringRef(kStringNames[i]), text, a);
    }
    rapidjson::Value list(rapidjson::kArrayType);
    for (int32_t v : s.list) list.PushBack(v, a);
    doc.AddMember(rapidjson::StringRef(kArrayName), list, a);

    // FindMember compares names from the front, so i0 matches at once while list comes after 19
    // others. The result is used without a check for a missing member, which relies on every name
    // having been added above.
    for (int i = 0; i < kInts; ++i) back.ints[i] = doc.FindMember(kIntNames[i])->value.GetInt();
    for (int i = 0; i < kFloats; ++i) {
      back.floats[i] = doc.FindMember(kFloatNames[i])->value.GetFloat();
    }
    for (int i = 0; i < kVectors; ++i) {
      const auto& v = doc.FindMember(kVectorNames[i])->value;
      for (int c = 0; c < 3; ++c) back.vectors[i][c] = v[c].GetFloat();
    }
    for (int i = 0; i < kStrings; ++i) {
      const auto& text = doc.FindMember(kStringNames[i])->value;
      back.strings[i].assign(text.GetString(), text.GetStringLength());
    }
    // Without this the list would grow by eight elements per pass. Clearing keeps the capacity, so
    // later passes need not allocate for it.
    back.list.clear();
    for (const auto& v : doc.FindMember(kArrayName)->value.GetArray())
      back.list.push_back(v.GetInt());
    benchmark::DoNotOptimize(back.list.data());
  }
}
BENCHMARK(BM_RapidJson_WriteThenRead);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
