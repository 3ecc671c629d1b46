// The interpreter runs a prepared copy of each function's code: these programs reach the places
// where that copy and the original code could part (relinking, jumps into a fused pair, a fused
// pair whose operand fails).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interpreter_fixture.h"
#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::test {
namespace {

using PreparedCodeTest = InterpreterFixture;

// The function's result = value; return. The code goes to `target` (placed only when null).
const uint32_t* AssembleStore(ScriptAssembler& a, Funct* f, uint32_t value_operand, Funct* target) {
  a.Two(OP_MOV4, value_operand, a.Record(f->result));
  a.Return();
  return a.Finish(target);
}

TEST_F(PreparedCodeTest, RelinkedFunctionRunsItsNewCode) {
  Funct* f = ScriptFunction("Relinked");
  AssembleStore(*a, f, IntOperand(1), f);
  Run(f);
  EXPECT_EQ(f->result->value.i, 1);

  AssembleStore(*a, f, IntOperand(2), f);
  Run(f);
  EXPECT_EQ(f->result->value.i, 2);
}

struct Relink {
  Funct* target = nullptr;
  const uint32_t* code = nullptr;
  Variable* seen = nullptr;  // the target's result right after the nested run
};
Relink g_relink;

// Points the target at other code and runs it from within the target's old code.
void RelinkAndRun(ScriptArgs* /*args*/, Funct* /*funct*/) {
  g_relink.target->code = const_cast<uint32_t*>(g_relink.code);
  ScriptContext* vm = CurrentScriptVM;
  ScriptThread* thread = vm->currentThread;
  const uint32_t depth = thread->frameCount;
  ScriptFrame* frame = vm->PushFrame(thread, g_relink.target, nullptr);
  vm->PassArguments(frame, thread, nullptr, nullptr);
  vm->Execute(thread, frame, depth);
  g_relink.seen->value.i = g_relink.target->result->value.i;
}

TEST_F(PreparedCodeTest, CodeRelinkedWhileItRunsGoesOnAsItWas) {
  Funct* relink = module->NewFunct(FUNC_NATIVE | FUNC_STATIC, "Relink");
  relink->code = reinterpret_cast<void*>(&RelinkAndRun);
  relink->result = vm->voidResult;
  module->AddGlobalFunction(relink);
  Funct* f = ScriptFunction("Outer");
  // The old code goes on after the nested run of the new one.
  a->CallNative(a->CallSite(module, IndexOf(relink)), {}, true);
  a->Two(OP_MOV4, IntOperand(7), a->Record(f->result));
  a->Return();
  a->Finish(f);
  g_relink = {f, AssembleStore(*a, f, IntOperand(99), nullptr), Int(0)};

  Run(f);
  EXPECT_EQ(g_relink.seen->value.i, 99);
  EXPECT_EQ(f->result->value.i, 7);
  Run(f);
  EXPECT_EQ(f->result->value.i, 99);
}

// A jump to the conditional jump of a compare-and-jump pair reads the flags set before it.
TEST_F(PreparedCodeTest, JumpIntoACompareAndJumpPairUsesTheEarlierFlags) {
  struct Case {
    int32_t first;  // compared before the jump into the pair, which compares them swapped
    int32_t second;
    uint32_t jump;
  };
  const Case cases[] = {
      {3, 5, OP_JLT}, {5, 3, OP_JLT}, {5, 5, OP_JEQ}, {4, 5, OP_JNE},
      {5, 4, OP_JGE}, {4, 5, OP_JGT}, {5, 4, OP_JLE}, {4, 5, OP_JLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jump);
    Funct* f = ScriptFunction("Pair");
    const uint32_t result = a->Record(f->result);
    const uint32_t first = IntOperand(c.first), second = IntOperand(c.second);
    const ScriptAssembler::Label into_pair = a->NewLabel(), taken = a->NewLabel();
    a->Two(OP_CMP_INT, first, second);
    a->Jump(OP_JMP, into_pair);
    a->Two(OP_CMP_INT, second, first);
    a->Bind(into_pair);
    a->Jump(c.jump, taken);
    a->LoadImm(result, 2);
    a->Return();
    a->Bind(taken);
    a->LoadImm(result, 1);
    a->Return();
    a->Finish(f);
    Run(f);
    // The flags of cell 2 against cell 1 of the first compare decide.
    const bool less = c.second < c.first, equal = c.second == c.first;
    bool jumps = false;
    switch (c.jump) {
      case OP_JLT:
        jumps = less;
        break;
      case OP_JEQ:
        jumps = equal;
        break;
      case OP_JNE:
        jumps = !equal;
        break;
      case OP_JGE:
        jumps = !less;
        break;
      case OP_JGT:
        jumps = !less && !equal;
        break;
      case OP_JLE:
        jumps = less || equal;
        break;
    }
    EXPECT_EQ(f->result->value.i, jumps ? 1 : 2);
  }
}

TEST_F(PreparedCodeTest, CompareOfANullMemberLeavesTheFunctionBeforeItsJump) {
  ManagedClass* type = AddManagedClass("Box");
  Variable* member = AddMember(type, "count", vm->intType);
  Variable* holder = Value(type, 0, VAR_UNTRACKED, "box");
  Funct* f = ScriptFunction("NullCompare");
  const uint32_t result = a->Record(f->result);
  const ScriptAssembler::Label taken = a->NewLabel();
  a->LoadImm(result, 0);
  a->Two(OP_CMP_INT, IntOperand(0), a->Member(a->PointerCell(holder), 0, 0, member));
  a->Jump(OP_JEQ, taken);
  a->LoadImm(result, 2);
  a->Bind(taken);
  a->LoadImm(result, 1);
  a->Return();
  a->Finish(f);

  Run(f);
  EXPECT_EQ(f->result->value.i, 0);
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance. Variable 'count'");
}

}  // namespace
}  // namespace tsr::test
