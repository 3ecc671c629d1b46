#pragma once
// A VM with the container classes and the serializer classes declared, one "FileSerializer"
// instance over an in-memory file, and helpers that make typed value cells and container
// classes for the values a test writes and reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/registration/script_registrator.h"
#include "script/serializer/file_script_serializer.h"
#include "script/serializer/script_serializer.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/files/memory_file.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "system/core/ref_count.h"
#include "system/io/file_system.h"

namespace tsr::test {

// The bytes of 32-bit words as the serializer writes them, little-endian.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

class SerializerFixture : public ::testing::Test {
 protected:
  SerializerFixture() {
    EXPECT_TRUE(DeclareScriptContainerClasses(m_.module()));
    ScriptRegistratorArgs args;
    args.context = m_.module();
    ScriptSerializerClassRegistrator.Declare(args);
    API::FileScriptSerializerClassRegistrator.Declare(args);
    file_class_ = m_.module()->FindClass("FileSerializer");
    EXPECT_NE(file_class_, nullptr);
    serializer_.reset(static_cast<API::FileScriptSerializer*>(file_class_->NewInstance(false)));
  }
  ~SerializerFixture() override {
    for (auto& [cell, variable] : cells_) variable->ClearValue(cell);
    // An attribute instance holds its class's module: let go before the module.
    for (Variable* value : attributes_) value->ReleaseReferences(value);
  }

  // Gives the member an attribute: a fresh instance of `marker`.
  void Mark(Variable* member, Class* marker) {
    Variable* value = m_.module()->NewVariable(marker, 0, 1, true, "attribute");
    value->value.pointer = marker->NewInstance(false);
    member->attributes.Push(value);
    attributes_.push_back(value);
  }

  API::FileScriptSerializer& S() { return *serializer_; }

  // Starts a write into an empty memory file (`capacity` bytes at most).
  MemoryFile* StartWrite(uint32_t capacity = UINT32_MAX) {
    auto file = std::make_unique<MemoryFile>(std::vector<uint8_t>{}, capacity);
    MemoryFile* raw = file.get();
    S().Attach(std::move(file), kFileModeWrite);
    return raw;
  }
  void StartRead(std::vector<uint8_t> bytes) {
    S().Attach(std::make_unique<MemoryFile>(std::move(bytes)), kFileModeRead);
  }
  // What was written so far.
  std::vector<uint8_t> Written() const {
    return static_cast<MemoryFile*>(serializer_->file.get())->bytes();
  }

  // A value cell of the type; class values are held strongly unless asked otherwise. The
  // fixture releases what the cell holds at the end.
  Variable* Cell(VarType* type, uint32_t flags = VAR_STRONG, uint32_t count = 0) {
    const bool is_class = type->GetKind() == KIND_CLASS;
    const uint32_t var_flags =
        (is_class ? flags : 0) |
        (count > 0 && type->GetKind() != KIND_VECTOR ? VAR_STATIC_ARRAY : 0u);
    Variable* v =
        m_.module()->NewVariable(type, var_flags, count, true, m_.module()->InternString("v"));
    cells_.push_back({v, v});
    return v;
  }

  // A class made from the named container for one or two type arguments.
  Class* Container(const char* container, const char* name, VarType* first,
                   VarType* second = nullptr) {
    return ContainerClass(m_.module(), container, name, first, second);
  }

  void* MemberCell(Instance* object, const Variable* member) {
    return object->GetStorageAt(uint32_t{member->memberSlot} * 4u);
  }

  VarType* Int() { return m_.root()->intType; }
  VarType* Float() { return m_.root()->floatType; }
  VarType* Vec() { return m_.root()->vectorType; }
  VarType* Str() { return m_.root()->stringType; }

  ScriptModule m_;
  Class* file_class_ = nullptr;
  std::vector<std::pair<void*, Variable*>> cells_;
  std::vector<Variable*> attributes_;

 private:
  struct Dropper {
    void operator()(API::FileScriptSerializer* s) const {
      ReleaseReference(static_cast<WeakPtrBase*>(s));
    }
  };
  struct Holder {
    void reset(API::FileScriptSerializer* s) {
      AddReference(static_cast<WeakPtrBase*>(s));
      held.reset(s);
    }
    API::FileScriptSerializer& operator*() const { return *held; }
    API::FileScriptSerializer* get() const { return held.get(); }
    API::FileScriptSerializer* operator->() const { return held.get(); }
    std::unique_ptr<API::FileScriptSerializer, Dropper> held;
  };
  Holder serializer_;
};

}  // namespace tsr::test
