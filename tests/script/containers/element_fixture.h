#pragma once
// A VM with a managed class and a few objects kept alive by the fixture, for tests of container
// elements: makes owning elements of each form and reads the counts they hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "script/containers/element_forms.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"
#include "system/core/ref_count.h"

namespace tsr::test {

class ElementFixture : public ::testing::Test {
 public:
  static constexpr uint32_t kObjects = 9;

  ElementFixture() {
    thing_ = m_.AddManagedClass("Thing");
    for (uint32_t i = 0; i < kObjects; ++i) {
      auto* object = static_cast<ManagedInstance*>(thing_->NewInstance(false));
      holds_.emplace_back(object);  // one count of the fixture's own
      object->GetWeakRef();         // the object's own count on its tracker
    }
  }

  ManagedInstance* Object(uint32_t i) const { return holds_[i].Get(); }
  WeakPtrTracker* Tracker(uint32_t i) const { return Object(i)->GetTracker(); }

  // Elements that own one unit, as a container slot would.
  StrongInstancePointer Strong(uint32_t i) {
    AddReference(static_cast<WeakPtrBase*>(Object(i)));
    return Object(i);
  }
  WeakTrackerPointer Weak(uint32_t i) {
    AddReference(Tracker(i));
    return Tracker(i);
  }
  ScriptString Text(const char* text) {
    ScriptString value;
    ScriptStrings::FromText(&value, text);
    return value;
  }

  // Counts beyond the fixture's own hold (strong) and the object's own (weak).
  int32_t StrongCount(uint32_t i) const { return Object(i)->RefCount() - 1; }
  int32_t WeakCount(uint32_t i) const { return Tracker(i)->RefCount() - 1; }

  // VM blocks freed so far into the VM's free lists: freeing a short text shows here.
  uint32_t FreedBlocks() const {
    uint32_t total = 0;
    for (uint32_t count : m_.root()->freeCounts) total += count;
    return total;
  }

  ScriptModule m_;
  ManagedClass* thing_ = nullptr;
  std::vector<RefPtr<ManagedInstance>> holds_;
};

}  // namespace tsr::test
