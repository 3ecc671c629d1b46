#pragma once
// The process-wide registry of audio variables: a name, the resource the variable belongs to,
// and its value. The project loader registers a project's variables; scripts read them by
// name and owner. Used on the game side only.

#include <cstdint>
#include <string>
#include <vector>

#include "system/resources/resource_name.h"

namespace tsr {

class AudioVariableRegistry {
 public:
  // Names come from project files; the registry stops growing here.
  static constexpr uint32_t kMaxEntries = 4096;

  struct Entry {
    std::string name;
    ResourceName owner;
    float value = 0.0f;
  };

  static AudioVariableRegistry& Get();

  // -1 for an empty name, a null owner or no match.
  int16_t Find(const char* name, const ResourceName& owner) const;
  // Null for -1 or an index at or past the count.
  const Entry* GetEntry(int16_t index) const;
  // Adds the variable, or updates the value of the one registered under the same name and
  // owner; -1 when the registry is full, the name empty or the value not a finite number.
  int16_t Register(const char* name, const ResourceName& owner, float value);
  uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace tsr
