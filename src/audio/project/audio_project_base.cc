/*
 * Evaluates instances on request and stores input values. Both setters end in StoreInput, which
 * holds the rules on range, finite values, locks and dirtiness.
 */
#include "audio/project/audio_project_base.h"

#include <cmath>

namespace tsr::iop {

float IOPProjectValues::GetValue(int32_t output_id, uint32_t instance_index) {
  if (instance_index >= instances.size()) return 0.0f;
  IOPInstance& instance = *instances[instance_index];
  instance.EvaluateIfDirty();
  return instance.GetOutputValue(static_cast<uint32_t>(output_id));
}

bool IOPProjectValues::SetInputValue(uint32_t instance_index, uint32_t input_id, float value) {
  return StoreInput(instance_index, input_id, value, true, 0);
}

bool IOPProjectValues::SetInputValueLocked(uint32_t instance_index, uint32_t input_id, float value,
                                           uint32_t lock) {
  return StoreInput(instance_index, input_id, value, false, lock);
}

bool IOPProjectValues::StoreInput(uint32_t instance_index, uint32_t input_id, float value,
                                  bool respect_lock, uint32_t lock) {
  // A value that is not a finite number would reach every output it feeds: refused.
  if (instance_index >= instances.size() || !std::isfinite(value)) return false;
  IOPInstance& instance = *instances[instance_index];
  IOPInputSlot* slot = instance.FindInput(input_id);
  if (!slot || (respect_lock && slot->locked)) return false;
  // Compared before the store, or a change could not be seen. The answer can be true for an equal
  // value as well, if an earlier change has not been evaluated yet.
  if (value != slot->value) instance.MarkDirty();
  slot->value = value;
  // Only the locked setter writes the lock, so passing 0 there is how an input is opened to
  // SetInputValue again.
  if (!respect_lock) slot->locked = lock;
  return instance.dirty();
}

}  // namespace tsr::iop
