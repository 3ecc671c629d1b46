// The binder between configuration containers and script instances: every pair of value types
// both ways, arrays with graph-dialog scaling, nested objects and object arrays, static members,
// and script objects that refer to each other.

#include "script/binder/base_source_script_binder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "script/binder/script_bound_class.h"
#include "script/callbacks/script_event.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/script_types.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_lifecycle_hooks.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/core/engine.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

using test::CaptureLog;

// What the constructor of "Part" found in its member "size".
int32_t g_size_seen_by_constructor = -1;

// Runs as a script class's constructor, and looks "size" up through the instance's own class
// rather than a fixed offset. The result of FindVariable is used unchecked, so the class it is
// attached to must have an integer member of that name.
void RecordSize(Instance* self, ScriptArgs* /*args*/, Funct* /*funct*/) {
  const Class* type = self->GetClass();
  g_size_seen_by_constructor =
      *static_cast<int32_t*>(self->GetVariablePtr(type->FindVariable("size")->memberIndex));
}

// A descriptor that answers its script class itself and records the instances it is told of.
class PartInterface : public ScriptAndConfig::ConfigInterfaceClass {
 public:
  // The script class pointer is borrowed, so the class has to outlive this descriptor.
  PartInterface(Class* script_class)
      : ConfigInterfaceClass("PartInterface", nullptr), script_class_(script_class) {}
  Class* GetScriptClass() override { return script_class_; }
  // Keeps both pointers raw and takes no reference. They serve for identity checks while the
  // caller still holds the instance and the container.
  void OnInstanceLoaded(Instance* instance, BaseContainer* source) override {
    loaded = instance;
    loaded_from = source;
  }
  Instance* loaded = nullptr;
  BaseContainer* loaded_from = nullptr;

 private:
  Class* script_class_;
};

// The empty last entry ends the table. A label found here converts to its number, so "RED" becomes
// 3, while a label that is missing has no conversion.
const ParmEnumInteger kColours[] = {{"GREEN", 1}, {"RED", 3}, {}};

class BinderTest : public ::testing::Test {
 protected:
  // The container classes are declared first because ArrayClass later builds its types from
  // "array" in this same module. Engine::Install returns the engine that was active before, which
  // is kept for the destructor to put back.
  BinderTest() {
    EXPECT_TRUE(DeclareScriptContainerClasses(m_.module()));
    previous_engine_ = Engine::Install(&engine_);
    engine_.AddModuleClassRegistry(&registry_);
  }
  // The destructor body runs before the members are destroyed, so the previous engine is back in
  // place by the time engine_ goes away.
  ~BinderTest() override { Engine::Install(previous_engine_); }

  // Registers one variable and returns its index. The tests use this index for writing, reading
  // and IsSetHere on containers of the same class, so it must not be mixed between classes. The
  // editor kind and range matter to the array scaling test, and the options to text that stands
  // for a number.
  static uint32_t Declare(BaseClass& cls, VariableType type, const char* name,
                          const ParmEnumInteger* options = nullptr,
                          const char* editor_kind = nullptr, const char* range = nullptr) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, 0, nullptr, editor_kind, range, nullptr, options, 0);
    return cls.RegisterVariable(decl);
  }

  Class* ArrayClass(const char* name, VarType* element) {
    return test::ContainerClass(m_.module(), "array", name, element);
  }

  // The cast is unchecked, so the type must be one whose instances are managed, such as a class
  // from AddManagedClass or an array class.
  RefPtr<ManagedInstance> New(Class* type) {
    return RefPtr<ManagedInstance>(static_cast<ManagedInstance*>(type->NewInstance(false)));
  }

  // Gives the raw address of a member's storage. The name is resolved in the instance's actual
  // class and the result is dereferenced unchecked, so a misspelt name crashes instead of failing
  // an expectation.
  static void* Cell(Instance* instance, const char* name) {
    return instance->GetVariablePtr(instance->GetClass()->FindVariable(name)->memberIndex);
  }
  // Reads the cell as a 32-bit integer whatever the member's declared type. The tests also use it
  // for a boolean member, where 0 stands for false.
  static int32_t& Int(Instance* instance, const char* name) {
    return *static_cast<int32_t*>(Cell(instance, name));
  }
  static float& Float(Instance* instance, const char* name) {
    return *static_cast<float*>(Cell(instance, name));
  }
  static Vector3* Vec(Instance* instance, const char* name) {
    return GetVectorArg(Cell(instance, name));
  }
  // Passes the member's declaration along with its cell to get at the object. The result is a
  // borrowed pointer, null when the member refers to nothing.
  static Instance* Object(Instance* instance, const char* name) {
    const Variable* member = instance->GetClass()->FindVariable(name);
    return GetObjectArg(Cell(instance, name), member);
  }
  // The cast does not check that the member is an array. A null member stays null, so callers can
  // test the result before they use it.
  static ScriptContainerInstance* Array(Instance* instance, const char* name) {
    return static_cast<ScriptContainerInstance*>(Object(instance, name));
  }

  // The container hands out an untyped pointer, so kType must be the type the variable was
  // declared with. The lookup includes inherited values, which is why tests that a value is absent
  // ask IsSetHere instead.
  template <VariableType kType>
  static const typename ContainerValue<kType>::Type* Value(BaseContainer* container,
                                                           uint32_t index) {
    return static_cast<const typename ContainerValue<kType>::Type*>(
        container->FindValueInherited(index));
  }

  // Declared first and therefore destroyed last, after the engine, the registry and the instances
  // that derived fixtures hold. Classes and instances from this module can thus still be released
  // while the other members go.
  test::ScriptModule m_;
  Engine engine_;
  Engine* previous_engine_ = nullptr;
  ClassRegistry registry_;
};

// One script class with a member for every pair of value types, and a configuration class with a
// declaration of the same name for each.
class ScalarBinderTest : public BinderTest {
 protected:
  // Builds both sides from one table, then creates the container and the instance. These come last
  // so that they are made from classes that already have all their members.
  ScalarBinderTest() {
    ScriptContext* vm = m_.root();
    type_ = m_.AddManagedClass("Values");
    struct Pair {
      const char* name;
      VarType* script;
      VariableType config;
      const ParmEnumInteger* options;
    };
    const Pair pairs[] = {
        {"intToInt", vm->intType, VariableType::kInteger, nullptr},
        {"intToFlags", vm->intType, VariableType::kFlags, nullptr},
        {"intToBool", vm->intType, VariableType::kBoolean, nullptr},
        {"boolToBool", vm->boolType, VariableType::kBoolean, nullptr},
        {"intToFloat", vm->intType, VariableType::kScalar, nullptr},
        {"floatToFloat", vm->floatType, VariableType::kScalar, nullptr},
        {"floatToInt", vm->floatType, VariableType::kInteger, nullptr},
        {"negToInt", vm->floatType, VariableType::kInteger, nullptr},
        {"vecToVec2", vm->vectorType, VariableType::kVector2, nullptr},
        {"vecToVec3", vm->vectorType, VariableType::kVector3, nullptr},
        {"vecToVec4", vm->vectorType, VariableType::kVector4, nullptr},
        {"text", vm->stringType, VariableType::kString, nullptr},
        {"option", vm->stringType, VariableType::kInteger, kColours},
        {"unknownOption", vm->stringType, VariableType::kInteger, kColours},
        {"floatToVec", vm->floatType, VariableType::kVector3, nullptr},  // no conversion
    };
    // Both sides get the same name, since that is what makes a script member and a configuration
    // variable a pair.
    for (const Pair& pair : pairs) {
      m_.AddMember(type_, pair.name, pair.script);
      Declare(config_, pair.config, pair.name, pair.options);
    }
    container_ = config_.CreateContainer(ResourceName());
    instance_ = New(type_);
  }

  uint32_t Index(const char* name) const { return config_.FindVariable(name); }
  // Goes through SetStringValue with the member's declaration, because a string cell cannot be
  // assigned like the plain numbers that Int and Float reach.
  void SetText(const char* member, const char* text) {
    SetStringValue(text, type_->FindVariable(member), Cell(instance_.Get(), member), false);
  }

  BaseClass config_{"Values", nullptr};
  ManagedClass* type_ = nullptr;
  RefPtr<BaseContainer> container_;
  RefPtr<ManagedInstance> instance_;
};

// Fills the members with values whose conversion shows the rule, and runs one read over the whole
// class. A pair that cannot convert must not stop the others or leave a value behind.
TEST_F(ScalarBinderTest, ScriptValuesReadIntoTheContainer) {
  Instance* in = instance_.Get();
  Int(in, "intToInt") = -7;
  Int(in, "intToFlags") = 6;
  // Neither 0 nor 1, so the boolean has to come from a test against zero: 5 reads as true.
  Int(in, "intToBool") = 5;
  Int(in, "boolToBool") = 0;
  Int(in, "intToFloat") = 3;
  Float(in, "floatToFloat") = 1.5f;
  Float(in, "floatToInt") = 2.9f;
  // The negative case tells truncation from rounding down: -2.9 must become -2, where a floor
  // would give -3. Likewise 2.9 becomes 2, not 3.
  Float(in, "negToInt") = -2.9f;
  *Vec(in, "vecToVec2") = {1, 2, 3};
  *Vec(in, "vecToVec3") = {4, 5, 6};
  *Vec(in, "vecToVec4") = {7, 8, 9};
  SetText("text", "hello");
  SetText("option", "RED");
  // This label is not in kColours, so there is no number to store and the variable must stay
  // unset.
  SetText("unknownOption", "PURPLE");

  BaseSourceScriptBinder::ReadFromInstance(in, type_, container_.Get());

  BaseContainer* c = container_.Get();
  EXPECT_EQ(*Value<VariableType::kInteger>(c, Index("intToInt")), -7);
  EXPECT_EQ(*Value<VariableType::kFlags>(c, Index("intToFlags")), 6u);
  EXPECT_TRUE(*Value<VariableType::kBoolean>(c, Index("intToBool")));
  EXPECT_FALSE(*Value<VariableType::kBoolean>(c, Index("boolToBool")));
  EXPECT_EQ(*Value<VariableType::kScalar>(c, Index("intToFloat")), 3.0f);
  EXPECT_EQ(*Value<VariableType::kScalar>(c, Index("floatToFloat")), 1.5f);
  EXPECT_EQ(*Value<VariableType::kInteger>(c, Index("floatToInt")), 2);
  EXPECT_EQ(*Value<VariableType::kInteger>(c, Index("negToInt")), -2);
  // A script vector has three components, and the two-component target takes x and y and drops z:
  // {1, 2, 3} reads as (1, 2).
  const Vector2* v2 = Value<VariableType::kVector2>(c, Index("vecToVec2"));
  EXPECT_EQ(v2->x, 1.0f);
  EXPECT_EQ(v2->y, 2.0f);
  const Vector3* v3 = Value<VariableType::kVector3>(c, Index("vecToVec3"));
  EXPECT_EQ(v3->z, 6.0f);
  const Vector4* v4 = Value<VariableType::kVector4>(c, Index("vecToVec4"));
  EXPECT_EQ(v4->x, 7.0f);
  EXPECT_EQ(v4->z, 9.0f);
  // The script vector has no fourth component, so {7, 8, 9} is filled up with zero to (7, 8, 9,
  // 0).
  EXPECT_EQ(v4->w, 0.0f);
  EXPECT_STREQ(Value<VariableType::kString>(c, Index("text"))->data(), "hello");
  EXPECT_EQ(*Value<VariableType::kInteger>(c, Index("option")), 3);
  // Unconvertible pairs leave the container unset.
  EXPECT_FALSE(c->IsSetHere(Index("unknownOption")));
  EXPECT_FALSE(c->IsSetHere(Index("floatToVec")));
}

// Calls the single-pair functions directly, since the walk over a class does not show which pairs
// failed. A false result covers two cases: types with no conversion, and text that matches no
// option even though the types do pair.
TEST_F(ScalarBinderTest, PairResultsSayWhetherTheTypesConvert) {
  Instance* in = instance_.Get();
  SetText("option", "RED");
  SetText("unknownOption", "PURPLE");
  auto read = [&](const char* name) {
    Variable* member = type_->FindVariable(name);
    return BaseSourceScriptBinder::ReadFromScriptVariable(
        container_.Get(), config_.GetVariable(Index(name)), VariableRef{Cell(in, name), member});
  };
  EXPECT_TRUE(read("option"));
  EXPECT_FALSE(read("unknownOption"));
  EXPECT_FALSE(read("floatToVec"));
  const float value = 1.0f;
  Variable* member = type_->FindVariable("floatToVec");
  EXPECT_FALSE(BaseSourceScriptBinder::WriteToScriptVariable(
      &value, config_.GetVariable(Index("floatToVec")),
      VariableRef{Cell(in, "floatToVec"), member}));
}

// The opposite direction, with values chosen so that a change of type shows: the scalar -2.9 lands
// in an integer member as -2, and the integer 4 in a float member as 4.0.
TEST_F(ScalarBinderTest, ContainerValuesWriteIntoTheInstance) {
  BaseContainer* c = container_.Get();
  *c->GetWritableValue<VariableType::kInteger>(Index("intToInt")) = 11;
  *c->GetWritableValue<VariableType::kFlags>(Index("intToFlags")) = 12;
  *c->GetWritableValue<VariableType::kBoolean>(Index("intToBool")) = true;
  *c->GetWritableValue<VariableType::kScalar>(Index("intToFloat")) = -2.9f;
  *c->GetWritableValue<VariableType::kScalar>(Index("floatToFloat")) = 0.25f;
  *c->GetWritableValue<VariableType::kInteger>(Index("floatToInt")) = 4;
  *c->GetWritableValue<VariableType::kVector2>(Index("vecToVec2")) = {1, 2};
  *c->GetWritableValue<VariableType::kVector4>(Index("vecToVec4")) = {1, 2, 3, 4};
  *c->GetWritableValue<VariableType::kString>(Index("text")) = "written";
  Instance* in = instance_.Get();
  *Vec(in, "vecToVec2") = {9, 9, 9};

  // The instance's vecToVec2 was preset to nines just before this call, so a zero in z afterwards
  // proves that the write cleared it and that it was not simply zero from the start.
  BaseSourceScriptBinder::WriteToInstance(in, type_, c);

  EXPECT_EQ(Int(in, "intToInt"), 11);
  EXPECT_EQ(Int(in, "intToFlags"), 12);
  EXPECT_EQ(Int(in, "intToBool"), 1);
  EXPECT_EQ(Int(in, "intToFloat"), -2);
  EXPECT_EQ(Float(in, "floatToFloat"), 0.25f);
  EXPECT_EQ(Float(in, "floatToInt"), 4.0f);
  EXPECT_EQ(Vec(in, "vecToVec2")->x, 1.0f);
  EXPECT_EQ(Vec(in, "vecToVec2")->z, 0.0f);  // the missing component is zero
  const Vector3* v = Vec(in, "vecToVec4");
  // Of the four configured components {1, 2, 3, 4} the script vector has room for three, so the 4
  // is dropped.
  EXPECT_EQ(v->x, 1.0f);
  EXPECT_EQ(v->z, 3.0f);
  EXPECT_STREQ(CellText(Cell(in, "text")), "written");
}

// With a null instance there is storage for static members alone, which sits in the Variable
// itself. The ordinary member "own" has no cell to read, so its variable must stay unset rather
// than receive a default.
TEST_F(BinderTest, StaticMembersBindWithoutAnInstance) {
  ManagedClass* type = m_.AddManagedClass("Settings");
  Variable* shared = m_.AddMember(type, "shared", m_.root()->intType, VAR_STATIC);
  m_.AddMember(type, "own", m_.root()->intType);
  BaseClass config("Settings", nullptr);
  const uint32_t shared_index = Declare(config, VariableType::kInteger, "shared");
  const uint32_t own_index = Declare(config, VariableType::kInteger, "own");
  RefPtr<BaseContainer> container = config.CreateContainer(ResourceName());

  shared->value.i = 42;
  BaseSourceScriptBinder::ReadFromInstance(nullptr, type, container.Get());
  EXPECT_EQ(*Value<VariableType::kInteger>(container.Get(), shared_index), 42);
  EXPECT_FALSE(container->IsSetHere(own_index));

  *container->GetWritableValue<VariableType::kInteger>(shared_index) = 9;
  BaseSourceScriptBinder::WriteToInstance(nullptr, type, container.Get());
  EXPECT_EQ(shared->value.i, 9);
}

// Pairs worked out for a class must not outlive a change to it. The first write meets a class that
// lacks "second", and after the member is added the same classes must yield the new pair too.
TEST_F(BinderTest, PairsFollowAClassThatChangedSinceTheLastWalk) {
  ManagedClass* type = m_.AddManagedClass("Growing");
  m_.AddMember(type, "first", m_.root()->intType);
  BaseClass config("Growing", nullptr);
  Declare(config, VariableType::kInteger, "first");
  const uint32_t second = Declare(config, VariableType::kInteger, "second");
  RefPtr<BaseContainer> container = config.CreateContainer(ResourceName());
  *container->GetWritableValue<VariableType::kInteger>(second) = 5;
  RefPtr<ManagedInstance> before = New(type);
  // This first walk gives the binder the chance to remember the pairs as they are now. Without it
  // the second write would start fresh and show nothing about stale pairs.
  BaseSourceScriptBinder::WriteToInstance(before.Get(), type, container.Get());

  m_.AddMember(type, "second", m_.root()->intType);
  // A new instance is needed because the earlier one was allocated before the class had a cell for
  // "second".
  RefPtr<ManagedInstance> after = New(type);
  BaseSourceScriptBinder::WriteToInstance(after.Get(), type, container.Get());
  EXPECT_EQ(Int(after.Get(), "second"), 5);
}

TEST_F(BinderTest, ColoursTravelAsFourFloats) {
  // The native part of "Color": a managed object followed by r, g, b, a.
  auto* color = new ManagedClass(m_.module(), "Color", sizeof(ManagedScriptInstance) + 16,
                                 m_.root()->managedRootClass);
  m_.module()->AddType(color, 0);
  // The four floats lie directly behind the managed instance header, which is why the class size
  // above adds 16 bytes. Index 0 is red and index 3 is alpha.
  auto floats = [](Instance* instance) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(instance) +
                                    sizeof(ManagedScriptInstance));
  };
  ManagedClass* type = m_.AddManagedClass("Lamp");
  // The member is strong because the binder makes the colour object itself, and the member then
  // has to keep it alive.
  m_.AddMember(type, "tint", color, VAR_STRONG);
  BaseClass config("Lamp", nullptr);
  const uint32_t index = Declare(config, VariableType::kColor, "tint");
  RefPtr<BaseContainer> container = config.CreateContainer(ResourceName());
  RefPtr<ManagedInstance> in = New(type);

  // No colour reads as opaque black.
  BaseSourceScriptBinder::ReadFromInstance(in.Get(), type, container.Get());
  const Vector4* read = Value<VariableType::kColor>(container.Get(), index);
  EXPECT_EQ(read->x, 0.0f);
  EXPECT_EQ(read->w, 1.0f);

  *container->GetWritableValue<VariableType::kColor>(index) = Vector4{0.25f, 0.5f, 0.75f, 0.125f};
  BaseSourceScriptBinder::WriteToInstance(in.Get(), type, container.Get());
  Instance* made = Object(in.Get(), "tint");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), color);
  EXPECT_EQ(floats(made)[1], 0.5f);
  EXPECT_EQ(floats(made)[3], 0.125f);
  EXPECT_EQ(static_cast<ManagedInstance*>(made)->RefCount(), 1);  // the member's count only

  // Changes red alone on the script side. Reading back must give 1.0 for x and still 0.5 for y,
  // which shows that the values come from the object and replace those in the container.
  floats(made)[0] = 1.0f;
  BaseSourceScriptBinder::ReadFromInstance(in.Get(), type, container.Get());
  EXPECT_EQ(Value<VariableType::kColor>(container.Get(), index)->x, 1.0f);
  EXPECT_EQ(Value<VariableType::kColor>(container.Get(), index)->y, 0.5f);
}

// Writes configuration arrays into script arrays and reads them back. Element types may differ in
// width between the two sides, and the scaling applies on the way in when the variable has the
// "graphDialog" editor kind.
TEST_F(BinderTest, ArraysConvertWithGraphDialogScaling) {
  ScriptContext* vm = m_.root();
  ManagedClass* type = m_.AddManagedClass("Curves");
  m_.AddMember(type, "floats", ArrayClass("array<float>", vm->floatType), VAR_STRONG);
  m_.AddMember(type, "ints", ArrayClass("array<int>", vm->intType), VAR_STRONG);
  Class* vectors = ArrayClass("array<vector>", vm->vectorType);
  m_.AddMember(type, "scaled", vectors, VAR_STRONG);
  m_.AddMember(type, "plain", vectors, VAR_STRONG);
  BaseClass config("Curves", nullptr);
  const uint32_t floats = Declare(config, VariableType::kVector4Array, "floats");
  const uint32_t ints = Declare(config, VariableType::kIntegerArray, "ints");
  const uint32_t scaled =
      Declare(config, VariableType::kVector2Array, "scaled", nullptr, "graphDialog", "2 10 0 5");
  // Same range text as "scaled" but no editor kind, so it is the control case: a range by itself
  // must not change the values.
  const uint32_t plain =
      Declare(config, VariableType::kVector2Array, "plain", nullptr, nullptr, "2 10 0 5");
  RefPtr<BaseContainer> container = config.CreateContainer(ResourceName());
  BaseContainer* c = container.Get();
  c->GetWritableArray<VariableType::kIntegerArray>(ints)->Push(-4);
  c->GetWritableArray<VariableType::kIntegerArray>(ints)->Push(8);
  c->GetWritableArray<VariableType::kVector2Array>(scaled)->Push(Vector2{1, 1});
  c->GetWritableArray<VariableType::kVector2Array>(plain)->Push(Vector2{1, 1});

  // The arrays are made on the way in.
  RefPtr<ManagedInstance> in = New(type);
  BaseSourceScriptBinder::WriteToInstance(in.Get(), type, c);
  ASSERT_NE(Array(in.Get(), "ints"), nullptr);
  EXPECT_EQ(ScriptContainerCount(Array(in.Get(), "ints")), 2u);
  EXPECT_EQ(Array(in.Get(), "ints")->Elements<ScriptInt>()[1], 8);
  const ScriptVector& s = Array(in.Get(), "scaled")->Elements<ScriptVector>()[0];
  // The range "2 10 0 5" gives a factor for x and y and then an offset for each. The point (1, 1)
  // becomes x = 1 * 2 + 0 = 2 and y = 1 * 10 + 5 = 15, and z, which the configuration lacks, is
  // zero.
  EXPECT_EQ(s.x, 2.0f);
  EXPECT_EQ(s.y, 15.0f);
  EXPECT_EQ(s.z, 0.0f);
  const ScriptVector& p = Array(in.Get(), "plain")->Elements<ScriptVector>()[0];
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 1.0f);

  // Back: ten floats make two vector4 elements, the last two floats are not taken.
  auto& list = Array(in.Get(), "floats")->Elements<ScriptFloat>();
  // The container had no value for "floats", yet its array is used here, so the write must have
  // made an empty one for the unset variable as well. The values 0 to 9 group by four into (0, 1,
  // 2, 3) and (4, 5, 6, 7), and 8 and 9 are left over.
  for (int i = 0; i < 10; ++i) list.Push(static_cast<float>(i));
  Array(in.Get(), "ints")->Elements<ScriptInt>()[0] = 5;
  // A fresh container, so that what is found in it must come from this read and not from the
  // values pushed earlier.
  RefPtr<BaseContainer> out = config.CreateContainer(ResourceName());
  BaseSourceScriptBinder::ReadFromInstance(in.Get(), type, out.Get());
  const auto* quads = Value<VariableType::kVector4Array>(out.Get(), floats);
  ASSERT_EQ(quads->Count(), 2u);
  EXPECT_EQ((*quads)[1].x, 4.0f);
  EXPECT_EQ((*quads)[1].w, 7.0f);
  const auto* back = Value<VariableType::kIntegerArray>(out.Get(), ints);
  ASSERT_EQ(back->Count(), 2u);
  EXPECT_EQ((*back)[0], 5);
  EXPECT_EQ((*back)[1], 8);
}

// Script classes "Part" (with "size") and "Other", each bound to a configuration class; "Holder"
// has a single part and strong and weak arrays of parts.
class NestedBinderTest : public BinderTest {
 protected:
  // Sets up both halves of the link between script and configuration classes. The two array
  // classes share the element type and differ in the "@" of their names, which marks the one that
  // holds its elements strongly.
  NestedBinderTest() {
    ScriptContext* vm = m_.root();
    part_ = m_.AddManagedClass("Part");
    m_.AddMember(part_, "size", vm->intType);
    other_ = m_.AddManagedClass("Other");
    m_.AddMember(other_, "size", vm->intType);
    holder_ = m_.AddManagedClass("Holder");
    m_.AddMember(holder_, "part", part_, VAR_STRONG);
    m_.AddMember(holder_, "parts", ArrayClass("array<@Part>", part_), VAR_STRONG);
    m_.AddMember(holder_, "weakParts", ArrayClass("array<Part>", part_), VAR_STRONG);

    // Tells the binder which script class to create for a container of each configuration class.
    // Part and Other are unrelated, though both have "size", so compatibility has to be decided by
    // class and not by members.
    part_config_.scriptClass = part_;
    other_config_.scriptClass = other_;
    Declare(part_config_, VariableType::kInteger, "size");
    Declare(other_config_, VariableType::kInteger, "size");
    part_index_ = Declare(holder_config_, VariableType::kObject, "part");
    parts_index_ = Declare(holder_config_, VariableType::kObjectArray, "parts");
    weak_index_ = Declare(holder_config_, VariableType::kObjectArray, "weakParts");
    // The three object variables declare Part as their class. A container of another class can
    // still be stored in them, and the tests use that to provoke the incompatible case.
    for (uint32_t index : {part_index_, parts_index_, weak_index_}) {
      holder_config_.GetVariable(index).object_class = &part_config_;
    }
    // Reading starts from a script object and needs the configuration class that belongs to it, so
    // the classes are made findable through the engine's registry.
    registry_.AddClass(&part_config_);
    registry_.AddClass(&holder_config_);
  }

  // Writes to index 0, so "size" must be the first variable declared in the class that is passed
  // in.
  RefPtr<BaseContainer> Sized(BaseClass& config, int32_t size) {
    RefPtr<BaseContainer> made = config.CreateContainer(ResourceName());
    *made->GetWritableValue<VariableType::kInteger>(0) = size;
    return made;
  }

  ManagedClass* part_ = nullptr;
  ManagedClass* other_ = nullptr;
  ManagedClass* holder_ = nullptr;
  ScriptBoundConfigClass part_config_{"Part", nullptr};
  ScriptBoundConfigClass other_config_{"Other", nullptr};
  BaseClass holder_config_{"Holder", nullptr};
  uint32_t part_index_ = 0;
  uint32_t parts_index_ = 0;
  uint32_t weak_index_ = 0;
};

// Covers the kinds of object member in one write: a single object, a strong array with a foreign
// element in the middle, and a weak array. The walk then runs again with an unsuitable single
// object.
TEST_F(NestedBinderTest, NestedContainersBecomeInstancesOfCompatibleClasses) {
  RefPtr<BaseContainer> holder = holder_config_.CreateContainer(ResourceName());
  *holder->GetWritableValue<VariableType::kObject>(part_index_) =
      RefPtr<SharedItem>(Sized(part_config_, 3));
  auto* parts = holder->GetWritableArray<VariableType::kObjectArray>(parts_index_);
  parts->Push(RefPtr<SharedItem>(Sized(part_config_, 1)));
  parts->Push(RefPtr<SharedItem>(Sized(other_config_, 2)));  // incompatible: skipped
  parts->Push(RefPtr<SharedItem>(Sized(part_config_, 4)));
  holder->GetWritableArray<VariableType::kObjectArray>(weak_index_)
      ->Push(RefPtr<SharedItem>(Sized(part_config_, 5)));

  RefPtr<ManagedInstance> in = New(holder_);
  const std::string log =
      CaptureLog([&] { BaseSourceScriptBinder::WriteToInstance(in.Get(), holder_, holder.Get()); });

  Instance* part = Object(in.Get(), "part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetClass(), part_);
  EXPECT_EQ(Int(part, "size"), 3);
  auto& made = Array(in.Get(), "parts")->Elements<StrongInstancePointer>();
  // Three entries were configured and the middle one is rejected, so the array closes up to two
  // elements of sizes 1 and 4, with no null left in the gap.
  ASSERT_EQ(made.Count(), 2u);
  EXPECT_EQ(Int(made[0], "size"), 1);
  EXPECT_EQ(Int(made[1], "size"), 4);
  EXPECT_EQ(made[0]->RefCount(), 1);  // the array's own count only
  EXPECT_NE(log.find("BaseSourceScriptBinder::WriteToScriptVariable: class 'Other' is not "
                     "compatible with array of 'Part' in variable 'parts'"),
            std::string::npos);
  // An array that holds its elements weakly would drop new instances at once: left alone.
  EXPECT_EQ(ScriptContainerCount(Array(in.Get(), "weakParts")), 0u);

  // An incompatible single object is logged and leaves the member as it was.
  *holder->GetWritableValue<VariableType::kObject>(part_index_) =
      RefPtr<SharedItem>(Sized(other_config_, 9));
  const std::string scalar_log =
      CaptureLog([&] { BaseSourceScriptBinder::WriteToInstance(in.Get(), holder_, holder.Get()); });
  // Comparing with the pointer from the first write shows that the old object was kept, and not
  // dropped or replaced by another Part.
  EXPECT_EQ(Object(in.Get(), "part"), part);
  EXPECT_NE(scalar_log.find("class 'Other' is not compatible with 'Part' in variable 'part'"),
            std::string::npos);
}

// Fixes the order in which a nested object is made: its members are written first, then its
// constructor runs. The descriptor is told of the finished instance and of the container it came
// from.
TEST_F(NestedBinderTest, ConstructorsSeeConfiguredMembersAndInterfacesHearOfInstances) {
  m_.AddMethod(part_, "Part", FUNC_NATIVE, reinterpret_cast<void*>(&RecordSize));
  // The count taken after adding the method is one more than the method's zero-based position, so
  // the constructor index is counted from one.
  part_->constructorIndex = static_cast<uint16_t>(part_->functions.Count());
  PartInterface by_interface(part_);
  Declare(by_interface, VariableType::kInteger, "size");
  RefPtr<BaseContainer> holder = holder_config_.CreateContainer(ResourceName());
  // Kept in a local reference so that the pointer recorded by the interface can be compared with a
  // container that is still alive.
  RefPtr<BaseContainer> source = Sized(by_interface, 8);
  *holder->GetWritableValue<VariableType::kObject>(part_index_) = RefPtr<SharedItem>(source);

  // A start value that no step of the test configures. A constructor that did not run would leave
  // -1, and one that ran before the members were written would not see 8.
  g_size_seen_by_constructor = -1;
  RefPtr<ManagedInstance> in = New(holder_);
  BaseSourceScriptBinder::WriteToInstance(in.Get(), holder_, holder.Get());

  EXPECT_EQ(g_size_seen_by_constructor, 8);
  ASSERT_NE(Object(in.Get(), "part"), nullptr);
  EXPECT_EQ(by_interface.loaded, Object(in.Get(), "part"));
  EXPECT_EQ(by_interface.loaded_from, source.Get());
}

// Script code runs in the middle of the walk and may release or change anything the walk depends
// on. The binder must therefore hold its own references to the container, the instance and the
// script array, and work from the entries as listed at the start.
TEST_F(NestedBinderTest, ConstructorsThatChangeWhatIsBeingWritten) {
  // The constructor of the first array element acts on what the walk is using at that moment.
  struct Case {
    const char* what;
    std::function<void(RefPtr<BaseContainer>& source, RefPtr<ManagedInstance>& in)> act;
  };
  const Case cases[] = {
      {"clears its own entry", [&](RefPtr<BaseContainer>& source,
                                   RefPtr<ManagedInstance>&) { source->ClearValue(part_index_); }},
      {"clears the configuration array",
       [&](RefPtr<BaseContainer>& source, RefPtr<ManagedInstance>&) {
         source->ClearValue(parts_index_);
       }},
      {"grows the configuration array",
       [&](RefPtr<BaseContainer>& source, RefPtr<ManagedInstance>&) {
         auto* parts = source->GetWritableArray<VariableType::kObjectArray>(parts_index_);
         // Twenty additions to an array of two may well move its storage, so a pointer or iterator
         // into it would go stale. The added parts of size 9 must not be constructed in this walk.
         for (int i = 0; i < 20; ++i) parts->Push(RefPtr<SharedItem>(Sized(part_config_, 9)));
       }},
      {"drops the container",
       [](RefPtr<BaseContainer>& source, RefPtr<ManagedInstance>&) { source.Release(); }},
      {"drops the script array",
       [&](RefPtr<BaseContainer>&, RefPtr<ManagedInstance>& in) {
         // Takes away the member's reference to the array while it is being filled. The member
         // must still be null afterwards, so the walk may not put the array back.
         AssignObjectValue(Cell(in.Get(), "parts"), holder_->FindVariable("parts"), nullptr);
       }},
      {"drops the instance being written",
       [](RefPtr<BaseContainer>&, RefPtr<ManagedInstance>& in) { in.Release(); }},
  };
  test::LifecycleHooks hooks(m_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<BaseContainer> source = holder_config_.CreateContainer(ResourceName());
    *source->GetWritableValue<VariableType::kObject>(part_index_) =
        RefPtr<SharedItem>(Sized(part_config_, 3));
    auto* parts = source->GetWritableArray<VariableType::kObjectArray>(parts_index_);
    parts->Push(RefPtr<SharedItem>(Sized(part_config_, 1)));
    parts->Push(RefPtr<SharedItem>(Sized(part_config_, 4)));
    // Counted before the holder is created, so the same number at the end means that the holder,
    // its parts and its arrays have all been freed.
    const int32_t live = m_.root()->liveInstances;
    RefPtr<ManagedInstance> in = New(holder_);
    // A case may reset the smart pointer during the write, so the raw pointer is taken beforehand.
    ManagedInstance* written = in.Get();
    int constructed = 0;
    // The single part (size 3) acts on its own entry, the first array element (size 1) on the
    // rest.
    const int32_t acting = std::string(c.what) == "clears its own entry" ? 3 : 1;
    // The hook captures variables of this pass by reference, so it is set anew for each case
    // before any part is constructed.
    hooks.SetConstructor(part_, [&](Instance* self) {
      ++constructed;
      if (Int(self, "size") == acting) c.act(source, in);
    });
    BaseSourceScriptBinder::WriteToInstance(written, holder_, source.Get());
    // The objects listed when the walk began, each made once; the script array and instance
    // stay valid to the end of the walk.
    EXPECT_EQ(constructed, 3);
    // The smart pointer is null in the case that drops the instance, and then the live count below
    // is what shows that it was freed properly.
    if (in != nullptr) {
      ScriptContainerInstance* made = Array(in.Get(), "parts");
      EXPECT_EQ(made != nullptr ? ScriptContainerCount(made) : 0u,
                std::string(c.what) == "drops the script array" ? 0u : 2u);
      in.Release();
    }
    EXPECT_EQ(m_.root()->liveInstances, live);
  }
}

// Three kinds of member for which the binder would otherwise create an object: a nested part, an
// array and a colour. With untracked cells it must leave them null and create nothing that stays
// alive.
TEST_F(NestedBinderTest, UntrackedMembersGetNoInstanceOfTheirOwn) {
  // An untracked cell owns nothing: an instance made for it would be freed at once.
  auto* color = new ManagedClass(m_.module(), "Color", sizeof(ManagedScriptInstance) + 16,
                                 m_.root()->managedRootClass);
  m_.module()->AddType(color, 0);
  ManagedClass* loose = m_.AddManagedClass("Loose");
  m_.AddMember(loose, "part", part_, VAR_UNTRACKED);
  m_.AddMember(loose, "sizes", ArrayClass("array<int>", m_.root()->intType), VAR_UNTRACKED);
  m_.AddMember(loose, "tint", color, VAR_UNTRACKED);
  ScriptBoundConfigClass config("Loose", nullptr);
  const uint32_t part = Declare(config, VariableType::kObject, "part");
  config.GetVariable(part).object_class = &part_config_;
  const uint32_t sizes = Declare(config, VariableType::kIntegerArray, "sizes");
  const uint32_t tint = Declare(config, VariableType::kColor, "tint");
  RefPtr<BaseContainer> source = config.CreateContainer(ResourceName());
  *source->GetWritableValue<VariableType::kObject>(part) =
      RefPtr<SharedItem>(Sized(part_config_, 3));
  source->GetWritableArray<VariableType::kIntegerArray>(sizes)->Push(5);
  *source->GetWritableValue<VariableType::kColor>(tint) = Vector4{1, 1, 1, 1};

  RefPtr<ManagedInstance> in = New(loose);
  // Counted after the instance itself was made, so any difference later comes from objects left
  // over by the write.
  const int32_t live = m_.root()->liveInstances;
  BaseSourceScriptBinder::WriteToInstance(in.Get(), loose, source.Get());
  EXPECT_EQ(Object(in.Get(), "part"), nullptr);
  EXPECT_EQ(Object(in.Get(), "sizes"), nullptr);
  EXPECT_EQ(Object(in.Get(), "tint"), nullptr);
  EXPECT_EQ(m_.root()->liveInstances, live);

  // An array that the cell points at (owned elsewhere) is filled.
  RefPtr<ManagedInstance> owned = New(ArrayClass("array<int>", m_.root()->intType));
  // Stores the pointer directly, without any counting. The local "owned" remains the owner, as an
  // untracked cell expects.
  CellPointer(Cell(in.Get(), "sizes")) = owned.Get();
  BaseSourceScriptBinder::WriteToInstance(in.Get(), loose, source.Get());
  ASSERT_EQ(ScriptContainerCount(owned.Get()), 1u);
  EXPECT_EQ(static_cast<ScriptContainerInstance*>(owned.Get())->Elements<ScriptInt>()[0], 5);
  // The local "owned" was declared after the instance and is destroyed before it, so the cell is
  // cleared first and does not point at a freed array.
  CellPointer(Cell(in.Get(), "sizes")) = nullptr;
}

// Distinguishes the three outcomes of reading an object member: a bound object gives a nested
// container, a null member gives an unset variable, and an object with no configuration class
// gives a variable that is set but holds null.
TEST_F(NestedBinderTest, NestedObjectsReadIntoNewContainers) {
  RefPtr<ManagedInstance> in = New(holder_);
  RefPtr<ManagedInstance> part = New(part_);
  Int(part.Get(), "size") = 6;
  AssignObjectValue(Cell(in.Get(), "part"), holder_->FindVariable("part"), part.Get());
  RefPtr<BaseContainer> holder = holder_config_.CreateContainer(ResourceName());

  BaseSourceScriptBinder::ReadFromInstance(in.Get(), holder_, holder.Get());
  auto* nested =
      ItemCast<BaseContainer>(Value<VariableType::kObject>(holder.Get(), part_index_)->Get());
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->GetClass(), &part_config_);
  EXPECT_EQ(*Value<VariableType::kInteger>(nested, 0), 6);

  // A null object clears the variable; an object without configuration class leaves null.
  AssignObjectValue(Cell(in.Get(), "part"), holder_->FindVariable("part"), nullptr);
  BaseSourceScriptBinder::ReadFromInstance(in.Get(), holder_, holder.Get());
  EXPECT_FALSE(holder->IsSetHere(part_index_));
  // Derives from Part, so it may legally sit in a member of that type, but no configuration class
  // exists for it.
  ManagedClass* stray = m_.AddManagedClass("Stray", part_);
  RefPtr<ManagedInstance> unbound = New(stray);
  AssignObjectValue(Cell(in.Get(), "part"), holder_->FindVariable("part"), unbound.Get());
  const std::string log = CaptureLog(
      [&] { BaseSourceScriptBinder::ReadFromInstance(in.Get(), holder_, holder.Get()); });
  EXPECT_TRUE(holder->IsSetHere(part_index_));
  EXPECT_EQ(Value<VariableType::kObject>(holder.Get(), part_index_)->Get(), nullptr);
  EXPECT_NE(log.find("class 'Stray' is not valid config class"), std::string::npos);
}

// An array of configured objects can also pair with a single Event member. The binder makes the
// event when the member is null and adds one callback for each object in the array.
TEST_F(BinderTest, EventMembersAreMadeAndGetOneCallbackPerObject) {
  ScriptRegistratorArgs args;
  args.context = m_.module();
  args.flags = kScriptRegistratorBind;
  // The Event class must be declared in the module before FindClass can return it and before a
  // member can be given that type.
  ScriptEventClassRegistrator.Declare(args);
  Class* event_class = m_.module()->FindClass("Event");
  ASSERT_NE(event_class, nullptr);
  ManagedClass* type = m_.AddManagedClass("Widget");
  m_.AddMember(type, "onClick", event_class, VAR_STRONG);
  BaseClass config("Widget", nullptr);
  const uint32_t index = Declare(config, VariableType::kObjectArray, "onClick");
  BaseClass handler("Handler", nullptr);
  RefPtr<BaseContainer> container = config.CreateContainer(ResourceName());
  auto* handlers = container->GetWritableArray<VariableType::kObjectArray>(index);
  handlers->Push(RefPtr<SharedItem>(handler.CreateContainer(ResourceName())));
  handlers->Push(RefPtr<SharedItem>(handler.CreateContainer(ResourceName())));

  RefPtr<ManagedInstance> in = New(type);
  ASSERT_EQ(Object(in.Get(), "onClick"), nullptr);
  // The event's constructor runs first; one that empties the list of handlers does not take
  // them from under the binder.
  test::LifecycleHooks hooks(m_);
  hooks.SetConstructor(event_class, [&](Instance*) { container->ClearValue(index); });
  BaseSourceScriptBinder::WriteToInstance(in.Get(), type, container.Get());
  auto* event = static_cast<ScriptEvent*>(Object(in.Get(), "onClick"));
  ASSERT_NE(event, nullptr);
  // Both handlers are present although the constructor hook cleared the variable in the container,
  // so the binder must hold the list itself before it creates the event.
  EXPECT_EQ(event->Count(), 2u);
}

// Reading follows object references, so a cycle or a very long chain has to end somewhere. Three
// shapes are covered: two objects in a ring, a chain beyond the depth cap, and an object that
// points at itself.
TEST_F(BinderTest, ObjectsThatReferToEachOtherReadWithoutEndlessRecursion) {
  ManagedClass* node = m_.AddManagedClass("Node");
  // Weak on purpose here: with strong members the ring of a and b would keep itself alive after
  // the test lets go of both.
  Variable* next = m_.AddMember(node, "next", node);  // weak;
  m_.AddMember(node, "id", m_.root()->intType);
  BaseClass config("Node", nullptr);
  const uint32_t next_index = Declare(config, VariableType::kObject, "next");
  const uint32_t id_index = Declare(config, VariableType::kInteger, "id");
  config.GetVariable(next_index).object_class = &config;
  // No script class is set on this configuration class, so the name "Node" is what it has in
  // common with the script class when a nested object is read.
  registry_.AddClass(&config);
  RefPtr<ManagedInstance> a = New(node);
  RefPtr<ManagedInstance> b = New(node);
  Int(a.Get(), "id") = 1;
  Int(b.Get(), "id") = 2;
  AssignObjectValue(Cell(a.Get(), "next"), next, b.Get());
  AssignObjectValue(Cell(b.Get(), "next"), next, a.Get());

  RefPtr<BaseContainer> container = config.CreateContainer(ResourceName());
  const std::string log =
      CaptureLog([&] { BaseSourceScriptBinder::ReadFromInstance(a.Get(), node, container.Get()); });

  auto* of_b =
      ItemCast<BaseContainer>(Value<VariableType::kObject>(container.Get(), next_index)->Get());
  ASSERT_NE(of_b, nullptr);
  EXPECT_EQ(*Value<VariableType::kInteger>(of_b, id_index), 2);
  // b refers back to a, which is being read: a null reference instead of a second copy.
  EXPECT_TRUE(of_b->IsSetHere(next_index));
  EXPECT_EQ(Value<VariableType::kObject>(of_b, next_index)->Get(), nullptr);
  EXPECT_NE(log.find("class 'Node' refers back"), std::string::npos);

  // A chain deeper than the cap ends in a null reference too.
  std::vector<RefPtr<ManagedInstance>> chain;
  // Five nodes more than the cap, so the cut falls inside the chain. The vector owns the nodes,
  // since the weak links between them do not.
  for (uint32_t i = 0; i < BaseSourceScriptBinder::kMaxNestingDepth + 5; ++i) {
    chain.push_back(New(node));
    if (i > 0) AssignObjectValue(Cell(chain[i - 1].Get(), "next"), next, chain[i].Get());
  }
  RefPtr<BaseContainer> deep = config.CreateContainer(ResourceName());
  CaptureLog([&] { BaseSourceScriptBinder::ReadFromInstance(chain[0].Get(), node, deep.Get()); });
  uint32_t depth = 0;
  // Counts containers, the outermost included. The last one made has a null "next", which ends the
  // loop, so the total equals the cap itself and not the cap plus one.
  for (BaseContainer* walk = deep.Get(); walk != nullptr; ++depth) {
    walk = ItemCast<BaseContainer>(Value<VariableType::kObject>(walk, next_index)->Get());
  }
  EXPECT_EQ(depth, BaseSourceScriptBinder::kMaxNestingDepth);

  // A self-reference is the shortest cycle.
  AssignObjectValue(Cell(a.Get(), "next"), next, a.Get());
  RefPtr<BaseContainer> self = config.CreateContainer(ResourceName());
  CaptureLog([&] { BaseSourceScriptBinder::ReadFromInstance(a.Get(), node, self.Get()); });
  EXPECT_EQ(Value<VariableType::kObject>(self.Get(), next_index)->Get(), nullptr);
}

// The same protection for the opposite direction, where the cycle lies in the containers and the
// write creates script instances. Here a cut leaves the script member untouched instead of storing
// a null reference.
TEST_F(BinderTest, ContainersThatReferToThemselvesWriteWithoutEndlessRecursion) {
  ManagedClass* node = m_.AddManagedClass("Node");
  m_.AddMember(node, "next", node, VAR_STRONG);
  m_.AddMember(node, "id", m_.root()->intType);
  ScriptBoundConfigClass config("Node", nullptr);
  config.scriptClass = node;
  const uint32_t next_index = Declare(config, VariableType::kObject, "next");
  const uint32_t id_index = Declare(config, VariableType::kInteger, "id");
  config.GetVariable(next_index).object_class = &config;
  // Stores a counted reference, so a container linked to itself keeps itself alive until that link
  // is cleared.
  auto link = [&](BaseContainer* from, BaseContainer* to) {
    *from->GetWritableValue<VariableType::kObject>(next_index) = RefPtr<SharedItem>(to);
  };

  // A container whose next is itself: the member is left as it was, and logged.
  RefPtr<BaseContainer> self = config.CreateContainer(ResourceName());
  *self->GetWritableValue<VariableType::kInteger>(id_index) = 1;
  link(self.Get(), self.Get());
  RefPtr<ManagedInstance> in = New(node);
  const std::string log =
      CaptureLog([&] { BaseSourceScriptBinder::WriteToInstance(in.Get(), node, self.Get()); });
  // The refused reference affects just its own member: the plain value beside it is still written.
  EXPECT_EQ(Int(in.Get(), "id"), 1);
  EXPECT_EQ(Object(in.Get(), "next"), nullptr);
  EXPECT_NE(log.find("object in variable 'next' refers back to an object being written"),
            std::string::npos);
  self->ClearValue(next_index);  // the container holds itself

  // A chain of containers deeper than the cap: instances down to the cap.
  std::vector<RefPtr<BaseContainer>> chain;
  for (uint32_t i = 0; i < BaseSourceScriptBinder::kMaxNestingDepth + 5; ++i) {
    chain.push_back(config.CreateContainer(ResourceName()));
    if (i > 0) link(chain[i - 1].Get(), chain[i].Get());
  }
  RefPtr<ManagedInstance> deep = New(node);
  CaptureLog([&] { BaseSourceScriptBinder::WriteToInstance(deep.Get(), node, chain[0].Get()); });
  uint32_t depth = 0;
  // Counts instances from the outermost, which already exists, down to the one whose "next" was
  // left null. The total again equals the cap, so both directions count depth alike.
  for (Instance* walk = deep.Get(); walk != nullptr; ++depth) walk = Object(walk, "next");
  EXPECT_EQ(depth, BaseSourceScriptBinder::kMaxNestingDepth);
}

}  // namespace
}  // namespace tsr
