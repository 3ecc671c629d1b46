/*
 * Checks, refreshes and empties one signal instance. Once the tables are filled, Validate has to
 * pass before the first run; after that EvaluateIfDirty decides at each request whether the op
 * words run, and GetOutputValue reads what the last run left. The program object lives as long as
 * the instance and points back to it, so Reset empties the tables but keeps the program and its
 * listeners.
 */
#include "audio/signals/iop_instance.h"

#include <algorithm>
#include <cstdio>

#include "audio/signals/iop_program.h"
#include "audio/signals/signal_registries.h"

namespace tsr::iop {
namespace {

// The result is false in every case, so a check can report and fail in one return statement.
bool Refuse(std::string* why, const char* format, uint32_t a, uint32_t b) {
  if (why) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b);
    *why = text;
  }
  return false;
}

}  // namespace

IOPInstance::IOPInstance() : program_(std::make_unique<IOPProgram>(this)) {}

IOPInstance::~IOPInstance() {
  Reset();
}

bool IOPInstance::Validate(std::string* why) const {
  // Indexed by op kind. Entry 0 is only a filler, since words of kind 0 name no table and skip the
  // check.
  const uint32_t table_sizes[4] = {0, static_cast<uint32_t>(inputs.size()),
                                   static_cast<uint32_t>(outputs.size()),
                                   static_cast<uint32_t>(ops.size())};
  for (uint32_t i = 0; i < op_words.size(); ++i) {
    const uint16_t word = op_words[i];
    const uint32_t kind = OpKind(word);
    // For example, word 0x0182 has kind 2 and slot 3, so it needs at least four outputs.
    if (kind != 0 && OpSlot(word) >= table_sizes[kind]) {
      return Refuse(why, "op word %u names slot %u outside its table", i, OpSlot(word));
    }
  }
  // Words that are not output links pass, because the evaluator skips them too: 0x402 needs three
  // outputs, 0x002 needs none.
  auto links_fit = [&](const std::vector<uint16_t>& links) {
    return std::all_of(links.begin(), links.end(), [&](uint16_t link) {
      return !LinksOutput(link) || (link & kSlotIndexMask) < outputs.size();
    });
  };
  for (uint32_t i = 0; i < inputs.size(); ++i) {
    if (!links_fit(inputs[i].links)) return Refuse(why, "input %u links a missing output%u", i, 0);
  }
  for (uint32_t i = 0; i < ops.size(); ++i) {
    if (!links_fit(ops[i].links)) return Refuse(why, "operation %u links a missing output%u", i, 0);
    if (!ValidateArgs(ops[i], why)) return false;
  }
  for (uint32_t index : poll_inputs) {
    if (index >= inputs.size()) return Refuse(why, "polled input %u of %u", index, table_sizes[1]);
  }
  for (uint32_t index : poll_ops) {
    if (index >= ops.size()) return Refuse(why, "polled operation %u of %u", index, table_sizes[3]);
  }
  return true;
}

// Computes positions exactly as IOPProgram::EvaluateFunction does. The two must change together,
// or the position checked here is not the one written there.
bool IOPInstance::ValidateArgs(const IOPOpSlot& op, std::string* why) const {
  // An unknown function is refused later (not ready), so its sequential start is taken as 0.
  const FuncOpPair* entry =
      op.function ? SignalOpFunctionManager::Get().GetByIndex(op.function->type_index()) : nullptr;
  uint32_t next = entry ? entry->def()->first_param() : 0;
  for (uint16_t arg : op.args) {
    const uint32_t slot = arg & kSlotIndexMask;
    const size_t table = (arg & kArgFromOperation) ? ops.size() : inputs.size();
    if (slot >= table)
      return Refuse(why, "argument 0x%04x names slot %u outside its table", arg, slot);
    // 0x0803 takes input 3 to parameter 1, as 0x0803 >> 10 is 2. 0x0203 takes operation 3 to the
    // next sequential position.
    const uint32_t position = arg < 0x400 ? next++ : (arg >> 10) - 1u;
    if (position >= kSignalParamCount) {
      return Refuse(why, "argument 0x%04x writes parameter %u past the scratch area", arg,
                    position);
    }
  }
  return true;
}

void IOPInstance::EvaluateIfDirty() {
  // A dirty instance runs without polling, so a change that a function still holds is reported at
  // a later request.
  if (!dirty()) {
    bool changed = false;
    // Every polled function is asked, so each sees the frame's change once.
    for (uint32_t index : poll_inputs) {
      if (index < inputs.size() && inputs[index].function) {
        // Update has to stand left of the ||; on the right, short-circuiting would skip it once a
        // change was found.
        changed = inputs[index].function->Update(0) || changed;
      }
    }
    for (uint32_t index : poll_ops) {
      if (index < ops.size() && ops[index].function) {
        changed = ops[index].function->Update(0) || changed;
      }
    }
    if (!changed) return;
    MarkDirty();
  }
  program_->Evaluate(op_words);
  flags &= ~kInstanceDirty;
}

float IOPInstance::GetOutputValue(uint32_t id) const {
  for (const IOPOutputSlot& output : outputs) {
    if (output.target.id == id) return output.value;
  }
  return 0.0f;
}

IOPInputSlot* IOPInstance::FindInput(uint32_t input_id) {
  for (IOPInputSlot& input : inputs) {
    if (input.function && input.function->input_id() == input_id) return &input;
  }
  return nullptr;
}

void IOPInstance::Reset() {
  // Functions the project does not own are someone else's to delete.
  for (IOPInputSlot& input : inputs) {
    if (!input.function) continue;
    const FuncInPair* entry = SignalFuncInManager::Get().GetByIndex(input.function->type_index());
    // release() drops the pointer without deleting, so the clear() calls below destroy just what
    // is still held. That includes functions whose type index has no registry entry.
    if (entry && !entry->def()->InstancesBelongToProject()) (void)input.function.release();
  }
  for (IOPOpSlot& op : ops) {
    if (!op.function) continue;
    const FuncOpPair* entry = SignalOpFunctionManager::Get().GetByIndex(op.function->type_index());
    if (entry && !entry->def()->InstancesBelongToProject()) (void)op.function.release();
  }
  inputs.clear();
  outputs.clear();
  ops.clear();
  spare = 0;
  op_words.clear();
  poll_inputs.clear();
  poll_ops.clear();
  // A run in progress compares this with the count it started from and stops before it uses the
  // emptied tables.
  ++generation_;
}

}  // namespace tsr::iop
