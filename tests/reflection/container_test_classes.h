#pragma once
// Descriptors for the container tests: ContainerTestClasses::full declares
// a variable of every type with its default; `short_class` only the first
// two, so a container of it ends the bounded chain of variables 2 and above.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_decl.h"
#include "support/reflection/every_type_class.h"

namespace tsr::test {

using enum test::EveryTypeVar;
using test::EveryTypeClass;

inline constexpr uint32_t kFlagsList = kSwitches;  // BOOLEAN_ARRAY
inline constexpr uint32_t kVariableCount = kEveryTypeVarCount;

struct ContainerTestClasses {
  static uint32_t Add(BaseClass& target, VariableType type, const char* name, uint8_t decimals,
                      const char* default_text, const ParmEnumInteger* options = nullptr) {
    return EveryTypeClass::Declare(target, type, name, decimals, default_text, options);
  }

  EveryTypeClass full{"ContainerTestFull", nullptr, /*with_defaults=*/true};
  EveryTypeClass short_class{"ContainerTestShort", nullptr, /*with_defaults=*/true, 2};
};

}  // namespace tsr::test
