// Preparation walks the code from its first word the way execution can flow: straight on, and
// to every jump target. It ends at a return or unconditional jump beyond which no target lies.
// Every jump must land on an instruction start found by the walk; otherwise the code is run as
// it is, since a prepared copy could not tell which words are instructions.

#include "script/interpreter/prepared_code.h"

#include <cstring>
#include <vector>

#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/types/funct.h"

namespace tsr {
namespace {

// Longer code runs as it is: a bound on what one preparation reads and allocates.
constexpr uint32_t kMaxPreparedWords = 1u << 20;

uint32_t InstructionWords(uint32_t word) {
  const uint32_t opcode = InstructionOpcode(word);
  if (opcode < kFirstOneOperandOp) return InstructionLength(word) / 4;
  if (opcode < kFirstTwoOperandOp) return 2;
  return 4;
}

bool IsConditionalJump(uint32_t opcode) {
  return opcode >= OP_JGE && opcode <= OP_JNE;
}

// The words of the code in execution order, with the instruction starts marked; false when the
// code cannot be told apart into instructions.
bool WalkCode(const ContextPool& pool, const uint32_t* code, std::vector<uint8_t>* starts) {
  std::vector<uint32_t> targets;
  uint64_t furthest_target = 0;
  uint32_t position = 0;
  for (;;) {
    if (position >= kMaxPreparedWords || !pool.Contains(code + position)) return false;
    const uint32_t word = code[position];
    const uint32_t opcode = InstructionOpcode(word);
    const uint32_t words = InstructionWords(word);
    // A control instruction without length runs in place; OP_LOAD_IMM reads three words.
    if (words == 0 || (opcode == OP_LOAD_IMM && words < 3)) return false;
    if (!pool.Contains(code + position + words - 1)) return false;
    if (starts->size() < position + words) starts->resize(position + words, 0);
    (*starts)[position] = 1;
    bool flow_ends = opcode == OP_RETURN;
    if (opcode == OP_JMP || IsConditionalJump(opcode)) {
      const int64_t target = int64_t{position} + InstructionImmediate(word);
      if (target < 0 || target >= kMaxPreparedWords) return false;
      targets.push_back(static_cast<uint32_t>(target));
      if (static_cast<uint64_t>(target) > furthest_target) furthest_target = target;
      flow_ends = opcode == OP_JMP;
    }
    position += words;
    if (flow_ends && position > furthest_target) break;
  }
  for (const uint32_t target : targets) {
    if (target >= starts->size() || (*starts)[target] == 0) return false;
  }
  return true;
}

class Rewriter {
 public:
  Rewriter(const ScriptContext* context, uint32_t* words, const std::vector<uint8_t>& starts)
      : context_(context), words_(words), starts_(starts) {}

  const std::vector<PreparedBaseOperand>& bases() const { return bases_; }

  void Run() {
    for (uint32_t position = 0; position < starts_.size();) {
      const uint32_t words = InstructionWords(words_[position]);
      Rewrite(position);
      position += words;
    }
  }

 private:
  // The operand word's executed form: a local's byte offset or the tagged table index; false
  // leaves the instruction as it is.
  bool Operand(uint32_t index, uint32_t* out) {
    if (index >= context_->operandTable.Count() || index >= kPreparedTableOperand) return false;
    const OperandEntry& entry = context_->operandTable[index];
    const auto* locals_cell = reinterpret_cast<void* const*>(&context_->root->currentLocals);
    if (entry.isMember == 0 && entry.base == locals_cell) {
      *out = uint32_t{entry.slot} * 8u;
    } else if (entry.isMember == 0) {
      if (bases_.size() >= kPreparedBaseOperand) return false;
      *out = static_cast<uint32_t>(bases_.size()) | kPreparedBaseOperand;
      bases_.push_back(PreparedBaseOperand{entry.base, uint32_t{entry.slot} * 8u});
    } else {
      *out = index | kPreparedTableOperand;
    }
    return true;
  }

  // Rewrites words [first, first + count) of the instruction as operands and sets its opcode;
  // nothing changes when one operand cannot be rewritten.
  void RewriteOperands(uint32_t position, uint32_t first, uint32_t count, uint32_t opcode) {
    uint32_t rewritten[3];
    for (uint32_t k = 0; k < count; ++k) {
      if (!Operand(words_[position + first + k], &rewritten[k])) return;
    }
    for (uint32_t k = 0; k < count; ++k) words_[position + first + k] = rewritten[k];
    SetOpcode(position, opcode);
  }

  void SetOpcode(uint32_t position, uint32_t opcode) {
    words_[position] = (words_[position] & ~0x7Fu) | opcode;
  }

  void Rewrite(uint32_t position) {
    const uint32_t opcode = InstructionOpcode(words_[position]);
    switch (opcode) {
      case OP_MOV4:
        return RewriteOperands(position, 1, 2, kPreparedMov4);
      case OP_MOV8:
        return RewriteOperands(position, 1, 2, kPreparedMov8);
      case OP_INC:
        return RewriteOperands(position, 1, 1, kPreparedInc);
      case OP_DEC:
        return RewriteOperands(position, 1, 1, kPreparedDec);
      case OP_LOAD_IMM:
        return RewriteOperands(position, 2, 1, kPreparedLoadImm);
      case OP_ADD:
        return RewriteOperands(position, 1, 3, kPreparedAdd);
      case OP_SUB:
        return RewriteOperands(position, 1, 3, kPreparedSub);
      case OP_MUL:
        return RewriteOperands(position, 1, 3, kPreparedMul);
      case OP_FADD:
        return RewriteOperands(position, 1, 3, kPreparedFadd);
      case OP_FSUB:
        return RewriteOperands(position, 1, 3, kPreparedFsub);
      case OP_FMUL:
        return RewriteOperands(position, 1, 3, kPreparedFmul);
      case OP_CMP_FLOAT:
        return RewriteOperands(position, 1, 2, kPreparedCmpFloat);
      case OP_CMP_INT:
        return RewriteCompare(position);
      default:
        // The numbers taken by the rewritten forms: the original's unassigned three-operand
        // opcodes do what 61 does.
        if (opcode >= kPreparedMov4) SetOpcode(position, 61);
        return;
    }
  }

  void RewriteCompare(uint32_t position) {
    const uint32_t next = position + 4;
    if (next >= starts_.size() || starts_[next] == 0) {
      return RewriteOperands(position, 1, 2, kPreparedCmpInt);
    }
    const uint32_t jump = words_[next];
    const uint32_t jump_opcode = InstructionOpcode(jump);
    if (!IsConditionalJump(jump_opcode)) return RewriteOperands(position, 1, 2, kPreparedCmpInt);
    // The jump stays in place too, for code that jumps to it.
    const uint32_t packed =
        (static_cast<uint32_t>(InstructionImmediate(jump)) << 8) | (InstructionWords(jump) & 0xFF);
    const uint32_t unread_word = words_[position + 3];
    words_[position + 3] = packed;
    RewriteOperands(position, 1, 2, kPreparedCmpIntJge + (jump_opcode - OP_JGE));
    if (InstructionOpcode(words_[position]) == OP_CMP_INT) words_[position + 3] = unread_word;
  }

  const ScriptContext* context_;
  uint32_t* words_;
  const std::vector<uint8_t>& starts_;
  std::vector<PreparedBaseOperand> bases_;
};

PreparedCode* Prepare(Funct* funct) {
  auto* form = new PreparedCode();
  form->code = static_cast<const uint32_t*>(funct->code);
  ScriptContext* context = funct->context;
  if (context == nullptr || context->root == nullptr) return form;
  form->root = context->root;
  std::vector<uint8_t> starts;
  if (!WalkCode(context->pool, form->code, &starts)) return form;
  form->wordCount = static_cast<uint32_t>(starts.size());
  form->words = new uint32_t[form->wordCount];
  std::memcpy(form->words, form->code, form->wordCount * sizeof(uint32_t));
  Rewriter rewriter(context, form->words, starts);
  rewriter.Run();
  form->bases = new PreparedBaseOperand[rewriter.bases().size() + 1];
  for (size_t k = 0; k < rewriter.bases().size(); ++k) form->bases[k] = rewriter.bases()[k];
  return form;
}

}  // namespace

const PreparedCode* PrepareFunction(Funct* funct) {
  if (funct == nullptr || funct->code == nullptr || (funct->functFlags & FUNC_SCRIPT) == 0) {
    return nullptr;
  }
  PreparedCode* current = funct->prepared;
  if (current != nullptr && current->code == funct->code) return current;
  PreparedCode* form = Prepare(funct);
  form->superseded = current;
  funct->prepared = form;
  return form;
}

void FreePreparedCode(Funct* funct) {
  PreparedCode* form = funct->prepared;
  funct->prepared = nullptr;
  while (form != nullptr) {
    PreparedCode* older = form->superseded;
    delete[] form->words;
    delete[] form->bases;
    delete form;
    form = older;
  }
}

}  // namespace tsr
