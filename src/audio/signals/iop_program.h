#pragma once
// Evaluates an instance's op words: inputs pull fresh values and push them to their outputs,
// operations read their arguments into one scratch area and push their results, and listeners
// observe every step. Nothing is allocated during a run.

#include <cstdint>
#include <vector>

#include "audio/signals/iop_instance.h"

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

  // Not owned; a listener may remove itself (or others) while it is called.
  void AddListener(IOPProgramListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(IOPProgramListener* listener);

 private:
  template <class Call>
  void Notify(Call call);
  void EvaluateInput(IOPInputSlot& slot, const uint16_t* op_word, float* params);

  IOPInstance* instance_;
  std::vector<IOPProgramListener*> listeners_;
};

}  // namespace tsr::iop
