/*
 * Exercises IntrusiveList with stack nodes that carry their own links: how an unlinked node looks,
 * the ways into and out of a list, and a walk that unlinks the node it stands on. Values flattens
 * a list into a vector, so one expectation covers both order and membership.
 */
#include "system/containers/intrusive_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace tsr {
namespace {

struct Node : IntrusiveListItem<Node> {
  explicit Node(int value) : value(value) {}
  int value;
};

std::vector<int> Values(IntrusiveList<Node>& list) {
  std::vector<int> values;
  for (Node& node : list) values.push_back(node.value);
  return values;
}

TEST(IntrusiveListTest, UnlinkedItemsPointAtThemselves) {
  Node node(1);
  EXPECT_FALSE(node.IsLinked());
  EXPECT_EQ(node.Next(), &node);
  EXPECT_EQ(node.Prev(), &node);
  node.Unlink();  // harmless when alone
  EXPECT_EQ(node.Next(), &node);
}

TEST(IntrusiveListTest, InsertRemoveAndWalk) {
  // The nodes are declared before the list, so the list is destroyed first.
  Node a(1), b(2), c(3), d(4);
  IntrusiveList<Node> list;
  list.PushBack(&b);
  list.PushBack(&c);
  list.PushFront(&a);
  // LinkAfter needs only the neighbour, not the list, and turns 1, 2, 3 into 1, 2, 4, 3.
  d.LinkAfter(&b);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 3}));
  IntrusiveList<Node>::Remove(&b);
  EXPECT_FALSE(b.IsLinked());
  EXPECT_EQ(Values(list), (std::vector<int>{1, 4, 3}));
  list.PushBack(&a);  // moving an item relinks it
  EXPECT_EQ(Values(list), (std::vector<int>{4, 3, 1}));
  EXPECT_EQ(list.Front(), &d);
  EXPECT_EQ(list.Back(), &a);

  for (Node& node : list) {
    if (node.value == 3) node.Unlink();  // the walk survives the current item leaving
  }
  EXPECT_EQ(Values(list), (std::vector<int>{4, 1}));
  {
    Node temporary(9);
    list.PushBack(&temporary);
  }  // unlinks itself when destroyed
  EXPECT_EQ(Values(list), (std::vector<int>{4, 1}));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(a.IsLinked());
}

}  // namespace
}  // namespace tsr
