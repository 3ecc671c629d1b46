/*
 * Keeps one live instance per output of a project and answers value requests on them. The
 * constructor turns the resource's bindings into one flat table of indices, then builds the
 * instances. GetValue walks that table depth first, so an output's inputs are set from the outputs
 * it reads only after those have been evaluated. Signals and bindings write to the same inputs,
 * but a binding locks the input it writes, and signals respect the lock. ReleaseItems ends this:
 * with no instances left, requests give 0 and signals change nothing.
 */
#include "audio/project/audio_output_state.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/voice_handle.h"
#include "audio/signals/item_kinds.h"
#include "audio/signals/signal_registries.h"
#include "system/log/log.h"

namespace tsr {
namespace iop {

// Returns false with the instance partly filled when an input function is unknown or Validate
// fails, so the caller must reset it before use. `why` may be null.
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
  // Comes last because the slot tables, the program and the poll lists must all be in place to be
  // checked.
  return instance.Validate(why);
}

}  // namespace iop

// PrepareBindings can run before any instance exists, since it reads the resource alone. The loop
// then adds exactly one instance and one value list per output, which lets an output's index serve
// for both.
AudioOutputState::AudioOutputState(AudioOutputStateRes* resource) : AudioProjectBase(resource) {
  items_.reserve(kItemCapacity);
  PrepareBindings();
  if (!resource) return;
  for (size_t i = 0; i < resource->outputs.size(); ++i) {
    auto instance = std::make_unique<iop::IOPInstance>();
    std::string why;
    // An output without compiled data, or whose data is refused, still takes its place as an empty
    // instance. Leaving it out would shift each later output away from the index that signals and
    // bindings use. The text in `why` is dropped.
    if (i >= resource->instances.size() ||
        !iop::BuildInstance(resource->instances[i], *instance, &why)) {
      instance->Reset();
    }
    instances.push_back(std::move(instance));
    // One value per input id, so a binding's position in that list indexes it directly.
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

// Each target packs two numbers: 0x605 gives instance 0x605 & 0x1FF = 5 and input 0x605 >> 9 = 3.
// The write goes through the setter that respects locks, so an input already set by a binding
// keeps the binding's value.
void AudioOutputState::SetSignal(uint32_t signal_index, float value) {
  if (!resource_ || signal_index >= resource_->signals.size()) return;
  for (uint32_t target : resource_->signals[signal_index].targets) {
    SetInputValue(target & kSignalInstanceMask, (target >> 9) & kSignalInputMask, value);
  }
}

// Lays the bindings of all outputs end to end. If three outputs keep 2, 0 and 1 bindings,
// binding_begin_ becomes 0, 2, 2, 3. Bindings with no readable link, another item kind, an unknown
// source or an input the output lacks are dropped here, so Resolve need not test for them.
void AudioOutputState::PrepareBindings() {
  // The single 0 stays even without a resource: Resolve subtracts one from the size, which would
  // wrap on an empty list.
  binding_begin_.assign(1, 0);
  if (!resource_) return;
  const AudioOutputStateRes& resource = *resource_;
  // The first output or variable of an id wins, as in FindOutput and FindVariable.
  std::unordered_map<uint32_t, uint32_t> output_of, variable_of;
  for (uint32_t i = 0; i < resource.outputs.size(); ++i)
    output_of.emplace(resource.outputs[i].id, i);
  for (uint32_t i = 0; i < resource.variables.size(); ++i) {
    variable_of.emplace(resource.variables[i].id, i);
  }
  for (const AudioOutputRecord& record : resource.outputs) {
    for (const AudioBinding& binding : record.bindings) {
      const AudioBindingLink* link = binding.ReadLink();
      if (!link) continue;
      const uint8_t kind = LinkKind(*link);
      const auto& sources = kind == iop::kItemSignal ? output_of : variable_of;
      if (kind != iop::kItemSignal && kind != iop::kItemVariable) continue;
      const auto source = sources.find(link->reference);
      const auto position = static_cast<uint32_t>(
          std::find(record.input_ids.begin(), record.input_ids.end(), binding.input_id) -
          record.input_ids.begin());
      if (source == sources.end() || position == record.input_ids.size()) continue;
      bindings_.push_back(
          {binding.input_id, position, kind == iop::kItemSignal, source->second, link->slot});
    }
    // Pushed for outputs that kept no binding too; the next output's range starts from it.
    binding_begin_.push_back(static_cast<uint32_t>(bindings_.size()));
  }
  // 0 means no request yet, as GetValue raises request_ before the first walk.
  reached_.assign(resource.outputs.size(), 0);
  finished_.assign(resource.outputs.size(), 0);
  stack_.reserve(resource.outputs.size());
}

float AudioOutputState::GetValue(int32_t output_id, uint32_t instance_index) {
  if (instance_index >= instances.size()) return 0.0f;
  // Raising the number makes all stamps of the last request stale at once, with nothing to clear.
  if (++request_ == 0) {
    // The stamps wrapped: forget them all.
    std::fill(reached_.begin(), reached_.end(), 0);
    std::fill(finished_.begin(), finished_.end(), 0);
    request_ = 1;
  }
  Resolve(instance_index);
  // Resolve evaluated the instance: a second EvaluateIfDirty would poll its functions again.
  return instances[instance_index]->GetOutputValue(static_cast<uint32_t>(output_id));
}

// Say output 0 reads output 1, which reads a variable. The walk pushes 0, finds 1 unfinished and
// pushes it without moving 0 on. Output 1 takes the variable, is evaluated and popped; 0 then
// meets the same binding again, finds 1 finished, copies its value and is evaluated in turn.
void AudioOutputState::Resolve(uint32_t root) {
  // `instances` is public and may hold more entries than the resource had outputs. Those have no
  // bindings or stamps, so they get an empty range and are just evaluated.
  const auto prepared = static_cast<uint32_t>(binding_begin_.size() - 1);
  const auto begin = [&](uint32_t i) { return i < prepared ? binding_begin_[i] : 0; };
  const auto end = [&](uint32_t i) { return i < prepared ? binding_begin_[i + 1] : 0; };
  stack_.clear();
  if (root < prepared) reached_[root] = request_;
  stack_.push_back({root, begin(root)});
  while (!stack_.empty()) {
    const uint32_t at = stack_.back().instance;
    if (stack_.back().next == end(at)) {
      instances[at]->EvaluateIfDirty();
      if (at < prepared) finished_[at] = request_;
      stack_.pop_back();
      continue;
    }
    const Binding& binding = bindings_[stack_.back().next];
    float value = 0.0f;
    if (binding.reads_output) {
      const uint32_t source = binding.source;
      if (source >= instances.size()) {
        ++stack_.back().next;
        continue;
      }
      if (finished_[source] != request_) {
        // Reached but not finished means still on the stack, since an output is stamped finished
        // just before it is popped.
        if (reached_[source] == request_) {
          // On the current path: the bindings lead back to it.
          if (!cycle_logged_) {
            LogPrintf(ERROR, AUDIO, "Output %u: its bindings lead back to it (a cycle); skipped",
                      resource_->outputs[source].id);
            cycle_logged_ = true;
          }
          // Moving on is what ends the loop here; the input keeps the value it had.
          ++stack_.back().next;
          continue;
        }
        // Read once it is resolved: the binding is taken again when the walk comes back.
        reached_[source] = request_;
        stack_.push_back({source, begin(source)});
        continue;
      }
      value = instances[source]->GetOutputValue(static_cast<uint32_t>(binding.slot));
    } else {
      value = resource_->variables[binding.source].GetValue();
    }
    input_values_[at][binding.position] = value;
    // Lock 1 shuts out later SetSignal calls. An unchanged value does not mark the instance dirty.
    SetInputValueLocked(at, binding.input_id, value, 1);
    ++stack_.back().next;
  }
}

// May be called again, as the destructor does: by then both lists are empty and nothing is
// released twice.
void AudioOutputState::ReleaseItems(int32_t key) {
  for (AudioStateItem& item : items_) {
    switch (item.kind) {
      case iop::kItemBus:
      case iop::kItemDucker:
      case iop::kItemOutput:
      case iop::kItemBus2:
        if (item.voice) {
          // The handle goes to its own queue together with the key, and the item forgets it at
          // once.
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
