// The script classes "EntityPrefabData" and "EntityComponentPrefabData": registration and link
// checks, construction by the class (empty, or filled from a source), the two prefab data natives,
// and prefab data made natively once a class is linked.

#include "entity_runtime/prefabs/entity_prefab_data_class.h"

#include <gtest/gtest.h>

#include <string>

#include "entity/entity_test_classes.h"
#include "entity/sources/entity_source.h"
#include "entity_runtime/prefabs/entity_component_prefab_data.h"
#include "entity_runtime/prefabs/entity_component_prefab_data_class.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "support/script/script_values.h"
#include "system/log/log_history.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Binds both script classes into a fresh module and prepares a source named "prefabs/door.et"
// whose health value is 42. The classes start out bound but not linked, so a test that needs the
// link calls LinkDeclared itself.
class EntityPrefabDataClassTest : public ::testing::Test {
 protected:
  EntityPrefabDataClassTest() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    EntityPrefabDataClassRegistrator.Declare(args);
    EntityComponentPrefabDataClassRegistrator.Declare(args);
    prefab_type_ = m_.module()->FindClass("EntityPrefabData");
    component_type_ = m_.module()->FindClass("EntityComponentPrefabData");
    ResourceName name;
    ResourceNameFromId(name, 0, DynStringBase("prefabs/door.et"));
    source_ = RefPtr<EntitySource>(new EntitySource(&entity_class_, name));
    source_->SetValueFromText(test::TestEntityClass::kHealth, "42");
  }
  // Links both classes as a compiled module that declares them.
  void LinkDeclared() {
    // A class still marked TYPE_NATIVE counts as not declared in script, and Link refuses it.
    // Clearing the flag stands in for compiling the declaration.
    prefab_type_->typeFlags &= ~TYPE_NATIVE;
    component_type_->typeFlags &= ~TYPE_NATIVE;
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    // A failed ASSERT leaves only this helper, and the calling test goes on running.
    ASSERT_TRUE(EntityPrefabDataClassRegistrator.Link(args));
    ASSERT_TRUE(EntityComponentPrefabDataClassRegistrator.Link(args));
  }

  // A class derived in script with an int member "health".
  Class* DeriveWithHealth(Class* base, const char* name) {
    // The member's name has to match the source's value "health", because values are copied into
    // members by name. That is how 42 reaches an instance.
    Class* derived = base->CreateTemplatedClass(m_.module(), name, 0);
    m_.module()->AddType(derived, 0);
    m_.AddMember(derived, "health", m_.root()->intType);
    return derived;
  }
  // The instance must be of a class made by DeriveWithHealth: a class without the member would
  // give a null variable here.
  int32_t Health(Instance* instance) {
    const Variable* member = instance->GetClass()->FindVariable("health");
    return *static_cast<int32_t*>(instance->GetVariablePtr(member->memberIndex));
  }

  // Calls a bound prefab data native with `self` as its argument into `result`.
  Variable* Call(const char* name, Instance* self, Variable* result) {
    // An unknown name is reported as a failure and the result is returned untouched, so the test
    // continues without calling a missing function.
    const int32_t index = prefab_type_->FindFunctionIndex(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0) return result;
    Funct* bound = prefab_type_->functions[static_cast<uint32_t>(index)];
    // The native writes its answer through the function's result pointer. It is reset after the
    // call so that the shared Funct does not keep pointing at a test's variable.
    bound->result = result;
    Variable* param = values_.Object(prefab_type_, self);
    void* values[] = {param};
    Variable* params[] = {param};
    ScriptArgs args{values, params};
    // Calls the native directly through its code pointer, with one argument given both as a value
    // and as a parameter. No script is run.
    reinterpret_cast<ScriptNative>(bound->code)(&args, bound);
    bound->result = nullptr;
    // The argument let go of its reference: the tests count the remaining ones.
    AssignObjectValue(param, param, nullptr);
    return result;
  }
  std::string PrefabName(Instance* self) {
    // A text result starts as a valid text: the writer releases what it replaces.
    Variable* result = values_.Text("unwritten");
    const char* text = Call("GetPrefabName", self, result)->value.text;
    return text != nullptr ? text : "(null)";
  }
  void* Prefab(Instance* self) {
    // The handle starts as a non-null pointer, so a null answer shows that the native really wrote
    // it.
    return Call("GetPrefab", self, values_.Handle(reinterpret_cast<void*>(0xDEAD)))->value.pointer;
  }

  // The order of these members matters: values_ is built from m_, entity_class_ takes the address
  // of component_class_, and source_ refers to entity_class_. Destruction runs in reverse, so the
  // source goes before its class.
  ScriptModule m_;
  test::ScriptValues values_{m_.module()};
  test::ComponentClass component_class_;
  test::TestEntityClass entity_class_{&component_class_};
  RefPtr<EntitySource> source_;
  Class* prefab_type_ = nullptr;
  Class* component_type_ = nullptr;
};

TEST_F(EntityPrefabDataClassTest, ManagedClassesThatScriptsMustDeclare) {
  struct Case {
    ScriptRegistrator* registrator;
    Class* type;
    const char* name;
    uint32_t native_hash;
  };
  const Case cases[] = {
      {&EntityPrefabDataClassRegistrator, prefab_type_, "EntityPrefabData",
       EntityPrefabData::kClassHash},
      {&EntityComponentPrefabDataClassRegistrator, component_type_, "EntityComponentPrefabData",
       EntityComponentPrefabData::kClassHash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.type, nullptr);
    EXPECT_EQ(c.registrator->GetPriority(), 1u);
    EXPECT_TRUE(c.type->IsManaged());
    EXPECT_EQ(c.type->GetBaseClass(), m_.root()->managedRootClass);
    EXPECT_STREQ(c.type->GetInstanceTypeName(), c.name);
    // Four places are offered and two are filled, with the base item's key ahead of the class's
    // own.
    uint32_t keys[4] = {};
    ASSERT_EQ(c.type->GetNativeTypeKeys(keys), 2u);
    EXPECT_EQ(keys[0], BaseItem::kClassHash);
    EXPECT_EQ(keys[1], c.native_hash);

    CParser parser;
    ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
    // Taken just before Link, so that only messages logged from here on are searched.
    const uint32_t first_line = GetLogHistory().GetEntryCount();
    EXPECT_FALSE(c.registrator->Link(args));
    EXPECT_NE(test::LogTextSince(first_line)
                  .find(std::string("Missing script declaration of class '") + c.name + "'"),
              std::string::npos);
    // The same registrator and arguments succeed once the flag is gone, so the missing declaration
    // was the only obstacle.
    c.type->typeFlags &= ~TYPE_NATIVE;
    EXPECT_TRUE(c.registrator->Link(args));
  }
  // Linking also records each class as the current one. Prefab data made natively reads its class
  // from there.
  EXPECT_EQ(GetLinkedEntityPrefabDataClass(), prefab_type_);
  EXPECT_EQ(GetLinkedEntityComponentPrefabDataClass(), component_type_);
  EXPECT_GE(prefab_type_->FindFunctionIndex("GetPrefabName"), 0);
  EXPECT_GE(prefab_type_->FindFunctionIndex("GetPrefab"), 0);
}

TEST_F(EntityPrefabDataClassTest, NativesAnswerThePrefabNameAndSource) {
  ASSERT_NE(prefab_type_, nullptr);
  Class* door_type = DeriveWithHealth(prefab_type_, "DoorData");
  // The baseline for two checks: one more reference while the prefab data lives, and none left
  // over after the inner scope.
  const int32_t source_refs = source_->RefCount();
  {
    RefPtr<EntityPrefabData> filled(
        static_cast<EntityPrefabData*>(door_type->AllocateInstance(source_.Get(), 0)));
    RefPtr<EntityPrefabData> empty(
        static_cast<EntityPrefabData*>(prefab_type_->AllocateInstance(nullptr, 0)));
    ASSERT_NE(filled, nullptr);
    // Another managed object in the argument: no prefab data.
    RefPtr<EntityComponentPrefabData> foreign(static_cast<EntityComponentPrefabData*>(
        component_type_->AllocateInstance(source_.Get(), 0)));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(filled->GetClass(), door_type);
    // The component prefab data above was made from the same source, yet the count grew by one
    // only. It reads the source's values without keeping a reference.
    EXPECT_EQ(source_->RefCount(), source_refs + 1) << "the prefab data holds its source";
    EXPECT_EQ(Health(filled.Get()), 42) << "source values fill the members of the same name";

    struct Case {
      Instance* self;
      const char* name;
      void* prefab;
    };
    const Case cases[] = {
        {filled.Get(), "prefabs/door.et", source_.Get()},
        {empty.Get(), "", nullptr},
        {nullptr, "", nullptr},
        {foreign.Get(), "", nullptr},
    };
    // A missing object, prefab data without a source and an object of another class all give the
    // same answer, an empty name and a null source, so scripts need no check before the call.
    for (const Case& c : cases) {
      EXPECT_EQ(PrefabName(c.self), c.name);
      EXPECT_EQ(Prefab(c.self), c.prefab);
    }
  }
  // The last references gave the VM memory back through the class and released the source.
  EXPECT_EQ(source_->RefCount(), source_refs);
}

TEST_F(EntityPrefabDataClassTest, NativePrefabDataTakesTheLinkedClass) {
  ASSERT_NE(prefab_type_, nullptr);
  // The class is taken at construction, so this object is made before LinkDeclared.
  RefPtr<EntityPrefabData> before(new EntityPrefabData(source_));
  EXPECT_EQ(before->GetClass(), nullptr) << "no class is linked yet";

  LinkDeclared();
  const uint32_t live = m_.root()->liveInstances;
  {
    RefPtr<EntityPrefabData> after(new EntityPrefabData(source_));
    EXPECT_EQ(after->GetClass(), prefab_type_);
    // The object comes from plain new, not from the class's allocation, and is still counted as a
    // live instance of the linked class.
    EXPECT_EQ(m_.root()->liveInstances, live + 1);
    EXPECT_EQ(PrefabName(after.Get()), "prefabs/door.et");
    EXPECT_EQ(Prefab(after.Get()), source_.Get());
    // A script delete of a natively made object leaves its memory alone.
    after->DeleteObject();
    // The object can still be read after the script delete. It ends with its last reference, at
    // the close of this scope.
    EXPECT_EQ(after->GetClass(), prefab_type_);
  }
  EXPECT_EQ(m_.root()->liveInstances, live) << "the native object let go of its class";
}

TEST_F(EntityPrefabDataClassTest, ComponentPrefabDataIsMadeEmptyOrFromASource) {
  ASSERT_NE(component_type_, nullptr);
  Class* derived = DeriveWithHealth(component_type_, "DoorComponentData");
  RefPtr<EntityComponentPrefabData> filled(
      static_cast<EntityComponentPrefabData*>(derived->AllocateInstance(source_.Get(), 0)));
  RefPtr<EntityComponentPrefabData> empty(
      static_cast<EntityComponentPrefabData*>(derived->AllocateInstance(nullptr, 0)));
  ASSERT_NE(filled, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Health(filled.Get()), 42);
  // Without a source the member keeps its zero value, which shows that the 42 above came from the
  // source.
  EXPECT_EQ(Health(empty.Get()), 0);
  EXPECT_TRUE(filled->IsA(EntityComponentPrefabData::kClassHash));
  // The instance reports the derived script class, while IsA answers for the native type beneath
  // it.
  EXPECT_EQ(filled->GetClass(), derived);
}

}  // namespace
}  // namespace tsr
