#pragma once
// Descriptors for the container tests: ContainerTestClasses::full declares
// ten variables of assorted types; `short_class` only the first two, so a
// container of it ends the bounded chain of variables 2 and above.

#include <cstdint>

#include "reflection/base_class.h"
#include "reflection/variable_decl.h"

namespace tsr::test {

enum ContainerVar : uint32_t {
  kSpeed,      // SCALAR "0.5", options SLOW=1 FAST=5, 2 decimals
  kCount,      // INTEGER "3"
  kEnabled,    // BOOLEAN "1"
  kLabel,      // STRING, no default
  kOffset,     // VECTOR3 "1 2 3"
  kWeights,    // SCALAR_ARRAY, 1 decimal
  kModel,      // RESOURCE_NAME
  kChild,      // OBJECT
  kMask,       // FLAGS "6"
  kFlagsList,  // BOOLEAN_ARRAY
  kVariableCount,
};

inline const ParmEnumInteger kSpeedOptions[] = {{"SLOW", 1}, {"FAST", 5}, {}};

struct ContainerTestClasses {
  ContainerTestClasses() {
    Add(full, VariableType::kScalar, "Speed", 2, "0.5", kSpeedOptions);
    Add(full, VariableType::kInteger, "Count", 0, "3");
    Add(full, VariableType::kBoolean, "Enabled", 0, "1");
    Add(full, VariableType::kString, "Label", 0, nullptr);
    Add(full, VariableType::kVector3, "Offset", 2, "1 2 3");
    Add(full, VariableType::kScalarArray, "Weights", 1, nullptr);
    Add(full, VariableType::kResourceName, "Model", 0, nullptr);
    Add(full, VariableType::kObject, "Child", 0, nullptr);
    Add(full, VariableType::kFlags, "Mask", 0, "6");
    Add(full, VariableType::kBooleanArray, "FlagsList", 0, nullptr);
    Add(short_class, VariableType::kScalar, "Speed", 2, "0.5", kSpeedOptions);
    Add(short_class, VariableType::kInteger, "Count", 0, "3");
  }

  static void Add(BaseClass& target, VariableType type, const char* name, uint8_t decimals,
                  const char* default_text, const ParmEnumInteger* options = nullptr) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, decimals, default_text, nullptr, nullptr, nullptr, options,
                          0);
    target.RegisterVariable(decl);
  }

  BaseClass full{"ContainerTestFull", nullptr};
  BaseClass short_class{"ContainerTestShort", nullptr};
};

}  // namespace tsr::test
