/*
 * Turns fuzz input bytes into a module of script functions. Generate first plans all functions
 * with their parameters and locals, then emits the bodies, because a body may call a function
 * whose code comes later. A body is a run of statements whose kind, operands and opcode are picked
 * by further input bytes; the operand pickers name globals, temporaries, constants, locals or
 * members of the shared world. The emitted code bounds itself with a global fuel counter, tested
 * at function entry and in loops. The input (bytes_) and the plan in work (current_) are shared
 * state, set only while Generate runs.
 */
#include "script_module_generator.h"

#include "script/interpreter/bytecode.h"
#include "script/types/var_type.h"

namespace tsr::fuzz {
namespace {

using Label = test::ScriptAssembler::Label;

constexpr uint32_t kConditionalJumps[] = {OP_JGE, OP_JGT, OP_JLE, OP_JLT, OP_JEQ, OP_JNE};
constexpr uint32_t kIntOps[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
                                OP_AND, OP_OR,  OP_XOR, OP_SHL, OP_SAR};
constexpr uint32_t kFloatOps[] = {OP_FADD, OP_FSUB, OP_FMUL, OP_FDIV};
constexpr uint32_t kVectorOps[] = {OP_VADD, OP_VSUB, OP_CROSS};
// Opcodes without an instruction, by group: control (length from the word), one operand, two
// operands, three operands.
constexpr uint32_t kUnassignedControl[] = {0, 1, 10, 12};
constexpr uint32_t kUnassignedOne = 20;
constexpr uint32_t kUnassignedTwo = 37;
constexpr uint32_t kFirstUnassignedThree = 86;

// Large locals, when asked for: up to this many ints in the local array, vectors in the
// vector parameter.
constexpr uint32_t kLargeArrayStep = 256;
constexpr uint32_t kLargeVectorStep = 64;
// Value-stack bytes a frame may push besides its locals: saved temporaries and value pairs.
constexpr uint32_t kFramePushBytes = 256;

// Wraps the index, so a byte of any value is a valid choice: 7 in the six conditional jumps gives
// entry 1, OP_JGT. Adding or reordering table entries changes what an existing input generates.
template <class T, size_t N>
T PickFrom(const T (&table)[N], uint32_t index) {
  return table[index % N];
}

}  // namespace

ScriptModuleGenerator::ScriptModuleGenerator(ScriptFuzzWorld* world,
                                             const GeneratorOptions& options)
    : world_(world), a_(world->assembler()), options_(options) {}

// Returns the entry function, which is the first plan made. The byte reader lives on this stack
// frame, so bytes_ is cleared before it goes away. The plan lists are only appended to, so one
// generator serves one module.
Funct* ScriptModuleGenerator::Generate(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  bytes_ = &bytes;
  PlanFunctions();
  for (Plan& plan : plans_) EmitFunction(plan);
  bytes_ = nullptr;
  return plans_.front().funct;
}

// --- Functions -------------------------------------------------------------------------------

ScriptModuleGenerator::Plan& ScriptModuleGenerator::NewPlan(Role role, const char* name,
                                                            uint32_t int_params, Class* owner) {
  // Pointers to plans are kept in callables_, thread_bodies_, constructor_ and method_ while more
  // plans are added, so plans_ must be a container that does not move its elements when it grows
  // at the end.
  Plan& plan = plans_.emplace_back();
  plan.role = role;
  plan.funct = world_->NewScriptFunction(name, int_params, owner);
  // The int parameters take the first variable slots, so slot i is parameter i. They join the
  // writable ints that IntWrite picks from.
  for (uint32_t i = 0; i < int_params; ++i) {
    plan.ints.push_back({plan.funct->variables[i], static_cast<uint16_t>(i)});
  }
  return plan;
}

// Parameters have to be complete before any locals are added, because both share the function's
// variable list and parameters come first. That is why AddLocals runs in a second loop, after all
// the plans exist.
void ScriptModuleGenerator::PlanFunctions() {
  ScriptContext* module = world_->module();
  const uint32_t globals = 1 + bytes_->Below(kMaxGlobalFunctions);
  for (uint32_t i = 0; i < globals; ++i) {
    // One byte decides the whole signature. For i > 0, 0x35 has bit 0 set (thread body), 0x35 >> 1
    // = 26 and 26 % 3 = 2 (two ints), and bit 0x10 set (a vector parameter, which lands in slot
    // 2).
    const uint8_t shape = bytes_->Next();
    // The entry is a plain function without parameters.
    const Role role = i > 0 && (shape & 1) != 0 ? Role::kThreadBody : Role::kPlain;
    const uint32_t int_params = i == 0 ? 0 : (shape >> 1) % 3;
    Plan& plan = NewPlan(role, "f", int_params, nullptr);
    if (i > 0 && (shape & 0x10) != 0) {
      // A by-value vector parameter: passed by the value stack, after the ints.
      uint32_t count = 0;
      // The top three bits give 0 to 7 steps of 64, so the parameter holds 1 to 449 vectors; 0x35
      // gives 1 + 1 * 64 = 65. Without large locals the count stays 0.
      if (options_.large_locals) count = 1 + (shape >> 5) * kLargeVectorStep;
      plan.vector.variable = module->NewVariable(world_->root()->vectorType, 0, count, false,
                                                 module->InternString("vector"));
      plan.vector.slot = static_cast<uint16_t>(plan.funct->variables.Count());
      plan.funct->variables.Push(plan.vector.variable);
      // Arguments walks paramCount entries, so the vector must be counted here or callers would
      // not pass it.
      ++plan.funct->paramCount;
    }
    (role == Role::kThreadBody ? thread_bodies_ : callables_).push_back(&plan);
  }
  ManagedClass* node = world_->node;
  // The constructor takes one int, which is why the Node creations in EmitNew and EmitFirstObjects
  // pass exactly one argument.
  constructor_ = &NewPlan(Role::kConstructor, "Node", 1, node);
  Plan& destructor = NewPlan(Role::kDestructor, "~Node", 0, node);
  method_ = &NewPlan(Role::kMethod, "Touch", 1, node);
  // The indexes count within the class's own function list, not the module's, so they can be
  // looked up only once NewPlan has made the functions.
  node->constructorIndex = ScriptFuzzWorld::IndexIn(node->functions, constructor_->funct);
  node->destructorIndex = ScriptFuzzWorld::IndexIn(node->functions, destructor.funct);
  world_->AddDestructor(destructor.funct);

  for (Plan& plan : plans_) {
    AddLocals(plan);
    // Natives call back with the parameters' own values, which a vector parameter does not
    // have: such functions are no callbacks.
    const bool global = (plan.funct->functFlags & FUNC_METHOD) == 0;
    // A thread body may contain a stop statement, and a callback runs inside a native call. So
    // thread bodies become callbacks only when the options allow a stop in such a nested
    // activation.
    const bool callback = global && plan.vector.variable == nullptr &&
                          (plan.role == Role::kPlain || options_.stop_in_nested_activation);
    if (callback) callbacks_.push_back(world_->FunctionValue(plan.funct));
  }
}

void ScriptModuleGenerator::AddLocals(Plan& plan) {
  ScriptContext* module = world_->module();
  ScriptContext* vm = world_->root();
  Funct* f = plan.funct;
  auto add = [&](VarType* type, uint32_t flags, uint32_t count) {
    Local local{module->NewVariable(type, flags, count, false, module->InternString("local")),
                static_cast<uint16_t>(f->variables.Count())};
    f->variables.Push(local.variable);
    return local;
  };
  // Two int locals are added even to functions without parameters, so plan.ints is never empty and
  // IntWrite always has an entry to pick.
  for (int i = 0; i < 2; ++i) plan.ints.push_back(add(vm->intType, 0, 1));
  // One counter per nesting depth. They are kept out of plan.ints on purpose: if IntWrite could
  // pick a counter, a loop body could reset it and the loop would end only when the fuel runs out.
  for (Local& counter : plan.loop_counters) counter = add(vm->intType, 0, 1);
  plan.text = add(vm->stringType, 0, 1);
  plan.strong = add(world_->node, VAR_STRONG, 1);
  plan.weak = add(world_->node, 0, 1);
  uint32_t length = kLocalArrayLength;
  if (options_.large_locals) length += bytes_->Below(256) * kLargeArrayStep;
  // A byte of 255 adds 255 * 256 = 65280 ints to the base length, so the sum is capped to stay
  // within 16 bits.
  if (length > UINT16_MAX) length = UINT16_MAX;
  plan.array = add(vm->intType, VAR_STATIC_ARRAY, length);

  // What a compiler reserves: the slots and their alignment, the storage of static arrays and
  // vectors, and what calls and value pairs push.
  uint64_t bytes = 8u * f->variables.Count() + 8 + 4u * length + kFramePushBytes;
  // A vector takes 12 bytes for its three elements: 65 vectors have 195 elements, and 12 * 195 / 3
  // = 780 bytes. As an example of the sum above, 10 slots and an array of 8 ints need 80 + 8 + 32
  // + 256 = 376 bytes.
  if (plan.vector.variable != nullptr) bytes += 12u * plan.vector.variable->GetElementCount() / 3;
  f->frameSize = static_cast<uint32_t>(bytes);
  // Large locals come with frame sizes that may claim only the slots.
  if (options_.large_locals && bytes_->Flip()) f->frameSize = 8u * f->variables.Count();
}

// Lays out a body as fuel check, statements, exit label, return. The check at entry is what ends
// recursion, since script calls may pick the running function or one of its callers. When the
// input is used up, the remaining functions shrink to the check and the return.
void ScriptModuleGenerator::EmitFunction(Plan& plan) {
  current_ = &plan;
  const Label out_of_fuel = a_.NewLabel();
  EmitFuelCheck(out_of_fuel);
  if (&plan == &plans_.front()) EmitFirstObjects();
  EmitStatements(0, 1 + bytes_->Below(plan.role == Role::kPlain || plan.role == Role::kThreadBody
                                          ? kMaxStatements
                                          : kMaxStatements / 2));
  // The normal end of the body and the fuel exit meet here, so the one return serves both. The
  // label must be bound before Finish closes the code of this function.
  a_.Bind(out_of_fuel);
  a_.Return();
  a_.Finish(plan.funct);
  current_ = nullptr;
}

// The entry starts with objects in the strong and weak globals, so that member operands and
// method calls mostly find one.
void ScriptModuleGenerator::EmitFirstObjects() {
  const uint32_t type = world_->TypeIndex(world_->node);
  for (Variable* strong : world_->strong_nodes) {
    // The 0 says that no temporaries are live yet: this code runs before any statement of the
    // entry.
    a_.New(world_->module(), type, Record(strong), 0, {Record(world_->consts[1])});
  }
  a_.Two(OP_REF_FROM_PTR, Record(world_->strong_nodes[0]), Record(world_->weak_nodes[0]));
}

// fuel -= 1; when it is no longer positive, go to `out_of_fuel`.
void ScriptModuleGenerator::EmitFuelCheck(Label out_of_fuel) {
  const uint32_t fuel = Record(world_->fuel);
  a_.One(OP_DEC, fuel);
  // The jump after a compare tests the second operand against the first, so the constant 0 goes
  // first and OP_JLE reads as "fuel <= 0". Fuel 2 drops to 1 and the code runs on; fuel 1 drops to
  // 0 and it leaves.
  a_.Two(OP_CMP_INT, Record(world_->consts[0]), fuel);
  a_.Jump(OP_JLE, out_of_fuel);
}

void ScriptModuleGenerator::EmitStatements(uint32_t depth, uint32_t limit) {
  // Stops as soon as the input is used up, so the size of the generated code follows the size of
  // the input, even where the limit is higher.
  for (uint32_t i = 0; i < limit && !bytes_->Empty(); ++i) EmitStatement(depth);
}

void ScriptModuleGenerator::EmitStatement(uint32_t depth) {
  // Below(22) yields 0 to 21, and 21 is the default case. Changing the number or the order of
  // cases gives saved inputs a different meaning.
  switch (bytes_->Below(22)) {
    case 0:
      return EmitIntArithmetic();
    case 1:
      return EmitIntMove();
    case 2:
      return EmitFloatOp();
    case 3:
      return EmitVectorOp();
    case 4:
      return EmitStringOp();
    case 5:
      return EmitCompare();
    case 6:
      return EmitIf(depth);
    case 7:
      return EmitLoop(depth);
    case 8:
      return EmitScriptCall();
    case 9:
      return EmitMethodCall();
    case 10:
      return EmitThreadCall();
    case 11:
      return EmitStop();
    case 12:
      return EmitNew();
    case 13:
      return EmitDelete();
    case 14:
      return EmitRelease();
    case 15:
      return EmitReferenceCopy();
    case 16:
      return EmitArrayAccess();
    case 17:
      return EmitPushPop();
    case 18:
      return EmitContainerNative();
    case 19:
      return EmitEventNative();
    case 20:
      return EmitUnassigned();
    // Inside an if, the return can be jumped over. At depth 0 nothing jumps over it, and it would
    // cut off the statements behind it, so one more input choice decides whether it is emitted.
    default:
      // An early return, taken or not by the last compare.
      if (depth > 0 || bytes_->Flip()) a_.Return();
      return;
  }
}

// --- Operands --------------------------------------------------------------------------------

uint32_t ScriptModuleGenerator::Record(Variable* v) {
  return a_.Record(v);
}

bool ScriptModuleGenerator::HasThis() const {
  return (current_->funct->functFlags & FUNC_METHOD) != 0;
}

// Picks the object through which a Node member is reached: the local strong reference, the plain
// global, `this`, or a strong global for the remaining values. No null test is emitted, so the
// chosen reference may hold no object when the code runs.
uint32_t ScriptModuleGenerator::MemberOperand(Variable* member) {
  switch (bytes_->Below(8)) {
    case 0:
      return a_.LocalMember(current_->strong.slot, member->memberSlot, member);
    case 1:
      return a_.Member(a_.PointerCell(world_->plain_node), 0, member->memberSlot, member);
    case 2:
      // Outside methods there is no `this`, so the choice falls through to a strong global.
      if (HasThis()) {
        return a_.Member(a_.PointerCell(world_->root()->thisVariable), 0, member->memberSlot,
                         member);
      }
      [[fallthrough]];
    default: {
      Variable* holder = world_->strong_nodes[bytes_->Below(ScriptFuzzWorld::kStrongNodes)];
      return a_.Member(a_.PointerCell(holder), 0, member->memberSlot, member);
    }
  }
}

// Returns an int operand that may be written: 0 to 2 pick a global, 3 a temporary, 4 a Node
// member, and 5 to 7 a parameter or int local. Constants and loop counters are left out because
// statements must not change them.
uint32_t ScriptModuleGenerator::IntWrite() {
  switch (bytes_->Below(8)) {
    case 0:
    case 1:
    case 2:
      return Record(world_->ints[bytes_->Below(ScriptFuzzWorld::kIntGlobals)]);
    case 3:
      return Record(world_->root()->intTemps[bytes_->Below(ScriptFuzzWorld::kIntTemps)]);
    case 4:
      return MemberOperand(world_->node_x);
    default: {
      const Local& local = current_->ints[bytes_->Below(current_->ints.size())];
      return a_.Local(local.slot, local.variable);
    }
  }
}

uint32_t ScriptModuleGenerator::IntRead() {
  // One value in three picks a constant, the others anything IntWrite can name. As the result may
  // be a constant that guards compare with, it must not be used as the destination of an assigned
  // instruction.
  if (bytes_->Below(3) == 0) return Record(world_->consts[bytes_->Below(world_->consts.size())]);
  return IntWrite();
}

// Serves as source and as destination, so it offers no constants.
uint32_t ScriptModuleGenerator::FloatOperand() {
  if (bytes_->Flip()) return Record(world_->root()->floatTemps[0]);
  return Record(world_->floats[bytes_->Below(ScriptFuzzWorld::kFloatGlobals)]);
}

uint32_t ScriptModuleGenerator::VectorOperand() {
  const uint32_t pick = bytes_->Below(3);
  // The vector parameter qualifies only when it is a single vector, that is three elements. A
  // larger one or a missing one turns this pick into a global vector.
  if (pick == 0 && current_->vector.variable != nullptr &&
      current_->vector.variable->GetElementCount() == 3) {
    return a_.Local(current_->vector.slot, current_->vector.variable);
  }
  if (pick == 1) return Record(world_->root()->vectorTemps[0]);
  return Record(world_->vectors[bytes_->Below(ScriptFuzzWorld::kVectorGlobals)]);
}

uint32_t ScriptModuleGenerator::StringWrite() {
  switch (bytes_->Below(4)) {
    case 0:
      return a_.Local(current_->text.slot, current_->text.variable);
    case 1:
      return Record(world_->root()->stringTemps[0]);
    case 2:
      return MemberOperand(world_->node_label);
    default:
      return Record(world_->strings[bytes_->Below(ScriptFuzzWorld::kStringGlobals)]);
  }
}

// As with ints, constant texts are offered for reading only; destinations go through StringWrite.
uint32_t ScriptModuleGenerator::StringRead() {
  if (bytes_->Below(3) == 0) return Record(world_->texts[bytes_->Below(world_->texts.size())]);
  return StringWrite();
}

uint32_t ScriptModuleGenerator::StrongOperand() {
  if (bytes_->Below(3) == 0) return a_.Local(current_->strong.slot, current_->strong.variable);
  return Record(world_->strong_nodes[bytes_->Below(ScriptFuzzWorld::kStrongNodes)]);
}

uint32_t ScriptModuleGenerator::WeakOperand(bool members) {
  // Without members the range is 0 to 1, so the default case, which goes through another object,
  // cannot be reached and the result is a plain local or global.
  switch (bytes_->Below(members ? 3 : 2)) {
    case 0:
      return a_.Local(current_->weak.slot, current_->weak.variable);
    case 1:
      return Record(world_->weak_nodes[bytes_->Below(ScriptFuzzWorld::kWeakNodes)]);
    default:
      return MemberOperand(world_->node_peer);
  }
}

uint32_t ScriptModuleGenerator::LiveTemps() {
  const uint32_t word = bytes_->Next() | uint32_t{bytes_->Next()} << 8;
  // Each count is reduced to at most the number of temporaries that exist for its kind, so a call
  // never claims a temporary that is not there.
  const uint32_t ints = (word & 3) % (ScriptFuzzWorld::kIntTemps + 1);
  const uint32_t floats = (word >> 2) % (ScriptFuzzWorld::kFloatTemps + 1);
  const uint32_t strings = (word >> 4) % (ScriptFuzzWorld::kStringTemps + 1);
  const uint32_t vectors = (word >> 6) % (ScriptFuzzWorld::kVectorTemps + 1);
  // One hex digit per kind, at the position given by its kTemp index: a count of 2 at index 1
  // becomes 2 << 4 = 0x20. The counts must stay below 16 or they would spill into the next digit.
  return ints << (4 * kTempInt) | floats << (4 * kTempFloat) | strings << (4 * kTempString) |
         vectors << (4 * kTempVector);
}

std::vector<uint32_t> ScriptModuleGenerator::Arguments(const Plan& callee) {
  std::vector<uint32_t> args;
  const Funct* f = callee.funct;
  // Runs to paramCount and not to the length of the variable list, which also holds the callee's
  // locals. The operands come from the caller, as the pickers look at current_.
  for (uint32_t i = 0; i < f->paramCount; ++i) {
    if (callee.vector.variable != nullptr && i == callee.vector.slot) {
      // A by-value vector takes a vector of its own size: the global one for a single vector.
      args.push_back(callee.vector.variable->GetElementCount() == 3 ? VectorOperand()
                                                                    : Record(world_->vector_array));
    } else {
      args.push_back(IntRead());
    }
  }
  return args;
}

// --- Values ----------------------------------------------------------------------------------

void ScriptModuleGenerator::EmitIntArithmetic() {
  const uint32_t op = PickFrom(kIntOps, bytes_->Next());
  // The sources are read into variables first, because C++ leaves the order of argument evaluation
  // open and the order in which input bytes are used decides what is generated. Divisors and shift
  // counts are not filtered: the second operand can be the constant 0 under OP_DIV or OP_MOD.
  const uint32_t first = IntRead();
  const uint32_t second = IntRead();
  a_.Three(op, first, second, IntWrite());
}

void ScriptModuleGenerator::EmitIntMove() {
  switch (bytes_->Below(5)) {
    case 0:
      a_.LoadImm(IntWrite(), bytes_->Word());
      return;
    case 1:
      a_.One(bytes_->Flip() ? OP_INC : OP_DEC, IntWrite());
      return;
    case 2:
      a_.Two(OP_NOT, IntRead(), IntWrite());
      return;
    case 3:
      a_.Two(OP_ITOB, IntRead(), IntWrite());
      return;
    default:
      a_.Two(OP_MOV4, IntRead(), IntWrite());
      return;
  }
}

void ScriptModuleGenerator::EmitFloatOp() {
  switch (bytes_->Below(4)) {
    case 0:
      a_.Two(OP_ITOF, IntRead(), FloatOperand());
      return;
    case 1:
      a_.Two(OP_FTOI, FloatOperand(), IntWrite());
      return;
    case 2:
      // Compares write no variable. Their result is what a later conditional jump reads, until
      // another compare replaces it.
      a_.Two(OP_CMP_FLOAT, FloatOperand(), FloatOperand());
      return;
    default: {
      const uint32_t op = PickFrom(kFloatOps, bytes_->Next());
      const uint32_t first = FloatOperand();
      const uint32_t second = FloatOperand();
      a_.Three(op, first, second, FloatOperand());
      return;
    }
  }
}

// Sources and destination are picked independently, so an instruction may overwrite one of its own
// inputs, for example a cross product stored into its first operand.
void ScriptModuleGenerator::EmitVectorOp() {
  switch (bytes_->Below(5)) {
    case 0:
      a_.Two(OP_MOV_VECTOR, VectorOperand(), VectorOperand());
      return;
    case 1:
      a_.Two(OP_CMP_VECTOR, VectorOperand(), VectorOperand());
      return;
    case 2: {
      const uint32_t vector = VectorOperand();
      const uint32_t scale = FloatOperand();
      a_.Three(OP_VSCALE, vector, scale, VectorOperand());
      return;
    }
    case 3: {
      const uint32_t first = VectorOperand();
      const uint32_t second = VectorOperand();
      a_.Three(OP_DOT, first, second, FloatOperand());
      return;
    }
    default: {
      const uint32_t op = PickFrom(kVectorOps, bytes_->Next());
      const uint32_t first = VectorOperand();
      const uint32_t second = VectorOperand();
      a_.Three(op, first, second, VectorOperand());
      return;
    }
  }
}

void ScriptModuleGenerator::EmitStringOp() {
  switch (bytes_->Below(3)) {
    case 0:
      a_.Two(OP_MOV_STRING, StringRead(), StringWrite());
      return;
    case 1:
      a_.Two(OP_CMP_STRING, StringRead(), StringRead());
      return;
    default: {
      // One side is a constant, so texts grow by a constant per step, never doubling.
      const uint32_t constant = Record(world_->texts[bytes_->Below(world_->texts.size())]);
      // With a 4-character constant, ten steps in a loop add at most 40 characters, whereas
      // joining a text with itself ten times would multiply its length by 1024.
      const uint32_t other = StringRead();
      const bool constant_first = bytes_->Flip();
      a_.Three(OP_CONCAT, constant_first ? constant : other, constant_first ? other : constant,
               StringWrite());
      return;
    }
  }
}

// The opcode must match the kinds of its operands in order: OP_CMP_PTR_WEAK takes the strong
// reference first, OP_CMP_WEAK_PTR the weak one. The two values left over, 4 and 5, compare ints.
void ScriptModuleGenerator::EmitCompare() {
  switch (bytes_->Below(6)) {
    case 0:
      a_.Two(OP_CMP_PTR, StrongOperand(), StrongOperand());
      return;
    case 1:
      a_.Two(OP_CMP_WEAK, WeakOperand(true), WeakOperand(true));
      return;
    case 2:
      a_.Two(OP_CMP_PTR_WEAK, StrongOperand(), WeakOperand(true));
      return;
    case 3:
      a_.Two(OP_CMP_WEAK_PTR, WeakOperand(true), StrongOperand());
      return;
    default:
      a_.Two(OP_CMP_INT, IntRead(), IntRead());
      return;
  }
}

// --- Control ---------------------------------------------------------------------------------

void ScriptModuleGenerator::EmitIf(uint32_t depth) {
  // The depth limit ends the recursion between EmitStatements and the nested statements. A plain
  // compare takes the place of the if.
  if (depth >= kMaxDepth) return EmitCompare();
  EmitCompare();
  const Label skip = a_.NewLabel();
  // The jump leads past the then part, so that part runs when the picked condition does not hold.
  // It directly follows the compare, since any other compare in between would replace the result
  // it tests.
  a_.Jump(PickFrom(kConditionalJumps, bytes_->Next()), skip);
  EmitStatements(depth + 1, 1 + bytes_->Below(3));
  if (bytes_->Flip()) {
    const Label done = a_.NewLabel();
    // Without this jump the then part would run on into the else part. `done` is created only on
    // this path, so no label is left unbound.
    a_.Jump(OP_JMP, done);
    a_.Bind(skip);
    EmitStatements(depth + 1, 1 + bytes_->Below(3));
    a_.Bind(done);
    return;
  }
  a_.Bind(skip);
}

// counter = n; do { body; fuel check; } while (--counter > 0). The counter is a local of this
// depth that no statement writes.
void ScriptModuleGenerator::EmitLoop(uint32_t depth) {
  if (depth >= kMaxDepth) return EmitIntArithmetic();
  // The depth test above also keeps this index in range. Nested loops sit at greater depths and
  // use other counters; loops side by side share one, which works because each loads it anew.
  const Local& counter_local = current_->loop_counters[depth];
  const uint32_t counter = a_.Local(counter_local.slot, counter_local.variable);
  // The body runs at least once and at most the loaded number of times. With 3, the counter drops
  // to 2 and 1, jumping back both times, and then to 0, which ends the loop after three rounds.
  a_.LoadImm(counter, 1 + bytes_->Below(kMaxLoopRounds));
  const Label top = a_.NewLabel();
  const Label done = a_.NewLabel();
  a_.Bind(top);
  EmitStatements(depth + 1, 1 + bytes_->Below(4));
  // The fuel check makes a compare of its own, so it must come before the counter's compare, which
  // OP_JGT has to see. Once the fuel is spent, later loops leave after their first round and
  // called functions return at their entry check.
  EmitFuelCheck(done);
  a_.One(OP_DEC, counter);
  a_.Two(OP_CMP_INT, Record(world_->consts[0]), counter);
  a_.Jump(OP_JGT, top);
  a_.Bind(done);
}

// A control instruction of the call kind with its words, padded to whole 8-byte units.
void ScriptModuleGenerator::EmitCall(uint32_t opcode, uint32_t site, bool weak_instance,
                                     bool static_form, const std::vector<uint32_t>& words) {
  // Counts 4-byte words, the call word included. Three further words make length 4, which is two
  // units without padding; two make length 3, which is also two units, with one zero word added so
  // that the next instruction starts on a unit.
  const uint32_t length = 1 + static_cast<uint32_t>(words.size());
  a_.Emit({test::ScriptAssembler::CallWord(opcode, (length + 1) / 2, site, weak_instance,
                                           static_form)});
  for (const uint32_t word : words) a_.Emit({word});
  if (length % 2 != 0) a_.Emit({0});
}

// For functions listed in the module itself. Methods are indexed in the list of their class, so
// EmitMethodCall and EmitEventNative build their own sites.
uint32_t ScriptModuleGenerator::GlobalSite(const Funct* callee) {
  return a_.CallSite(world_->module(),
                     ScriptFuzzWorld::IndexIn(world_->module()->functions, callee));
}

void ScriptModuleGenerator::EmitScriptCall() {
  if (callables_.empty()) return;
  // The callee can be the entry, the function being emitted or one not emitted yet: the call site
  // names it by index, so its code need not exist. Thread bodies are not in this list.
  const Plan& callee = *callables_[bytes_->Below(callables_.size())];
  const uint32_t site = GlobalSite(callee.funct);
  // The live temporaries come first in the words of a script call, and the arguments follow in
  // parameter order.
  std::vector<uint32_t> words{LiveTemps()};
  for (const uint32_t arg : Arguments(callee)) words.push_back(arg);
  EmitCall(OP_CALL_SCRIPT, site, false, false, words);
}

// Node.Touch(int) on a strong, weak or plain reference or on `this`, virtual or not.
void ScriptModuleGenerator::EmitMethodCall() {
  bool weak = false;
  uint32_t instance;
  switch (bytes_->Below(4)) {
    case 0:
      weak = true;
      instance = WeakOperand(false);
      break;
    case 1:
      instance = Record(world_->plain_node);
      break;
    case 2:
      // Only functions of the class have `this`; elsewhere the call goes to a strong reference.
      if (HasThis()) {
        instance = Record(world_->root()->thisVariable);
        break;
      }
      [[fallthrough]];
    default:
      instance = StrongOperand();
      break;
  }
  Class* type = bytes_->Flip() ? world_->node : nullptr;
  const uint16_t index = ScriptFuzzWorld::IndexIn(world_->node->functions, method_->funct);
  const uint32_t site = a_.CallSite(world_->module(), index, type, instance);
  std::vector<uint32_t> words{LiveTemps()};
  for (const uint32_t arg : Arguments(*method_)) words.push_back(arg);
  EmitCall(OP_CALL_SCRIPT, site, weak, false, words);
}

// Thread calls nest at most kMaxThreadDepth deep, counted in a global: the count goes up
// before the call and down after it (a call that is left early leaves it higher, which only
// makes the guard stricter).
void ScriptModuleGenerator::EmitThreadCall() {
  // If no function was planned as a thread body, plain functions are started as threads instead.
  const std::vector<Plan*>& targets = thread_bodies_.empty() ? callables_ : thread_bodies_;
  if (targets.empty()) return;
  const Plan& callee = *targets[bytes_->Below(targets.size())];
  const uint32_t depth = Record(world_->thread_depth);
  const Label skip = a_.NewLabel();
  if (!options_.unbounded_thread_calls) {
    static_assert(kMaxThreadDepth == 3, "the guard compares with the constant 3");
    // The constant is the first operand, so OP_JGE reads as "depth >= 3": with a depth of 0, 1 or
    // 2 the call is made, at 3 it is skipped.
    a_.Two(OP_CMP_INT, Record(world_->consts[3]), depth);
    a_.Jump(OP_JGE, skip);
  }
  a_.One(OP_INC, depth);
  // Unlike OP_CALL_SCRIPT, this form has no word for live temporaries; the arguments start at
  // once.
  EmitCall(OP_CALL_THREAD, GlobalSite(callee.funct), false, false, Arguments(callee));
  a_.One(OP_DEC, depth);
  // Bound after the decrement, because a skipped call did not raise the count. Without the guard
  // no jump leads here and the label has no effect.
  a_.Bind(skip);
}

void ScriptModuleGenerator::EmitStop() {
  // Fits the choice of callbacks in PlanFunctions: without the option, stops occur only in thread
  // bodies, and those are reached only through OP_CALL_THREAD. Other functions get an int move in
  // place of the stop.
  if (current_->role != Role::kThreadBody && !options_.stop_in_nested_activation) {
    return EmitIntMove();
  }
  // Operand word 0 means "no value", so a value operand must not be operand 0.
  const uint32_t value = bytes_->Flip() ? IntRead() : 0;
  a_.StopThread(value);
}

// --- Objects ---------------------------------------------------------------------------------

void ScriptModuleGenerator::EmitNew() {
  ScriptContext* module = world_->module();
  const uint32_t live = LiveTemps();
  switch (bytes_->Below(6)) {
    case 0: {
      const uint32_t which = bytes_->Below(kContainerSlots);
      a_.New(module, world_->TypeIndex(world_->container_classes[which]),
             Record(world_->containers[which]), live, {});
      return;
    }
    case 1:
      a_.New(module, world_->TypeIndex(world_->event_class), Record(world_->event), live, {});
      return;
    case 2: {
      // The plain variable owns the count of what it holds: that goes first.
      const Label skip = BeginPlainWrite();
      // Must stay inside the guard together with the creation: dropping the old object may run its
      // destructor, and creating the new one runs the constructor, and both bodies may hold plain
      // writes of their own.
      EmitDropPlain();
      a_.New(module, world_->TypeIndex(world_->node), Record(world_->plain_node), live,
             {IntRead()});
      EndPlainWrite(skip);
      return;
    }
    // Creation into a weak reference happens only when the options ask for it; otherwise this
    // value makes one more strong object.
    case 3:
      if (options_.new_into_weak) {
        a_.New(module, world_->TypeIndex(world_->node), WeakOperand(true), live, {IntRead()});
        return;
      }
      [[fallthrough]];
    default:
      a_.New(module, world_->TypeIndex(world_->node), StrongOperand(), live, {IntRead()});
      return;
  }
}

// Writes of the plain variable do not nest: a constructor or destructor that runs inside one
// would have its own write overwritten, and the count it stored lost. The guard is a global
// that is set for the write; a write that finds it set is skipped.
Label ScriptModuleGenerator::BeginPlainWrite() {
  const Label skip = a_.NewLabel();
  const uint32_t busy = Record(world_->plain_busy);
  a_.Two(OP_CMP_INT, Record(world_->consts[0]), busy);
  a_.Jump(OP_JNE, skip);
  a_.One(OP_INC, busy);
  return skip;
}

void ScriptModuleGenerator::EndPlainWrite(Label skip) {
  // The decrement comes before the label, so a write that was skipped does not clear the mark of
  // the one still running around it.
  a_.One(OP_DEC, Record(world_->plain_busy));
  a_.Bind(skip);
}

// plain -> scratch, plain = null, drop the scratch's count, scratch = null: the object may die
// while the plain variable already holds nothing.
void ScriptModuleGenerator::EmitDropPlain() {
  // Call this only between BeginPlainWrite and EndPlainWrite. The scratch variable is a global as
  // well, so a nested drop would overwrite the pointer the outer one still has to clear.
  const uint32_t null_object = Record(world_->null_object);
  const uint32_t scratch = Record(world_->plain_scratch);
  a_.Two(OP_MOV8, Record(world_->plain_node), scratch);
  a_.Two(OP_MOV8, null_object, Record(world_->plain_node));
  a_.One(OP_RELEASE, scratch);
  a_.Two(OP_MOV8, null_object, scratch);
}

void ScriptModuleGenerator::EmitDelete() {
  // The plain variable is not among the targets; what it holds is given up through EmitDropPlain,
  // under the guard.
  switch (bytes_->Below(5)) {
    case 0:
      a_.One(OP_DELETE, WeakOperand(true), 1);
      return;
    case 1:
      // Deleting the object whose method or constructor runs; a destructor does not.
      if (current_->role == Role::kMethod || current_->role == Role::kConstructor) {
        a_.One(OP_DELETE, Record(world_->root()->thisVariable), 0);
        return;
      }
      [[fallthrough]];
    case 2:
      a_.One(OP_DELETE,
             bytes_->Flip() ? Record(world_->event)
                            : Record(world_->containers[bytes_->Below(kContainerSlots)]),
             1);
      return;
    default:
      a_.One(OP_DELETE, StrongOperand(), 1);
      return;
  }
}

void ScriptModuleGenerator::EmitRelease() {
  switch (bytes_->Below(5)) {
    // The release of the plain variable takes the guarded path, as it also writes the variable.
    case 0: {
      const Label skip = BeginPlainWrite();
      EmitDropPlain();
      EndPlainWrite(skip);
      return;
    }
    case 1:
      a_.One(OP_RELEASE, WeakOperand(true), 0);
      return;
    case 2:
      // Covers the whole array of references with one instruction, by giving its length as the
      // count.
      a_.One(OP_RELEASE, Record(world_->node_array), ScriptFuzzWorld::kNodeArrayLength);
      return;
    case 3:
      a_.One(OP_RELEASE,
             bytes_->Flip() ? Record(world_->event)
                            : Record(world_->containers[bytes_->Below(kContainerSlots)]),
             0);
      return;
    default:
      a_.One(OP_RELEASE, StrongOperand(), 0);
      return;
  }
}

void ScriptModuleGenerator::EmitReferenceCopy() {
  // The opcode follows the kind of the source, while the destination may be strong or weak. The
  // plain variable appears only as a source, since writing it needs the guard. Source and
  // destination may be the same variable.
  switch (bytes_->Below(4)) {
    case 0:
      // A strong or plain reference holds the instance itself.
      a_.Two(OP_REF_FROM_PTR, bytes_->Flip() ? StrongOperand() : Record(world_->plain_node),
             StrongOperand());
      return;
    case 1:
      a_.Two(OP_REF_FROM_PTR, bytes_->Flip() ? StrongOperand() : Record(world_->plain_node),
             WeakOperand(true));
      return;
    case 2:
      a_.Two(OP_REF_FROM_WEAK, WeakOperand(true), StrongOperand());
      return;
    default:
      a_.Two(OP_REF_FROM_WEAK, WeakOperand(true), WeakOperand(true));
      return;
  }
}

// --- Arrays and the value stack --------------------------------------------------------------

uint32_t ScriptModuleGenerator::IntArray() {
  switch (bytes_->Below(3)) {
    case 0:
      return a_.Local(current_->array.slot, current_->array.variable);
    case 1:
      return Record(world_->int_array_copy);
    default:
      return Record(world_->int_array);
  }
}

// Reading takes array, destination, index; writing takes source, array, index. Ints use the INDEX
// opcodes, strings and references the ELEMENT ones. Variable indexes come from IntRead with no
// range test emitted, so they may be negative or past the end.
void ScriptModuleGenerator::EmitArrayAccess() {
  switch (bytes_->Below(9)) {
    case 0: {
      const uint32_t array = IntArray();
      const uint32_t destination = IntWrite();
      a_.Three(OP_GET_INDEX, array, destination, IntRead());
      return;
    }
    case 1: {
      const uint32_t source = IntRead();
      const uint32_t array = IntArray();
      a_.Three(OP_SET_INDEX, source, array, IntRead());
      return;
    }
    case 2: {
      // Gives constant indexes from -1 to 10, so the position just before the first element is
      // among them.
      const int32_t k = static_cast<int32_t>(bytes_->Below(12)) - 1;
      if (bytes_->Flip()) {
        a_.Two(OP_GET_CONST_INDEX, IntArray(), IntWrite(), k);
      } else {
        a_.Two(OP_SET_CONST_INDEX, IntRead(), IntArray(), k);
      }
      return;
    }
    case 3: {
      const uint32_t pick = bytes_->Below(3);
      const uint32_t array = pick == 0   ? IntArray()
                             : pick == 1 ? Record(world_->text_array)
                                         : Record(world_->vectors[0]);
      a_.Two(OP_ARRAY_LENGTH, array, IntWrite());
      return;
    }
    case 4: {
      // Between the two global arrays: the same storage size whatever the dimensions say.
      const bool forward = bytes_->Flip();
      const uint32_t from = Record(forward ? world_->int_array : world_->int_array_copy);
      const uint32_t to = Record(forward ? world_->int_array_copy : world_->int_array);
      a_.Two(OP_COPY_ARRAY, from, to, 1);
      return;
    }
    case 5: {
      const uint32_t array = Record(world_->text_array);
      const uint32_t destination = StringWrite();
      a_.Three(OP_GET_ELEMENT, array, destination, IntRead());
      return;
    }
    case 6: {
      const uint32_t source = StringRead();
      const uint32_t array = Record(world_->text_array);
      a_.Three(OP_SET_ELEMENT, source, array, IntRead());
      return;
    }
    case 7: {
      const uint32_t array = Record(world_->node_array);
      // The elements of the node array can be read into a strong or a weak reference, which
      // exercises both kinds of destination with the same opcode.
      const uint32_t destination = bytes_->Flip() ? StrongOperand() : WeakOperand(false);
      a_.Three(OP_GET_ELEMENT, array, destination, IntRead());
      return;
    }
    default: {
      const uint32_t source = bytes_->Flip() ? StrongOperand() : WeakOperand(false);
      const uint32_t array = Record(world_->node_array);
      a_.Three(OP_SET_ELEMENT, source, array, IntRead());
      return;
    }
  }
}

// A push and the pop that takes the same group back, as a compiler pairs them.
void ScriptModuleGenerator::EmitPushPop() {
  uint32_t push = OP_PUSH4;
  uint32_t pop = OP_POP4;
  Variable* from = nullptr;
  Variable* to = nullptr;
  // Shared by the push and the pop, so the value stack is back at its old height after the pair. A
  // group larger than those below needs a look at kFramePushBytes, which is the room frames
  // reserve for it.
  int32_t count = 1;
  const std::vector<Variable*>& ints = world_->ints;
  switch (bytes_->Below(8)) {
    case 0:
      from = ints[bytes_->Below(ints.size())];
      to = ints[bytes_->Below(ints.size())];
      break;
    case 1:
      from = bytes_->Flip() ? world_->int_array : world_->int_array_copy;
      to = bytes_->Flip() ? world_->int_array : world_->int_array_copy;
      count = ScriptFuzzWorld::kIntArrayLength;
      break;
    case 2:
      push = OP_PUSH_STRING;
      pop = OP_POP_STRING;
      from = world_->strings[bytes_->Below(ScriptFuzzWorld::kStringGlobals)];
      to = world_->strings[bytes_->Below(ScriptFuzzWorld::kStringGlobals)];
      break;
    case 3:
      push = OP_PUSH_STRING;
      pop = OP_POP_STRING;
      from = to = world_->text_array;
      count = ScriptFuzzWorld::kTextArrayLength;
      break;
    case 4:
      push = OP_PUSH_VECTOR;
      pop = OP_POP_VECTOR;
      from = world_->vectors[bytes_->Below(ScriptFuzzWorld::kVectorGlobals)];
      to = world_->vectors[bytes_->Below(ScriptFuzzWorld::kVectorGlobals)];
      break;
    // Strong and weak references use the same opcodes but are never mixed in a pair: strong goes
    // to strong and, in the next case, weak to weak.
    case 5:
      push = OP_PUSH_REF;
      pop = OP_POP_REF;
      from = world_->strong_nodes[bytes_->Below(ScriptFuzzWorld::kStrongNodes)];
      to = world_->strong_nodes[bytes_->Below(ScriptFuzzWorld::kStrongNodes)];
      break;
    case 6:
      push = OP_PUSH_REF;
      pop = OP_POP_REF;
      from = world_->weak_nodes[bytes_->Below(ScriptFuzzWorld::kWeakNodes)];
      to = world_->weak_nodes[bytes_->Below(ScriptFuzzWorld::kWeakNodes)];
      break;
    default:
      push = OP_PUSH8;
      pop = bytes_->Flip() ? OP_POP8 : OP_POP8_COUNTED;
      from = world_->floats[bytes_->Below(ScriptFuzzWorld::kFloatGlobals)];
      to = world_->floats[bytes_->Below(ScriptFuzzWorld::kFloatGlobals)];
      break;
  }
  // Source and destination are chosen separately and may be the same variable; the text array is
  // always popped back into itself.
  a_.One(push, Record(from), count);
  a_.One(pop, Record(to), count);
}

// --- Natives ---------------------------------------------------------------------------------

void ScriptModuleGenerator::EmitContainerNative() {
  Funct* native = world_->container_natives[bytes_->Below(kContainerNatives)];
  // The second form draws from the first five constants, so consts must hold at least that many.
  const uint32_t which = bytes_->Flip() ? IntRead() : Record(world_->consts[bytes_->Below(5)]);
  const uint32_t seed = IntRead();
  EmitCall(OP_CALL_NATIVE, GlobalSite(native), false, true, {which, seed});
  // The result variable belongs to the native, so it is copied right after the call, before
  // another call of the same native can replace it.
  if (bytes_->Flip()) a_.Two(OP_MOV4, Record(native->result), IntWrite());
}

void ScriptModuleGenerator::EmitEventNative() {
  const uint32_t which = bytes_->Below(kEventNatives);
  Funct* native = world_->event_natives[which];
  uint32_t value;
  // The value has to suit the native: a function to add, an int to remove, and an object reference
  // or null for the others. An add callback runs script code from within a native call, which is
  // why callbacks_ is a filtered list.
  switch (which) {
    case kEventAdd:
      if (callbacks_.empty()) return;
      value = Record(callbacks_[bytes_->Below(callbacks_.size())]);
      break;
    case kEventRemove:
      value = IntRead();
      break;
    default: {
      const uint32_t pick = bytes_->Below(3);
      value = pick == 0   ? StrongOperand()
              : pick == 1 ? WeakOperand(false)
                          : Record(world_->null_object);
      break;
    }
  }
  // The index is taken from the event class's own functions, and the site therefore carries that
  // class. The event object goes first in the words, ahead of the value.
  const uint16_t index = ScriptFuzzWorld::IndexIn(world_->event_class->functions, native);
  const uint32_t site = a_.CallSite(world_->module(), index, world_->event_class);
  EmitCall(OP_CALL_NATIVE, site, false, true, {Record(world_->event), value});
  // Callback ids land where Remove may read them.
  if (bytes_->Flip()) a_.Two(OP_MOV4, Record(native->result), IntWrite());
}

// Emits opcodes that have no instruction, each in the shape of its group, so that the words around
// them still line up as instructions.
void ScriptModuleGenerator::EmitUnassigned() {
  switch (bytes_->Below(4)) {
    case 0:
      a_.Control(PickFrom(kUnassignedControl, bytes_->Next()), 0, {bytes_->Word()});
      return;
    case 1:
      a_.One(kUnassignedOne, IntRead());
      return;
    case 2:
      a_.Two(kUnassignedTwo, IntRead(), IntRead());
      return;
    default: {
      // Either the first opcode of the three-operand group or one from 86 to 127: Below(128 - 86)
      // yields 0 to 41, and 86 + 41 = 127.
      const uint32_t op =
          bytes_->Flip() ? kFirstThreeOperandOp : kFirstUnassignedThree + bytes_->Below(128 - 86);
      const uint32_t first = IntRead();
      const uint32_t second = IntRead();
      a_.Three(op, first, second, IntRead());
      return;
    }
  }
}

}  // namespace tsr::fuzz
