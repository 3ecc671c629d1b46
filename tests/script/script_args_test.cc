// What natives see of their arguments and how they write results: null markers, the zero
// blocks, object references by the variable's rule, the type tests and the writers that must
// leave shared cells alone.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/script_class.h"
#include "support/files/resource_names.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/core/engine.h"
#include "system/log/log_history.h"
#include "system/log/log_scope.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

using test::MakeName;
using test::ScriptModule;

// The variable is made in the module's own context. The default name serves tests that reach the
// cell by pointer; a name is passed where the code under test looks at it or prints it.
Variable* NewVar(ScriptModule& m, VarType* type, uint32_t flags, uint32_t count,
                 const char* name = "v") {
  return m.module()->NewVariable(type, flags, count, true, name);
}

// Gives a text cell's VM block back before the module goes.
void ClearText(Variable* v) {
  SetStringValue(nullptr, v, v, false);
}

// Compares raw bytes and stops at the first one that is not zero. A float of -0.0 would therefore
// fail, because its sign bit is set.
bool AllZero(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Four kinds of cell count as null here: the root's two markers, a null pointer and an array
// variable without elements. A getter must answer each with a usable block of its own size, never
// with null, while a real variable yields its element pointer unchanged.
TEST(ScriptArgsTest, NullArgumentsGetZeroBlocksZeroedOnEveryCall) {
  ScriptModule m;
  ScriptContext* root = m.root();
  // Four vectors of 12 bytes match the widest getter, matrix34 with 48 bytes, so one variable
  // serves all five cases.
  Variable* matrix = NewVar(m, root->vectorType, 0, 4);  // 48 bytes of elements
  Variable* no_elements = NewVar(m, root->floatType, VAR_STATIC_ARRAY, 0);
  // Without these two conditions the cases would prove little: the pointer comparison could pass
  // on null, and the empty array would not stand for a real cell with nothing behind it.
  ASSERT_NE(matrix->value.pointer, nullptr);
  ASSERT_EQ(no_elements->value.pointer, nullptr);

  struct Case {
    const char* what;
    size_t bytes;
    // The getters return different pointer types; lambdas without captures convert to this one
    // function pointer type, so they fit in a single table.
    void* (*get)(const void*);
  };
  const Case cases[] = {
      {"vector", 12, [](const void* c) -> void* { return GetVectorArg(c); }},
      {"matrix33", 36, [](const void* c) -> void* { return GetMatrix33Arg(c); }},
      {"matrix34", 48, [](const void* c) -> void* { return GetMatrix34Arg(c); }},
      {"quaternion", 16, [](const void* c) -> void* { return GetQuatArg(c); }},
      {"float4", 16, [](const void* c) -> void* { return GetFloat4Arg(c); }},
  };
  const void* null_cells[] = {root->nullArg, root->absentArg, nullptr, no_elements};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.get(matrix), matrix->value.pointer);
    // The 0xFF fill of one round is still in place when the next call is made. If the getter hands
    // out the same block again, it passes only by clearing all of the case's bytes on that call.
    for (const void* cell : null_cells) {
      void* block = c.get(cell);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(AllZero(block, c.bytes));
      // A native may write into what it was handed; the next null argument sees zeros again.
      std::memset(block, 0xFF, c.bytes);
    }
  }
}

// A null cell pointer counts as null as well. The int variable was never written and still is not
// null, so an unset value must not be mistaken for a missing argument.
TEST(ScriptArgsTest, NullMarkersAreTheRootsTwoCells) {
  ScriptModule m;
  Variable* real = NewVar(m, m.root()->intType, 0, 0);
  EXPECT_TRUE(IsNullArg(m.root()->nullArg));
  EXPECT_TRUE(IsNullArg(m.root()->absentArg));
  EXPECT_TRUE(IsNullArg(nullptr));
  EXPECT_FALSE(IsNullArg(real));
}

// Each slot pairs a value cell with the parameter at the same index. Only slot 0 is a single text
// with a matching cell; the others bring a null marker, an int, an array of texts and a missing
// parameter, which SetString has to survive.
TEST(ScriptArgsTest, SetStringWritesOnlySingleTextOutParameters) {
  ScriptModule m;
  ScriptContext* root = m.root();
  Variable* text = NewVar(m, root->stringType, 0, 0, "out");
  Variable* number = NewVar(m, root->intType, 0, 0);
  Variable* texts = NewVar(m, root->stringType, VAR_STATIC_ARRAY, 2);
  // The null marker is one cell shared through the root, so a write into it would show up in later
  // null arguments. The raw bits are kept to notice any change, whatever type the cell has.
  const uint64_t null_value = root->nullArg->value.bits;
  const uint64_t texts_value = texts->value.bits;

  void* values[] = {text, root->nullArg, number, texts, text};
  Variable* params[] = {text, text, number, texts, nullptr};
  const ScriptArgs args{values, params};
  EXPECT_EQ(args.GetParam(2), number);
  for (uint32_t i = 0; i < 5; ++i) args.SetString(i, "written", false);

  EXPECT_STREQ(text->value.text, "written");
  EXPECT_EQ(root->nullArg->value.bits, null_value);
  EXPECT_EQ(number->value.i, 0);
  EXPECT_EQ(texts->value.bits, texts_value);
  // A null text is the empty text.
  args.SetString(0, nullptr, false);
  // Pointers are compared, not characters: the cell must hold the root's own empty text rather
  // than a block of length zero.
  EXPECT_EQ(text->value.text, root->emptyString);
}

// The guid is printed as 16 uppercase hex digits in braces in front of the path, padded with
// zeros: 0x1F gives {000000000000001F}. A guid of zero is left out with its braces, and a guid
// without a path stands alone.
TEST(ScriptArgsTest, ResourceNamesAreWrittenWithTheirGuidWhenTheyHaveOne) {
  ScriptModule m;
  Variable* out = NewVar(m, m.root()->resourceNameType, 0, 0, "out");
  struct Case {
    ResourceName name;
    const char* text;
  };
  const Case cases[] = {
      {ResourceName(), ""},
      {MakeName(0, "a/b.et"), "a/b.et"},
      {MakeName(0x1F, "a/b.et"), "{000000000000001F}a/b.et"},
      {MakeName(0xFEDCBA9876543210, ""), "{FEDCBA9876543210}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    out->value.text = nullptr;  // a cell without text first gets the empty text
    FormatResourceNameValue(out, out, c.name);
    EXPECT_STREQ(out->value.text, c.text);
    // Has to happen before the next round sets the pointer to null, which would lose the block.
    ClearText(out);
  }
  const uint64_t null_value = m.root()->nullArg->value.bits;
  // The variable is a valid resource name, but the cell is the null marker, so the writer must
  // check the cell and not just the type.
  FormatResourceNameValue(m.root()->nullArg, out, MakeName(0x1F, "a"));
  EXPECT_EQ(m.root()->nullArg->value.bits, null_value);
}

// Each predicate contributes one bit, so a single comparison checks the tests that must say no
// along with those that must say yes. A ResourceName, for example, is also a string and gives 1 |
// 2 = 3.
TEST(ScriptArgsTest, TypeTestsByKindTypeAndFlags) {
  ScriptModule m;
  ScriptContext* root = m.root();
  Class* plain = m.AddClass("Plain");
  ManagedClass* managed = m.AddManagedClass("Counted");
  constexpr uint32_t kString = 1, kResourceName = 2, kBool = 4, kVector = 8, kManaged = 16,
                     kWeak = 32;
  struct Case {
    const char* what;
    Variable* v;
    uint32_t expected;
  };
  // Neighbouring rows differ in one property. float[3] passes as a vector but float[4] does not,
  // and a float with count 3 needs VAR_STATIC_ARRAY to qualify. A managed reference is weak unless
  // VAR_STRONG is set, while VAR_UNTRACKED or VAR_ARRAY_ARG stops it from being a managed
  // reference at all.
  const Case cases[] = {
      {"null", nullptr, 0},
      {"string", NewVar(m, root->stringType, 0, 0), kString},
      {"string[2]", NewVar(m, root->stringType, VAR_STATIC_ARRAY, 2), 0},
      {"ResourceName", NewVar(m, root->resourceNameType, 0, 0), kString | kResourceName},
      {"bool", NewVar(m, root->boolType, 0, 0), kBool},
      {"int", NewVar(m, root->intType, 0, 0), 0},
      {"bool[2]", NewVar(m, root->boolType, VAR_STATIC_ARRAY, 2), 0},
      {"vector", NewVar(m, root->vectorType, 0, 0), kVector},
      {"float[3]", NewVar(m, root->floatType, VAR_STATIC_ARRAY, 3), kVector},
      {"float[4]", NewVar(m, root->floatType, VAR_STATIC_ARRAY, 4), 0},
      {"vector[2]", NewVar(m, root->vectorType, 0, 2), 0},
      {"float", NewVar(m, root->floatType, 0, 3), 0},
      {"int[3]", NewVar(m, root->intType, VAR_STATIC_ARRAY, 3), 0},
      {"weak", NewVar(m, managed, 0, 0), kManaged | kWeak},
      {"strong", NewVar(m, managed, VAR_STRONG, 0), kManaged},
      {"untracked", NewVar(m, managed, VAR_UNTRACKED, 0), 0},
      {"array argument", NewVar(m, managed, VAR_ARRAY_ARG, 0), 0},
      {"plain class", NewVar(m, plain, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t got =
        (Variable::IsString(c.v) ? kString : 0) |
        (Variable::IsResourceName(c.v) ? kResourceName : 0) | (Variable::IsBool(c.v) ? kBool : 0) |
        (Variable::IsVector(c.v) ? kVector : 0) | (Variable::IsManagedRef(c.v) ? kManaged : 0) |
        (Variable::IsWeakManagedRef(c.v) ? kWeak : 0);
    EXPECT_EQ(got, c.expected);
  }
}

// The variable's type, flags and name decide how an object is stored: a weak reference keeps the
// tracker, a strong one the object plus a count, the rest a plain uncounted pointer. Reading must
// apply the same rule as writing.
TEST(ScriptArgsTest, ObjectsAreHeldAndReadByTheVariablesRule) {
  ScriptModule m;
  ManagedClass* managed = m.AddManagedClass("Counted");
  Class* plain = m.AddClass("Plain");
  auto* object = new ManagedNativeInstance(managed);
  // This reference is the baseline count of 1. The strong case goes to 2 and back to 1, so the
  // object outlives every row of the table.
  RefPtr<ManagedNativeInstance> holder(object);

  struct Case {
    const char* what;
    Variable* v;
    int32_t count_while_held;  // of the object
    bool holds_tracker;
  };
  // VAR_UNTRACKED overrides VAR_STRONG, so the count stays at 1. The last row has the type and
  // flags of the weak one and differs only in carrying the name of the root's thisVariable, which
  // is enough to make it a plain pointer.
  const Case cases[] = {
      {"weak", NewVar(m, managed, 0, 0), 1, true},
      {"strong", NewVar(m, managed, VAR_STRONG, 0), 2, false},
      {"untracked", NewVar(m, managed, VAR_UNTRACKED | VAR_STRONG, 0), 1, false},
      {"plain class", NewVar(m, plain, VAR_STRONG, 0), 1, false},
      {"built-in", NewVar(m, managed, 0, 0, m.root()->thisVariable->name), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssignObjectValue(c.v, c.v, object);
    EXPECT_EQ(GetObjectArg(c.v, c.v), object);
    EXPECT_EQ(GetObjectArgRef(c.v, c.v), object);
    EXPECT_EQ(object->RefCount(), c.count_while_held);
    if (c.holds_tracker) {
      EXPECT_EQ(c.v->value.pointer, object->GetTracker());
    } else {
      // The cell holds the address of the Instance base, which need not equal the address of the
      // whole object; the cast makes the comparison use the right one.
      EXPECT_EQ(c.v->value.pointer, static_cast<Instance*>(object));
    }
    AssignObjectValue(c.v, c.v, nullptr);
    EXPECT_EQ(object->RefCount(), 1);
    EXPECT_EQ(GetObjectArg(c.v, c.v), nullptr);
  }

  // A weak reference reads null once its object is gone.
  Variable* weak = cases[0].v;
  AssignObjectValue(weak, weak, object);
  // Drops the only counted reference, so the object is destroyed while the cell still holds its
  // tracker. The null assignment further down must cope with such a tracker.
  holder = nullptr;
  EXPECT_EQ(GetObjectArg(weak, weak), nullptr);
  AssignObjectValue(weak, weak, nullptr);
  EXPECT_EQ(GetObjectArg(m.root()->nullArg, weak), nullptr);
}

// Both writers run on every cell, and each must leave alone a result that is not of its shape. A
// handle result is an int array variable with no elements, whose value bits hold the handle
// itself.
TEST(ScriptArgsTest, VectorAndHandleResultsNeedAResultOfTheirShape) {
  ScriptModule m;
  ScriptContext* root = m.root();
  const float xyz[3] = {1.0f, 2.0f, 3.0f};
  struct Case {
    const char* what;
    Variable* v;
    bool takes_vector;
    bool takes_handle;
  };
  const Case cases[] = {
      {"vector", NewVar(m, root->vectorType, 0, 0), true, false},
      {"float", NewVar(m, root->floatType, 0, 0), false, false},
      {"handle", NewVar(m, root->intType, VAR_STATIC_ARRAY, 0), false, true},
      {"int[2]", NewVar(m, root->intType, VAR_STATIC_ARRAY, 2), false, false},
      {"int", NewVar(m, root->intType, 0, 0), false, false},
      {"void result", root->voidResult, false, false},
      {"null marker", root->nullArg, false, false},
  };
  const uint64_t handle = 0x1122334455667788;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before both writers. For the vector row these bits are the element pointer, which
    // stays the same even though the elements behind it are overwritten.
    const uint64_t before = c.v->value.bits;
    float stored[3] = {};
    if (c.v->IsStaticArray() && c.v->value.pointer != nullptr) {
      std::memcpy(stored, c.v->value.pointer, sizeof(stored));
    }
    SetVectorResult(c.v, xyz);
    if (c.takes_vector) {
      EXPECT_EQ(std::memcmp(c.v->value.pointer, xyz, sizeof(xyz)), 0);
    } else if (c.v->IsStaticArray() && c.v->value.pointer != nullptr) {
      EXPECT_EQ(std::memcmp(c.v->value.pointer, stored, sizeof(stored)), 0);
    }
    SetNativeHandleResult(c.v, handle);
    EXPECT_EQ(c.v->value.bits, c.takes_handle ? handle : before);
  }
}

// The engine is swapped only in tests that call Install. The destructor body puts the previous one
// back before the members are destroyed, so no installed engine outlives its name table.
class ResolveResourceNameArgTest : public ::testing::Test {
 protected:
  ~ResolveResourceNameArgTest() override {
    if (installed_) Engine::Install(previous_);
  }
  void Install() {
    engine_.name_table = &table_;
    previous_ = Engine::Install(&engine_);
    installed_ = true;
  }
  // The output starts with a stale name, so a resolver that leaves it untouched is noticed. The
  // text's block is given back before the result is returned, so the resolved name must not point
  // into it.
  ResourceName Resolve(const char* text, const Variable* variable, bool by_id) {
    Variable* cell = m_.module()->NewVariable(m_.root()->stringType, 0, 0, true, "arg");
    SetStringValue(text, cell, cell, false);
    ResourceName out = MakeName(0x77, "stale");
    ResolveResourceNameArg(out, cell, variable, by_id);
    ClearText(cell);
    return out;
  }

  ScriptModule m_;
  test::TestNameTable table_{{MakeName(0xAB, "known.et")}};
  Engine engine_;
  Engine* previous_ = nullptr;
  // A separate flag is needed because previous_ may be null even after an install, when no engine
  // was there before.
  bool installed_ = false;
};

// Only a brace at the very start opens a guid: x/{y}.et stays whole as a path, even by id. Install
// is not called, so the fixture's table takes no part and by_id makes no difference to the split.
TEST_F(ResolveResourceNameArgTest, TextsSplitIntoGuidAndPath) {
  ResourceName out = MakeName(0x77, "stale");
  ResolveResourceNameArg(out, m_.root()->nullArg, nullptr, true);
  EXPECT_FALSE(out);
  EXPECT_FALSE(Resolve("", nullptr, false));

  struct Case {
    const char* text;
    bool by_id;
    uint64_t guid;
    const char* path;
  };
  const Case cases[] = {
      {"{000000000000001F}a/b.et", true, 0x1F, "a/b.et"},
      {"{000000000000001F}a/b.et", false, 0x1F, "a/b.et"},
      {"x/y.et", false, 0, "x/y.et"},
      {"x/{y}.et", true, 0, "x/{y}.et"},
  };
  const uint32_t open_scopes = GetThreadLogScopes().count;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ResourceName name = Resolve(c.text, nullptr, c.by_id);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->guid, c.guid);
    EXPECT_STREQ(name->path.c_str(), c.path);
    // Any log scope opened while resolving must be closed again on return, or later messages would
    // appear under it.
    EXPECT_EQ(GetThreadLogScopes().count, open_scopes);
  }
}

// By id, guid 0xAB finds known.et although the text says other.et. By path, known.et is found
// although guid 0xCD does not match, and that mismatch is logged. Get() is compared to show that
// the table's own name object comes back, not an equal copy.
TEST_F(ResolveResourceNameArgTest, MismatchesAreLoggedUnderTheVariablesName) {
  Install();
  Variable* property = m_.module()->NewVariable(m_.root()->resourceNameType, 0, 0, true, "Model");
  // By id the registered name wins without a check.
  uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_EQ(Resolve("{00000000000000AB}other.et", property, true).Get(), table_.names[0].Get());
  EXPECT_EQ(test::LogTextSince(first), "");

  struct Case {
    const Variable* variable;
    const char* shown;
  };
  const Case cases[] = {{property, "Model"}, {nullptr, "<missing-def>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Taken anew for each case, so that the text of the previous case cannot satisfy the searches
    // below.
    first = GetLogHistory().GetEntryCount();
    EXPECT_EQ(Resolve("{00000000000000CD}known.et", c.variable, false).Get(),
              table_.names[0].Get());
    const std::string logged = test::LogTextSince(first);
    EXPECT_NE(logged.find(std::string("in property \"") + c.shown + "\""), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("GetResourceName"), std::string::npos) << logged;
  }
}

}  // namespace
}  // namespace tsr
