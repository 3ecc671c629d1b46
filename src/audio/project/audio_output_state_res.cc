#include "audio/project/audio_output_state_res.h"

namespace tsr {

float AudioVariable::GetValue() const {
  if (!has_curve) return 0.0f;
  return curve.points.size() <= 2 ? value : curve.Evaluate(value);
}

const AudioOutputRecord* AudioOutputStateRes::FindOutput(uint32_t id, uint32_t* index) const {
  for (uint32_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].id != id) continue;
    if (index) *index = i;
    return &outputs[i];
  }
  return nullptr;
}

const AudioVariable* AudioOutputStateRes::FindVariable(uint32_t id) const {
  for (const AudioVariable& variable : variables) {
    if (variable.id == id) return &variable;
  }
  return nullptr;
}

}  // namespace tsr
