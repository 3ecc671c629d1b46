#pragma once
// Subsurface scattering profiles: the renderer keeps each profile as two counted items (its
// settings and the kernel made from them), found by the profile's name key or by its settings
// object. Materials name a profile by a slot of the 256-record slot table, which says which
// profile (if any) the slot stands for.
//
//   int32_t index = GetSubsurfaceProfiles().Add(name_key, settings, kernel);
//   SetSubsurfaceSlot(3, index, 0);

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "system/core/ref_count.h"

namespace tsr {

// Profiles one manager holds: a profile index must fit the slot records' index.
inline constexpr uint32_t kMaxSubsurfaceProfiles = 1024;
inline constexpr uint32_t kSubsurfaceSlotCount = 256;

struct SubsurfaceProfile {
  RefPtr<RefCountObject> settings;
  RefPtr<RefCountObject> kernel;
};

class SubsurfaceProfileManager : public RefCountObject {
 public:
  SubsurfaceProfileManager() = default;
  // Gives back every profile and forgets both lookups.
  ~SubsurfaceProfileManager() override;
  SubsurfaceProfileManager(const SubsurfaceProfileManager&) = delete;
  SubsurfaceProfileManager& operator=(const SubsurfaceProfileManager&) = delete;

  // The index of the profile with `name_key`, added when missing; -1 without settings or when
  // the manager is full. A known key keeps its profile.
  int32_t Add(uint32_t name_key, RefPtr<RefCountObject> settings, RefPtr<RefCountObject> kernel);
  int32_t FindByName(uint32_t name_key) const;
  int32_t FindBySettings(const RefCountObject* settings) const;
  uint32_t GetCount() const;
  // A counted copy of profile `index`; empty for an index out of range.
  SubsurfaceProfile Get(int32_t index) const;
  // The profile materials without one of their own fall back to.
  void SetDefault(int32_t index);
  int32_t GetDefault() const;
  // Releases every profile and the default, as teardown does, leaving an empty manager.
  void Clear();

 private:
  mutable std::mutex lock_;
  std::vector<SubsurfaceProfile> profiles_;
  std::unordered_map<uint32_t, int32_t> by_name_;
  std::unordered_map<const RefCountObject*, int32_t> by_settings_;
  RefPtr<RefCountObject> default_settings_;
  int32_t default_index_ = -1;
};

// The process-wide manager.
SubsurfaceProfileManager& GetSubsurfaceProfiles();

// One record of the slot table: the profile a slot stands for (-1 none) and its flags.
struct SubsurfaceSlot {
  uint32_t flags = 0;
  int32_t index = -1;
};

// Every slot back to {0, -1}; the host does this at start-up.
void ResetSubsurfaceSlots();
// Points `slot` at profile `index` (-1 clears it); false for a slot past the table.
bool SetSubsurfaceSlot(uint32_t slot, int32_t index, uint32_t flags);
// The record of `slot`; the empty record for a slot past the table.
SubsurfaceSlot GetSubsurfaceSlot(uint32_t slot);

}  // namespace tsr
