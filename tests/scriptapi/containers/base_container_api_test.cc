// The "BaseContainer" natives over a small class of four variables: binding order, variable
// queries by name and index, limits, type tests, the text paths of Get and Set, and the neutral
// results for a null or released container.

#include "scriptapi/containers/base_container_api.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_decl.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/registration/registrator_walk.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/containers/base_container_list.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "support/script/script_values.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

namespace CA = API::ContainersAPI;
using test::CaptureLog;
using test::ScriptModule;
using test::ScriptValues;

// Calls the script natives of a container directly and compares their results, output cells and
// log with expected values. The fixture declares four variables, builds one container over them,
// and sends most calls through Call, which puts the object in front of the arguments and returns
// the result variable. CallInt, CallBool and CallText read that result as one type and act on
// whatever target_ points to. Tests redirect target_ to reach a null, released or different
// container. The last test also installs its own resource manager, because ancestors are set by
// resource name.
class BaseContainerApiTest : public ::testing::Test {
 protected:
  BaseContainerApiTest() {
    // The order of these calls fixes the indices the tests rely on: speed 0, count 1, weights 2,
    // label 3. A new variable belongs at the end, and it changes the expected count of 4.
    Declare(VariableType::kScalar, "speed", "1.5", "slider", "0 10");
    Declare(VariableType::kInteger, "count", "3", nullptr, "   ");
    Declare(VariableType::kScalarArray, "weights", nullptr, nullptr, "0 1");
    Declare(VariableType::kString, "label", nullptr, "edit", nullptr);
    container_ = RefPtr<BaseSource>(new BaseSource(&class_));
    target_ = container_.Get();
    // One Funct stands in for every native. The function really under test is passed to Call
    // separately, so this one's name plays no part in the results.
    native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
  }

  void Declare(VariableType type, const char* name, const char* default_text,
               const char* editor_kind, const char* range) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, 0, default_text, editor_kind, range, nullptr, nullptr, 0);
    class_.RegisterVariable(decl);
  }

  // Calls a native on `object` with variables as further arguments (each its own cell), into a
  // result variable of `result_type` (a handle when null).
  Variable* Call(ScriptNative native, const void* object, std::vector<Variable*> rest,
                 VarType* result_type) {
    // With no type given the result is a plain handle, and result_flags_ then has no effect on it.
    Variable* result =
        result_type != nullptr ? values_.Var(result_type, result_flags_) : values_.Handle();
    // A text result must start as a valid text: the writer releases what it replaces.
    result->value.bits = result_type == m_.root()->stringType
                             ? reinterpret_cast<uintptr_t>(m_.root()->emptyString)
                             : 0xDEAD;
    // A class result starts as null instead of 0xDEAD, because replacing an object reference may
    // first release the old one, and the marker points to no object.
    if (TypeWordKind(result->typeWord) == KIND_CLASS) result->value.bits = 0;
    // handle_ is one cell shared by all calls and is overwritten here, so an earlier call's object
    // never carries over. The cast is needed because the cell stores a plain void pointer.
    handle_->value.pointer = const_cast<void*>(object);
    // The object goes in as argument 0, ahead of the script arguments. `rest` is this function's
    // own copy, so the caller's vector does not change.
    rest.insert(rest.begin(), handle_);
    test::CallNative(native, native_, std::move(rest), result);
    return result;
  }
  // The Call helpers below work on target_: the container unless a test points it elsewhere.
  int32_t CallInt(ScriptNative native, std::vector<Variable*> rest) {
    // A native that writes nothing leaves 0xDEAD, which reads here as 57005 and matches no number
    // the tests expect.
    return Call(native, target_, rest, m_.root()->intType)->value.i;
  }
  // The result must have been written: 0 or 1.
  bool CallBool(ScriptNative native, std::vector<Variable*> rest) {
    // All 64 bits are checked, not just the low byte. A native that stored a single byte 1 over
    // the 0xDEAD marker would leave 0xDE01 and fail, although a bool read of that byte would look
    // true.
    const uint64_t bits = Call(native, target_, rest, m_.root()->boolType)->value.bits;
    EXPECT_TRUE(bits == 0 || bits == 1) << bits;
    return bits == 1;
  }
  // Copies the text into a std::string. An empty answer therefore has to be an empty text and not
  // a null pointer, from which no std::string can be built.
  std::string CallText(ScriptNative native, std::vector<Variable*> rest) {
    Variable* result = Call(native, target_, rest, m_.root()->stringType);
    return result->value.text;
  }

  ScriptModule m_;
  // Must follow m_, whose module it is built from, and precede handle_, whose initializer asks it
  // for a cell.
  ScriptValues values_{m_.module()};
  // Declared ahead of container_ and so destroyed after it: the container is built with the
  // address of this class.
  BaseClass class_{"Thing", nullptr};
  RefPtr<BaseSource> container_;
  // A bare pointer that holds no reference. A test that changes it has to keep the object alive
  // for as long as it makes calls.
  const void* target_ = nullptr;
  // Extra flags for results that have a type. Only the object array test sets them, to make its
  // result variables hold on to the lists they receive.
  uint32_t result_flags_ = 0;
  Funct* native_;
  Variable* handle_ = values_.Handle();
};

TEST_F(BaseContainerApiTest, RegistratorBindsTheNativesInOrder) {
  // The script class is added before the registrators run, so that they find a "BaseContainer" to
  // bind their natives to.
  Class* type = m_.AddClass("BaseContainer");
  CParser parser;
  EXPECT_TRUE(LinkScriptRegistrators(m_.module(), &parser));
  // The position of each name counts as well as its presence. Adding, removing or moving a native
  // means changing this list in the same way.
  const std::vector<test::ExpectedNative> natives = {
      "SafeCastType",
      "GetClassName",
      "GetName",
      "SetName",
      "GetAncestor",
      "SetAncestor",
      "ClearVariable",
      "ClearVariables",
      "IsVariableSet",
      "IsVariableSetDirectly",
      "IsType",
      "GetVarIndex",
      "GetVarName",
      "GetNumVars",
      "GetDataVarType",
      "GetUIWidget",
      "GetLimits",
      "GetEnumValues",
      "Get",
      "GetDefaultAsString",
      "GetObject",
      "SetObject",
      "GetObjectArray",
      "SetObjectArray",
      "Set",
      "GetSourceAddons",
      "GetChild",
      "GetNumChildren",
      "GetParent",
  };
  test::ExpectNativesInOrder(type, natives);
}

TEST_F(BaseContainerApiTest, VariablesByNameAndIndex) {
  EXPECT_EQ(CallText(CA::GetClassName, {}), "Thing");
  EXPECT_EQ(CallInt(CA::GetNumVars, {}), 4);
  EXPECT_EQ(CallInt(CA::GetVarIndex, {values_.Text("label")}), 3);
  // An unknown name gives -1, which the index queries below in turn treat as out of range.
  EXPECT_EQ(CallInt(CA::GetVarIndex, {values_.Text("nothing")}), -1);
  struct Case {
    int32_t index;
    const char* name;
    int32_t type;
    const char* widget;
  };
  // The scalar array reports 0x81, which is the plain scalar's 1 with 0x80 added. Index 4 is the
  // first past the end and -1 lies before the start; both give empty texts and type 0. A variable
  // declared without an editor kind, such as weights, gives an empty widget as well.
  const Case cases[] = {{0, "speed", 1, "slider"},
                        {2, "weights", 0x81, ""},
                        {3, "label", 11, "edit"},
                        {4, "", 0, ""},
                        {-1, "", 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(CallText(CA::GetVarName, {values_.Int(c.index)}), c.name) << c.index;
    EXPECT_EQ(CallInt(CA::GetDataVarType, {values_.Int(c.index)}), c.type) << c.index;
    EXPECT_EQ(CallText(CA::GetUIWidget, {values_.Int(c.index)}), c.widget) << c.index;
  }
}

TEST_F(BaseContainerApiTest, LimitsScanTheRangeText) {
  struct Case {
    int32_t index;
    // The number of limits read: 2 for "0 10", but -1 for a range of blanks only. A string
    // variable or an index out of range gives 0.
    int32_t result;
    // The values expected in the leading output cells. Cells beyond this list must not be written
    // at all.
    std::vector<float> written;
  };
  // speed "0 10"; count only blanks; weights is an array of floats; label is no number.
  const Case cases[] = {{0, 2, {0.0f, 10.0f}},
                        {1, -1, {}},
                        {2, 2, {0.0f, 1.0f}},
                        {3, 0, {}},
                        {7, 0, {}},
                        {-1, 0, {}}};
  for (const Case& c : cases) {
    std::vector<Variable*> outs;
    for (int i = 0; i < 3; ++i) {
      outs.push_back(values_.Var(m_.root()->floatType));
      // No case has -7 as a limit, so an untouched cell can be told from one that was set to 0.
      outs.back()->value.f = -7.0f;
    }
    EXPECT_EQ(CallInt(CA::GetLimits, {values_.Int(c.index), outs[0], outs[1], outs[2]}), c.result)
        << c.index;
    for (size_t j = 0; j < 3; ++j) {
      // For index 0 the three cells must read 0, 10 and -7: two limits written, the third left
      // alone. For index 1 all three stay at -7, even though the result there is negative.
      const float want = j < c.written.size() ? c.written[j] : -7.0f;
      EXPECT_EQ(outs[j]->value.f, want) << c.index << " out " << j;
    }
  }
}

TEST_F(BaseContainerApiTest, IsTypeComparesTheWholeDeclaredType) {
  // Passes a type as an argument by storing its pointer in the cell's value. The cell itself is
  // declared int, which says nothing about the type being asked for.
  auto type_arg = [&](VarType* type) {
    Variable* v = values_.Var(m_.root()->intType);
    v->value.pointer = type;
    return v;
  };
  ScriptContext* root = m_.root();
  EXPECT_TRUE(CallBool(CA::IsType, {values_.Text("speed"), type_arg(root->floatType)}));
  EXPECT_FALSE(CallBool(CA::IsType, {values_.Text("speed"), type_arg(root->intType)}));
  EXPECT_TRUE(CallBool(CA::IsType, {values_.Text("count"), type_arg(root->intType)}));
  EXPECT_TRUE(CallBool(CA::IsType, {values_.Text("label"), type_arg(root->stringType)}));
  // The element type alone is not enough: weights holds floats, but as an array it is not a float.
  EXPECT_FALSE(CallBool(CA::IsType, {values_.Text("weights"), type_arg(root->floatType)}));
  EXPECT_FALSE(CallBool(CA::IsType, {values_.Text("nothing"), type_arg(root->floatType)}));
}

TEST_F(BaseContainerApiTest, TextsSetAndGetValuesOfOtherTypes) {
  // The declared default "3" does not count as a value set on the container.
  EXPECT_FALSE(CallBool(CA::IsVariableSetDirectly, {values_.Text("count")}));
  EXPECT_TRUE(CallBool(CA::Set, {values_.Text("count"), values_.Text("42")}));
  EXPECT_TRUE(CallBool(CA::IsVariableSetDirectly, {values_.Text("count")}));
  // Reads by index past the natives, which shows that the text "42" was stored as the number 42 in
  // count.
  EXPECT_EQ(container_->GetInt(1), 42);

  Variable* out = values_.Text("");
  EXPECT_TRUE(CallBool(CA::Get, {values_.Text("count"), out}));
  EXPECT_STREQ(out->value.text, "42");

  // An int cell goes through the binder.
  Variable* number = values_.Int(0);
  EXPECT_TRUE(CallBool(CA::Get, {values_.Text("count"), number}));
  EXPECT_EQ(number->value.i, 42);

  Variable* default_text = values_.Text("");
  // The default stays "3" although the container now holds 42, so this query does not look at the
  // current value.
  EXPECT_TRUE(CallBool(CA::GetDefaultAsString, {values_.Text("count"), default_text}));
  EXPECT_STREQ(default_text->value.text, "3");

  // Only the effect matters here; CallInt serves to make the call and its result is dropped.
  CallInt(CA::ClearVariable, {values_.Text("count")});
  EXPECT_FALSE(CallBool(CA::IsVariableSet, {values_.Text("count")}));
  // With its own value cleared and no ancestor to inherit from, count falls back to the default 3.
  EXPECT_EQ(container_->GetInt(1), 3);
  EXPECT_FALSE(CallBool(CA::Get, {values_.Text("nothing"), out}));
  EXPECT_FALSE(CallBool(CA::Set, {values_.Text("nothing"), values_.Text("1")}));
}

TEST_F(BaseContainerApiTest, NullAndReleasedContainersGiveNeutralResults) {
  // Count zero: the object is alive in memory but released as far as references go.
  auto* released = new BaseSource(&class_);
  for (const void* object :
       {static_cast<const void*>(nullptr), static_cast<const void*>(released)}) {
    // Redirects the Call helpers, so the same checks run first on null and then on the released
    // object.
    target_ = object;
    const std::string log = CaptureLog([&] {
      EXPECT_EQ(CallInt(CA::GetNumVars, {}), 0);
      EXPECT_EQ(CallInt(CA::GetVarIndex, {values_.Text("speed")}), -1);
      EXPECT_EQ(CallText(CA::GetClassName, {}), "");
      EXPECT_FALSE(CallBool(CA::Set, {values_.Text("count"), values_.Text("5")}));
      EXPECT_EQ(Call(CA::GetParent, object, {}, nullptr)->value.bits, 0u);
    });
    // The message is required only for the released object. With null there is no object to report
    // on.
    if (object != nullptr) {
      EXPECT_NE(log.find("Usage of released BaseResourceObject 0x"), std::string::npos) << log;
    }
  }
  // Reads the object directly, since a native would refuse it. The rejected Set of "5" must have
  // left count, index 1, unset.
  EXPECT_FALSE(released->IsSetHere(1));
  // No RefPtr ever owned this object, so the test has to delete it by hand.
  delete released;
}

TEST_F(BaseContainerApiTest, ObjectsAndObjectArraysByExactType) {
  // Declared before holder and therefore destroyed after it, as holder is built with this class's
  // address.
  BaseClass holder_class{"Holder", nullptr};
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kObject, "part", 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0);
  holder_class.RegisterVariable(decl);
  VariableDecl array_decl;
  array_decl.ConstructIntEnum(VariableType::kObjectArray, "parts", 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0);
  holder_class.RegisterVariable(array_decl);
  RefPtr<BaseSource> holder(new BaseSource(&holder_class));
  target_ = holder.Get();

  Variable* part = values_.Handle();
  // Writing the pointer straight into the cell takes no reference, so the count checked below
  // comes from the native alone.
  part->value.pointer = container_.Get();
  EXPECT_TRUE(CallBool(CA::SetObject, {values_.Text("part"), part}));
  // An object array does not accept a single object, even one that could be an element.
  EXPECT_FALSE(CallBool(CA::SetObject, {values_.Text("parts"), part}));
  // One reference from container_ and one from the "part" variable. The refused call on "parts"
  // must not have added a third.
  EXPECT_EQ(container_->RefCount(), 2);
  EXPECT_EQ(Call(CA::GetObject, target_, {values_.Text("part")}, nullptr)->value.pointer,
            container_.Get());
  EXPECT_EQ(Call(CA::GetObject, target_, {values_.Text("parts")}, nullptr)->value.pointer, nullptr);

  ManagedClass* list_class = m_.AddManagedClass("BaseContainerList");
  result_flags_ = VAR_STRONG;  // a result that counts the list keeps it
  // Returns the result variable along with the list, because that variable has to be cleared at
  // the end to let go of the list.
  auto list_of = [&](ScriptNative native, const char* name) {
    Variable* result = Call(native, target_, {values_.Text(name)}, list_class);
    auto* list = static_cast<CA::BaseContainerList*>(GetObjectArg(result, result));
    return std::make_pair(result, list);
  };
  // A variable holding one object is no object array, so no list comes back.
  EXPECT_EQ(list_of(CA::SetObjectArray, "part").second, nullptr);
  // Despite its name the native stores nothing by itself: it returns an editable list, and changes
  // made through that list reach the container.
  auto [edit_result, edit] = list_of(CA::SetObjectArray, "parts");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->Insert(container_.Get(), -1));
  // The second list is obtained after the insertion and sees the new element, so both lists work
  // on the same stored array. This one refuses changes.
  auto [view_result, view] = list_of(CA::GetObjectArray, "parts");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Count(), 1u);
  EXPECT_EQ(view->Get(0), container_.Get());
  EXPECT_FALSE(view->Insert(container_.Get(), -1));
  // The result variables belong to values_, which outlives the local holder. Clearing both here
  // releases the lists while the array they look at still exists.
  AssignObjectValue(edit_result, edit_result, nullptr);
  AssignObjectValue(view_result, view_result, nullptr);
}

// Containers found by the path of their name, as the resource manager would load them.
class NamedContainers : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t) override {
    // Only the path part is compared, so "{A1}a.conf" finds "a.conf" whatever stands in the
    // braces.
    const std::string path = ResourceName::GetPath(name).c_str();
    for (const auto& [known, container] : containers) {
      if (known == path) return RefPtr<SharedItem>(container.Get());
    }
    // An unknown path gives a null reference, as a failed load would.
    return RefPtr<SharedItem>();
  }
  // Holds the references that keep the containers alive; the test also takes them out by position.
  std::vector<std::pair<std::string, RefPtr<BaseContainer>>> containers;
};

// Every inherited value is looked up along the ancestor chain: an ancestor whose chain leads
// back to the container would send each lookup round in a circle. It is refused and logged; the
// chain stays as it was.
TEST_F(BaseContainerApiTest, SetAncestorRefusesAChainBackToTheContainer) {
  NamedContainers manager;
  ResourceManager* saved = GetResourceManager();
  // SetAncestor receives a resource name, so the lookup has to end up at this manager for the
  // three containers to be found.
  SetResourceManager(&manager);
  for (const char* path : {"a.conf", "b.conf", "c.conf"}) {
    manager.containers.emplace_back(path, RefPtr<BaseContainer>(new BaseSource(&class_)));
  }
  BaseContainer* a = manager.containers[0].second.Get();
  BaseContainer* b = manager.containers[1].second.Get();
  BaseContainer* c = manager.containers[2].second.Get();
  const auto set_ancestor = [&](BaseContainer* container, const char* path) {
    Call(CA::SetAncestor, container, {values_.Text(path)}, nullptr);
  };
  // Builds the chain c to b to a, with a at its root and without an ancestor.
  set_ancestor(b, "{A1}a.conf");
  set_ancestor(c, "{B2}b.conf");
  // The refusals below mean nothing unless this chain exists, so the test stops here if it does
  // not.
  ASSERT_EQ(b->GetAncestor(), a);
  ASSERT_EQ(c->GetAncestor(), b);
  // Three circles of growing length: a to itself, a to b and back, and a to c to b and back. A
  // check of the direct ancestor alone would miss the last two.
  for (const char* path : {"{A1}a.conf", "{B2}b.conf", "{C3}c.conf"}) {
    SCOPED_TRACE(path);
    const std::string log = CaptureLog([&] { set_ancestor(a, path); });
    // a stays without an ancestor after each refusal, so every round starts from the same chain.
    EXPECT_EQ(a->GetAncestor(), nullptr);
    EXPECT_NE(log.find("BaseContainer.SetAncestor"), std::string::npos) << log;
  }
  target_ = c;
  // The lookup starts at c and passes b and a. It can come to an end with nothing found only
  // because the chain has no circle.
  EXPECT_FALSE(CallBool(CA::IsVariableSet, {values_.Text("speed")}));
  SetResourceManager(saved);
}

}  // namespace
}  // namespace tsr
