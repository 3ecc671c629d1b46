// The "Materials" entry class of visual components: its declarations as the module walk makes
// them.

#include "visual/objects/material_assign_class.h"

#include <gtest/gtest.h>

#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

TEST(MaterialAssignClassTest, DeclaresTheSourceAndTheAssignedMaterial) {
  test::ModuleWalk walk("EntityModule");
  ASSERT_NE(walk.registry().FindByName("MaterialAssignClass"), nullptr);
  EXPECT_EQ(test::DumpClasses(walk, {"MaterialAssignClass"}),
            test::ReadFixture("visual/material_assign_class.txt"));
}

}  // namespace
}  // namespace tsr
