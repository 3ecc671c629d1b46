#pragma once
// A resource manager that answers the resources registered with it by name, installed for the
// life of the object.
//
//   test::ScopedResources resources;
//   resources.Add(test::MakeToneProject("tone.acp"));

#include <cstdint>
#include <vector>

#include "system/core/base_item.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"

namespace tsr::test {

class ScopedResources : public ResourceManager {
 public:
  ScopedResources() : previous_(GetResourceManager()) { SetResourceManager(this); }
  ~ScopedResources() override { SetResourceManager(previous_); }

  // `name` must be the name the caller asks for.
  void Add(const ResourceName& name, RefPtr<SharedItem> item) {
    entries_.push_back({name, std::move(item)});
  }
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t) override {
    ++loads;
    for (const auto& entry : entries_) {
      if (ResourceName::Compare(entry.name, name) == 0) return entry.item;
    }
    return nullptr;
  }
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }

  int loads = 0;

 private:
  struct Entry {
    ResourceName name;
    RefPtr<SharedItem> item;
  };
  ResourceManager* previous_;
  std::vector<Entry> entries_;
};

}  // namespace tsr::test
