// The script class "Contact": a plain class the scripts must declare, and its two natives over
// the physics code's contact record.

#include "scriptapi/physics/contact_class.h"

#include <gtest/gtest.h>

#include "formats/lexer/c_parser.h"
#include "physics/contact.h"
#include "script/context/script_context.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::ScriptModule;

class ContactClassTest : public ::testing::Test {
 protected:
  ContactClassTest() {
    // No parser is passed here; the test that expects a link error supplies one to count it.
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    ContactClassRegistrator.Declare(args);
    type_ = m_.module()->FindClass("Contact");
  }

  // Calls the bound native with a Contact argument holding `contact` and a result of `type`.
  Variable* Call(const char* name, const Contact* contact, VarType* result_type) {
    Funct* funct = test::BoundFunction(type_, name);
    Variable* result = m_.module()->NewVariable(result_type, 0, 1, true, "result");
    // A marker value, so that a native that leaves the result alone can be told from one that
    // writes 0.
    result->value.bits = 0xDEAD;
    Variable* param = m_.module()->NewVariable(type_, 0, 1, true, "contact");
    // The argument cell holds the contact's address, not a copy, so the contact must outlive the
    // call. Null is a valid case.
    param->value.pointer = const_cast<Contact*>(contact);
    test::CallNative(reinterpret_cast<ScriptNative>(funct->code), funct, {param}, result);
    return result;
  }

  ScriptModule m_;
  Class* type_ = nullptr;
};

TEST_F(ContactClassTest, APlainClassThatScriptsMustDeclare) {
  ASSERT_NE(type_, nullptr);
  EXPECT_EQ(ContactClassRegistrator.GetPriority(), 1u);
  EXPECT_FALSE(type_->IsManaged());
  EXPECT_EQ(type_->GetBaseClass(), m_.root()->rootClass);
  test::ExpectNativesInOrder(type_,
                             {"GetRelativeNormalVelocityBefore", "GetRelativeNormalVelocityAfter"});

  Class* derived = type_->CreateTemplatedClass(m_.module(), "MyContact", 0);
  m_.module()->AddType(derived, 0);
  EXPECT_EQ(derived->GetBaseClass(), type_);
  // A script class derived from Contact must keep room for the native part of its base.
  EXPECT_EQ(derived->nativeSize, type_->nativeSize);

  CParser parser;
  ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
  // Taken before Link, so that the search below sees only what Link logs.
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  // Declare leaves TYPE_NATIVE set. While it is set, Link treats the class as one the scripts have
  // not declared, reports an error and fails.
  EXPECT_FALSE(ContactClassRegistrator.Link(args));
  EXPECT_EQ(parser.error_count(), 1u);
  EXPECT_NE(test::LogTextSince(first_line).find("Missing script declaration of class 'Contact'"),
            std::string::npos);

  // Clearing the flag stands for the script declaration. Link then succeeds although the same
  // parser already holds an error.
  type_->typeFlags &= ~TYPE_NATIVE;
  EXPECT_TRUE(ContactClassRegistrator.Link(args));
  EXPECT_EQ(GetLinkedContactClass(), type_);
}

TEST_F(ContactClassTest, NativesGiveTheRelativeNormalVelocity) {
  ASSERT_NE(type_, nullptr);
  struct Case {
    Contact contact;
    float before;
    float after;
  };
  // A contact lists the normal, then the two velocities before, then the two after. In the first
  // case equal velocities cancel to 0, where using one body alone would give 2. In the second,
  // (0,2,0) minus (0,0,0) along (0,1,0) gives 2 before, and (0,-1,0) gives -1 after.
  const Case cases[] = {
      {{{0, 1, 0}, {{1, 2, 3}, {1, 2, 3}}, {{0, 0, 0}, {0, 0, 0}}}, 0.0f, 0.0f},
      {{{0, 1, 0}, {{0, 2, 0}, {0, 0, 0}}, {{0, -1, 0}, {0, 0, 0}}}, 2.0f, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call("GetRelativeNormalVelocityBefore", &c.contact, m_.root()->floatType)->value.f,
              c.before);
    EXPECT_EQ(Call("GetRelativeNormalVelocityAfter", &c.contact, m_.root()->floatType)->value.f,
              c.after);
  }
  // A null contact reads nothing and gives 0; a result of another kind is left alone.
  EXPECT_EQ(Call("GetRelativeNormalVelocityBefore", nullptr, m_.root()->floatType)->value.f, 0.0f);
  // The same contact gives -1 in a float variable; with an int result the marker must survive.
  EXPECT_EQ(
      Call("GetRelativeNormalVelocityAfter", &cases[1].contact, m_.root()->intType)->value.bits,
      0xDEADu);
}

}  // namespace
}  // namespace tsr
