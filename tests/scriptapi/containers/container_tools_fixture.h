#pragma once
// A VM with a configuration class "Settings" known to the engine, and a disk file system whose
// "$profile:" root is a scratch folder (counting the files it opens). Natives are called with
// argument variables the fixture makes and frees.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reflection/base_class.h"
#include "reflection/base_container.h"
#include "reflection/base_source.h"
#include "reflection/class_registry.h"
#include "reflection/variable_decl.h"
#include "script/funct.h"
#include "script/result_writers.h"
#include "script/script_args.h"
#include "script/script_context.h"
#include "script/variable.h"
#include "scriptapi/files/file_api_fixture.h"
#include "support/script_module.h"
#include "support/temp_dir.h"
#include "system/core/engine.h"

namespace tsr::test {

// Logged lines reach the standard streams; both are captured.
template <class Body>
std::string CaptureLog(Body body) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  body();
  std::string out = testing::internal::GetCapturedStdout();
  return out + testing::internal::GetCapturedStderr();
}

inline const ParmEnumInteger kModeOptions[] = {{"a", 10}, {"b", 20}, {}};

class ContainerToolsFixture : public ::testing::Test {
 protected:
  ContainerToolsFixture() {
    Declare(VariableType::kScalar, "speed", nullptr, "0 5");
    Declare(VariableType::kScalar, "crossed", nullptr, "10 0");
    Declare(VariableType::kInteger, "mode", kModeOptions, nullptr);
    Declare(VariableType::kInteger, "count", nullptr, "1 9 2");
    Declare(VariableType::kBoolean, "on", nullptr, nullptr);
    Declare(VariableType::kString, "label", nullptr, nullptr);
    Declare(VariableType::kScalarArray, "weights", nullptr, "0 5");
    registry_.AddClass(&settings_);
    previous_engine_ = Engine::Install(&engine_);
    engine_.AddModuleClassRegistry(&registry_);
    files_.disk.AddRoot("profile", dir_.path());
    previous_files_ = SetFileSystem(&files_);
    native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
  }
  ~ContainerToolsFixture() override {
    for (Variable* v : texts_) v->ClearValue(v);
    for (Variable* v : objects_) AssignObjectValue(v, v, nullptr);
    SetFileSystem(previous_files_);
    Engine::Install(previous_engine_);
  }

  uint32_t Declare(VariableType type, const char* name, const ParmEnumInteger* options,
                   const char* range) {
    VariableDecl decl;
    // Floats are written with as many decimals as the declaration asks for.
    const uint8_t decimals = IsArrayType(type) || type == VariableType::kScalar ? 3 : 0;
    decl.ConstructIntEnum(type, name, decimals, nullptr, nullptr, range, nullptr, options, 0);
    return settings_.RegisterVariable(decl);
  }
  uint32_t Index(const char* name) const { return settings_.FindVariable(name); }

  RefPtr<BaseContainer> NewSettings() { return RefPtr<BaseContainer>(new BaseSource(&settings_)); }

  Variable* NewVariable(VarType* type, uint32_t flags = 0, uint32_t count = 1) {
    return m_.module()->NewVariable(type, flags, count, true, "v");
  }
  Variable* Text(const char* text) {
    Variable* v = NewVariable(m_.root()->stringType);
    v->value.text = m_.root()->emptyString;
    SetStringValue(text, v, v, false);
    texts_.push_back(v);
    return v;
  }
  Variable* Int(int32_t value) {
    Variable* v = NewVariable(m_.root()->intType);
    v->value.i = value;
    return v;
  }
  // A native handle: the raw address in an int static array without elements.
  Variable* Handle(const void* object = nullptr) {
    Variable* v = NewVariable(m_.root()->intType, VAR_STATIC_ARRAY, 0);
    v->value.pointer = const_cast<void*>(object);
    return v;
  }
  Variable* BoolResult() {
    Variable* v = NewVariable(m_.root()->boolType);
    v->value.bits = 0xDEAD;
    return v;
  }
  Variable* IntResult() {
    Variable* v = NewVariable(m_.root()->intType);
    v->value.bits = 0xDEAD;
    return v;
  }
  Variable* HandleResult() {
    Variable* v = Handle();
    v->value.bits = 0xDEAD;
    return v;
  }
  // A strong object variable of the class, released with the fixture.
  Variable* ObjectVariable(VarType* type, Instance* instance = nullptr) {
    Variable* v = NewVariable(type, VAR_STRONG);
    v->value.pointer = nullptr;
    if (instance != nullptr) AssignObjectValue(v, v, instance);
    objects_.push_back(v);
    return v;
  }

  void Call(ScriptNative native, std::vector<Variable*> args, Variable* result) {
    native_->result = result != nullptr ? result : m_.root()->voidResult;
    std::vector<void*> values(args.begin(), args.end());
    ScriptArgs script_args{values.data(), args.data()};
    native(&script_args, native_);
  }
  // The bool a native wrote; fails when it wrote none.
  bool CallBool(ScriptNative native, std::vector<Variable*> args) {
    Variable* result = BoolResult();
    Call(native, std::move(args), result);
    EXPECT_TRUE(result->value.bits == 0 || result->value.bits == 1) << result->value.bits;
    return result->value.bits == 1;
  }

  ScriptModule m_;
  BaseClass settings_{"Settings", nullptr};
  ClassRegistry registry_;
  Engine engine_;
  Engine* previous_engine_ = nullptr;
  TempDir dir_{"tsr_tools"};
  CountingFileSystem files_;
  FileSystem* previous_files_ = nullptr;
  Funct* native_ = nullptr;
  std::vector<Variable*> texts_;
  std::vector<Variable*> objects_;
};

}  // namespace tsr::test
