#include "visual/diag/diag_draw_tool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tsr {
namespace {

class QuietTool : public DiagDrawTool {
 public:
  void Draw(void*, void*, void*) override {}
};

// The list past the tools that were there before the test.
std::vector<DiagDrawTool*> ListedSince(size_t before) {
  std::vector<DiagDrawTool*> tools = ListDiagDrawTools();
  return std::vector<DiagDrawTool*>(tools.begin() + static_cast<std::ptrdiff_t>(before),
                                    tools.end());
}

TEST(DiagDrawToolTest, ToolsJoinAtTheEndAndLeaveFromAnyPlace) {
  const size_t before = ListDiagDrawTools().size();
  auto a = std::make_unique<QuietTool>();
  auto b = std::make_unique<QuietTool>();
  auto c = std::make_unique<QuietTool>();
  EXPECT_EQ(ListedSince(before), (std::vector<DiagDrawTool*>{a.get(), b.get(), c.get()}));

  b.reset();  // middle
  EXPECT_EQ(ListedSince(before), (std::vector<DiagDrawTool*>{a.get(), c.get()}));
  auto d = std::make_unique<QuietTool>();
  EXPECT_EQ(ListedSince(before), (std::vector<DiagDrawTool*>{a.get(), c.get(), d.get()}));
  d.reset();  // last: the next tool must link after c, not after the freed d
  a.reset();  // first
  auto e = std::make_unique<QuietTool>();
  EXPECT_EQ(ListedSince(before), (std::vector<DiagDrawTool*>{c.get(), e.get()}));
  c.reset();
  e.reset();
  EXPECT_EQ(ListDiagDrawTools().size(), before);
}

}  // namespace
}  // namespace tsr
