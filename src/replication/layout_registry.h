#pragma once
// The process-wide registry of replication layouts: the layouts in registration order and a
// map from class hash to their position, so one class has one layout whatever order the
// static registrations run in.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/threads/critical_section.h"

namespace tsr {

namespace il {
class CLayout;
}

class LayoutRegistry {
 public:
  // Adds the layout unless one for its class hash is registered; true when added. Layouts
  // register from static initializers, possibly on several threads.
  bool Register(il::CLayout* layout);
  // The layout registered for the class hash, or null.
  il::CLayout* FindLayout(uint64_t class_hash) const;
  uint32_t Count() const;
  il::CLayout* LayoutAt(uint32_t index) const;

 private:
  mutable CriticalSection lock_;
  GenericArray<il::CLayout*> layouts_;
  HashMap<uint64_t, uint32_t> by_class_hash_;
};

// Made on first use (thread-safe); lives until the process exits.
LayoutRegistry& GetLayoutRegistry();

}  // namespace tsr
