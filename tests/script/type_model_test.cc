/*
 * Checks how script classes take in members and functions, with a fresh ScriptModule in each test.
 * A test adds types, variables or functions in a fixed order and then reads the outcome from their
 * fields: slots, sizes, indices and flags. The order matters, because a member's slot and index
 * follow from what was added before it and a derived class carries on the numbering of its base.
 * Later tests follow the base chain for functions, private constructors and the element type of an
 * array.
 */
#include <gtest/gtest.h>

#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

// A slot is a unit of 4 bytes, so slots 0, 2, 8 and 10 stand for bytes 0, 8, 32 and 40. The vector
// shows the rounding: it starts at byte 8, its pointer and floats end at 28, and the string moves
// up to 32.
TEST(TypeModelTest, MembersAreLaidOutByAlignment) {
  test::ScriptModule m;
  Class* type = m.AddClass("Layout");
  Variable* a = m.AddMember(type, "a", m.root()->intType);
  Variable* v = m.AddMember(type, "v", m.root()->vectorType);
  Variable* s = m.AddMember(type, "s", m.root()->stringType);
  Variable* shared = m.AddMember(type, "shared", m.root()->intType, VAR_STATIC);
  EXPECT_EQ(a->memberSlot, 0);
  EXPECT_EQ(v->memberSlot, 2);  // byte 8: a static array aligns to 8
  EXPECT_EQ(s->memberSlot, 8);  // after the vector's pointer and 12 bytes, aligned to 8
  EXPECT_EQ(shared->memberSlot, 10);
  EXPECT_EQ(type->scriptSize, 40);  // the static member adds nothing
  // A static member still takes the next index, so the indices run over both sorts of member while
  // the size leaves the static one out.
  EXPECT_EQ(shared->memberIndex, 3);

  // A derived class continues the layout and inherits the members at their indices.
  Class* derived = m.AddClass("Derived", type);
  EXPECT_EQ(derived->scriptSize, 40);
  EXPECT_EQ(derived->FindVariable("s"), s);
  Variable* extra = m.AddMember(derived, "extra", m.root()->floatType);
  EXPECT_EQ(extra->memberIndex, 4);
  // The float starts at byte 40 and ends at 44; the size is not rounded up to a multiple of 8.
  EXPECT_EQ(derived->scriptSize, 44);
}

TEST(TypeModelTest, TheFirstMemberTakesSlotZeroAndOffsetsStopAt0x3FFFF) {
  test::ScriptModule m;
  Class* type = m.AddClass("Huge");
  Variable* big = m.AddMember(type, "big", m.root()->intType, 0, 65535);
  EXPECT_EQ(big->memberSlot, 0);
  // Built directly instead of through AddMember, so that the result of AddVariable can be checked.
  Variable* next = m.module()->NewVariable(m.root()->intType, VAR_MEMBER, 1, false,
                                           m.module()->InternString("next"));
  EXPECT_EQ(type->AddVariable(next), -1);  // 4 * 65535 + 8 bytes end past 0x3FFFF
  // The index is set even though the variable was refused, so an index other than -1 does not
  // prove that a class holds it.
  EXPECT_EQ(next->memberIndex, 1);
  EXPECT_EQ(type->variables.Count(), 1u);
  EXPECT_EQ(type->FindVariable("next"), nullptr);
}

TEST(TypeModelTest, NewVariableFillsFreshStorage) {
  test::ScriptModule m;
  ScriptContext* module = m.module();
  Variable* vector = module->NewVariable(m.root()->vectorType, 0, 0, true, "v");
  // The call asked for a count of 0; the three elements come from the vector type itself.
  EXPECT_EQ(vector->dim1, 3);
  EXPECT_EQ(vector->dim2, 0);
  EXPECT_TRUE(vector->IsStaticArray());
  ASSERT_NE(vector->value.pointer, nullptr);
  const float* xyz = CellFloats(vector);
  EXPECT_EQ(xyz[0] + xyz[1] + xyz[2], 0.0f);

  Variable* texts = module->NewVariable(m.root()->stringType, VAR_STATIC_ARRAY, 4, true, "t");
  auto** elements = static_cast<char**>(texts->value.pointer);
  // Compares pointers, not characters: fresh text elements refer to the root's one empty string
  // and are not null.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(elements[i], m.root()->emptyString);

  Variable* none = module->NewVariable(m.root()->intType, VAR_STATIC_ARRAY, 0, true, "n");
  EXPECT_EQ(none->value.pointer, nullptr);
  Variable* member = module->NewVariable(m.root()->intType, VAR_MEMBER, 1, false, "m");
  EXPECT_EQ(member->memberIndex, -1);
}

TEST(TypeModelTest, FunctionsAreFoundThroughTheBases) {
  test::ScriptModule m;
  Class* base = m.AddClass("Base");
  Funct* run = m.AddMethod(base, "Run", FUNC_SCRIPT);
  Funct* stop = m.AddMethod(base, "Stop", FUNC_SCRIPT);
  Class* derived = m.AddClass("Derived", base);
  EXPECT_EQ(derived->FindFunctionIndex("Stop"), 1);
  EXPECT_EQ(derived->functions[1], stop);
  EXPECT_TRUE((run->functFlags & FUNC_METHOD) != 0);
  Funct* own = m.AddMethod(derived, "Own", FUNC_SCRIPT);
  EXPECT_EQ(derived->FindFunctionIndex("Own"), 2);
  EXPECT_EQ(base->FindFunctionIndex("Own"), -1);
  EXPECT_EQ(derived->functions[2], own);
}

TEST(TypeModelTest, PrivateConstructorsAnywhereInTheChainForbidCreation) {
  test::ScriptModule m;
  Class* base = m.AddClass("Base");
  Class* derived = m.AddClass("Derived", base);
  EXPECT_TRUE(derived->CanCreateInstance());
  Funct* constructor = m.AddMethod(base, "Base", FUNC_SCRIPT | 0x02);
  // The field holds the function's index plus one: the constructor is function 0 here, so 1 is
  // stored.
  base->constructorIndex = static_cast<uint16_t>(base->FindFunctionIndex("Base") + 1);
  EXPECT_FALSE(derived->CanCreateInstance());
  constructor->functFlags &= ~FUNC_PRIVATE_CTOR;
  // Clearing the flag takes effect at once, so the answer is worked out from the chain on each
  // call and not remembered.
  EXPECT_TRUE(derived->CanCreateInstance());
  EXPECT_TRUE(derived->InheritsFrom(base));
  EXPECT_TRUE(derived->InheritsFromName("Class"));
  EXPECT_FALSE(base->InheritsFrom(derived));
}

TEST(TypeModelTest, ArrayElementKindsComeFromTemplateArguments) {
  test::ScriptModule m;
  ManagedClass* array = m.AddManagedClass("array");
  Class* ints = array->CreateTemplatedClass(m.module(), "array<int>", TYPE_TEMPLATED);
  m.module()->AddType(ints, 0);
  static_cast<TemplatedClass*>(ints)->templateArgs.Push({1, m.root()->intType});
  EXPECT_TRUE((ints->typeFlags & (TYPE_MANAGED | TYPE_MANAGED_TEMPLATE)) ==
              (TYPE_MANAGED | TYPE_MANAGED_TEMPLATE));
  // IntList has no template arguments of its own, so the element kind has to be found on its base
  // array<int>.
  Class* derived = m.AddManagedClass("IntList", ints);

  uint32_t kind = 0;
  Variable* of_ints = m.module()->NewVariable(derived, 0, 1, false, "list");
  EXPECT_TRUE(of_ints->GetArrayElementKind(&kind));
  EXPECT_EQ(kind, KIND_INT);
  Variable* bare = m.module()->NewVariable(array, 0, 1, false, "bare");
  EXPECT_FALSE(bare->GetArrayElementKind(&kind));
  Variable* other = m.module()->NewVariable(m.root()->intType, 0, 1, false, "other");
  EXPECT_FALSE(other->GetArrayElementKind(&kind));
}

}  // namespace
}  // namespace tsr
