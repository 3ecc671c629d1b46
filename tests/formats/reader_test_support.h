/*
 * Runs a container read on bytes held in memory and turns the outcome into text that tests can
 * compare. ThingWorld registers two classes and hands the bytes to ReadBytes, which calls
 * LoadContainer with a recording adapter and gathers root, success and messages in a ReadResult.
 * During the read, ThingClass answers ancestor lookups and notes loaded objects. Show then prints
 * one variable of a container. ScopedNameTable swaps the installed engine for as long as it lives,
 * so it must exist before a read that needs its names.
 */
#pragma once
// Classes and helpers for the container reader tests: a class "Thing" that
// declares a variable of every type (the shared every-type class), ancestors found by name in a
// table the test fills, a record of completed objects, and an input adapter that keeps its messages
// instead of logging them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "support/files/resource_names.h"
#include "support/reflection/every_type_class.h"
#include "system/core/engine.h"
#include "system/io/stream.h"

namespace tsr::reader_testing {

// Thing declares a variable of every type (see support/every_type_class.h).
using enum test::EveryTypeVar;
using test::kCountOptions;
using test::kSpeedOptions;
inline constexpr uint32_t kThingVarCount = test::kEveryTypeVarCount;

// The two tables are reached through pointers that start at the instance's own vectors. A test can
// point them elsewhere, for example to let two classes share one table of ancestors.
class ThingClass : public test::EveryTypeClass {
 public:
  explicit ThingClass(const char* name = "Thing", BaseClass* parent = nullptr)
      : EveryTypeClass(name, parent) {}

  uint32_t GetNamingKind() const override { return naming_kind; }
  RefPtr<BaseContainer> LoadAncestor(ContainerSerializeInput& adapter,
                                     const ResourceName& name) const override {
    // The search is linear and the first match wins when two candidates carry equal names. Null
    // means that no candidate matched.
    for (const RefPtr<BaseContainer>& candidate : *ancestors) {
      if (ResourceName::Compare(candidate->GetName(), name) == 0) return candidate;
    }
    return nullptr;
  }
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override {
    // Only the raw pointer is kept, with no reference, so an entry may be dereferenced only while
    // something else holds the container.
    loaded->push_back(container);
  }

  // GetNamingKind returns this; it is public so that a test can change it before reading.
  uint32_t naming_kind = 2;
  // The containers LoadAncestor finds by name; filled by the tests.
  std::vector<RefPtr<BaseContainer>>* ancestors = &own_ancestors;
  // The address is taken before own_loaded is constructed, which is fine because nothing reads
  // through the pointer until the object is complete.
  std::vector<const BaseContainer*>* loaded = &own_loaded;

 private:
  std::vector<RefPtr<BaseContainer>> own_ancestors;
  std::vector<const BaseContainer*> own_loaded;
};

// Keeps the reader's messages.
class RecordingAdapter : public ContainerSerializeInputAdapter {
 public:
  RecordingAdapter() : ContainerSerializeInputAdapter(nullptr, nullptr, nullptr) {}
  // The level is dropped here, so messages alone cannot tell a warning from an error; Succeeded()
  // shows whether an error came.
  void Report(uint32_t level, const char* text) override { messages.emplace_back(text); }

  std::string AllMessages() const {
    std::string all;
    for (const std::string& m : messages) all += m + "\n";
    return all;
  }

  std::vector<std::string> messages;
};

// An engine whose name table knows the given names and whose resource
// database answers with `database.chain`, installed for a test.
using test::MakeName;
using test::TestNameTable;

// Gives every GUID the same chain of records.
class TestDatabase : public ResourceDatabase {
 public:
  // Records are appended to what the caller's array already holds. The result is false until a
  // test fills the chain.
  bool GetRecordChain(const uint64_t* guid, GenericArray<ResourceName>& records) const override {
    for (const ResourceName& record : chain) records.Push(record);
    return !chain.empty();
  }
  std::vector<ResourceName> chain;
};

// Scopes that nest must end in reverse order, since each puts back the engine it found. Copying is
// disabled because a copy would restore that engine a second time.
class ScopedNameTable {
 public:
  explicit ScopedNameTable(std::vector<ResourceName> names) {
    table.names = std::move(names);
    // The engine points at members of this object, so they are filled and connected before it is
    // installed.
    engine_.name_table = &table;
    engine_.resource_database = &database;
    previous_ = Engine::Install(&engine_);
  }
  // The destructor body runs before the members are destroyed, so the previous engine is back
  // before the table and the database go away.
  ~ScopedNameTable() { Engine::Install(previous_); }
  ScopedNameTable(const ScopedNameTable&) = delete;
  ScopedNameTable& operator=(const ScopedNameTable&) = delete;

  TestNameTable table;
  TestDatabase database;

 private:
  Engine engine_;
  Engine* previous_ = nullptr;
};

// One read through LoadContainer of an input held in memory.
struct ReadResult {
  // Holds a reference to the tree, which therefore outlives the adapter and the stream of the
  // read.
  RefPtr<BaseContainer> root;
  bool success = false;
  std::vector<std::string> messages;
};

inline ReadResult ReadBytes(const std::string& bytes, ClassRegistry* registry,
                            const ResourceName& file_name = ResourceName()) {
  RecordingAdapter adapter;
  CBufferInputStream stream(bytes.data(), bytes.size());
  ReadResult result;
  LoadContainer(&adapter, result.root, file_name, &stream, registry, nullptr);
  result.success = adapter.Succeeded();
  result.messages = adapter.messages;
  return result;
}

// A registry that knows Thing (and a second class, "Other", unrelated).
struct ThingWorld {
  // The registry receives the addresses of thing and other. It is declared after them, so it is
  // destroyed first, while both classes still exist.
  ThingWorld() {
    registry.AddClass(&thing);
    registry.AddClass(&other);
  }
  ReadResult Read(const std::string& bytes, const ResourceName& file_name = ResourceName()) {
    return ReadBytes(bytes, &registry, file_name);
  }

  ThingClass thing;
  ThingClass other{"Other"};
  ClassRegistry registry;
};

// A GUID of 0xAB with the path base.et gives "{00000000000000AB}base.et"; a GUID of 0 leaves the
// braces out.
inline std::string NameText(const ResourceName& name) {
  if (!name) return "<null>";
  char digits[17];
  std::string text;
  if (name->guid != 0) text = std::string("{") + FormatResourceGuid(name->guid, digits) + "}";
  return text + ResourceName::GetPath(name).c_str();
}

// The %g format keeps six significant digits, so smaller differences between floats do not show.
// {1, 2} becomes "1 2".
inline std::string Floats(const float* values, uint32_t count) {
  std::string text;
  char number[32];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(number, sizeof(number), "%s%g", i ? " " : "", values[i]);
    text += number;
  }
  return text;
}

// The cast from void is unchecked, so Element must be the array's real element type. The show
// callback must return a std::string, because the separator is a plain literal. An empty array
// gives "[]".
template <class Element, class Show>
std::string ArrayText(const void* value, Show show) {
  const auto& array = *static_cast<const GenericArray<Element>*>(value);
  std::string text = "[";
  for (uint32_t i = 0; i < array.Count(); ++i) text += (i ? "|" : "") + show(array[i]);
  return text + "]";
}

// The container's own value of variable `index`, as the tests compare it;
// "<unset>" when the container holds none.
inline std::string Show(const BaseContainer* container, uint32_t index) {
  if (container == nullptr) return "<no container>";
  if (!container->IsSetHere(index)) return "<unset>";
  const void* value = container->FindOwnValue(index);
  // Treats a value as a row of floats and takes their number from its size: a Vector2 prints two,
  // a plain float one.
  const auto floats = [](const auto& v) {
    return Floats(reinterpret_cast<const float*>(&v), sizeof(v) / sizeof(float));
  };
  switch (container->GetClass()->GetVariable(index).type) {
    case VariableType::kScalar:
      return Floats(static_cast<const float*>(value), 1);
    case VariableType::kVector2:
    case VariableType::kVector3:
    case VariableType::kVector4:
    case VariableType::kColor:
    case VariableType::kMatrix:
      // The storage size divided by the four bytes of a float gives the count, so one branch
      // serves vectors, colors and matrices.
      return Floats(static_cast<const float*>(value),
                    VariableStorageSize(container->GetClass()->GetVariable(index).type) / 4);
    case VariableType::kInteger:
    case VariableType::kFlags:
      // Flags print as signed numbers: 0x80000001 shows as -2147483647.
      return std::to_string(*static_cast<const int32_t*>(value));
    case VariableType::kBoolean:
      return *static_cast<const bool*>(value) ? "true" : "false";
    case VariableType::kString:
      return static_cast<const DynStringBase*>(value)->c_str();
    case VariableType::kResourceName:
      return NameText(*static_cast<const ResourceName*>(value));
    case VariableType::kObject: {
      // Shows only the class and name of the object; differences inside it need a Show call on the
      // object itself.
      const BaseContainer* object = container->GetObject(index);
      return object ? std::string(object->GetClass()->GetName()) + " " + NameText(object->GetName())
                    : "<null object>";
    }
    case VariableType::kScalarArray:
      return ArrayText<float>(value, floats);
    case VariableType::kVector2Array:
      return ArrayText<Vector2>(value, floats);
    case VariableType::kVector3Array:
      return ArrayText<Vector3>(value, floats);
    case VariableType::kVector4Array:
    case VariableType::kColorArray:
      return ArrayText<Vector4>(value, floats);
    case VariableType::kMatrixArray:
      return ArrayText<Matrix44>(value, floats);
    case VariableType::kIntegerArray:
      return ArrayText<int32_t>(value, [](int32_t v) { return std::to_string(v); });
    case VariableType::kBooleanArray:
      return ArrayText<bool>(value, [](bool v) { return std::string(v ? "1" : "0"); });
    case VariableType::kStringArray:
      return ArrayText<DynStringBase>(
          value, [](const DynStringBase& v) { return std::string(v.c_str()); });
    case VariableType::kResourceNameArray:
      return ArrayText<ResourceName>(value, [](const ResourceName& v) { return NameText(v); });
    case VariableType::kObjectArray:
      return ArrayText<RefPtr<SharedItem>>(value, [](const RefPtr<SharedItem>& v) {
        const BaseContainer* object = ItemCast<BaseContainer>(v.Get());
        // An object without a name prints "<null>" as well, so this text does not prove that the
        // element is empty.
        return object ? NameText(object->GetName()) : std::string("<null>");
      });
    default:
      // Types without a case above end here even when set, so equal texts say nothing about their
      // values.
      return "<no text>";
  }
}

// Calling this without assigning still matters for arrays: it leaves the variable set and empty,
// which differs from unset. The result is dereferenced directly, so kType has to match the type
// declared at index.
template <VariableType kType>
typename ContainerValue<kType>::Type& Set(BaseContainer* container, uint32_t index) {
  return *container->GetWritableValue<kType>(index);
}

}  // namespace tsr::reader_testing
