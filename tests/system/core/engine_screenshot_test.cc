/*
 * Tests the engine's screenshot requests from path and size selection to the capture and the
 * return to the old display mode. The fixture installs a recording renderer, a temporary profile
 * folder, fixed settings and a fixed clock, and RecordingEngine collects the outcome instead of
 * saving images. Prepare fills a request without capturing, TakeScreenshotCountdown then carries
 * it out call by call, and RequestScreenshot does the whole job at once. The script form adds a
 * path check in front.
 */
#include "system/core/engine_screenshot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/recording/recording_renderer.h"
#include "platform/render_target_copy.h"
#include "support/files/temp_dir.h"
#include "system/core/engine.h"
#include "system/io/disk_file_system.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

// Records the modes it is switched to and the screenshots it is handed.
class RecordingEngine : public Engine {
 public:
  // The base runs first, so the engine still handles the switch itself and the list only notes it.
  void ApplyDisplayMode(const DisplayMode& mode) override {
    Engine::ApplyDisplayMode(mode);
    applied.push_back(mode);
  }
  // The base is not called, so no image file is written. The copy is stored by value and can be
  // examined after the request has ended.
  void SaveScreenshot(const RenderTargetCopy& copy, const char* path) override {
    saved.emplace_back(path, copy);
  }

  std::vector<DisplayMode> applied;
  std::vector<std::pair<std::string, RenderTargetCopy>> saved;
};

// Integer settings by class hash and variable name.
class TestUserSettings : public UserSettingsReader {
 public:
  // Returns false and leaves value untouched when the setting is absent.
  bool GetSettingsInt(uint32_t class_hash, const char* variable, int32_t& value) const override {
    auto found = values.find({class_hash, variable});
    if (found == values.end()) return false;
    value = found->second;
    return true;
  }
  void SetVideo(int32_t width, int32_t height) {
    const uint32_t video = ClassHash("VideoUserSettingsClass");
    values[{video, "SuperWidth"}] = width;
    values[{video, "SuperHeight"}] = height;
  }

  std::map<std::pair<uint32_t, std::string>, int32_t> values;
};

// A fixed clock gives $screenshot a predictable name, 2024.03.02 13.05.09.007.
void MarchSecond(DateTime* now) {
  *now = DateTime{2024, 3, 2, 13, 5, 9, 7};
}

// Reads entries from index first until GetEntry fails. Tests take the entry count before acting,
// so earlier messages are not searched. A null text becomes an empty string, because std::string
// cannot be built from null.
std::vector<std::string> LoggedSince(uint32_t first) {
  std::vector<std::string> lines;
  LogHistoryEntry entry;
  for (uint32_t i = first; GetLogHistory().GetEntry(i, &entry); ++i) {
    lines.emplace_back(entry.text.data() != nullptr ? entry.text.data() : "");
  }
  return lines;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class EngineScreenshotTest : public testing::Test {
 protected:
  EngineScreenshotTest() {
    renderer_.output_sizes = {{640, 480}, {1920, 1080}};
    // Selects the second output, 1920 x 1080; the size test changes that same entry.
    renderer_.currentOutput = 1;
    renderer_.target_image = RenderTargetCopy{2, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
    previous_renderer_ = SetRenderer(&renderer_);
    file_system_.AddRoot("profile", temp_.path());
    previous_file_system_ = SetFileSystem(&file_system_);
    engine_.local_clock = &MarchSecond;
    engine_.user_settings = &settings_;
    engine_.display_mode = DisplayMode{1920, 1080, 60, 0, 0, 0};
  }
  // The renderer and file system are installed globally but are members here, so the previous ones
  // must be put back before the members are destroyed.
  ~EngineScreenshotTest() override {
    SetFileSystem(previous_file_system_);
    SetRenderer(previous_renderer_);
  }

  ScreenshotRequest Prepare(const char* path, bool super_sampled, bool apply_mode) {
    ScreenshotRequest request;
    // Leftover values show that preparing a request overwrites the path and countdown instead of
    // relying on a fresh request.
    request.path = "stale";
    request.countdown = 7;
    engine_.PrepareScreenshotRequest(request, path, super_sampled, apply_mode);
    return request;
  }

  test::TempDir temp_;
  DiskFileSystem file_system_;
  RecordingRenderer renderer_;
  TestUserSettings settings_;
  RecordingEngine engine_;
  Renderer* previous_renderer_ = nullptr;
  FileSystem* previous_file_system_ = nullptr;
};

TEST_F(EngineScreenshotTest, PathForms) {
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"shots/a.png", "$profile:shots/a.png"},
      {"C:/tmp/a.png", "C:/tmp/a.png"},
      {"C:\\tmp\\a.png", "C:\\tmp\\a.png"},
      {"$profile:x.png", "$profile:x.png"},
      {"/abs/a.png", "/abs/a.png"},
      {"\\share\\a.png", "\\share\\a.png"},
      {"./a.png", "./a.png"},
      // Shorter than 3 characters, or the first ':' not before a separator.
      {"a:", "$profile:a:"},
      {"ab:c", "$profile:ab:c"},
      {"ab:c:/d", "$profile:ab:c:/d"},
      {"", ""},
      {nullptr, ""},
      {"$screenshot", "$profile:screenshots/2024.03.02 13.05.09.007"},
  };
  for (const Case& c : cases) {
    ScreenshotRequest request = Prepare(c.given, false, true);
    // An empty path may have null data, which is treated as "" for the comparison.
    const char* path = request.path.data() != nullptr ? request.path.data() : "";
    EXPECT_STREQ(path, c.expected) << (c.given != nullptr ? c.given : "(null)");
    // An ordinary request starts at 2 and saves no mode, so its width stays 0; a super-sampled one
    // starts at 60.
    EXPECT_EQ(request.countdown, 2u);
    EXPECT_EQ(request.savedMode.width, 0u);
    EXPECT_EQ(request.width, 1920u);
    EXPECT_EQ(request.height, 1080u);
  }
  // Prepare was asked to apply a mode, but without super sampling there is none to switch to.
  EXPECT_TRUE(engine_.applied.empty());
}

TEST_F(EngineScreenshotTest, DefaultNameWithoutItsDirectoryWhenItCannotBeMade) {
  // The profile root is a file, so no folder can be made under it.
  file_system_.AddRoot("profile", temp_.Write("not_a_folder", "x"));
  const uint32_t first = GetLogHistory().GetEntryCount();
  engine_.RequestScreenshot("$screenshot");
  // The shot is still taken, under the bare time stamp without the $profile:screenshots/ prefix.
  ASSERT_EQ(engine_.saved.size(), 1u);
  EXPECT_EQ(engine_.saved[0].first, "2024.03.02 13.05.09.007");
  EXPECT_TRUE(AnyLineHas(LoggedSince(first),
                         "MakeScreenshot:: cannot create directory ($profile:screenshots/)"));
}

TEST_F(EngineScreenshotTest, RequestCapturesAtOnceAndHandsOverTheCopy) {
  engine_.RequestScreenshot("$screenshot");
  ASSERT_EQ(engine_.saved.size(), 1u);
  EXPECT_EQ(engine_.saved[0].first, "$profile:screenshots/2024.03.02 13.05.09.007");
  EXPECT_EQ(engine_.saved[0].second.pixels, renderer_.target_image->pixels);
  EXPECT_EQ(renderer_.copy_requests, 1u);
  EXPECT_TRUE(renderer_.last_copy_wait);
  EXPECT_TRUE(engine_.applied.empty());
  // Only the folder appears, since the overridden SaveScreenshot writes no file.
  EXPECT_EQ(temp_.List(), std::vector<std::string>{"screenshots"});
}

TEST_F(EngineScreenshotTest, SuperSampledSize) {
  struct Case {
    int32_t super_width;
    int32_t super_height;
    RenderOutputSize output;
    uint32_t width;
    uint32_t height;
  };
  // If both settings are nonzero they are used, with the width limited to 16384. If either is 0,
  // both are ignored: the height becomes 2160 and the width follows the shape of the output, so
  // 1280 x 1024 gives 2160 * 1280 / 1024 = 2700.
  const Case cases[] = {
      {20000, 10000, {1920, 1080}, 16384, 10000},
      {3000, 2000, {1920, 1080}, 3000, 2000},
      {-1, 16384, {1920, 1080}, 16384, 16384},  // taken as unsigned
      {0, 1200, {1920, 1080}, 3840, 2160},
      {1600, 0, {1280, 1024}, 2700, 2160},
      // Computed widths are limited too; an output of height 0 gives width 0.
      {0, 0, {40000, 1080}, 16384, 2160},
      {0, 0, {1920, 0}, 0, 2160},
      {0, 0, {0, 0}, 0, 2160},
  };
  for (const Case& c : cases) {
    settings_.SetVideo(c.super_width, c.super_height);
    renderer_.output_sizes[1] = c.output;
    ScreenshotRequest request = Prepare("shot", true, false);
    EXPECT_EQ(request.width, c.width) << c.super_width << " x " << c.super_height;
    EXPECT_EQ(request.height, c.height) << c.super_width << " x " << c.super_height;
    EXPECT_EQ(request.countdown, 60u);
    EXPECT_EQ(request.savedMode.width, 1920u);
  }
  // With apply_mode false the size is worked out and the old mode saved, but no switch happens.
  EXPECT_TRUE(engine_.applied.empty());

  // Without any settings the computed size applies.
  engine_.user_settings = nullptr;
  renderer_.output_sizes[1] = {1920, 1080};
  ScreenshotRequest request = Prepare("shot", true, false);
  EXPECT_EQ(request.width, 3840u);
  EXPECT_EQ(request.height, 2160u);
}

TEST_F(EngineScreenshotTest, SuperSampledCountdownCapturesOnThe59thCallAndRestoresTheMode) {
  settings_.SetVideo(0, 0);
  ScreenshotRequest request = Prepare("$screenshot", true, true);
  EXPECT_EQ(request.path.data(),
            std::string("$profile:screenshots/2024.03.02 13.05.09.007(super)"));
  // The larger mode is applied while the request is being prepared, before the first countdown
  // call.
  ASSERT_EQ(engine_.applied.size(), 1u);
  EXPECT_EQ(engine_.applied[0].width, 3840u);
  EXPECT_EQ(engine_.applied[0].height, 2160u);
  EXPECT_EQ(engine_.applied[0].kind, 1u);
  EXPECT_EQ(engine_.applied[0].refresh_rate, 60u);  // the rest of the mode is kept

  // The countdown starts at 60, so 58 calls bring it to 2 and the 59th captures. The calls after
  // that must neither capture again nor switch the mode again, and the countdown must stop at 0
  // without wrapping round.
  for (int call = 1; call <= 62; ++call) {
    const bool captured = engine_.TakeScreenshotCountdown(request);
    EXPECT_EQ(captured, call == 59) << call;
    EXPECT_EQ(engine_.saved.size(), call >= 59 ? 1u : 0u) << call;
    EXPECT_EQ(engine_.applied.size(), call >= 59 ? 2u : 1u) << call;
  }
  EXPECT_EQ(request.countdown, 0u);
  EXPECT_EQ(engine_.applied[1].width, 1920u);
  EXPECT_EQ(engine_.applied[1].kind, 0u);
  EXPECT_EQ(engine_.display_mode.width, 1920u);
}

TEST_F(EngineScreenshotTest, FailedCopyIsReportedAndTheModeStillRestored) {
  // With no target image the recording renderer has nothing to copy, so the capture fails.
  renderer_.target_image.reset();
  settings_.SetVideo(800, 600);
  ScreenshotRequest request = Prepare("a.png", true, true);
  request.countdown = 2;  // straight to the capture call
  const uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_FALSE(engine_.TakeScreenshotCountdown(request));
  EXPECT_TRUE(engine_.saved.empty());
  // The first entry is the 800 x 600 mode from Prepare, the second the restored 1920 x 1080. A
  // failed capture must not leave the display in the screenshot mode.
  ASSERT_EQ(engine_.applied.size(), 2u);
  EXPECT_EQ(engine_.applied[1].width, 1920u);
  EXPECT_TRUE(
      AnyLineHas(LoggedSince(first), "Screenshot cannot be done, copy of render target failed"));

  // Without a renderer the copy fails the same way.
  SetRenderer(nullptr);
  engine_.RequestScreenshot("b.png");
  EXPECT_TRUE(engine_.saved.empty());
}

TEST(ScriptScreenshotPathTest, OnlyTheDefaultNameRelativeNamesAndProfilePaths) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // Accepted are the exact name $screenshot, relative names, and $profile: followed by a name. A
  // ".." part is refused with either slash, as are other $ names, absolute paths, a leading "./"
  // and a colon outside the $profile: prefix. The prefix must match in case.
  const Case cases[] = {
      {"$screenshot", true},
      {"shot.png", true},
      {"shots/a.png", true},
      {"shots\\a.png", true},
      {"$profile:shots/a.png", true},
      {nullptr, false},
      {"", false},
      {"$profile:", false},
      {"$profile:../a.png", false},
      {"$profile:shots/..\\..\\a.png", false},
      {"shots/../../a.png", false},
      {"$saves:a.png", false},
      {"$PROFILE:a.png", false},
      {"$screenshots", false},
      {"/tmp/a.png", false},
      {"\\\\host\\a.png", false},
      {"./a.png", false},
      {"C:/a.png", false},
      {"ab:c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsScriptScreenshotPath(c.path), c.accepted) << (c.path ? c.path : "(null)");
  }
}

TEST_F(EngineScreenshotTest, ScriptFormRefusesWithAnErrorAndTakesNothing) {
  const uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_FALSE(engine_.RequestScriptScreenshot("/etc/shot.png"));
  EXPECT_TRUE(engine_.saved.empty());
  // The path is checked before the renderer is asked for a copy.
  EXPECT_EQ(renderer_.copy_requests, 0u);
  EXPECT_TRUE(AnyLineHas(LoggedSince(first), "'/etc/shot.png' refused"));

  EXPECT_TRUE(engine_.RequestScriptScreenshot("shot.png"));
  ASSERT_EQ(engine_.saved.size(), 1u);
  // An accepted relative name gets the same $profile: prefix as in an ordinary request.
  EXPECT_EQ(engine_.saved[0].first, "$profile:shot.png");
}

}  // namespace
}  // namespace tsr
