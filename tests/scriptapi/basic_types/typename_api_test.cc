// The "typename" natives: names, inheritance, the variables of a type and their values,
// enumeration names and values, and spawning objects into strong and weak results.

#include "scriptapi/basic_types/typename_api.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptModule;

// Base { int hp; string name; }, Derived : Base { float speed; }, enum Colors, and a holder of
// a strong Derived reference.
class TypenameApiTest : public ::testing::Test {
 protected:
  // Registers the types that the tests share. The order of the AddMember calls fixes the variable
  // indices used below: in Derived, hp is 0, name is 1 and speed is 2, while thing is index 0 of
  // Holder. Adding a member or moving one shifts the expected results of the index tables.
  TypenameApiTest() {
    ScriptContext* root = m_.root();
    base_ = m_.AddManagedClass("Base");
    m_.AddMember(base_, "hp", root->intType);
    m_.AddMember(base_, "name", root->stringType);
    derived_ = m_.AddManagedClass("Derived", base_);
    m_.AddMember(derived_, "speed", root->floatType);
    holder_ = m_.AddManagedClass("Holder");
    m_.AddMember(holder_, "thing", derived_, VAR_STRONG);
    colors_ = m_.module()->RegisterEnum("Colors");
    // GREEN and LIME share 5 so that going from value to name has two candidates. NONE is -1
    // because StringToEnum also answers -1 for a name it doesn't find.
    const std::pair<const char*, int32_t> values[] = {
        {"RED", 0}, {"GREEN", 5}, {"LIME", 5}, {"NONE", -1}};
    for (const auto& [name, value] : values) {
      // The value is written into the returned variable afterwards, so the 0 passed here is not
      // what the constant ends up holding.
      m_.module()->AddEnumValue(colors_, name, 0)->value.i = value;
    }
    // A typename-kind type for results; the class "typename" the API binds to is another record.
    typename_ = new VarType(m_.module(), KIND_TYPENAME, "typeref", nullptr);
    m_.module()->AddType(typename_, 0);
  }

  // GetVariableName and EnumToString both take a type and an int and give a string, so this one
  // helper serves both. Each call builds its own NativeCall, so no argument or result carries over
  // from one table row to the next.
  std::string Text(ScriptNative native, VarType* type, int32_t i) {
    NativeCall call(m_, native, m_.root()->stringType);
    return call.Type(type).Int(i).RunText();
  }

  ScriptModule m_;
  // These raw pointers refer to types registered in m_'s module. The constructor body fills them,
  // so they are valid only while m_ lives.
  ManagedClass* base_;
  ManagedClass* derived_;
  ManagedClass* holder_;
  Class* colors_;
  VarType* typename_;
};

TEST_F(TypenameApiTest, NameAndInheritance) {
  NativeCall named(m_, TypenameNatives::ToString, m_.root()->stringType);
  EXPECT_EQ(named.Type(derived_).RunText(), "Derived");
  // The null argument is still declared with a typename-kind type. The native has to answer it
  // with an empty string.
  NativeCall null_named(m_, TypenameNatives::ToString, m_.root()->stringType);
  EXPECT_EQ(null_named.Null(typename_).RunText(), "");

  // The relation is reflexive (Base, Base), directed (Base does not inherit from Derived) and
  // reaches up to the managed root class. A null on either side gives 0. A type that is no class,
  // such as int, inherits from itself and not from Base.
  const struct {
    VarType* type;
    VarType* base;
    int32_t inherits;
  } cases[] = {
      {derived_, base_, 1},
      {base_, derived_, 0},
      {base_, base_, 1},
      {derived_, m_.root()->managedRootClass, 1},
      {nullptr, base_, 0},
      {base_, nullptr, 0},
      {m_.root()->intType, m_.root()->intType, 1},
      {m_.root()->intType, base_, 0},
  };
  for (const auto& c : cases) {
    NativeCall call(m_, TypenameNatives::IsInherited, m_.root()->boolType);
    EXPECT_EQ(call.Type(c.type).Type(c.base).RunInt(), c.inherits)
        << (c.type ? c.type->name : "null") << " " << (c.base ? c.base->name : "null");
  }
}

TEST_F(TypenameApiTest, VariablesListInheritedOnesFirst) {
  NativeCall count(m_, TypenameNatives::GetVariableCount, m_.root()->intType);
  // Two variables come from Base and one from Derived itself, which makes 3. A null type has none.
  EXPECT_EQ(count.Type(derived_).RunInt(), 3);
  NativeCall null_count(m_, TypenameNatives::GetVariableCount, m_.root()->intType);
  EXPECT_EQ(null_count.Type(nullptr).RunInt(), 0);

  // Valid indices of Derived run from 0 to 2. Index 3 is the first one past the end, and -1
  // becomes 0xFFFFFFFF as an unsigned number, so a single upper bound check refuses both. A
  // refused row gives an empty name and a null type.
  const struct {
    VarType* type;
    int32_t index;
    const char* name;
    VarType* variable_type;
  } cases[] = {
      {derived_, 0, "hp", m_.root()->intType},
      {derived_, 1, "name", m_.root()->stringType},
      {derived_, 2, "speed", m_.root()->floatType},
      {derived_, 3, "", nullptr},
      {derived_, -1, "", nullptr},  // compared unsigned: past the end
      {nullptr, 0, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(Text(TypenameNatives::GetVariableName, c.type, c.index), c.name);
    NativeCall type_of(m_, TypenameNatives::GetVariableType, typename_);
    type_of.funct()->result->value.pointer = base_;  // a bad call must overwrite it
    // The last three rows expect null. Because the result cell was preset to base_, they pass only
    // if the native really stores null and does not just return early.
    EXPECT_EQ(type_of.Type(c.type).Int(c.index).Run().result()->value.pointer, c.variable_type);
  }
}

TEST_F(TypenameApiTest, EnumNamesAndValues) {
  // The lookup runs from value to name. A value that no constant has, and a null type, both give
  // the text "unknown" and not an empty string.
  const struct {
    VarType* type;
    int32_t value;
    const char* name;
  } to_name[] = {
      {colors_, 5, "GREEN"},  // the first of two constants of the value
      {colors_, -1, "NONE"},
      {colors_, 7, "unknown"},
      {nullptr, 0, "unknown"},
  };
  for (const auto& c : to_name) {
    EXPECT_EQ(Text(TypenameNatives::EnumToString, c.type, c.value), c.name) << c.value;
  }

  // The lookup runs from name to value. LIME gives 5 although EnumToString answers 5 with GREEN,
  // so a name turned into a value and back may come out as another name.
  const struct {
    VarType* type;
    const char* name;
    int32_t value;
  } to_value[] = {
      {colors_, "LIME", 5},  {colors_, "NONE", -1},
      {colors_, "BLUE", -1},                          // unknown, and no different from NONE
      {nullptr, "RED", -1},  {derived_, "name", -1},  // a text variable is no enumeration value
  };
  for (const auto& c : to_value) {
    NativeCall call(m_, TypenameNatives::StringToEnum, m_.root()->intType);
    EXPECT_EQ(call.Type(c.type).Text(c.name).RunInt(), c.value) << c.name;
  }
}

TEST_F(TypenameApiTest, EnumToStringSkipsVariablesThatAreNoSingleInt) {
  // This is a plain class and not a registered enumeration: EnumToString works on its static
  // variables in the same way. ONE is added last, so a search that compared bits without looking
  // at type and array size would stop at REAL or ARRAY first.
  Class* flags = m_.AddClass("Flags");
  // A float and an int array whose cells happen to hold the bits of 1, before the int that does.
  Variable* real = m_.AddMember(flags, "REAL", m_.root()->floatType, VAR_STATIC);
  Variable* array = m_.AddMember(flags, "ARRAY", m_.root()->intType, VAR_STATIC, 2);
  Variable* one = m_.AddMember(flags, "ONE", m_.root()->intType, VAR_STATIC);
  real->value.bits = 1;
  // The cell of an array variable holds the pointer to its elements, and writing bits below
  // overwrites it. The pointer is kept here so that it can be put back.
  void* elements = array->value.pointer;
  array->value.bits = 1;
  one->value.i = 1;
  EXPECT_EQ(Text(TypenameNatives::EnumToString, flags, 1), "ONE");
  // Puts the element pointer back, so that ARRAY no longer holds 1 as an address when the module
  // is torn down.
  array->value.pointer = elements;
}

TEST_F(TypenameApiTest, SpawnIntoStrongAndWeakResults) {
  ScriptContext* root = m_.root();
  // Later checks compare with this starting count, so instances that exist before the first spawn
  // don't matter.
  const int32_t live_before = root->liveInstances;

  // VAR_STRONG declares a result that owns a reference, so its cell holds the Instance pointer
  // itself. The NativeCall stays alive through the test and keeps the object with it.
  NativeCall strong(m_, TypenameNatives::Spawn, derived_, VAR_STRONG);
  auto* kept = static_cast<Instance*>(strong.Type(derived_).Run().result()->value.pointer);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetClass(), derived_);
  EXPECT_EQ(root->liveInstances, live_before + 1);  // the result's count keeps it

  // Without VAR_STRONG the result is a weak reference. Its cell then holds a WeakPtrTracker, not
  // an Instance, and has to be read through GetTrackedInstance.
  NativeCall weak(m_, TypenameNatives::Spawn, derived_);
  auto* tracker = static_cast<WeakPtrTracker*>(weak.Type(derived_).Run().result()->value.pointer);
  // Only a weak reference held it: the object went when the spawn let go of it.
  EXPECT_EQ(GetTrackedInstance(tracker), nullptr);
  // The one extra instance is still the object in the strong result. The weakly held one has
  // already left the count.
  EXPECT_EQ(root->liveInstances, live_before + 1);

  // Types that spawn nothing also clear what the result held.
  Class* plain = m_.AddClass("Plain");
  ManagedClass* hidden = m_.AddManagedClass("Hidden");
  Funct* constructor = m_.AddMethod(hidden, "Hidden", FUNC_SCRIPT | 0x01);
  // constructorIndex holds the function index plus one: a function at index 0 is stored as 1, and
  // a failed lookup, -1, would be stored as 0.
  hidden->constructorIndex = static_cast<uint16_t>(hidden->FindFunctionIndex("Hidden") + 1);
  ASSERT_NE(constructor, nullptr);
  // Four kinds of type spawn nothing: no type at all, a class that is not managed, a managed class
  // whose constructor is set up as above, and a type that is no class.
  for (VarType* type : {static_cast<VarType*>(nullptr), static_cast<VarType*>(plain),
                        static_cast<VarType*>(hidden), root->intType}) {
    NativeCall none(m_, TypenameNatives::Spawn, base_, VAR_STRONG);
    // The result starts out owning a live Derived object, so a native that returned early would
    // leave a non-null pointer behind.
    Instance* previous = derived_->NewInstance(false);
    AssignStrongRef(none.funct()->result, previous);
    EXPECT_EQ(none.Type(type).Run().result()->value.pointer, nullptr)
        << (type ? type->name : "null");
  }
  // Each of the four rounds made one object. Had the results been set to null without releasing
  // them, the count would be live_before + 5.
  EXPECT_EQ(root->liveInstances, live_before + 1);
  // An object holds its module: the result lets go before the module can.
  AssignStrongRef(strong.funct()->result, nullptr);
  EXPECT_EQ(root->liveInstances, live_before);
}

TEST_F(TypenameApiTest, GetVariableValueCopiesMembersAndConstants) {
  ScriptContext* root = m_.root();
  // The arguments of GetVariableValue are the type, the object, the variable index and the out
  // parameter. The native returns 1 when it has written the out parameter.
  RefPtr<ManagedInstance> object = MakeInstanceRef(derived_->NewInstance(false));
  *static_cast<int32_t*>(object->GetVariablePtr(0)) = 42;
  root->AssignStringValue("Ada", object->GetVariablePtr(1), true);

  NativeCall hp(m_, TypenameNatives::GetVariableValue, root->boolType);
  hp.Type(derived_).Object(derived_, object.Get()).Int(0).Param(root->intType);
  EXPECT_EQ(hp.RunInt(), 1);
  EXPECT_EQ(hp.LastParam()->value.i, 42);

  NativeCall name(m_, TypenameNatives::GetVariableValue, root->boolType);
  // The index is looked up in Base while the object is a Derived. That works because a derived
  // object keeps its inherited variables at the same indices.
  name.Type(base_).Object(derived_, object.Get()).Int(1).Param(root->stringType);
  EXPECT_EQ(name.RunInt(), 1);
  EXPECT_STREQ(name.LastParam()->value.text, "Ada");

  NativeCall constant(m_, TypenameNatives::GetVariableValue, root->boolType);
  // Index 1 of Colors is GREEN, so the value read is 5.
  constant.Type(colors_).Null(derived_).Int(1).Param(root->intType);
  EXPECT_EQ(constant.RunInt(), 1);  // constants need no object
  EXPECT_EQ(constant.LastParam()->value.i, 5);

  // An object member: the out type may be the member's type or one of its bases.
  RefPtr<ManagedInstance> holder = MakeInstanceRef(holder_->NewInstance(false));
  AssignStrongRef(holder->GetVariablePtr(0), object.Get());
  NativeCall thing(m_, TypenameNatives::GetVariableValue, root->boolType);
  // The member is declared as Derived and the out parameter as Base. Every Derived is a Base, so
  // the reference fits.
  thing.Type(holder_).Object(holder_, holder.Get()).Int(0).Param(base_, VAR_STRONG);
  EXPECT_EQ(thing.RunInt(), 1);
  EXPECT_EQ(thing.LastParam()->value.pointer, object.Get());
  // The out parameter is strong, so it is cleared here and does not hold on to the object past the
  // test.
  AssignStrongRef(thing.LastParam(), nullptr);
}

TEST_F(TypenameApiTest, GetVariableValueRefusesWhatDoesNotFit) {
  ScriptContext* root = m_.root();
  RefPtr<ManagedInstance> object = MakeInstanceRef(derived_->NewInstance(false));
  *static_cast<int32_t*>(object->GetVariablePtr(0)) = 42;
  RefPtr<ManagedInstance> holder = MakeInstanceRef(holder_->NewInstance(false));
  // More derives from Derived, so a variable of type More can't take just any Derived that the
  // member may hold.
  ManagedClass* more = m_.AddManagedClass("More", derived_);
  RefPtr<ManagedInstance> base_object = MakeInstanceRef(base_->NewInstance(false));

  // Each row breaks one condition and keeps the others valid, so a failing row points to the check
  // that it is about.
  const struct {
    const char* what;
    VarType* type;
    Instance* instance;
    int32_t index;
    VarType* out_type;
  } cases[] = {
      {"null type", nullptr, object.Get(), 0, root->intType},
      {"index past the end", derived_, object.Get(), 3, root->intType},
      {"negative index", derived_, object.Get(), -1, root->intType},
      {"member type is no out type", derived_, object.Get(), 2, root->intType},
      {"out type derives from the member's", holder_, holder.Get(), 0, more},
      {"no object for a member", derived_, nullptr, 0, root->intType},
      // The member's slot means nothing in an object of another class.
      {"object of a base class", derived_, base_object.Get(), 2, root->floatType},
      {"object of another class", base_, holder.Get(), 0, root->intType},
  };
  for (const auto& c : cases) {
    NativeCall call(m_, TypenameNatives::GetVariableValue, root->boolType);
    // The argument is declared with the object's own class. The row without an object uses
    // Derived, so that the null still has a class type.
    call.Type(c.type).Object(c.instance ? c.instance->GetClass() : derived_, c.instance);
    call.Int(c.index).Param(c.out_type, VAR_STRONG);
    // 0x77 is a marker: a refused call has to return 0 and also leave the out parameter as it was.
    call.LastParam()->value.bits = 0x77;
    EXPECT_EQ(call.RunInt(), 0) << c.what;
    EXPECT_EQ(call.LastParam()->value.bits, 0x77u) << c.what;
    // The parameter is declared strong and some rows give it an object type. The marker is removed
    // so that nothing later takes 0x77 for a reference to release.
    call.LastParam()->value.bits = 0;
  }
}

TEST_F(TypenameApiTest, RegistratorBindsTheNineNativesInOrder) {
  // The class has to be in the module before Link runs, because Link looks for it there and stores
  // it in scriptClass.
  Class* type = m_.AddClass("typename");
  CParser parser;
  ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
  EXPECT_TRUE(API::TypenameAPIRegistrator.Link(args));
  EXPECT_EQ(API::TypenameAPIRegistrator.scriptClass, type);
  const std::vector<test::ExpectedNative> natives = {
      {"ToString", TypenameNatives::ToString},
      {"IsInherited", TypenameNatives::IsInherited},
      {"Spawn", TypenameNatives::Spawn},
      {"GetVariableCount", TypenameNatives::GetVariableCount},
      {"GetVariableName", TypenameNatives::GetVariableName},
      {"GetVariableType", TypenameNatives::GetVariableType},
      {"GetVariableValue", TypenameNatives::GetVariableValue},
      {"EnumToString", TypenameNatives::EnumToString},
      {"StringToEnum", TypenameNatives::StringToEnum},
  };
  // Position counts as well as name and function, so a native added to the registrator needs its
  // row at the same place in the list above.
  test::ExpectNativesInOrder(type, natives);
}

}  // namespace
}  // namespace tsr
