#pragma once
// What the registrator tests of the widget libraries read of the process-wide class list: the
// descriptors a library registers under the widget manager's group.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "widgets/classes/widget_class.h"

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

// The class names of the widget manager's group in list order, and the position of "WidgetClass"
// among them (-1 when it is not listed), with the widget kinds listed before it: a kind's
// descriptor made before WidgetClass's would miss its base's declarations.
struct WidgetManagerList {
  std::vector<std::string> class_names;
  int widget_class_at = -1;
  std::vector<std::string> kinds_before_widget_class;

  int PositionOf(const std::string& class_name) const {
    for (size_t i = 0; i < class_names.size(); ++i) {
      if (class_names[i] == class_name) return static_cast<int>(i);
    }
    return -1;
  }
};

inline WidgetManagerList ListWidgetManagerClasses() {
  WidgetManagerList list;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    EXPECT_NE(descriptor, nullptr);
    if (descriptor == nullptr) continue;
    const std::string class_name = descriptor->GetClassName().c_str();
    if (class_name == "WidgetClass")
      list.widget_class_at = static_cast<int>(list.class_names.size());
    if (class_name != "WidgetClass" && descriptor->IsA(WidgetClass::kClassHash) &&
        list.widget_class_at < 0) {
      list.kinds_before_widget_class.push_back(class_name);
    }
    list.class_names.push_back(class_name);
  }
  return list;
}

}  // namespace tsr::test
