#pragma once
// What a registrator bound to a script class: its natives in the order of the registrator's
// set, each with an entry. The names are the ones the scripts declare, so a misspelt or missing
// one in a registrator's table leaves a declared function unbound; the order is the one the
// class's function indices follow.
//
//   ExpectNativesInOrder(type, {{"Sort", StaticArray::Sort}, {"Reverse"}}, FUNC_STATIC);
//   ExpectStaticNativesBoundInOrder(API::DebugRegistrator, "Debug", {"DumpStack", ...});

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/registration/api_registrator.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"

namespace tsr::test {

// One expected native: its name and, where the test pins it, its entry.
struct ExpectedNative {
  // Implicit, so that a list of names reads as a list of natives.
  ExpectedNative(const char* native_name) : name(native_name), entry(nullptr) {}
  // An entry of any native form (ScriptArgs, method, direct).
  template <class Result, class... Params>
  ExpectedNative(const char* native_name, Result (*native_entry)(Params...))
      : name(native_name), entry(reinterpret_cast<void*>(native_entry)) {}

  const char* name;
  void* entry;  // null: any entry
};

// The functions `type` has beyond those it inherits (the base's records at the base's indices)
// are `expected`, in order, each bound to an entry (the given one where there is one) and
// carrying every bit of `flags`.
inline void ExpectNativesInOrder(const Class* type, const std::vector<ExpectedNative>& expected,
                                 uint32_t flags = 0) {
  ASSERT_NE(type, nullptr);
  const Class* base = type->GetBaseClass();
  uint32_t first = 0;
  while (base != nullptr && first < type->functions.Count() && first < base->functions.Count() &&
         type->functions[first] == base->functions[first]) {
    ++first;
  }
  std::vector<std::string> names;
  for (uint32_t i = first; i < type->functions.Count(); ++i) {
    names.emplace_back(type->functions[i]->name);
  }
  std::vector<std::string> wanted;
  for (const ExpectedNative& native : expected) wanted.emplace_back(native.name);
  ASSERT_EQ(names, wanted) << "the natives of " << type->name;
  for (uint32_t i = 0; i < expected.size(); ++i) {
    const Funct* funct = type->functions[first + i];
    EXPECT_NE(funct->code, nullptr) << type->name << "." << funct->name;
    if (expected[i].entry != nullptr) {
      EXPECT_EQ(funct->code, expected[i].entry) << type->name << "." << funct->name;
    }
    EXPECT_EQ(funct->functFlags & flags, flags) << type->name << "." << funct->name;
  }
}

// The whole binding of a registrator of a static script class, in a module of its own: a class
// the scripts did not declare is no failure and gets nothing; a declared one gets `expected`, each
// native static; a pass that does not bind changes nothing.
inline void ExpectStaticNativesBoundInOrder(APIRegistrator& registrator, const char* class_name,
                                            const std::vector<ExpectedNative>& expected) {
  SCOPED_TRACE(class_name);
  EXPECT_EQ(registrator.GetPriority(), 0u);
  ScriptModule m;
  ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
  EXPECT_TRUE(registrator.Link(args));
  EXPECT_EQ(registrator.scriptClass, nullptr);

  Class* type = m.AddClass(class_name);
  EXPECT_TRUE(registrator.Link(args));
  EXPECT_EQ(registrator.scriptClass, type);
  ExpectNativesInOrder(type, expected, FUNC_STATIC);
  ScriptRegistratorArgs unbound{nullptr, m.module(), 0};
  EXPECT_TRUE(registrator.Link(unbound));
}

}  // namespace tsr::test
