#pragma once
// Writes compiled script code by hand, for tests and benchmarks: instruction words into a
// context's pool, entries of its operand and call-site tables, and its debug line table. It
// stands in for the script compiler, so its encodings are the instruction set's own.
//
//   ScriptAssembler a(module);
//   uint32_t n = a.Local(0, param);                // an operand: slot 0 of the running locals
//   ScriptAssembler::Label done = a.NewLabel();
//   a.Two(OP_CMP_INT, a.Record(zero), n);
//   a.Jump(OP_JEQ, done);
//   ...
//   a.Bind(done);
//   a.Return();
//   a.Finish(funct);                               // funct->code now points at the words
//
// Header-only: the test support library does not link the script library.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter/debug_info.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::test {

class ScriptAssembler {
 public:
  struct Label {
    uint32_t id;
  };

  explicit ScriptAssembler(ScriptContext* context) : context_(context) {}

  ScriptContext* context() const { return context_; }

  // Word 0 of an instruction.
  static constexpr uint32_t Word0(uint32_t opcode, uint32_t length_units, uint32_t immediate) {
    return (opcode & 0x7F) | ((length_units & 0x1F) << 7) | (immediate << 13);
  }
  static constexpr uint32_t SignedImmediate(int32_t value) {
    return static_cast<uint32_t>(value) & 0x7FFFF;
  }
  static constexpr uint32_t CallWord(uint32_t opcode, uint32_t length_units, uint32_t site,
                                     bool weak_instance, bool static_form) {
    return Word0(opcode, length_units, site & 0x1FFFF) | (weak_instance ? kWeakInstanceBit : 0u) |
           (static_form ? kStaticCallBit : 0u);
  }

  // --- Operand table -------------------------------------------------------------------------

  // An operand at `slot` 8-byte units from the storage the cell `base` holds.
  uint32_t Operand(void** base, uint16_t slot, Variable* variable = nullptr) {
    context_->operandTable.Push(OperandEntry{0, base, variable, 0, slot, 0});
    return context_->operandTable.Count() - 1;
  }
  // A value of the running function's local block.
  uint32_t Local(uint16_t slot, Variable* variable = nullptr) {
    return Operand(reinterpret_cast<void**>(&context_->root->currentLocals), slot, variable);
  }
  // The member at `member_slot` of the instance found at `slot` of `base`'s storage.
  uint32_t Member(void** base, uint16_t slot, uint16_t member_slot, Variable* variable) {
    context_->operandTable.Push(OperandEntry{0, base, variable, member_slot, slot, 1});
    return context_->operandTable.Count() - 1;
  }
  uint32_t LocalMember(uint16_t slot, uint16_t member_slot, Variable* variable) {
    return Member(reinterpret_cast<void**>(&context_->root->currentLocals), slot, member_slot,
                  variable);
  }
  // An operand whose cell is the Variable record itself (temporaries, constants, globals).
  uint32_t Record(Variable* variable) { return Operand(PointerCell(variable), 0, variable); }
  // A cell in the context's pool holding `target`, usable as an operand's base.
  void** PointerCell(void* target) {
    auto** cell = static_cast<void**>(context_->pool.Allocate(sizeof(void*)));
    *cell = target;
    return cell;
  }

  // --- Call-site table -----------------------------------------------------------------------

  static constexpr uint32_t kNoInstance = UINT32_MAX;
  uint32_t CallSite(ScriptContext* callee_context, uint16_t function_index, Class* type = nullptr,
                    uint32_t instance_operand = kNoInstance) {
    const uint32_t instance = instance_operand == kNoInstance ? 0 : instance_operand + 1;
    context_->callSiteTable.Push(CallSiteEntry{callee_context, function_index, type, instance});
    return context_->callSiteTable.Count() - 1;
  }

  // --- Instructions --------------------------------------------------------------------------

  Label NewLabel() {
    labels_.push_back(kUnbound);
    return Label{static_cast<uint32_t>(labels_.size() - 1)};
  }
  void Bind(Label label) { labels_[label.id] = Position(); }

  // A control instruction: word 0 then `words`, padded to whole 8-byte units.
  void Control(uint32_t opcode, uint32_t immediate, std::initializer_list<uint32_t> words) {
    ControlWords(Word0(opcode, Units(1 + static_cast<uint32_t>(words.size())), immediate),
                 std::vector<uint32_t>(words));
  }
  void Jump(uint32_t opcode, Label target) {
    fixups_.push_back({Position(), target.id});
    words_.push_back(Word0(opcode, 1, 0));
    words_.push_back(0);
  }
  void Return() { Control(OP_RETURN, 0, {}); }
  void LoadImm(uint32_t destination, uint32_t value) {
    Control(OP_LOAD_IMM, 0, {value, destination});
  }
  void StopThread(uint32_t value_operand_word = 0) {
    Control(OP_STOP_THREAD, 0, {value_operand_word});
  }
  void CallScript(uint32_t site, uint32_t live_temps, std::initializer_list<uint32_t> args,
                  bool weak_instance = false) {
    std::vector<uint32_t> words{live_temps};
    words.insert(words.end(), args);
    Call(OP_CALL_SCRIPT, site, weak_instance, false, words);
  }
  void CallNative(uint32_t site, std::initializer_list<uint32_t> args, bool static_form,
                  bool weak_instance = false) {
    Call(OP_CALL_NATIVE, site, weak_instance, static_form, std::vector<uint32_t>(args));
  }
  void CallNativeDirect(uint32_t site, std::initializer_list<uint32_t> args) {
    Call(OP_CALL_NATIVE_DIRECT, site, false, false, std::vector<uint32_t>(args));
  }
  void CallMethodDirect(uint32_t site, std::initializer_list<uint32_t> args,
                        bool weak_instance = false) {
    Call(OP_CALL_METHOD_DIRECT, site, weak_instance, false, std::vector<uint32_t>(args));
  }
  void CallThread(uint32_t site, std::initializer_list<uint32_t> args, bool weak_instance = false) {
    Call(OP_CALL_THREAD, site, weak_instance, false, std::vector<uint32_t>(args));
  }
  // OP_NEW of `types`[type_index] of `type_context` into the destination operand.
  void New(ScriptContext* type_context, uint32_t type_index, uint32_t destination,
           uint32_t live_temps, std::initializer_list<uint32_t> constructor_args) {
    uint32_t pointer_words[2];
    std::memcpy(pointer_words, &type_context, sizeof(pointer_words));
    std::vector<uint32_t> words{0, pointer_words[0], pointer_words[1], destination, 0, live_temps,
                                0};
    words.insert(words.end(), constructor_args);
    ControlWords(Word0(OP_NEW, Units(1 + static_cast<uint32_t>(words.size())), type_index), words);
  }
  void One(uint32_t opcode, uint32_t operand, int32_t count = 0) {
    words_.push_back(Word0(opcode, 0, SignedImmediate(count)));
    words_.push_back(operand);
  }
  void Two(uint32_t opcode, uint32_t operand_1, uint32_t operand_2, int32_t constant = 0) {
    words_.push_back(Word0(opcode, 0, SignedImmediate(constant)));
    words_.push_back(operand_1);
    words_.push_back(operand_2);
    words_.push_back(0);
  }
  void Three(uint32_t opcode, uint32_t operand_1, uint32_t operand_2, uint32_t operand_3) {
    words_.push_back(Word0(opcode, 0, 0));
    words_.push_back(operand_1);
    words_.push_back(operand_2);
    words_.push_back(operand_3);
  }
  // Raw words, for encodings the helpers above do not make.
  void Emit(std::initializer_list<uint32_t> words) { words_.insert(words_.end(), words); }

  // --- Debug lines ---------------------------------------------------------------------------

  uint16_t AddFile(const char* file_name) {
    DebugInfo* info = Info();
    info->fileNames.Push(context_->InternString(file_name));
    return static_cast<uint16_t>(info->fileNames.Count() - 1);
  }
  // The next instruction starts source line `line` of file `file_index`.
  void Line(uint16_t line, uint16_t file_index = 0) {
    lines_.push_back({Position(), line, file_index});
  }

  // Position (in words from the start of this function's code) of the next instruction.
  uint32_t Position() const { return static_cast<uint32_t>(words_.size()); }
  const std::vector<uint32_t>& words() const { return words_; }

  // Copies the code into the pool, resolves the jumps, adds the line entries and points the
  // function at the code (a null function only places the words). The assembler then starts
  // over for the next function.
  const uint32_t* Finish(Funct* funct) {
    for (const Fixup& fixup : fixups_) {
      const int32_t displacement =
          static_cast<int32_t>(labels_[fixup.label]) - static_cast<int32_t>(fixup.at);
      words_[fixup.at] |= SignedImmediate(displacement) << 13;
    }
    auto* code = static_cast<uint32_t*>(
        context_->pool.Allocate(static_cast<uint32_t>(words_.size() * sizeof(uint32_t))));
    std::memcpy(code, words_.data(), words_.size() * sizeof(uint32_t));
    const uint32_t base =
        static_cast<uint32_t>(reinterpret_cast<const char*>(code) - context_->pool.GetStart());
    if (!lines_.empty()) {
      DebugInfo* info = Info();
      for (const PendingLine& line : lines_) {
        info->lines.Push(LineEntry{base + 4 * line.at, line.line, line.file});
      }
    }
    if (funct != nullptr) funct->code = code;
    words_.clear();
    labels_.clear();
    fixups_.clear();
    lines_.clear();
    return code;
  }

 private:
  static constexpr uint32_t kUnbound = UINT32_MAX;
  struct Fixup {
    uint32_t at;
    uint32_t label;
  };
  struct PendingLine {
    uint32_t at;
    uint16_t line;
    uint16_t file;
  };

  static constexpr uint32_t Units(uint32_t words) { return (words + 1) / 2; }

  void ControlWords(uint32_t word_0, const std::vector<uint32_t>& words) {
    words_.push_back(word_0);
    words_.insert(words_.end(), words.begin(), words.end());
    if ((1 + words.size()) % 2 != 0) words_.push_back(0);
  }
  void Call(uint32_t opcode, uint32_t site, bool weak, bool static_form,
            const std::vector<uint32_t>& words) {
    ControlWords(
        CallWord(opcode, Units(1 + static_cast<uint32_t>(words.size())), site, weak, static_form),
        words);
  }
  DebugInfo* Info() {
    if (context_->debugInfo == nullptr) context_->debugInfo = new DebugInfo();
    return context_->debugInfo;
  }

  ScriptContext* context_;
  std::vector<uint32_t> words_;
  std::vector<uint32_t> labels_;
  std::vector<Fixup> fixups_;
  std::vector<PendingLine> lines_;
};

}  // namespace tsr::test
