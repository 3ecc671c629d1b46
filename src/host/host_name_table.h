#pragma once
// HostNameTable: the resource names a host knows, found by GUID or by path. Loading threads
// look names up while the host registers more, so both sides take the table's lock.
//
//   HostNameTable names;
//   names.Register(name);
//   engine.name_table = &names;

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "system/core/engine.h"
#include "system/resources/resource_name.h"

namespace tsr {

class HostNameTable final : public ResourceNameTable {
 public:
  // Registers `name` under its GUID (when it has one) and its path (when it has one); a later
  // name replaces an earlier one of the same GUID or path. False for the empty name.
  bool Register(const ResourceName& name);

  bool FindByGuid(uint64_t guid, ResourceName& out) const override;
  bool FindByPath(const char* path, ResourceName& out) const override;

 private:
  mutable std::mutex lock_;
  std::unordered_map<uint64_t, ResourceName> by_guid_;
  std::unordered_map<std::string, ResourceName> by_path_;
};

}  // namespace tsr
