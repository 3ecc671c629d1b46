#pragma once
// Evaluates an instance's op words: inputs pull fresh values and push them to their outputs,
// operations read their arguments into one scratch area and push their results, and listeners
// observe every step. Nothing is allocated during a run.

#include <cstdint>
#include <vector>

#include "audio/signals/iop_instance.h"
#include "system/containers/listener_list.h"

namespace tsr::iop {

class IOPProgramListener {
 public:
  virtual ~IOPProgramListener() = default;
  virtual void BeginEvaluate() {}
  virtual void OnInput(IOPInputSlot* slot, const uint16_t* op_word, float* params) {}
  virtual void OnOp(IOPOpSlot* slot, const uint16_t* op_word, float* params) {}
  virtual void OnOutput(IOPOutputSlot* slot, const uint16_t* op_word, float* params) {}
};

class IOPProgram {
 public:
  explicit IOPProgram(IOPInstance* instance) : instance_(instance) {}

  void Evaluate(const std::vector<uint16_t>& program);
  void EvaluateFunction(IOPOpSlot* op, const uint16_t* op_word, float* params);

  // Not owned; a listener may add or remove listeners (itself too) or reset the instance while
  // it is called. A listener already registered is not added twice.
  void AddListener(IOPProgramListener* listener) { listeners_.Add(listener); }
  void RemoveListener(IOPProgramListener* listener) { listeners_.Remove(listener); }

 private:
  // Calls every listener of the step; false once a listener has reset the instance since
  // `generation`: the slots the step handed out are gone, so no later listener may see them.
  template <class Call>
  bool Notify(uint32_t generation, Call call);
  void EvaluateInput(IOPInputSlot& slot, const uint16_t* op_word, float* params);

  IOPInstance* instance_;
  ListenerList<IOPProgramListener*> listeners_;
};

}  // namespace tsr::iop
