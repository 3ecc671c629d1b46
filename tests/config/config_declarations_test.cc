// The declaration tables of the configuration classes, as the game project
// module's walk fills them, against fixtures written from the class tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

TEST(ConfigDeclarationsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  struct Case {
    const char* fixture;
    std::vector<const char*> classes;
  };
  const Case cases[] = {
      {"config/settings_bases.txt",
       {"ModuleSettings", "ModuleUserSettings", "UserSettings", "EngineUserSettings"}},
      {"config/resource_video_settings.txt",
       {"ResourceManagerSettings", "ResourceManagerUserSettings", "VideoUserSettings"}},
      {"config/editor_links.txt",
       {"WelcomeScreenLink", "FDDocumentationLink", "FDProjectListItem", "FDProjectList"}},
      {"config/string_tables.txt", {"StringTableItem", "StringTable", "StringTableRuntime"}},
  };
  test::ModuleWalk walk("GameProject");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string expected = test::ReadFixture(c.fixture);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::DumpClasses(walk, c.classes), expected);
  }
}

}  // namespace
}  // namespace tsr
