#pragma once
// What the registrator tests of the widget libraries read of the process-wide class list: the
// descriptors a library registers under the widget manager's group.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "reflection/base_class.h"
#include "reflection/class_registrator.h"

namespace tsr::test {

// The order each of the named descriptors registers at in the widget manager's group; one
// registered twice fails the test.
inline std::map<std::string, uint32_t> WidgetManagerOrders(const std::set<std::string>& names) {
  std::map<std::string, uint32_t> found;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    EXPECT_NE(descriptor, nullptr);
    if (descriptor == nullptr) continue;
    const std::string name = descriptor->GetName();
    if (names.count(name) == 0) continue;
    EXPECT_EQ(found.count(name), 0u) << name << " registered twice";
    found[name] = r->GetOrder();
  }
  return found;
}

}  // namespace tsr::test
