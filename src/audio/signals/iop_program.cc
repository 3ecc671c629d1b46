/*
 * Runs the op words in order over one instance. Values travel through the slots: an input stores
 * its value and copies it to the linked outputs, while an operation gathers input values and
 * operation results, computes, and passes its own result on. An operation must therefore come
 * after the operations it reads, or it sees their results from the previous run. Listeners hear of
 * a step once its values are stored, and the instance's generation count reveals a reset made by
 * one of them.
 */
#include "audio/signals/iop_program.h"

#include "audio/signals/signal_registries.h"

namespace tsr::iop {

template <class Call>
bool IOPProgram::Notify(uint32_t generation, Call call) {
  // The comparison comes after the call, so the listener that resets the instance is the last one
  // told.
  return listeners_.Notify([&](IOPProgramListener* listener) {
    call(listener);
    return instance_->generation() == generation;
  });
}

void IOPProgram::Evaluate(const std::vector<uint16_t>& program) {
  // Taken before any listener is called, so a reset during BeginEvaluate is noticed too.
  const uint32_t generation = instance_->generation();
  if (!Notify(generation, [](IOPProgramListener* listener) { listener->BeginEvaluate(); })) {
    return;
  }
  // One scratch area serves the whole run and is not cleared between steps, so a parameter that
  // nothing sets keeps what an earlier operation left there.
  float params[kSignalParamCount] = {};
  for (size_t step = 0; step < program.size(); ++step) {
    // A listener that reset the instance took the tables (and maybe `program`) away.
    if (instance_->generation() != generation) return;
    const uint16_t* word = &program[step];
    const uint32_t index = OpSlot(*word);
    switch (OpKind(*word)) {
      case kOpKindInput:
        if (index < instance_->inputs.size()) {
          EvaluateInput(instance_->inputs[index], word, params);
        }
        break;
      case kOpKindOutput:
        // The value was already stored by the input or operation linked to this output; the word
        // only marks when listeners get to see it.
        if (index < instance_->outputs.size()) {
          IOPOutputSlot* output = &instance_->outputs[index];
          Notify(generation,
                 [&](IOPProgramListener* listener) { listener->OnOutput(output, word, params); });
        }
        break;
      case kOpKindOperation:
        if (index < instance_->ops.size()) EvaluateFunction(&instance_->ops[index], word, params);
        break;
      default:
        break;
    }
  }
}

void IOPProgram::EvaluateInput(IOPInputSlot& slot, const uint16_t* op_word, float* params) {
  // Type index 0 (a plain signal) keeps the value set on the input.
  if (slot.function && slot.function->type_index() > 0) slot.value = slot.function->GetValue();
  auto& outputs = instance_->outputs;
  for (uint16_t link : slot.links) {
    if (!LinksOutput(link) || (link & kSlotIndexMask) >= outputs.size()) continue;
    IOPOutputSlot& output = outputs[link & kSlotIndexMask];
    output.value = slot.value;
    output.target.changed = 1;
  }
  IOPInputSlot* pointer = &slot;
  // Nothing may use the slot after this call, since a listener can reset the instance and destroy
  // it.
  Notify(instance_->generation(),
         [&](IOPProgramListener* listener) { listener->OnInput(pointer, op_word, params); });
}

void IOPProgram::EvaluateFunction(IOPOpSlot* op, const uint16_t* op_word, float* params) {
  SignalOpFunction* function = op->function.get();
  // An unknown function (a type index the registry lacks) is not ready.
  const FuncOpPair* entry =
      function ? SignalOpFunctionManager::Get().GetByIndex(function->type_index()) : nullptr;
  // Comes before the argument loop, so arguments overwrite anything it puts into the parameters
  // they name.
  if (function) function->Prepare(params);
  uint32_t next = entry ? entry->def()->first_param() : 0;
  const auto& inputs = instance_->inputs;
  const auto& ops = instance_->ops;
  for (uint16_t arg : op->args) {
    const uint32_t slot = arg & kSlotIndexMask;
    const bool from_op = (arg & kArgFromOperation) != 0;
    if (slot >= (from_op ? ops.size() : inputs.size())) continue;
    const float value = from_op ? ops[slot].result : inputs[slot].value;
    // An explicit position does not advance the sequential one: starting at 0, the arguments
    // 0x001, 0x0C02 and 0x003 go to parameters 0, 2 and 1.
    const uint32_t position = arg < 0x400 ? next++ : (arg >> 10) - 1u;
    if (position < kSignalParamCount) params[position] = value;
  }
  const bool ready = entry && function->IsReady(params);
  // An operation that is not ready still replaces its old result, and that of its linked outputs,
  // with 0; their cleared changed mark tells this from a computed 0.
  const float result = ready ? function->Evaluate(params, OpMode(*op_word)) : 0.0f;
  op->result = result;
  auto& outputs = instance_->outputs;
  for (uint16_t link : op->links) {
    if (!LinksOutput(link) || (link & kSlotIndexMask) >= outputs.size()) continue;
    IOPOutputSlot& output = outputs[link & kSlotIndexMask];
    output.value = result;
    output.target.changed = ready ? 1 : 0;
  }
  Notify(instance_->generation(),
         [&](IOPProgramListener* listener) { listener->OnOp(op, op_word, params); });
}

}  // namespace tsr::iop
