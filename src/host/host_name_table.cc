/*
 * Keeps resource names in two hash maps, by GUID and by path, under one mutex; a lookup copies the
 * name out under the lock, and a miss leaves the caller's variable untouched.
 */
#include "host/host_name_table.h"

namespace tsr {

bool HostNameTable::Register(const ResourceName& name) {
  if (name.Get() == nullptr) return false;
  const uint64_t guid = name->guid;
  const DynStringBase& path = ResourceName::GetPath(name);
  // One key is enough: a name with GUID 0 is stored by path alone, one with an empty path by GUID
  // alone.
  if (guid == 0 && path.IsEmpty()) return false;
  std::lock_guard<std::mutex> guard(lock_);
  if (guid != 0) by_guid_[guid] = name;
  if (!path.IsEmpty()) by_path_[std::string(path.sv())] = name;
  return true;
}

bool HostNameTable::FindByGuid(uint64_t guid, ResourceName& out) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = by_guid_.find(guid);
  if (found == by_guid_.end()) return false;
  out = found->second;
  return true;
}

bool HostNameTable::FindByPath(const char* path, ResourceName& out) const {
  if (path == nullptr) return false;
  std::lock_guard<std::mutex> guard(lock_);
  auto found = by_path_.find(path);
  if (found == by_path_.end()) return false;
  out = found->second;
  return true;
}

}  // namespace tsr
