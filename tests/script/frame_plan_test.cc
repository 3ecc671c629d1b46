// A call lays out its frame from what was worked out of the function's declarations at an
// earlier call: these programs change the declarations between calls.

#include <gtest/gtest.h>

#include "interpreter_fixture.h"
#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::test {
namespace {

using FramePlanTest = InterpreterFixture;

// result = the first parameter.
Funct* ReturnsItsParameter(InterpreterFixture& t) {
  Funct* f = t.ScriptFunction("Echo", 1, 1);
  t.a->Two(OP_MOV4, t.a->Local(0, f->variables[0]), t.a->Record(f->result));
  t.a->Return();
  t.a->Finish(f);
  return f;
}

TEST_F(FramePlanTest, LocalRedeclaredInPlaceAsAnArrayTooLargeForTheStackIsRefused) {
  Funct* f = ReturnsItsParameter(*this);
  Run(f, {Int(5)});
  ASSERT_EQ(f->result->value.i, 5);

  // The same list and count; only the declaration in the slot differs.
  f->variables[1] =
      module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 30000, false, module->InternString("big"));
  f->result->value.i = 0;
  Run(f, {Int(6)});
  EXPECT_EQ(LastReason(hook), "Stack overflow");
  EXPECT_EQ(f->result->value.i, 0);
}

}  // namespace
}  // namespace tsr::test
