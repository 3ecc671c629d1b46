#include "audio/project/audio_output_state.h"

#include <strings.h>
#include <cmath>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/voice_handle.h"
#include "audio/signals/item_kinds.h"
#include "audio/signals/signal_registries.h"
#include "system/log/log.h"

namespace tsr {
namespace iop {

bool BuildInstance(const AudioInstanceData& data, IOPInstance& instance, std::string* why) {
  instance.Reset();
  instance.inputs.resize(data.inputs.size());
  for (size_t i = 0; i < data.inputs.size(); ++i) {
    const AudioInputSlotData& input = data.inputs[i];
    IOPInputSlot& slot = instance.inputs[i];
    slot.function = CreateInFunction(input.function, input.input_id, input.value);
    if (!slot.function) {
      if (why) *why = "input " + std::to_string(i) + " has no such function";
      return false;
    }
    slot.value = input.value;
    slot.links = input.links;
  }
  instance.outputs.resize(data.output_ids.size());
  for (size_t i = 0; i < data.output_ids.size(); ++i) {
    instance.outputs[i].target.id = data.output_ids[i];
  }
  instance.ops.resize(data.ops.size());
  for (size_t i = 0; i < data.ops.size(); ++i) {
    instance.ops[i].function = CreateOpFunction(data.ops[i].function);
    instance.ops[i].args = data.ops[i].args;
    instance.ops[i].links = data.ops[i].links;
  }
  instance.op_words = data.op_words;
  instance.poll_inputs = data.poll_inputs;
  instance.poll_ops = data.poll_ops;
  // A fresh instance computes its outputs at the first request.
  instance.MarkDirty();
  return instance.Validate(why);
}

}  // namespace iop

AudioOutputState::AudioOutputState(AudioOutputStateRes* resource) : AudioProjectBase(resource) {
  items_.reserve(kItemCapacity);
  if (!resource) return;
  for (size_t i = 0; i < resource->outputs.size(); ++i) {
    auto instance = std::make_unique<iop::IOPInstance>();
    std::string why;
    if (i >= resource->instances.size() ||
        !iop::BuildInstance(resource->instances[i], *instance, &why)) {
      instance->Reset();
    }
    instances.push_back(std::move(instance));
    input_values_.emplace_back(resource->outputs[i].input_ids.size(), 0.0f);
  }
}

AudioOutputState::~AudioOutputState() {
  ReleaseItems(0);
}

int32_t AudioOutputState::FindSignalIndex(const char* name) const {
  if (!name || !*name || !resource_) return -1;
  const auto& signals = resource_->signals;
  for (size_t i = 0; i < signals.size(); ++i) {
    if (strcasecmp(signals[i].name.c_str(), name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

void AudioOutputState::SetSignal(uint32_t signal_index, float value) {
  if (!resource_ || signal_index >= resource_->signals.size()) return;
  for (uint32_t target : resource_->signals[signal_index].targets) {
    SetInputValue(target & kSignalInstanceMask, (target >> 9) & kSignalInputMask, value);
  }
}

float AudioOutputState::GetValue(int32_t output_id, uint32_t instance_index) {
  return GetValueAtDepth(output_id, instance_index, 0);
}

float AudioOutputState::GetValueAtDepth(int32_t output_id, uint32_t instance_index,
                                        uint32_t depth) {
  if (instance_index >= instances.size()) return 0.0f;
  ResolveBindings(instance_index, depth);
  return IOPProject::GetValue(output_id, instance_index);
}

void AudioOutputState::ResolveBindings(uint32_t instance_index, uint32_t depth) {
  if (!resource_ || instance_index >= resource_->outputs.size()) return;
  const AudioOutputRecord& record = resource_->outputs[instance_index];
  for (const AudioBinding& binding : record.bindings) {
    uint32_t position = 0;
    while (position < record.input_ids.size() && record.input_ids[position] != binding.input_id) {
      ++position;
    }
    if (position == record.input_ids.size()) continue;
    float value = 0.0f;
    if (!ReadBinding(binding, depth, &value)) continue;
    input_values_[instance_index][position] = value;
    SetInputValueLocked(instance_index, binding.input_id, value, 1);
  }
}

bool AudioOutputState::ReadBinding(const AudioBinding& binding, uint32_t depth, float* value) {
  const AudioBindingLink* link = nullptr;
  for (const auto& list : binding.links) {
    for (const AudioBindingLink& candidate : list) {
      if (candidate.reference != 0xFFFFFFFFu && candidate.slot >= 0) {
        link = &candidate;
        break;
      }
    }
    if (link) break;
  }
  if (!link) return false;
  const uint8_t kind = static_cast<uint8_t>((link->reference - 4) & 0xFF);
  if (kind == iop::kItemSignal) {
    uint32_t index = 0;
    if (!resource_->FindOutput(link->reference, &index)) return false;
    if (depth + 1 >= kMaxBindingDepth) {
      LogPrintf(ERROR, AUDIO, "Output %u: bindings nest deeper than %u (a cycle?); skipped",
                link->reference, kMaxBindingDepth);
      return false;
    }
    *value = GetValueAtDepth(link->slot, index, depth + 1);
    return true;
  }
  if (kind == iop::kItemVariable) {
    const AudioVariable* variable = resource_->FindVariable(link->reference);
    if (!variable) return false;
    *value = variable->GetValue();
    return true;
  }
  return false;
}

void AudioOutputState::ReleaseItems(int32_t key) {
  for (AudioStateItem& item : items_) {
    switch (item.kind) {
      case iop::kItemBus:
      case iop::kItemDucker:
      case iop::kItemOutput:
      case iop::kItemBus2:
        if (item.voice) {
          item.voice->queue()->PushReleaseVoice(item.voice, static_cast<uint32_t>(key));
        }
        item.voice = nullptr;
        break;
      default:
        break;
    }
    item.refs.clear();
  }
  items_.clear();
  for (auto& instance : instances) instance->Reset();
  instances.clear();
  spare0_ = 0;
}

}  // namespace tsr
