#pragma once
// The binding check the registrators of static script classes share: a class the scripts did
// not declare is not a failure and gets nothing; a declared one gets every native, in order,
// each static and with code.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "script/registration/api_registrator.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script_module.h"

namespace tsr::test {

inline void ExpectStaticNativesBoundInOrder(APIRegistrator& registrator, const char* class_name,
                                            const std::vector<const char*>& names) {
  SCOPED_TRACE(class_name);
  EXPECT_EQ(registrator.GetPriority(), 0u);
  ScriptModule m;
  ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
  // Undeclared by the scripts: nothing bound, and no failure.
  EXPECT_TRUE(registrator.Link(args));
  EXPECT_EQ(registrator.scriptClass, nullptr);

  Class* type = m.AddClass(class_name);
  EXPECT_TRUE(registrator.Link(args));
  EXPECT_EQ(registrator.scriptClass, type);
  const int32_t first = type->FindFunctionIndex(names[0]);
  ASSERT_GE(first, 0);
  ASSERT_EQ(type->functions.Count(), static_cast<uint32_t>(first) + names.size());
  for (uint32_t i = 0; i < names.size(); ++i) {
    const Funct* funct = type->functions[static_cast<uint32_t>(first) + i];
    EXPECT_STREQ(funct->name, names[i]);
    EXPECT_NE(funct->code, nullptr) << names[i];
    EXPECT_NE(funct->functFlags & FUNC_STATIC, 0u) << names[i];
  }
  ScriptRegistratorArgs unbound{nullptr, m.module(), 0};
  EXPECT_TRUE(registrator.Link(unbound));
}

}  // namespace tsr::test
