#include "system/core/engine.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tsr {
namespace {

struct CommandLineCase {
  std::vector<const char*> argv;  // argv[0] is the program
  const char* name;
  const char* expected;  // null: absent
};

class EngineCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(EngineCommandLineTest, FindsTheParameter) {
  const CommandLineCase& c = GetParam();
  Engine engine;
  engine.SetCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
  const char* value = engine.GetCommandLineParam(c.name);
  if (c.expected == nullptr) {
    EXPECT_EQ(value, nullptr) << value;
  } else {
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCommandLineTest,
    testing::Values(CommandLineCase{{"game", "-profile", "p1"}, "profile", "p1"},
                    // Names match whatever the case of their ASCII letters.
                    CommandLineCase{{"game", "-Profile", "p1"}, "PROFILE", "p1"},
                    CommandLineCase{{"game", "-profile", "p1"}, "profil", nullptr},
                    CommandLineCase{{"game", "-profile", "p1"}, "profile2", nullptr},
                    // A flag is present with the empty value, whether last or followed
                    // by another name.
                    CommandLineCase{{"game", "-window"}, "window", ""},
                    CommandLineCase{{"game", "-window", "-profile", "p1"}, "window", ""},
                    CommandLineCase{{"game", "-window", "-profile", "p1"}, "profile", "p1"},
                    // The program and stray words are not parameters; a value is not a name.
                    CommandLineCase{{"game", "stray", "-a", "b"}, "game", nullptr},
                    CommandLineCase{{"game", "stray", "-a", "b"}, "stray", nullptr},
                    CommandLineCase{{"game", "-a", "b", "c"}, "b", nullptr},
                    CommandLineCase{{"game", "-a", "b", "c"}, "c", nullptr},
                    CommandLineCase{{"game", "-", "x"}, "", nullptr},
                    // The last of a repeated name wins, whatever its case.
                    CommandLineCase{{"game", "-mod", "one", "-MOD", "two"}, "mod", "two"},
                    CommandLineCase{{"game", "-mod", "one", "-mod"}, "Mod", ""},
                    // Letters beyond ASCII are compared as they are.
                    CommandLineCase{
                        {"game", "-\xC3\xA9t\xC3\xA9", "x"}, "\xC3\x89T\xC3\x89", nullptr},
                    CommandLineCase{{"game", "-\xC3\xA9t\xC3\xA9", "x"}, "\xC3\xA9T\xC3\xA9", "x"},
                    CommandLineCase{{"game", "-a", "b"}, nullptr, nullptr},
                    CommandLineCase{{}, "a", nullptr}));

TEST(EngineTest, CommandLineIsReplacedAndKeptAsCopies) {
  Engine engine;
  std::string value = "first";
  std::vector<const char*> argv = {"game", "-name", value.c_str()};
  engine.SetCommandLine(3, argv.data());
  value = "xxxxx";  // the caller's text changes after the call
  EXPECT_STREQ(engine.GetCommandLineParam("name"), "first");

  std::vector<const char*> other = {"game", "-other"};
  engine.SetCommandLine(2, other.data());
  EXPECT_EQ(engine.GetCommandLineParam("name"), nullptr);
  EXPECT_STREQ(engine.GetCommandLineParam("other"), "");

  engine.SetCommandLine(2, nullptr);
  EXPECT_EQ(engine.GetCommandLineParam("other"), nullptr);
}

TEST(EngineTest, ScreenshotRequestsAreQueuedInOrderAndTakenOnce) {
  Engine engine;
  std::vector<std::string> paths = {"stale"};
  EXPECT_FALSE(engine.TakeScreenshotRequests(paths));
  EXPECT_TRUE(paths.empty());

  std::string path = "$profile:shot1.png";
  engine.RequestScreenshot(path.c_str());
  path = "changed";
  engine.RequestScreenshot(nullptr);
  engine.RequestScreenshot("");
  engine.RequestScreenshot("$profile:shot2.png");
  ASSERT_TRUE(engine.TakeScreenshotRequests(paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"$profile:shot1.png", "$profile:shot2.png"}));
  EXPECT_FALSE(engine.TakeScreenshotRequests(paths));
  EXPECT_TRUE(paths.empty());
}

TEST(EngineTest, ScreenshotRequestsFromAnotherThreadAreNotLost) {
  Engine engine;
  constexpr int kRequests = 500;
  std::thread scripts([&] {
    for (int i = 0; i < kRequests; ++i) engine.RequestScreenshot(std::to_string(i).c_str());
  });
  std::vector<std::string> taken;
  std::vector<std::string> batch;
  while (taken.size() < kRequests) {
    if (engine.TakeScreenshotRequests(batch)) taken.insert(taken.end(), batch.begin(), batch.end());
  }
  scripts.join();
  ASSERT_EQ(taken.size(), static_cast<size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(taken[i], std::to_string(i));
}

TEST(EngineTest, ResolutionLimit) {
  Engine engine;
  uint32_t width = 7;
  uint32_t height = 7;
  EXPECT_FALSE(engine.GetResolutionLimit(width, height));
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  engine.SetResolutionLimit(1920, 1080);
  EXPECT_TRUE(engine.GetResolutionLimit(width, height));
  EXPECT_EQ(width, 1920u);
  EXPECT_EQ(height, 1080u);
  engine.ClearResolutionLimit();
  EXPECT_FALSE(engine.GetResolutionLimit(width, height));
  EXPECT_EQ(width, 0u);
}

}  // namespace
}  // namespace tsr
