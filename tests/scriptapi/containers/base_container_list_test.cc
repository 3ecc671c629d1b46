// The two list views over a container's object array: Get, Set, Insert and Remove with the
// references they take and drop, and the read-only view refusing every change.

#include "scriptapi/containers/base_container_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"

namespace tsr::API::ContainersAPI {
namespace {

// Exercises both list views directly, without the script layer, on an array the fixture owns. Fill
// puts containers into items_, a view made on its address changes or reads it, and Items reads the
// array back for comparison. The views work on the fixture's array itself, so results are checked
// there and in the reference counts.
class BaseContainerListTest : public ::testing::Test {
 protected:
  BaseContainerListTest() {
    for (auto& c : containers_) c = RefPtr<BaseSource>(new BaseSource(&class_));
  }
  BaseContainer* C(int i) { return containers_[i].Get(); }

  void Fill(const std::vector<int>& which) {
    // Each pushed ObjectRef counts separately, so a container listed twice gains two references.
    for (int i : which) items_.Push(ObjectRef(C(i)));
  }
  std::vector<BaseContainer*> Items() {
    std::vector<BaseContainer*> out;
    for (const ObjectRef& item : items_) out.push_back(static_cast<BaseContainer*>(item.Get()));
    return out;
  }

  BaseClass class_{"Thing", nullptr};
  RefPtr<BaseSource> containers_[4];  // A, B, C, D
  ContainerObjectArray items_;
};

TEST_F(BaseContainerListTest, RemoveTakesEveryOccurrenceAndFillsFromTheEnd) {
  Fill({0, 1, 0, 2});
  auto list = std::make_unique<BCObjectPtrArray>(&items_);
  EXPECT_EQ(C(0)->RefCount(), 3);
  EXPECT_TRUE(list->Remove(C(0)));
  // A B A C loses both A's, and C moves from the end into the first gap. The result is C B, not
  // the B C that shifting would give.
  EXPECT_EQ(Items(), (std::vector<BaseContainer*>{C(2), C(1)}));
  // Only the fixture's own reference is left.
  EXPECT_EQ(C(0)->RefCount(), 1);

  EXPECT_FALSE(list->Remove(C(3)));
  EXPECT_EQ(Items(), (std::vector<BaseContainer*>{C(2), C(1)}));
  EXPECT_TRUE(list->Remove(C(1)));
  EXPECT_TRUE(list->Remove(C(2)));
  EXPECT_EQ(list->Count(), 0u);
}

TEST_F(BaseContainerListTest, InsertOutsideTheElementsAppends) {
  auto list = std::make_unique<BCObjectPtrArray>(&items_);
  EXPECT_TRUE(list->Insert(C(0), 0));   // empty: appends
  EXPECT_TRUE(list->Insert(C(1), -1));  // appends
  EXPECT_TRUE(list->Insert(C(2), 2));   // index == count: appends
  EXPECT_TRUE(list->Insert(C(3), 1));   // before B
  EXPECT_TRUE(list->Insert(nullptr, 0));
  // Step by step: A, then A B, then A B C, then A D B C, and finally null in front. A null element
  // is allowed.
  EXPECT_EQ(Items(), (std::vector<BaseContainer*>{nullptr, C(0), C(3), C(1), C(2)}));
  EXPECT_EQ(C(3)->RefCount(), 2);
  EXPECT_EQ(list->Get(2), C(3));
  EXPECT_EQ(list->Get(0), nullptr);
  EXPECT_EQ(list->Get(5), nullptr);
  // This is -1 seen as an unsigned index; it reads as null and not as the last element.
  EXPECT_EQ(list->Get(0xFFFFFFFFu), nullptr);
}

TEST_F(BaseContainerListTest, SetReplacesWithinTheElementsOnly) {
  Fill({0, 1});
  auto list = std::make_unique<BCObjectPtrArray>(&items_);
  // Index 2 equals the count. Insert would append there, but Set refuses.
  EXPECT_FALSE(list->Set(2, C(2)));
  EXPECT_TRUE(list->Set(0, C(2)));
  EXPECT_EQ(Items(), (std::vector<BaseContainer*>{C(2), C(1)}));
  // The replaced container loses the array's reference and the new one gains it.
  EXPECT_EQ(C(0)->RefCount(), 1);
  EXPECT_EQ(C(2)->RefCount(), 2);
}

TEST_F(BaseContainerListTest, ConstViewReadsButRefusesChanges) {
  Fill({0, 1});
  auto view = std::make_unique<BCObjectPtrConstArray>(&items_);
  // The calls go through the base type, as they do for a script that holds either kind of list.
  BaseContainerList* list = view.get();
  EXPECT_EQ(list->Count(), 2u);
  EXPECT_EQ(list->Get(1), C(1));
  EXPECT_FALSE(list->Set(0, C(2)));
  EXPECT_FALSE(list->Insert(C(2), -1));
  EXPECT_FALSE(list->Remove(C(0)));
  EXPECT_EQ(Items(), (std::vector<BaseContainer*>{C(0), C(1)}));
}

}  // namespace
}  // namespace tsr::API::ContainersAPI
