#pragma once
// The process-wide list of class registrators as the start-up sequence walks it, looked through
// the way tests do: a group's registrators in list order, and the registrator that makes a
// given descriptor (each descriptor made once to look at it, then freed).
//
//   const BaseClassRegistrator* r = test::RegistratorOf(StringTableClass::kClassHash);
//   for (const BaseClassRegistrator* r : test::RegistratorsOf("GameProject")) ...

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "system/core/base_item.h"

namespace tsr::test {

// The registrators of `group` (the class name of their module) in list order; all of them
// without a group.
inline std::vector<const BaseClassRegistrator*> RegistratorsOf(const char* group = nullptr) {
  std::vector<const BaseClassRegistrator*> found;
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (group == nullptr || r->GetGroupKey() == ClassHash(group)) found.push_back(r);
  }
  return found;
}

// The first registrator (of `group` when given) whose descriptor `matches`; null for none.
template <class Match>
const BaseClassRegistrator* FindRegistrator(Match matches, const char* group = nullptr) {
  for (const BaseClassRegistrator* r : RegistratorsOf(group)) {
    std::unique_ptr<BaseClass> made(r->CreateClass());
    if (made != nullptr && matches(*made)) return r;
  }
  return nullptr;
}

// The registrator of the descriptor whose type key is `type_key`.
inline const BaseClassRegistrator* RegistratorOf(uint32_t type_key, const char* group = nullptr) {
  return FindRegistrator([&](const BaseClass& made) { return made.GetTypeKey() == type_key; },
                         group);
}

// The registrator of the descriptor named `name`.
inline const BaseClassRegistrator* RegistratorNamed(const char* name, const char* group = nullptr) {
  return FindRegistrator(
      [&](const BaseClass& made) {
        return made.GetName() != nullptr && std::string(made.GetName()) == name;
      },
      group);
}

}  // namespace tsr::test
