#pragma once
// A VM with a configuration class "Settings" known to the engine, and a disk file system whose
// "$profile:" root is a scratch folder (counting the files it opens). Natives are called with
// argument variables made in the module and freed with the fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_decl.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/files/file_api_fixture.h"
#include "support/files/temp_dir.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "support/script/script_values.h"
#include "system/core/engine.h"

namespace tsr::test {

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
    values_.Clear();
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

  void Call(ScriptNative native, std::vector<Variable*> args, Variable* result) {
    CallNative(native, native_, std::move(args),
               result != nullptr ? result : m_.root()->voidResult);
  }
  // The bool a native wrote; fails when it wrote none.
  bool CallBool(ScriptNative native, std::vector<Variable*> args) {
    Variable* result = values_.BoolResult();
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
  // Last, so the variables let go of what they hold before the rest goes.
  ScriptValues values_{m_.module()};
};

}  // namespace tsr::test
