/*
 * Keeps the process's subsurface profiles and the table of slots that refer to them by index. The
 * manager appends profiles and finds them through two maps holding positions in the vector, so an
 * index stays good until Clear. The slot table is separate state under its own lock: Clear does
 * not touch it, and setting a slot does not consult the manager.
 */
#include "visual/render/subsurface_profiles.h"

#include <utility>

namespace tsr {
namespace {

std::mutex g_slot_lock;
std::array<SubsurfaceSlot, kSubsurfaceSlotCount> g_slots;

}  // namespace

SubsurfaceProfileManager::~SubsurfaceProfileManager() {
  Clear();
}

int32_t SubsurfaceProfileManager::Add(uint32_t name_key, RefPtr<RefCountObject> settings,
                                      RefPtr<RefCountObject> kernel) {
  if (!settings) return -1;
  std::lock_guard<std::mutex> hold(lock_);
  if (auto found = by_name_.find(name_key); found != by_name_.end()) return found->second;
  if (profiles_.size() >= kMaxSubsurfaceProfiles) return -1;
  const auto index = static_cast<int32_t>(profiles_.size());
  // The map's key is a raw pointer, kept alive by the reference in profiles_, and must be read
  // before settings is moved below. emplace keeps an existing entry, so settings added under a
  // second name are still found at their first index.
  by_settings_.emplace(settings.Get(), index);
  by_name_.emplace(name_key, index);
  profiles_.push_back({std::move(settings), std::move(kernel)});
  return index;
}

int32_t SubsurfaceProfileManager::FindByName(uint32_t name_key) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = by_name_.find(name_key);
  return found != by_name_.end() ? found->second : -1;
}

int32_t SubsurfaceProfileManager::FindBySettings(const RefCountObject* settings) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = by_settings_.find(settings);
  return found != by_settings_.end() ? found->second : -1;
}

uint32_t SubsurfaceProfileManager::GetCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<uint32_t>(profiles_.size());
}

SubsurfaceProfile SubsurfaceProfileManager::Get(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || static_cast<size_t>(index) >= profiles_.size()) return {};
  // The copy takes its references while the lock is held, so a Clear on another thread cannot
  // release the profile halfway.
  return profiles_[static_cast<size_t>(index)];
}

void SubsurfaceProfileManager::SetDefault(int32_t index) {
  std::lock_guard<std::mutex> hold(lock_);
  // An index that names no profile clears the default instead of keeping the old one.
  const bool known = index >= 0 && static_cast<size_t>(index) < profiles_.size();
  default_index_ = known ? index : -1;
  default_settings_ = known ? profiles_[static_cast<size_t>(index)].settings : nullptr;
}

int32_t SubsurfaceProfileManager::GetDefault() const {
  std::lock_guard<std::mutex> hold(lock_);
  return default_index_;
}

void SubsurfaceProfileManager::Clear() {
  // These locals outlive the inner scope and take over the references; std::mutex is not
  // recursive, so releasing them under the lock could deadlock.
  std::vector<SubsurfaceProfile> released;
  RefPtr<RefCountObject> default_settings;
  {
    std::lock_guard<std::mutex> hold(lock_);
    released.swap(profiles_);
    default_settings = std::move(default_settings_);
    default_index_ = -1;
    by_name_.clear();
    by_settings_.clear();
  }
  // Released outside the lock: a profile's last reference may run code that asks the manager.
}

SubsurfaceProfileManager& GetSubsurfaceProfiles() {
  static SubsurfaceProfileManager manager;
  return manager;
}

void ResetSubsurfaceSlots() {
  std::lock_guard<std::mutex> hold(g_slot_lock);
  g_slots.fill(SubsurfaceSlot{});
}

bool SetSubsurfaceSlot(uint32_t slot, int32_t index, uint32_t flags) {
  if (slot >= kSubsurfaceSlotCount) return false;
  std::lock_guard<std::mutex> hold(g_slot_lock);
  // A negative index drops the flags too: (3, -1, 7) stores {0, -1}.
  g_slots[slot] = index < 0 ? SubsurfaceSlot{} : SubsurfaceSlot{flags, index};
  return true;
}

SubsurfaceSlot GetSubsurfaceSlot(uint32_t slot) {
  if (slot >= kSubsurfaceSlotCount) return {};
  std::lock_guard<std::mutex> hold(g_slot_lock);
  return g_slots[slot];
}

}  // namespace tsr
