/*
 * Finds the mesh statistics tool in the list of diagnostic draw tools, where it must stand exactly
 * once without the test making it, and checks that drawing zeroes the shared count.
 */
#include "visual/diag/render_mesh_stats.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(RenderMeshStatsTest, OneToolIsListedFromStartUpAndDrawingResetsTheCount) {
  RenderMeshStats* listed = nullptr;
  int count = 0;
  for (DiagDrawTool* tool : ListDiagDrawTools()) {
    if (auto* stats = dynamic_cast<RenderMeshStats*>(tool)) {
      listed = stats;
      ++count;
    }
  }
  ASSERT_EQ(count, 1);
  RenderedMeshCount() = 17;
  listed->Draw(nullptr, nullptr, nullptr);
  EXPECT_EQ(RenderedMeshCount().load(), 0u);
}

}  // namespace
}  // namespace tsr
