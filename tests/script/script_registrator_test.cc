/*
 * Checks how registrators queue themselves on a list and turn it into script types in two passes.
 * Constructing a registrator puts it on the list it is given; a declare pass then walks that list
 * to create classes in a module, and a link pass checks or binds them against what script
 * declared. Tests that run a pass use a local list head, so a walk meets just their own
 * registrators. Registrators carry state between passes (the declared and the linked class), so
 * the order of passes, and the lifetime of the module they ran on, decide the results.
 */
#include "script/registration/script_registrator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/registration/api_registrator.h"
#include "script/registration/enum_registrator.h"
#include "script/registration/native_class_registrator.h"
#include "script/registration/registrator_walk.h"
#include "script/types/native_script_class.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::LogTextSince;
using test::ScriptModule;

// Notes the order in which a walk reaches it.
class NamedRegistrator : public ScriptRegistrator {
 public:
  // A null `list` means the process list; a null `walked` makes Declare do nothing, so the static
  // instances are harmless in a walk.
  NamedRegistrator(std::string name, uint32_t priority, ScriptRegistrator** list,
                   std::vector<std::string>* walked = nullptr)
      : ScriptRegistrator(priority, list), name_(std::move(name)), walked_(walked) {}
  void Declare(ScriptRegistratorArgs& /*args*/) override {
    if (walked_ != nullptr) walked_->push_back(name_);
  }

 private:
  std::string name_;
  std::vector<std::string>* walked_;
};

// Static ones reach the process list before main, as the engine's registrators do.
NamedRegistrator g_late("late", 2, nullptr);
// Definition order in this file gives priorities 2, 0, 1, so plain insertion at either end would
// not leave the list ascending.
NamedRegistrator g_first("first", 0, nullptr);
NamedRegistrator g_middle("middle", 1, nullptr);

TEST(ScriptRegistratorTest, WalkIsAscendingWithEqualPrioritiesNewestFirst) {
  ScriptModule m;
  std::vector<std::string> walked;
  ScriptRegistrator* head = nullptr;
  NamedRegistrator a("A", 1, &head, &walked);
  NamedRegistrator b("B", 0, &head, &walked);
  NamedRegistrator c("C", 1, &head, &walked);
  NamedRegistrator d("D", 2, &head, &walked);
  NamedRegistrator e("E", 0, &head, &walked);
  // Expected order after each construction: A; B A; B C A; B C A D; E B C A D. C goes ahead of A,
  // and E ahead of B, because an equal priority puts the newer one first.
  DeclareScriptRegistrators(m.module(), head);
  EXPECT_EQ(walked, (std::vector<std::string>{"E", "B", "C", "A", "D"}));
  EXPECT_STREQ(a.module, "ModuleCore");
  EXPECT_EQ(d.next, nullptr);
}

TEST(ScriptRegistratorTest, ProcessListIsSorted) {
  // Zero is the lowest unsigned value, so the first entry passes whatever its priority.
  uint32_t previous = 0;
  int found = 0;
  for (ScriptRegistrator* entry = *GetScriptRegistratorList(); entry != nullptr;
       entry = entry->next) {
    EXPECT_GE(entry->GetPriority(), previous);
    previous = entry->GetPriority();
    if (entry == &g_late || entry == &g_first || entry == &g_middle) ++found;
  }
  // The order check alone would also pass on an empty list, or on one that lost these three. Other
  // entries may stand between them.
  EXPECT_EQ(found, 3);
}

// A managed native class of these tests, and its registrator.
using NativeTestClass = NativeScriptClass<ManagedScriptInstance>;
using NativeTestRegistrator = NativeClassRegistrator<NativeTestClass>;

// Messages are appended, not replaced, so a second report would break an exact comparison with the
// text.
struct ParserListener : CParserErrorListener {
  void Report(int32_t, const char*, int32_t, const char* message) override { text += message; }
  std::string text;
};

TEST(ScriptRegistratorTest, ClassLinkVerifiesScriptDeclaration) {
  ScriptModule m;
  ScriptRegistrator* head = nullptr;
  NativeTestRegistrator base("NativeBase", {}, {.list = &head});
  NativeTestRegistrator derived("NativeDerived", {},
                                {.link = ClassLinkForm::kPlain, .base = &base, .list = &head});
  // A derived registrator ranks one above its base (1, then 2). The ascending walk therefore
  // declares the base first, and its class exists when the derived one needs it.
  EXPECT_EQ(base.GetPriority(), 1u);
  EXPECT_EQ(derived.GetPriority(), 2u);
  DeclareScriptRegistrators(m.module(), head);
  Class* const declared_base = base.declared_class();
  Class* const declared_derived = derived.declared_class();
  ASSERT_NE(declared_base, nullptr);
  ASSERT_NE(declared_derived, nullptr);
  EXPECT_EQ(m.module()->FindClass("NativeBase"), declared_base);
  EXPECT_EQ(declared_derived->GetBaseClass(), declared_base);
  EXPECT_NE(declared_base->typeFlags & TYPE_NATIVE, 0u);

  CParser parser;
  ParserListener listener;
  parser.set_error_listener(&listener);
  // A pass without the bind bit changes nothing and fails nothing.
  ScriptRegistratorArgs quiet{&parser, m.module(), 0};
  EXPECT_TRUE(base.Link(quiet));
  EXPECT_TRUE(derived.Link(quiet));
  EXPECT_EQ(base.linked_class(), nullptr);
  EXPECT_EQ(derived.linked_class(), nullptr);
  EXPECT_EQ(parser.error_count(), 0u);

  // Both undeclared by script: only the verifying one reports, and both are linked.
  EXPECT_FALSE(LinkScriptRegistrators(m.module(), &parser, head));
  // The exact match also shows that the derived class, linked with kPlain, adds no message
  // although script has not declared it either.
  EXPECT_EQ(listener.text, "Missing script declaration of class 'NativeBase'");
  EXPECT_EQ(parser.error_count(), 1u);
  EXPECT_EQ(base.linked_class(), declared_base);
  EXPECT_EQ(derived.linked_class(), declared_derived);

  // The compiled script declared it.
  declared_base->typeFlags &= ~TYPE_NATIVE;
  EXPECT_TRUE(LinkScriptRegistrators(m.module(), &parser, head));
  // The parser's count is not reset between passes: still 1 means that this link added no error.
  EXPECT_EQ(parser.error_count(), 1u);
}

TEST(ScriptRegistratorTest, ClassDeclaredTwiceInOneContextKeepsNoStrayClass) {
  ScriptModule m;
  ScriptRegistrator* head = nullptr;
  NativeTestRegistrator base("NativeBase", {}, {.list = &head});
  DeclareScriptRegistrators(m.module(), head);
  Class* first = base.declared_class();
  // The name is already taken in this context by the class of the first pass, so the second
  // declaration is refused.
  DeclareScriptRegistrators(m.module(), head);
  // After a refusal the registrator holds null, not the earlier class, although that class can
  // still be found by name.
  EXPECT_EQ(base.declared_class(), nullptr);
  EXPECT_EQ(m.module()->FindClass("NativeBase"), first);
  // Nothing declared, nothing to verify.
  EXPECT_TRUE(LinkScriptRegistrators(m.module(), nullptr, head));
}

// A derived class whose base the context refused: by default it is not made (its natives would
// find no base part); a registrator that asks for it puts it on the root class of its kind.
TEST(ScriptRegistratorTest, ADerivedClassWithoutItsBaseIsMadeOnTheRootOnlyWhenAsked) {
  for (const bool root_without_base : {false, true}) {
    SCOPED_TRACE(root_without_base);
    ScriptModule m;
    m.AddManagedClass("NativeBase");  // the base registrator's class is refused
    ScriptRegistrator* head = nullptr;
    NativeTestRegistrator base("NativeBase", {}, {.list = &head});
    NativeTestRegistrator derived(
        "NativeDerived", {},
        {.base = &base, .root_without_base = root_without_base, .list = &head});
    DeclareScriptRegistrators(m.module(), head);
    EXPECT_EQ(base.declared_class(), nullptr);
    Class* made = m.module()->FindClass("NativeDerived");
    // Holds in both rounds: when no class is made, the lookup and the registrator both give null.
    EXPECT_EQ(derived.declared_class(), made);
    if (root_without_base) {
      ASSERT_NE(made, nullptr);
      // The expected root is the managed one because NativeTestClass is built on
      // ManagedScriptInstance.
      EXPECT_EQ(made->GetBaseClass(), m.root()->managedRootClass);
    } else {
      EXPECT_EQ(made, nullptr);
    }
  }
}

TEST(ScriptRegistratorTest, LinkNeverTakesAClassOfAnotherOrDeadContext) {
  ScriptRegistrator* head = nullptr;
  // Declared outside the inner block so that it outlives the first module and carries its stale
  // class pointer into the second link.
  NativeTestRegistrator base("NativeBase", {}, {.list = &head});
  {
    ScriptModule first;
    DeclareScriptRegistrators(first.module(), head);
    // Without a class here, the null checks after the second link would prove nothing.
    ASSERT_NE(base.declared_class(), nullptr);
  }
  // The class went with its context: a link elsewhere must not read it.
  ScriptModule second;
  CParser parser;
  // Succeeds although this registrator verifies by default: a class from another context counts as
  // not declared, so there is nothing to report.
  EXPECT_TRUE(LinkScriptRegistrators(second.module(), &parser, head));
  EXPECT_EQ(base.declared_class(), nullptr);
  EXPECT_EQ(base.linked_class(), nullptr);
  EXPECT_EQ(parser.error_count(), 0u);
}

TEST(ScriptRegistratorTest, EnumDeclaresValuesOnceAndReportsATakenName) {
  // -1 needs the sign kept, and 70000 is above 65535, so a value cut to 16 bits would show.
  static const ScriptEnumValue kValues[] = {{"LOW", -1}, {"HIGH", 70000}};
  ScriptModule m;
  ScriptRegistrator* head = nullptr;
  EnumRegistrator level("ELevel", kValues, 2, &head);
  EXPECT_EQ(level.GetPriority(), 0u);
  DeclareScriptRegistrators(m.module(), head);
  Class* type = m.module()->FindClass("ELevel");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->FindVariable("LOW"), nullptr);
  EXPECT_EQ(type->FindVariable("LOW")->value.i, -1);
  EXPECT_EQ(type->FindVariable("HIGH")->value.i, 70000);

  // The log history is shared, so the search starts at the entries added from here on; an earlier
  // message cannot satisfy it.
  const uint32_t first_log = GetLogHistory().GetEntryCount();
  DeclareScriptRegistrators(m.module(), head);
  EXPECT_NE(LogTextSince(first_log).find(
                "Error in script binding: class 'ELevel' declaration is missing in script!"),
            std::string::npos);
}

// Records each class handed to BindNatives, which makes both a missing and a repeated binding
// visible.
class SystemRegistrator : public APIRegistrator {
 public:
  explicit SystemRegistrator(ScriptRegistrator** list) : APIRegistrator("System", list) {}
  std::vector<Class*> bound;

 protected:
  void BindNatives(ScriptContext* /*context*/, Class* type) override { bound.push_back(type); }
};

TEST(ScriptRegistratorTest, APILinkBindsOnlyAScriptDeclaredClass) {
  ScriptModule m;
  ScriptRegistrator* head = nullptr;
  // No declare pass runs in this test: an API class comes from script, played here by AddClass,
  // and the registrator looks it up when linking.
  SystemRegistrator api(&head);
  CParser parser;
  // Absent: nothing bound, nothing reported.
  EXPECT_TRUE(LinkScriptRegistrators(m.module(), &parser, head));
  EXPECT_EQ(api.scriptClass, nullptr);
  EXPECT_TRUE(api.bound.empty());

  Class* system = m.AddClass("System");
  ScriptRegistratorArgs quiet{&parser, m.module(), 0};
  // The class exists by now, so it is the missing bind bit alone that keeps scriptClass null.
  EXPECT_TRUE(api.Link(quiet));
  EXPECT_EQ(api.scriptClass, nullptr);
  EXPECT_TRUE(LinkScriptRegistrators(m.module(), &parser, head));
  EXPECT_EQ(api.scriptClass, system);
  // Exactly one entry: neither the link without the class nor the quiet pass reached BindNatives.
  EXPECT_EQ(api.bound, std::vector<Class*>{system});
  EXPECT_EQ(parser.error_count(), 0u);
}

}  // namespace
}  // namespace tsr
