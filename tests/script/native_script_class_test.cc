// Classes made from a native script class: a script class deriving from one, or one made with
// template arguments, must keep the native part (its class type and its size) and take the
// flags it is made with only where the class asks for it.

#include "script/types/native_script_class.h"

#include <gtest/gtest.h>

#include "script/types/script_types.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptModule;

using IgnoringClass = NativeScriptClass<ManagedScriptInstance, "Ignoring">;

class KeepingClass final : public NativeScriptClass<ManagedScriptInstance, "Keeping", KeepingClass,
                                                    DerivedFlags::kKept> {
 public:
  using NativeScriptClass::NativeScriptClass;
};

// Made with a native size of its own, as the widget kinds are: a derived class takes the size of
// the class it derives from, not of the C++ type.
constexpr uint32_t kWiderNativeSize = sizeof(ManagedScriptInstance) + 32;

template <class Made>
void ExpectDerivedLikeItsBase(ScriptModule& m, const char* name, bool keeps_flags) {
  SCOPED_TRACE(name);
  auto* base = new Made(m.module(), name, kWiderNativeSize, m.root()->managedRootClass);
  m.module()->AddType(base, 0);
  Class* derived = base->CreateTemplatedClass(m.module(), "Derived<int>", TYPE_TEMPLATED);
  ASSERT_NE(derived, nullptr);
  EXPECT_NE(dynamic_cast<Made*>(derived), nullptr);
  EXPECT_EQ(derived->GetBaseClass(), base);
  EXPECT_EQ(derived->nativeSize, kWiderNativeSize);
  EXPECT_STREQ(derived->GetInstanceTypeName(), name);
  EXPECT_TRUE(derived->IsManaged());
  EXPECT_EQ((derived->typeFlags & TYPE_TEMPLATED) != 0, keeps_flags);
  delete derived;
}

TEST(NativeScriptClassTest, DerivedClassesKeepTheNativePartAndTheFlagsOnlyWhenAsked) {
  ScriptModule m;
  ExpectDerivedLikeItsBase<IgnoringClass>(m, "Ignoring", false);
  ExpectDerivedLikeItsBase<KeepingClass>(m, "Keeping", true);
}

}  // namespace
}  // namespace tsr
