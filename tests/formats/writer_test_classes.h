/*
 * Builds small reflected classes in memory and captures what an output adapter writes for
 * containers made from them. Each class constructor registers its variables through AddVariable,
 * and the order of those calls gives the indexes that the enums of LightClass and ThingClass
 * mirror. A test creates a container with MakeContainer, fills it through Set with such an index,
 * then passes it to WriteFile, which returns the bytes as a string.
 */
#pragma once
// Small descriptors and helpers for the container writer tests: a Light class
// (range, ids, label), a Thing class with one variable of each written kind,
// and makers for named containers and resource names.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "formats/containers/container_output_adapter.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_decl.h"
#include "support/reflection/every_type_class.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr::test {

inline uint32_t AddVariable(BaseClass& target, VariableType type, const char* name,
                            uint8_t decimals = 0, const ParmEnumInteger* options = nullptr,
                            BaseClass* object_class = nullptr) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, decimals, nullptr, nullptr, nullptr, nullptr, options, 0);
  const uint32_t index = target.RegisterVariable(decl);
  // The declaration call has no argument for the object class, so it is set on the registered
  // variable, found by its new index.
  target.GetVariable(index).object_class = object_class;
  return index;
}

// Light: range (float, 2 decimals), ids (int array), label (string).
struct LightClass : BaseClass {
  LightClass() : BaseClass("Light", nullptr) {
    AddVariable(*this, VariableType::kScalar, "range", 2);
    AddVariable(*this, VariableType::kIntegerArray, "ids");
    AddVariable(*this, VariableType::kString, "label");
  }
  // Follows the order of the AddVariable calls: range 0, ids 1, label 2. A variable inserted or
  // moved there needs the same change here, or Set reaches the wrong one.
  enum : uint32_t { kRange, kIds, kLabel };
};

// Thing: one variable of each kind the driver treats differently.
struct ThingClass : BaseClass {
  explicit ThingClass(BaseClass* part) : BaseClass("Thing", nullptr) {
    // A scalar that carries the same option table as the integer "mode", along with 3 decimals.
    AddVariable(*this, VariableType::kScalar, "f", 3, kModeOptions);
    AddVariable(*this, VariableType::kInteger, "mode", 0, kModeOptions);
    AddVariable(*this, VariableType::kVector3, "pos", 1);
    AddVariable(*this, VariableType::kColor, "tint", 2);
    AddVariable(*this, VariableType::kBoolean, "on");
    AddVariable(*this, VariableType::kFlags, "mask");
    AddVariable(*this, VariableType::kString, "text");
    AddVariable(*this, VariableType::kResourceName, "model");
    AddVariable(*this, VariableType::kMatrix, "m");
    AddVariable(*this, VariableType::kScalarArray, "weights", 1);
    AddVariable(*this, VariableType::kStringArray, "names");
    AddVariable(*this, VariableType::kResourceNameArray, "models");
    AddVariable(*this, VariableType::kMatrixArray, "mats");
    // The single object and the object array below share one class, the constructor's argument.
    AddVariable(*this, VariableType::kObject, "part", 0, nullptr, part);
    AddVariable(*this, VariableType::kObjectArray, "parts", 0, nullptr, part);
    AddVariable(*this, VariableType::kVector2Array, "uvs", 2);
    AddVariable(*this, VariableType::kBooleanArray, "bits");
  }
  // Same order as the constructor's calls, from kF at 0 to kBits at 16.
  enum : uint32_t {
    kF,
    kMode,
    kPos,
    kTint,
    kOn,
    kMask,
    kText,
    kModel,
    kMatrix,
    kWeights,
    kNames,
    kModels,
    kMats,
    kPart,
    kParts,
    kUvs,
    kBits,
  };
};

// Part: size (int).
struct PartClass : BaseClass {
  PartClass() : BaseClass("Part", nullptr) { AddVariable(*this, VariableType::kInteger, "size"); }
};

// Custom: a pointer "p" that the class writes as text: "a b" quoted and 5.
struct CustomClass : BaseClass {
  CustomClass() : BaseClass("Custom", nullptr) { AddVariable(*this, VariableType::kPointer, "p"); }
  void WriteCustomValue(ContainerSerializeOutput& adapter, const BaseContainer* container,
                        const VariableDecl& decl, const void* value) const override {
    // The cast is unchecked, so this class can only be written through a
    // ContainerSerializeOutputAdapter. The output is fixed and ignores the pointer's value.
    Tokenizer& writer = static_cast<ContainerSerializeOutputAdapter&>(adapter).GetWriter();
    writer.WriteWord("a b", true);
    writer.WriteInt(5);
  }
};

inline RefPtr<BaseContainer> MakeContainer(BaseClass* cls, const ResourceName& name = {}) {
  return cls->CreateContainer(name);
}

// The caller picks kType, which has to fit the variable at the index, as kScalar does for
// LightClass::kRange.
template <VariableType kType>
typename ContainerValue<kType>::Type& Set(BaseContainer* container, uint32_t index) {
  return *container->GetWritableValue<kType>(index);
}

inline std::string BufferText(const MemoryBuffer& buffer) {
  // Takes the length from the buffer, so zero bytes in binary output don't cut the string short.
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// The file an output adapter writes for `container`.
inline std::string WriteFile(const BaseContainer* container, bool binary, uint32_t flags = 0,
                             const ContainerChildFilter* filter = nullptr,
                             const ResourceName& file_name = {}) {
  // Buffer and stream are declared outside the inner block because the adapter still writes to
  // them in its destructor.
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    ContainerSerializeOutputAdapter adapter(&stream, file_name, filter, binary);
    adapter.SetFlags(flags);
    // EXPECT rather than ASSERT, since ASSERT's bare return doesn't compile in a function that
    // returns a string.
    EXPECT_TRUE(adapter.WriteContainer(container));
    if (binary) {
      EXPECT_EQ(buffer.Size(), 0u) << "TBIN is written when the adapter is destroyed";
    }
  }
  return BufferText(buffer);
}

}  // namespace tsr::test
