// The interpreter's instructions one group at a time, run as real code from the assembler.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "interpreter_fixture.h"
#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr::test {
namespace {

using InterpreterOpcodeTest = InterpreterFixture;

// One row of the arithmetic table: the instruction reads cell_1 and cell_2 in that order, so
// OP_SUB with 5 and 3 gives 2, and the result cell must end up equal to cell_3.
struct IntCase {
  uint32_t opcode;
  int32_t cell_1;
  int32_t cell_2;
  int32_t cell_3;  // expected
};

// Runs each row as its own small function and reads the result record afterwards. The fixture,
// with its exception count, is shared by all rows.
TEST_F(InterpreterOpcodeTest, ThreeOperandIntegerArithmetic) {
  // Division truncates toward zero, so -7 / 2 is -3 and the remainder keeps the dividend's sign,
  // -1. INT_MIN / -1 and INT_MAX + 1 do not fit in 32 bits and must wrap to INT_MIN. A shift count
  // of 33 acts as 1, which makes -8 into -4.
  const IntCase cases[] = {
      {OP_ADD, 5, 3, 8},
      {OP_SUB, 5, 3, 2},
      {OP_MUL, -4, 3, -12},
      {OP_DIV, 7, 2, 3},
      {OP_DIV, -7, 2, -3},
      {OP_MOD, -7, 2, -1},
      {OP_DIV, INT_MIN, -1, INT_MIN},
      {OP_MOD, INT_MIN, -1, 0},
      {OP_ADD, INT_MAX, 1, INT_MIN},
      {OP_AND, 6, 3, 2},
      {OP_OR, 6, 3, 7},
      {OP_XOR, 6, 3, 5},
      {OP_SHL, 1, 33, 2},  // the count is taken modulo 32
      {OP_SHL, 1, 31, INT_MIN},
      {OP_SAR, -8, 1, -4},
      {OP_SAR, -8, 33, -4},
  };
  for (const IntCase& c : cases) {
    // 12345 is no row's expected value, so an instruction that never writes its result cell fails
    // the row.
    Variable* out = Int(12345);
    RunCode([&] {
      a->Three(c.opcode, IntOperand(c.cell_1), IntOperand(c.cell_2), a->Record(out));
      a->Return();
    });
    EXPECT_EQ(out->value.i, c.cell_3)
        << "opcode " << c.opcode << " " << c.cell_1 << ", " << c.cell_2;
  }
  // Checked once after the loop: no row may raise an exception, not even INT_MIN divided by -1.
  EXPECT_EQ(vm->exceptionCount, 0u);
}

TEST_F(InterpreterOpcodeTest, FloatAndVectorArithmetic) {
  Variable* out = Float(0);
  RunCode([&] {
    a->Three(OP_FSUB, a->Record(Float(5.5f)), a->Record(Float(2.0f)), a->Record(out));
    a->Return();
  });
  EXPECT_FLOAT_EQ(out->value.f, 3.5f);

  // A vector record keeps its three floats in storage behind value.pointer, so the inputs are
  // copied there rather than into the cell itself.
  Variable* u = module->NewVariable(vm->vectorType, 0, 0, true, "");
  Variable* v = module->NewVariable(vm->vectorType, 0, 0, true, "");
  Variable* w = module->NewVariable(vm->vectorType, 0, 0, true, "");
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  std::memcpy(u->value.pointer, x, sizeof(x));
  std::memcpy(v->value.pointer, y, sizeof(y));
  RunCode([&] {
    a->Three(OP_CROSS, a->Record(u), a->Record(v), a->Record(w));
    a->Return();
  });
  const float* z = static_cast<float*>(w->value.pointer);
  // The X axis crossed with the Y axis is the Z axis. Swapped operands would give -1 in the last
  // component, so this also pins the operand order.
  EXPECT_EQ(z[0], 0.0f);
  EXPECT_EQ(z[1], 0.0f);
  EXPECT_EQ(z[2], 1.0f);
}

// A zero divisor is reported but does not leave the function: the result cell keeps its old 77 and
// the LoadImm after the division still runs.
TEST_F(InterpreterOpcodeTest, DivisionByZeroLeavesTheResultAndGoesOn) {
  for (const uint32_t opcode : {OP_DIV, OP_MOD, OP_FDIV}) {
    // Cleared for each opcode, so that the reason read below cannot be left over from the previous
    // one.
    hook.reports.clear();
    Variable* out = Int(77);
    Variable* after = Int(0);
    RunCode([&] {
      // The integer records serve OP_FDIV as well, because an int 0 has the same bits as 0.0f.
      a->Three(opcode, IntOperand(10), IntOperand(0), a->Record(out));
      a->LoadImm(a->Record(after), 1);
      a->Return();
    });
    EXPECT_EQ(out->value.i, 77) << opcode;
    EXPECT_EQ(after->value.i, 1) << opcode;
    EXPECT_EQ(LastReason(hook), "Division by zero") << opcode;
  }
}

// The compare flags an instruction leaves, read back through the conditional jumps.
class FlagsProbe {
 public:
  // The fixture is borrowed and must outlive the probe; its assembler and RunCode do the work.
  explicit FlagsProbe(InterpreterFixture* fixture) : f_(fixture) {}
  // Emits the caller's instruction, then two conditional jumps that turn the flags into a number:
  // FLAG_EQUAL, FLAG_LESS, or 0 when neither jump is taken. The caller's code must not return by
  // itself, or the jumps are never reached.
  template <class Emit>
  int32_t Run(Emit emit) {
    // Stays -1 if the code leaves before any of the three LoadImm instructions has run.
    Variable* out = f_->Int(-1);
    ScriptAssembler& a = *f_->a;
    f_->RunCode([&] {
      const ScriptAssembler::Label equal = a.NewLabel(), less = a.NewLabel();
      emit();
      const uint32_t result = a.Record(out);
      // Equality is tested first, so an instruction that left both conditions true would be read
      // as equal.
      a.Jump(OP_JEQ, equal);
      a.Jump(OP_JLT, less);
      a.LoadImm(result, 0);
      // Each branch needs its own return; without this one the code would run on into the equal
      // branch and overwrite the 0.
      a.Return();
      a.Bind(equal);
      a.LoadImm(result, FLAG_EQUAL);
      a.Return();
      a.Bind(less);
      a.LoadImm(result, FLAG_LESS);
      a.Return();
    });
    return out->value.i;
  }

 private:
  InterpreterFixture* f_;
};

// Covers the flags left by compares and by the bitwise instructions, which set them from their
// result as if it were compared with zero.
TEST_F(InterpreterOpcodeTest, CompareAndLogicFlags) {
  FlagsProbe probe(this);
  auto two = [&](uint32_t opcode, Variable* first, Variable* second) {
    return probe.Run([&] { a->Two(opcode, a->Record(first), a->Record(second)); });
  };
  // The third operand is a throwaway result cell; the value returned comes from the flags alone.
  auto three = [&](uint32_t opcode, int32_t first, int32_t second) {
    return probe.Run(
        [&] { a->Three(opcode, IntOperand(first), IntOperand(second), IntOperand(0)); });
  };
  // Cell 2 is compared with cell 1.
  EXPECT_EQ(two(OP_CMP_INT, Int(5), Int(3)), FLAG_LESS);
  // 5 compared with 3 is greater, which sets neither flag, hence 0.
  EXPECT_EQ(two(OP_CMP_INT, Int(3), Int(5)), 0);
  EXPECT_EQ(two(OP_CMP_INT, Int(4), Int(4)), FLAG_EQUAL);
  EXPECT_EQ(two(OP_CMP_FLOAT, Float(1.5f), Float(-2.0f)), FLAG_LESS);
  // -5 & -1 is -5, a negative result, so less. In the next two rows 1 & 2 is 0, so equal, and 1 |
  // 2 is 3, so neither.
  EXPECT_EQ(three(OP_AND, -5, -1), FLAG_LESS);
  EXPECT_EQ(three(OP_AND, 1, 2), FLAG_EQUAL);
  EXPECT_EQ(three(OP_OR, 1, 2), 0);

  Variable* abc = Value(vm->stringType, 0);
  Variable* abd = Value(vm->stringType, 0);
  // The cells point straight at the module's interned texts; the cast is there because value.text
  // is not const.
  abc->value.text = const_cast<char*>(module->InternString("abc"));
  abd->value.text = const_cast<char*>(module->InternString("abd"));
  // Cell 2 is "abc" and cell 1 is "abd", so the second text sorts before the first.
  EXPECT_EQ(two(OP_CMP_STRING, abd, abc), FLAG_LESS);
  EXPECT_EQ(two(OP_CMP_STRING, abc, abc), FLAG_EQUAL);
}

// Each row compares cell_2 with cell_1 and then jumps. OP_JGT with 3 and 4 asks whether 4 > 3 and
// is taken; OP_JLE with the same cells asks whether 4 <= 3 and is not.
TEST_F(InterpreterOpcodeTest, ConditionalJumpsAfterCompare) {
  struct JumpCase {
    uint32_t jump;
    int32_t cell_1;
    int32_t cell_2;
    bool taken;
  };
  const JumpCase cases[] = {
      {OP_JGE, 4, 4, true}, {OP_JGT, 4, 4, false}, {OP_JGT, 3, 4, true},
      {OP_JLE, 4, 4, true}, {OP_JLE, 3, 4, false}, {OP_JLT, 4, 3, true},
      {OP_JEQ, 4, 4, true}, {OP_JNE, 4, 4, false}, {OP_JMP, 1, 2, true},
  };
  for (const JumpCase& c : cases) {
    Variable* out = Int(0);
    RunCode([&] {
      const ScriptAssembler::Label target = a->NewLabel();
      a->Two(OP_CMP_INT, IntOperand(c.cell_1), IntOperand(c.cell_2));
      a->Jump(c.jump, target);
      // Falling through writes 1 and the jump target writes 2, so an out that is still 0 would
      // mean that neither path ran.
      a->LoadImm(a->Record(out), 1);
      a->Return();
      a->Bind(target);
      a->LoadImm(a->Record(out), 2);
      a->Return();
    });
    EXPECT_EQ(out->value.i, c.taken ? 2 : 1)
        << "jump " << c.jump << " " << c.cell_2 << " vs " << c.cell_1;
  }
}

// The label is bound before the jump that uses it, so the jump has to go backwards in the code.
TEST_F(InterpreterOpcodeTest, BackwardJumpLoops) {
  Variable* counter = Int(0);
  RunCode([&] {
    const ScriptAssembler::Label top = a->NewLabel();
    a->Bind(top);
    a->One(OP_INC, a->Record(counter));
    // The counter is the second operand, so the loop repeats while counter < 10. The pass that
    // raises it to 9 jumps back, and the one that raises it to 10 falls through to the return.
    a->Two(OP_CMP_INT, IntOperand(10), a->Record(counter));
    a->Jump(OP_JLT, top);
    a->Return();
  });
  EXPECT_EQ(counter->value.i, 10);
}

// Results are compared as raw 32-bit patterns, which lets one table hold integer and float
// outcomes and checks floats exactly.
TEST_F(InterpreterOpcodeTest, TwoOperandConversionsAndMoves) {
  struct Case {
    uint32_t opcode;
    Variable* source;
    uint32_t expected_bits;
  };
  // Copies the bytes of the float, so that -3.0f is expected as its bit pattern and not converted
  // to an integer.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // OP_FTOI drops the fraction, so 2.9 gives 2 and -2.9 gives -2; NaN and values too large for an
  // int give INT_MIN. OP_ITOB turns any nonzero value, here -3, into 1. OP_NOT flips every bit
  // rather than giving a logical 0 or 1.
  const Case cases[] = {
      {OP_FTOI, Float(2.9f), 2u},
      {OP_FTOI, Float(-2.9f), static_cast<uint32_t>(-2)},
      {OP_FTOI, Float(std::nanf("")), static_cast<uint32_t>(INT_MIN)},
      {OP_FTOI, Float(1e20f), static_cast<uint32_t>(INT_MIN)},
      {OP_ITOF, Int(-3), bits(-3.0f)},
      {OP_ITOB, Int(-3), 1u},
      {OP_ITOB, Int(0), 0u},
      {OP_NOT, Int(0), 0xFFFFFFFFu},
      {OP_MOV4, Int(42), 42u},
  };
  for (const Case& c : cases) {
    // 99 is not the expected result of any row, so a conversion that writes nothing is noticed.
    Variable* out = Int(99);
    RunCode([&] {
      a->Two(c.opcode, a->Record(c.source), a->Record(out));
      a->Return();
    });
    EXPECT_EQ(out->value.u, c.expected_bits) << "opcode " << c.opcode;
  }
}

// The length is the number of elements, not of components: four vectors have dim1 3 and dim2 4 and
// must give 4, while the plain int array has dim2 0 and gives its 5 elements.
TEST_F(InterpreterOpcodeTest, ArrayLengthOfStaticArrays) {
  Variable* vectors = module->NewVariable(vm->vectorType, 0, 4, false, "");  // dim1 3, dim2 4
  Variable* ints = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 5, false, "");
  ASSERT_EQ(vectors->dim1, 3);
  ASSERT_EQ(ints->dim2, 0);
  Variable* out = Int(0);
  RunCode([&] {
    a->Two(OP_ARRAY_LENGTH, a->Record(vectors), a->Record(out));
    a->Return();
  });
  EXPECT_EQ(out->value.i, 4);
  RunCode([&] {
    a->Two(OP_ARRAY_LENGTH, a->Record(ints), a->Record(out));
    a->Return();
  });
  EXPECT_EQ(out->value.i, 5);
}

// The array has four elements, so 3 is the last valid index, 4 is one past the end and -1 lies
// before the start. A refused access is reported, changes nothing in the target cell and lets the
// code go on.
TEST_F(InterpreterOpcodeTest, IndexOutsideTheDeclaredArrayIsRefused) {
  Variable* ints = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 4, true, "");
  static_cast<int32_t*>(ints->value.pointer)[3] = 33;
  for (const int32_t index : {3, 4, -1}) {
    hook.reports.clear();
    Variable* out = Int(7);
    Variable* after = Int(0);
    RunCode([&] {
      // The read comes before the write, so at index 3 it must still see 33, although the next
      // instruction replaces that element with 5.
      a->Three(OP_GET_INDEX, a->Record(ints), a->Record(out), IntOperand(index));
      a->Three(OP_SET_INDEX, IntOperand(5), a->Record(ints), IntOperand(index));
      a->LoadImm(a->Record(after), 1);
      a->Return();
    });
    EXPECT_EQ(after->value.i, 1) << index;  // code 1: execution goes on
    if (index == 3) {
      EXPECT_EQ(out->value.i, 33);
      EXPECT_EQ(static_cast<int32_t*>(ints->value.pointer)[3], 5);
      EXPECT_TRUE(hook.reports.empty());
    } else {
      EXPECT_EQ(out->value.i, 7) << index;
      // Both the read and the write are refused here; the last report is the one looked at.
      EXPECT_NE(LastReason(hook).find("out of range"), std::string::npos) << index;
    }
  }
  // Constant indices are checked the same way.
  Variable* out = Int(7);
  // Here the index 4 is part of the instruction instead of an operand cell; the untouched 7 shows
  // that nothing was read.
  RunCode([&] {
    a->Two(OP_GET_CONST_INDEX, a->Record(ints), a->Record(out), 4);
    a->Return();
  });
  EXPECT_EQ(out->value.i, 7);
}

// An array reached through a separate pointer cell cannot change its size, while a record that is
// itself the destination can.
TEST_F(InterpreterOpcodeTest, CopyArrayRefusesToResizeAnInstancedArray) {
  Variable* source = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 3, true, "");
  Variable* target = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 2, true, "");
  for (int i = 0; i < 3; ++i) static_cast<int32_t*>(source->value.pointer)[i] = i + 1;
  // The destination's cell is a copy of its storage pointer, not its record.
  void** cell = a->PointerCell(target->value.pointer);
  RunCode([&] {
    // The operand goes through a cell that holds the address of the storage pointer's copy, with
    // target as its declaration. The source has three elements and the declaration two, so the
    // copy would need a resize.
    a->Two(OP_COPY_ARRAY, a->Record(source), a->Operand(a->PointerCell(cell), 0, target), 1);
    a->Return();
  });
  EXPECT_EQ(LastReason(hook), "Attempt to resize instanced array");
  // Still 0 and not the source's 1: the refusal comes before any element is copied.
  EXPECT_EQ(static_cast<int32_t*>(target->value.pointer)[0], 0);

  // A record of its own takes the source's dimensions.
  Variable* same = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 3, true, "");
  Variable* resized = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 1, true, "");
  // With a last argument of 1 the matching array receives the source's elements. With 0 the
  // one-element record takes over dim1 3 and the source's storage pointer, so both records then
  // share one block.
  RunCode([&] {
    a->Two(OP_COPY_ARRAY, a->Record(source), a->Record(same), 1);
    a->Two(OP_COPY_ARRAY, a->Record(source), a->Record(resized), 0);
    a->Return();
  });
  EXPECT_EQ(static_cast<int32_t*>(same->value.pointer)[2], 3);
  EXPECT_EQ(resized->dim1, 3);
  EXPECT_EQ(resized->value.pointer, source->value.pointer);
}

// The same null member operand has two outcomes: in the two-operand group the function is left and
// after stays 0, in the three-operand group execution goes on and after becomes 1.
TEST_F(InterpreterOpcodeTest, NullMemberOperandLeavesInTwoOperandGroupGoesOnInThree) {
  ManagedClass* type = AddManagedClass("Holder");
  Variable* member = AddMember(type, "x", vm->intType);
  Variable* holder = Value(type, 0, 0, "holder");  // a null instance
  // The member's declaration travels with the operand, which is how the report can name 'x'.
  const uint32_t member_operand = a->Member(a->PointerCell(holder), 0, member->memberSlot, member);

  Variable* after = Int(0);
  RunCode([&] {
    a->Two(OP_MOV4, IntOperand(1), member_operand);
    a->LoadImm(a->Record(after), 1);
    a->Return();
  });
  EXPECT_EQ(after->value.i, 0);
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance. Variable 'x'");

  hook.reports.clear();
  RunCode([&] {
    a->Three(OP_ADD, IntOperand(1), member_operand, IntOperand(0));
    a->LoadImm(a->Record(after), 1);
    a->Return();
  });
  EXPECT_EQ(after->value.i, 1);
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance. Variable 'x'");
}

// Writes through the second member, so that an operand that ignored the slot would hit the first
// member instead.
TEST_F(InterpreterOpcodeTest, MemberOperandReachesTheInstanceStorage) {
  ManagedClass* type = AddManagedClass("Point");
  AddMember(type, "a", vm->intType);
  Variable* y = AddMember(type, "b", vm->intType);
  Instance* point = type->NewInstance(false);
  Variable* holder = Value(type, 0, 0, "p");
  // A plain store takes no count on the object, so the DeleteObject at the end is not refused for
  // an outstanding reference.
  holder->value.pointer = point;
  RunCode([&] {
    a->LoadImm(a->Member(a->PointerCell(holder), 0, y->memberSlot, y), 9);
    a->Return();
  });
  // Slots are counted in units of four bytes, hence the factor of 4 to get a byte offset.
  EXPECT_EQ(*static_cast<int32_t*>(point->GetStorageAt(4u * y->memberSlot)), 9);
  point->DeleteObject();
}

// Unassigned opcodes do nothing, but the interpreter must still step over them by the right length
// to reach the LoadImm at the end.
TEST_F(InterpreterOpcodeTest, UnassignedOpcodesTakeTheirGroupLength) {
  Variable* after = Int(0);
  Variable* untouched = Int(5);
  RunCode([&] {
    const uint32_t r = a->Record(untouched);
    // The filler words would be taken for instructions if the step were too short, and too long a
    // step would skip into the code that follows.
    a->Emit({ScriptAssembler::Word0(0, 2, 0), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});  // 16 bytes
    a->Emit({ScriptAssembler::Word0(20, 0, 0), 0xFFFFFFFF});                         // 8 bytes
    // The operands are valid and all name the same record, so an opcode that did any arithmetic or
    // move could show up as a change of its 5.
    for (uint32_t opcode : {61u, 86u, 127u}) a->Three(opcode, r, r, r);
    a->Two(37, r, r);
    a->LoadImm(a->Record(after), 1);
    a->Return();
  });
  EXPECT_EQ(after->value.i, 1);
  EXPECT_EQ(untouched->value.i, 5);
  EXPECT_EQ(vm->exceptionCount, 0u);
}

// Run uses the main thread, which cannot be parked: the stop is reported, the next instruction
// runs and the list of parked threads stays empty.
TEST_F(InterpreterOpcodeTest, StopOnMainThreadIsReportedAndExecutionGoesOn) {
  Variable* after = Int(0);
  RunCode([&] {
    a->StopThread();
    a->LoadImm(a->Record(after), 1);
    a->Return();
  });
  EXPECT_EQ(LastReason(hook), "Cannot stop main thread");
  EXPECT_EQ(after->value.i, 1);
  EXPECT_EQ(vm->parkedThreads, nullptr);
}

// Values come back in the reverse order of their pushes: number then text go on, text then number
// come off.
TEST_F(InterpreterOpcodeTest, ValueStackGroupsRoundTrip) {
  Variable* number = Int(31);
  Variable* text = Value(vm->stringType, 0);
  vm->AssignStringValue("not pooled", &text->value, true);
  RunCode([&] {
    const uint32_t n = a->Record(number), t = a->Record(text);
    a->One(OP_PUSH4, n, 1);
    a->One(OP_PUSH_STRING, t, 1);
    // The number is zeroed and the text overwritten with an empty one while their values are on
    // the stack, so the final 31 and "not pooled" can have come from nowhere but the pops.
    a->LoadImm(n, 0);
    a->Two(OP_MOV_STRING, a->Record(Value(vm->stringType, 0)), t);
    a->One(OP_POP_STRING, t, 1);
    a->One(OP_POP4, n, 1);
    a->Return();
  });
  EXPECT_EQ(number->value.i, 31);
  EXPECT_STREQ(text->value.text, "not pooled");
  // The popped text is a block of its own that the test has to give back.
  vm->FreeBlock(text->value.text);
}

// A group that would not fit is not pushed (the running function is left); a pop below the
// frame's own part of the stack reads nothing and execution goes on.
TEST_F(InterpreterOpcodeTest, ValueStackGroupsStayWithinTheFramesStack) {
  Variable* big = module->NewVariable(vm->intType, VAR_STATIC_ARRAY, 30000, true, "big");
  Variable* after_push = Int(0);
  RunCode([&] {
    // A single group of 30000 values is more than the stack can take; after_push staying 0 shows
    // that the function was left.
    a->One(OP_PUSH4, a->Record(big), 30000);
    a->LoadImm(a->Record(after_push), 1);
    a->Return();
  });
  EXPECT_EQ(LastReason(hook), "Stack overflow");
  EXPECT_EQ(after_push->value.i, 0);

  Variable* number = Int(7);
  Variable* after_pop = Int(0);
  // Built by hand because RunCode makes functions without locals. The one local puts a value of
  // the frame under the pushed group, which the second pop must not reach.
  Funct* f = ScriptFunction("PopsTooMuch", 0, 1);
  const uint32_t n = a->Record(number);
  a->One(OP_PUSH4, n, 1);
  a->One(OP_POP4, n, 1);
  a->One(OP_POP4, n, 1);  // the frame's local below is not a group
  a->LoadImm(a->Record(after_pop), 1);
  a->Return();
  a->Finish(f);
  Run(f);
  EXPECT_EQ(LastReason(hook), "Stack underflow");
  EXPECT_EQ(number->value.i, 7);
  EXPECT_EQ(after_pop->value.i, 1);
}

// The object's count goes from 1 to 2 with the push and back to 1 when the pop releases what the
// variable held. If the push took no count, that release would drop the last reference and delete
// the object.
TEST_F(InterpreterOpcodeTest, PushRefCountsTheCopyAndPopRefReleasesTheOld) {
  ManagedClass* type = AddManagedClass("Counted");
  Variable* strong = Value(type, 0, VAR_STRONG, "s");
  Instance* object = type->NewInstance(false);
  AssignStrongRef(&strong->value, object);
  auto* managed = static_cast<ManagedInstance*>(object);
  Variable* refs = Int(0);
  RunCode([&] {
    a->One(OP_PUSH_REF, a->Record(strong), 1);
    a->One(OP_POP_REF, a->Record(strong), 1);  // the old count goes, the pushed one stays
    a->Return();
  });
  EXPECT_EQ(strong->value.pointer, object);
  refs->value.i = managed->RefCount();
  EXPECT_EQ(refs->value.i, 1);
  // Drops the last reference, which deletes the object.
  AssignStrongRef(&strong->value, nullptr);
}

// Element access follows the array's declared type: text elements are read as texts, and elements
// of a strong array hold counted references.
TEST_F(InterpreterOpcodeTest, TypedElementAccess) {
  Variable* texts = module->NewVariable(vm->stringType, VAR_STATIC_ARRAY, 3, true, "texts");
  static_cast<char**>(texts->value.pointer)[1] = const_cast<char*>(module->InternString("one"));
  Variable* text = Value(vm->stringType, 0, 0, "text");
  RunCode([&] {
    a->Three(OP_GET_ELEMENT, a->Record(texts), a->Record(text), IntOperand(1));
    a->Return();
  });
  EXPECT_STREQ(text->value.text, "one");

  // An object written into a strong array's element takes a count.
  ManagedClass* type = AddManagedClass("Element");
  Variable* objects = module->NewVariable(type, VAR_STATIC_ARRAY | VAR_STRONG, 2, true, "objects");
  Variable* source = Value(type, 0, VAR_STRONG, "source");
  Instance* object = type->NewInstance(false);
  AssignStrongRef(&source->value, object);
  RunCode([&] {
    a->Three(OP_SET_ELEMENT, a->Record(source), a->Record(objects), IntOperand(1));
    a->Return();
  });
  auto** elements = static_cast<Instance**>(objects->value.pointer);
  EXPECT_EQ(elements[1], object);
  // One count belongs to the source variable and one to the array element.
  EXPECT_EQ(static_cast<ManagedInstance*>(object)->RefCount(), 2);
  // Both strong references are dropped by hand, the element's first; the live count of 0 then
  // shows that no count was taken twice.
  AssignStrongRef(&elements[1], nullptr);
  AssignStrongRef(&source->value, nullptr);
  EXPECT_EQ(vm->liveInstances, 0);
}

// A call on a null instance never enters the method. Whether the caller goes on depends on the
// operand: with a declaration it does, without one the running function is left.
TEST_F(InterpreterOpcodeTest, DirectMethodCallOnANullInstance) {
  ManagedClass* type = AddManagedClass("Target");
  Funct* method = module->NewFunct(FUNC_NATIVE_DIRECT | FUNC_METHOD, "Act");
  // The method's code is abort, so a call that went through would end the test process.
  method->code = reinterpret_cast<void*>(&abort);
  method->result = module->NewVariable(vm->intType, 0, 1, true, "result");
  // Set to 9 beforehand, so the 0 checked below shows that the skipped call clears the method's
  // result.
  method->result->value.i = 9;
  type->AddFunction(method);
  Variable* named = Value(type, 0, VAR_UNTRACKED, "obj");
  Variable* after = Int(0);
  RunCode([&] {
    a->CallMethodDirect(a->CallSite(module, IndexOf(method, type), nullptr, a->Record(named)), {});
    a->LoadImm(a->Record(after), 1);
    a->Return();
  });
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance. Variable 'obj' during call 'Target.Act'");
  EXPECT_EQ(method->result->value.i, 0);
  EXPECT_EQ(after->value.i, 1);

  // Without a declaration the running function is left.
  const uint32_t anonymous = a->Operand(a->PointerCell(named), 0, nullptr);
  RunCode([&] {
    a->CallMethodDirect(a->CallSite(module, IndexOf(method, type), nullptr, anonymous), {});
    a->LoadImm(a->Record(after), 2);
    a->Return();
  });
  EXPECT_EQ(LastReason(hook), "NULL pointer to instance");
  EXPECT_EQ(after->value.i, 1);
}

}  // namespace
}  // namespace tsr::test
