// The compiled graph's node names: a link finds the first node registered under a name, however
// often each node's name is registered, and after a node changes its name.

#include "animation/runtime/anim_compiled_graph.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

class NamedNode : public AnimNode {
 public:
  void Evaluate(AnimEvalContext&) override {}
};

TEST(AnimCompiledGraphTest, NamesFindTheirFirstNodeThroughRegistrationsAndRenames) {
  AnimCompiledGraph graph;
  constexpr int32_t kA = 10, kB = 11, kC = 12;
  for (int32_t name : {kA, kB, kA, kA}) {
    const int32_t index = graph.AddNode(graph.MakeNode<NamedNode>());
    // The graph compile registers each node's name twice.
    graph.SetNodeNameId(static_cast<uint32_t>(index), name);
    graph.SetNodeNameId(static_cast<uint32_t>(index), name);
  }
  auto first = [&](int32_t name) {
    const AnimNode* node = graph.FindNodeByNameId(name);
    return node ? node->runtimeIndex : -1;
  };
  EXPECT_EQ(first(kA), 0);
  EXPECT_EQ(first(kB), 1);

  graph.SetNodeNameId(0, kC);  // the next node of the old name takes over
  EXPECT_EQ(first(kA), 2);
  EXPECT_EQ(first(kC), 0);
  graph.SetNodeNameId(3, kB);  // a later node joining a name leaves the first in place
  EXPECT_EQ(first(kB), 1);
  graph.SetNodeNameId(2, -1);
  EXPECT_EQ(first(kA), -1);
  EXPECT_EQ(graph.GetNodeNameId(2), -1);
  EXPECT_EQ(first(-1), -1);
}

}  // namespace
}  // namespace tsr
