// Container classes and instances: the classes made from "array", "set" and "map", the forms
// their instances take from the template arguments, and destruction releasing every element.

#include "script/containers/script_container.h"

#include <gtest/gtest.h>

#include <string>

#include "element_fixture.h"
#include "script/containers/element_array.h"
#include "script/containers/script_set.h"
#include "script/values/value_format.h"
#include "script/values/value_rules.h"
#include "support/script/script_array_vars.h"

namespace tsr {
namespace {

class ScriptContainerTest : public test::ElementFixture {
 protected:
  ScriptContainerTest() { EXPECT_TRUE(DeclareScriptContainerClasses(m_.module())); }

  // A class made from the named container for one or two type arguments.
  ScriptContainerClass* Make(const char* container, const char* name, VarType* first,
                             VarType* second = nullptr) {
    EXPECT_NE(m_.module()->FindClass(container), nullptr);
    return static_cast<ScriptContainerClass*>(
        test::ContainerClass(m_.module(), container, name, first, second));
  }
  ScriptContainerInstance* New(Class* type) {
    return static_cast<ScriptContainerInstance*>(type->NewInstance(false));
  }
};

TEST_F(ScriptContainerTest, ClassesAndFormsFollowTheTemplateArguments) {
  EXPECT_FALSE(DeclareScriptContainerClasses(m_.module()));  // names taken
  struct Case {
    const char* container;
    const char* name;
    VarType* first;
    VarType* second;
    ContainerKind kind;
    ElementForm form;
    ElementForm value;
  };
  VarType* text = m_.root()->stringType;
  const Case cases[] = {
      {"array", "array<int>", m_.root()->intType, nullptr, ContainerKind::kArray, ElementForm::kInt,
       ElementForm::kNone},
      {"array", "array<@Thing>", thing_, nullptr, ContainerKind::kArray, ElementForm::kStrongRef,
       ElementForm::kNone},
      {"set", "set<Thing>", thing_, nullptr, ContainerKind::kSet, ElementForm::kWeakRef,
       ElementForm::kNone},
      {"map", "map<string,@Thing>", text, thing_, ContainerKind::kMap, ElementForm::kString,
       ElementForm::kStrongRef},
      // A managed class key is owned by the map even where values are weak.
      {"map", "map<Thing,Thing>", thing_, thing_, ContainerKind::kMap, ElementForm::kStrongRef,
       ElementForm::kWeakRef},
  };
  for (const Case& c : cases) {
    ScriptContainerClass* type = Make(c.container, c.name, c.first, c.second);
    EXPECT_TRUE(type->InheritsFromName(c.container)) << c.name;
    EXPECT_TRUE(type->IsManaged()) << c.name;
    EXPECT_EQ(type->containerKind, c.kind) << c.name;
    ScriptContainerInstance* instance = New(type);
    EXPECT_EQ(instance->Kind(), c.kind) << c.name;
    EXPECT_EQ(instance->Form(), c.form) << c.name;
    EXPECT_EQ(instance->ValueForm(), c.value) << c.name;
    EXPECT_EQ(ScriptContainerCount(instance), 0u) << c.name;
    instance->DeleteObject();
  }
  EXPECT_STREQ(m_.module()->FindClass("set")->GetInstanceTypeName(), "SetInstance");

  // A script class derived from a templated one is a container with its base's elements.
  Class* ints = m_.module()->FindClass("array<int>");
  Class* derived = ints->CreateTemplatedClass(m_.module(), "Scores", 0);
  m_.module()->AddType(derived, 0);
  EXPECT_EQ(derived->typeFlags & TYPE_TEMPLATED, 0u);
  ScriptContainerInstance* scores = New(derived);
  EXPECT_EQ(scores->Form(), ElementForm::kInt);
  scores->DeleteObject();
  EXPECT_EQ(m_.root()->liveInstances, static_cast<int32_t>(kObjects));
}

TEST_F(ScriptContainerTest, DestroyingReleasesEveryElement) {
  ScriptContainerInstance* texts = New(Make("array", "array<string>", m_.root()->stringType));
  ScriptContainerInstance* strong = New(Make("array", "array<@Thing>", thing_));
  ScriptContainerInstance* weak = New(Make("set", "set<Thing>", thing_));
  for (uint32_t i = 0; i < 3; ++i) {
    ScriptString text = Text("element");
    ScriptStringArray::InsertAt(texts->Elements<ScriptString>(), 0, &text);
    StrongInstancePointer s = Strong(i);
    StrongRefArray::InsertAt(strong->Elements<StrongInstancePointer>(), i, &s);
    WeakTrackerPointer w = Weak(i);
    ScriptSet::Insert(weak->Elements<WeakTrackerPointer>(), &w);
  }
  EXPECT_EQ(ScriptContainerCount(strong), 3u);
  EXPECT_EQ(ScriptContainerData(strong), strong->Elements<StrongInstancePointer>().Data());

  const uint32_t freed = FreedBlocks();
  // Native code may drop a container with no VM current: its texts still go back to its VM.
  CurrentScriptVM = nullptr;
  texts->DeleteObject();
  CurrentScriptVM = m_.root();
  EXPECT_EQ(FreedBlocks(), freed + 3);
  // Held through a reference of its own, as script holds it: the last one destroys it.
  AddReference(static_cast<WeakPtrBase*>(strong));
  ReleaseReference(static_cast<WeakPtrBase*>(strong));
  weak->DeleteObject();
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(StrongCount(i), 0) << i;
    EXPECT_EQ(WeakCount(i), 0) << i;
  }
  EXPECT_EQ(m_.root()->liveInstances, static_cast<int32_t>(kObjects));
}

TEST_F(ScriptContainerTest, ValueFormattingListsTheElements) {
  ScriptContainerClass* type = Make("array", "array<int>", m_.root()->intType);
  Instance* list = New(type);
  for (ScriptInt value : {4, 5, 6}) {
    PlainElementArray<ScriptInt>::InsertAt(
        static_cast<ScriptContainerInstance*>(list)->Elements<ScriptInt>(), 99, &value);
  }
  Variable* variable =
      m_.module()->NewVariable(type, VAR_STRONG, 1, true, m_.module()->InternString("list"));
  AssignStrongRef(&variable->value, list);
  char text[256];
  FormatVariableValue(variable, text, sizeof(text), false, false, false, -1);
  EXPECT_NE(std::string(text).find("{4,5,6}"), std::string::npos) << text;
  variable->ClearValue(&variable->value);
}

}  // namespace
}  // namespace tsr
