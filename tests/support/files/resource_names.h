#pragma once
// Resource names for tests: a maker, and an engine name table that finds the
// names it is given by GUID or by path.

#include <cstring>
#include <vector>

#include "system/core/engine.h"
#include "system/resources/resource_name.h"

namespace tsr::test {

// A new name {guid, path} of file system `index` (GUID 0 and "" give the empty name).
inline ResourceName MakeName(uint64_t guid, const char* path, int32_t index = -1) {
  ResourceName name;
  ResourceNameCreate(name, guid, DynStringBase(path), index);
  return name;
}

class TestNameTable : public ResourceNameTable {
 public:
  TestNameTable() = default;
  explicit TestNameTable(std::vector<ResourceName> known) : names(std::move(known)) {}

  bool FindByGuid(uint64_t guid, ResourceName& out) const override {
    for (const ResourceName& name : names) {
      if (name->guid == guid) return (out = name), true;
    }
    return false;
  }
  bool FindByPath(const char* path, ResourceName& out) const override {
    for (const ResourceName& name : names) {
      if (std::strcmp(ResourceName::GetPath(name).c_str(), path) == 0) return (out = name), true;
    }
    return false;
  }

  std::vector<ResourceName> names;
};

}  // namespace tsr::test
