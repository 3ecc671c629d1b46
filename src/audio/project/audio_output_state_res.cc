/*
 * Looks up outputs, variables and links in a loaded project and tests its bindings for cycles.
 * Where an id occurs twice the first entry wins, in the searches and in the map of the cycle test
 * alike, so both mean the same output.
 */
#include "audio/project/audio_output_state_res.h"

#include <unordered_map>

#include "audio/signals/item_kinds.h"

namespace tsr {

// The pointer leads into this binding's own lists, so it holds only while they are unchanged.
const AudioBindingLink* AudioBinding::ReadLink() const {
  for (const auto& list : links) {
    for (const AudioBindingLink& link : list) {
      if (link.reference != 0xFFFFFFFFu && link.slot >= 0) return &link;
    }
  }
  return nullptr;
}

float AudioVariable::GetValue() const {
  // The stored value does not count here: a variable of value 5 without a curve reads as 0.
  if (!has_curve) return 0.0f;
  return curve.points.size() <= 2 ? value : curve.Evaluate(value);
}

// `index` may be null, and is left untouched when no output matches.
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

namespace {

// For each output, the index of every output its bindings read (a link of kind Signal that
// names an existing output).
std::vector<std::vector<uint32_t>> BoundOutputs(const std::vector<AudioOutputRecord>& outputs) {
  // The first output of an id wins, as in FindOutput; a map keeps this linear.
  std::unordered_map<uint32_t, uint32_t> index_of;
  for (uint32_t i = 0; i < outputs.size(); ++i) index_of.emplace(outputs[i].id, i);
  std::vector<std::vector<uint32_t>> bound(outputs.size());
  for (uint32_t i = 0; i < outputs.size(); ++i) {
    for (const AudioBinding& binding : outputs[i].bindings) {
      const AudioBindingLink* link = binding.ReadLink();
      if (!link || LinkKind(*link) != iop::kItemSignal) continue;
      auto found = index_of.find(link->reference);
      // Two bindings reading one output list it twice, which costs the search one extra look. The
      // input id is not checked, so a binding that the output state would drop still counts
      // towards a cycle.
      if (found != index_of.end()) bound[i].push_back(found->second);
    }
  }
  return bound;
}

}  // namespace

// With 0 reading 1 and 1 reading 0, root 0 is marked 1, then output 1 is too; its link leads to an
// output still marked 1, so the answer is true with `output` 0. `output` may be null and is not
// written when there is no cycle.
bool AudioOutputStateRes::FindBindingCycle(uint32_t* output) const {
  const std::vector<std::vector<uint32_t>> bound = BoundOutputs(outputs);
  // Depth-first with an explicit stack: 0 not seen, 1 on the current path, 2 finished.
  std::vector<uint8_t> state(outputs.size(), 0);
  struct Frame {
    uint32_t output;
    size_t next;
  };
  std::vector<Frame> stack;
  for (uint32_t root = 0; root < outputs.size(); ++root) {
    if (state[root] != 0) continue;
    state[root] = 1;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      const uint32_t at = stack.back().output;
      if (stack.back().next == bound[at].size()) {
        state[at] = 2;
        stack.pop_back();
        continue;
      }
      // Advanced before the push below, which may move the frames in memory.
      const uint32_t next = bound[at][stack.back().next++];
      if (state[next] == 1) {
        if (output) *output = next;
        return true;
      }
      // An output in state 2 is passed over: two outputs may share a source without forming a
      // cycle.
      if (state[next] == 0) {
        state[next] = 1;
        stack.push_back({next, 0});
      }
    }
  }
  return false;
}

}  // namespace tsr
