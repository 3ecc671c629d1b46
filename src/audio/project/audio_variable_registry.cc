/*
 * Keeps audio variables in one flat list and finds them by a linear scan over name and owner.
 * Register asks Find first, so a name with a non-null owner keeps one entry, whose index holds
 * until Clear.
 */
#include "audio/project/audio_variable_registry.h"

#include <cmath>

namespace tsr {

AudioVariableRegistry& AudioVariableRegistry::Get() {
  static AudioVariableRegistry registry;
  return registry;
}

int16_t AudioVariableRegistry::Find(const char* name, const ResourceName& owner) const {
  if (!name || !*name || !owner) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name && ResourceName::Compare(entries_[i].owner, owner) == 0) {
      return static_cast<int16_t>(i);
    }
  }
  return -1;
}

// The pointer leads into the vector's storage, so a Register that appends may invalidate it; hold
// on to the index instead.
const AudioVariableRegistry::Entry* AudioVariableRegistry::GetEntry(int16_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

int16_t AudioVariableRegistry::Register(const char* name, const ResourceName& owner, float value) {
  if (!name || !*name || !std::isfinite(value)) return -1;
  const int16_t found = Find(name, owner);
  if (found >= 0) {
    entries_[static_cast<size_t>(found)].value = value;
    return found;
  }
  // Updates have already returned above, so a full list still accepts them. The cap also keeps
  // each index within int16_t.
  if (entries_.size() >= kMaxEntries) return -1;
  entries_.push_back({name, owner, value});
  return static_cast<int16_t>(entries_.size() - 1);
}

}  // namespace tsr
