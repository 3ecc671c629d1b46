/*
 * Tests how a video widget turns a name into a file path, opens that file and plays its frames.
 * The fixture installs an in-memory file system as the current one and gives the widget a clock
 * that the tests move by hand, so neither the disk nor real time matters. The playback tests store
 * bytes under a path, call LoadVideo and Play, then move the clock before each Draw. What was
 * shown is read back from the frame texture, while refusals and damage are read from the captured
 * log.
 */
#include "widgets/library/video/video_widget.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/software_texture.h"
#include "platform/video/video_decoder.h"
#include "reflection/containers/base_container.h"
#include "support/files/memory_file.h"
#include "support/media/solid_video.h"
#include "support/process/capture_log.h"
#include "widgets/library/video/video_path.h"

namespace tsr {
namespace {

// Serves files by path from memory and records every path asked for.
class RecordingFileSystem final : public FileSystem {
 public:
  std::unique_ptr<FileSystemFile> OpenById(uint32_t, uint32_t, uint32_t) override {
    // A marker in place of a path: opened is compared as a whole, so an open by id would fail
    // those comparisons.
    opened.push_back("<id>");
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase& path, uint32_t mode,
                                             uint32_t options) override {
    return OpenByPath(path.data(), mode, options);
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char* path, uint32_t, uint32_t) override {
    // Recorded before the lookup, so a path with no file behind it still appears in opened.
    opened.emplace_back(path);
    auto found = files.find(path);
    if (found == files.end()) return nullptr;
    return std::make_unique<test::MemoryFile>(found->second);
  }
  bool ResolvePath(StringView, char*, uint32_t) override { return false; }

  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> opened;
};

using test::SolidVideo;
constexpr const auto& kColours = test::kSolidVideoColours;

// Which of the four colours the centre of the shown frame is nearest to; -1 for none shown.
int ShownColour(const VideoWidget& video) {
  const SoftwareTexture* frame = video.GetFrameTexture();
  if (frame == nullptr) return -1;
  // Row 24, column 32 of rows 64 pixels long, which is index 1568. The index is tied to the frame
  // size of the test video.
  const uint32_t pixel = frame->GetPixels()[24 * 64 + 32];
  int best = -1;
  // Larger than any real distance: three channels give at most 3 * 255 * 255 = 195075.
  int best_distance = 1 << 30;
  for (int i = 0; i < 4; ++i) {
    int distance = 0;
    // Shifts 0, 8 and 16 compare the three low bytes and leave the top one out. Taking the nearest
    // colour instead of an equal one tolerates small decoding differences.
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((pixel >> shift) & 0xFF) -
                    static_cast<int>((kColours[i] >> shift) & 0xFF);
      distance += d * d;
    }
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// Kept at namespace scope because the clock is a plain function without state of its own. The
// value outlives a test, so the fixture sets it back to 0.
double now_ms = 0.0;
double TestClock() {
  return now_ms;
}

class VideoWidgetTest : public testing::Test {
 protected:
  // files_ is declared before previous_, so it is already built when its address is handed over
  // here.
  VideoWidgetTest() : previous_(SetFileSystem(&files_)) {
    now_ms = 0.0;
    video_.SetClock(&TestClock);
  }
  // Runs before the members are destroyed, so files_ is no longer the current file system when it
  // goes away.
  ~VideoWidgetTest() override { SetFileSystem(previous_); }

  RecordingFileSystem files_;
  FileSystem* previous_;
  VideoWidget video_;
};

TEST(VideoPathTest, NamesBecomeWmvFilesOfTheEngineFileSystemOrAreRefused) {
  struct Case {
    std::string_view name;
    const char* path;  // null: refused
  } const kCases[] = {
      {"videos/intro", "videos/intro.wmv"},
      {"videos/intro.avi", "videos/intro.wmv"},
      {"a.b/c", "a.b/c.wmv"},
      {"$profile:videos/x.bik", "$profile:videos/x.wmv"},
      {"../x", nullptr},
      {"videos/../../x", nullptr},
      {"/x/v", nullptr},
      {"\\x\\v", nullptr},
      {"C:\\v", nullptr},
      {"http://h/v", nullptr},
      {std::string_view("a\0b", 3), nullptr},
      {"", nullptr},
  };
  for (const Case& c : kCases) {
    std::string path;
    // A refusal must also leave path empty. The row with the embedded zero byte gives its length
    // of 3, as the text would otherwise end at that byte.
    EXPECT_EQ(DeriveVideoPath(c.name, path), c.path != nullptr) << c.name;
    EXPECT_EQ(path, c.path != nullptr ? c.path : "") << c.name;
  }
  std::string path;
  EXPECT_FALSE(DeriveVideoPath(std::string(300, 'v'), path));
  // The extension takes 4 characters: 252 + 4 = 256 is refused, while 251 + 4 = 255 still fits.
  EXPECT_FALSE(DeriveVideoPath(std::string(252, 'v'), path)) << "no room left for the extension";
  EXPECT_TRUE(DeriveVideoPath(std::string(251, 'v'), path));
}

TEST_F(VideoWidgetTest, RefusedNamesOpenNothingAndAreLoggedAsErrors) {
  for (std::string_view name :
       {std::string_view("../x"), std::string_view("/x/v"), std::string_view("C:\\v"),
        std::string_view("http://h/v"), std::string_view("a\0b", 3)}) {
    // LoadVideo returns 1 for a refused name as well, so the refusal has to be read from the log
    // and from the empty list of opened paths.
    const std::string log = test::CaptureLog([&] { EXPECT_EQ(video_.LoadVideo(name), 1); });
    EXPECT_NE(log.find("(E): VideoWidget: video name refused"), std::string::npos) << log;
  }
  const std::string log =
      test::CaptureLog([&] { EXPECT_EQ(video_.LoadVideo(std::string(300, 'v')), 1); });
  EXPECT_NE(log.find("(E): VideoWidget: video name refused"), std::string::npos) << log;
  EXPECT_TRUE(files_.opened.empty());

  // An accepted name whose file does not exist: one open is tried, under the derived path, and no
  // player results.
  test::CaptureLog([&] { video_.LoadVideo("videos/intro"); });
  EXPECT_EQ(files_.opened, std::vector<std::string>{"videos/intro.wmv"});
  EXPECT_FALSE(video_.HasPlayer());
}

TEST_F(VideoWidgetTest, LayoutFlagsAndCommands) {
  VideoWidgetClass kind("VideoWidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> source = kind.CreateContainer(ResourceName());
  source->SetValueFromText(VideoWidgetClass::mode_index, "2");
  source->SetValueFromText(VideoWidgetClass::filter_index, "0");
  RefPtr<Widget> made(kind.CreateWidget());
  made->LoadFromSource(source.Get());
  // The mask covers the flags the display settings may touch, so the comparison also shows that
  // NOWRAP, STRETCH and both flips stay clear by default. Mode 2 accounts for BLEND with ADDITIVE,
  // filter 0 for NOFILTER.
  const uint32_t display = WidgetFlags::BLEND | WidgetFlags::ADDITIVE | WidgetFlags::NOFILTER |
                           WidgetFlags::NOWRAP | WidgetFlags::STRETCH | WidgetFlags::FLIPU |
                           WidgetFlags::FLIPV;
  EXPECT_EQ(made->GetFlags() & display,
            WidgetFlags::BLEND | WidgetFlags::ADDITIVE | WidgetFlags::NOFILTER);

  files_.files["clip.wmv"] = SolidVideo();
  EXPECT_EQ(video_.LoadVideo("clip"), 1);
  EXPECT_EQ(video_.Play(VideoWidget::kCommandIsPlaying), 0);
  EXPECT_EQ(video_.Play(VideoWidget::kCommandPlay), 0);
  EXPECT_EQ(video_.Play(VideoWidget::kCommandIsPlaying), 1);
  now_ms = 1234.0;
  EXPECT_EQ(video_.Play(VideoWidget::kCommandPosition), 1234) << "no rewind: from time 0";
  video_.Play(VideoWidget::kCommandRewind);
  // The rewind at 1234 became the new start, so the position is 1500 - 1234 = 266. No Draw happens
  // in this test: the position follows the clock alone.
  now_ms = 1500.0;
  EXPECT_EQ(video_.Play(VideoWidget::kCommandPosition), 266);
  video_.Play(VideoWidget::kCommandStop);
  EXPECT_EQ(video_.Play(VideoWidget::kCommandIsPlaying), 0);
  EXPECT_EQ(video_.Play(99), 0);
}

TEST_F(VideoWidgetTest, FramesPlayInTurnOnTheClockAndRepeatRestarts) {
  files_.files["clip.wmv"] = SolidVideo();
  video_.LoadVideo("clip.wmv");
  ASSERT_TRUE(video_.HasPlayer());
  video_.Play(VideoWidget::kCommandRepeat);
  video_.Play(VideoWidget::kCommandPlay);
  struct Step {
    double ms;
    // The steps fit four frames of 100 ms each. At 420 the clip has run out and starts over with
    // colour 0; 530 is 110 ms after that draw and 130 ms after the end at 400, so colour 1 is due
    // from either starting point.
    int colour;
  } const kSteps[] = {{0, 0}, {50, 0}, {100, 1}, {250, 2}, {350, 3}, {420, 0}, {530, 1}};
  for (const Step& step : kSteps) {
    now_ms = step.ms;
    video_.Draw(nullptr);
    EXPECT_EQ(ShownColour(video_), step.colour) << "at " << step.ms << " ms";
  }
  EXPECT_TRUE(video_.IsPlaying());

  // Without repeat the video stops after its last frame, which stays shown.
  VideoWidget once;
  once.SetClock(&TestClock);
  once.LoadVideo("clip");
  // Play starts at 1000, so the draws fall at 0, 350 and 420 ms of the clip: first frame, last
  // frame, past the end.
  now_ms = 1000.0;
  once.Play(VideoWidget::kCommandPlay);
  for (double ms : {1000.0, 1350.0, 1420.0}) {
    now_ms = ms;
    once.Draw(nullptr);
  }
  EXPECT_FALSE(once.IsPlaying());
  EXPECT_EQ(ShownColour(once), 3);
}

// Damaged files stop playback with at most one logged error, and never read out of bounds.
TEST_F(VideoWidgetTest, DamagedFilesStopPlaybackCleanly) {
  const std::vector<uint8_t> good = SolidVideo();
  std::vector<std::vector<uint8_t>> damaged = {
      {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)},
      {good.begin(), good.end() - 5}};
  for (size_t step : {size_t{17}, size_t{97}}) {
    std::vector<uint8_t> flipped = good;
    // Inverts every 17th or 97th byte but leaves the first 64 alone, so the damage begins after
    // the start of the file.
    for (size_t i = 64; i < flipped.size(); i += step) flipped[i] ^= 0xFF;
    damaged.push_back(flipped);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    files_.files["bad.wmv"] = damaged[i];
    // The same widget loads each damaged file in turn, so the clock goes back to 0 for each.
    now_ms = 0.0;
    const std::string log = test::CaptureLog([&] {
      video_.LoadVideo("bad");
      video_.Play(VideoWidget::kCommandPlay);
      // Far apart: a damaged frame rate must not keep the video going either.
      for (int frame = 0; frame < 20; ++frame) {
        now_ms += 60000.0;
        video_.Draw(nullptr);
      }
    });
    // A file that does not open leaves no player (PLAY only sets the script's flag then).
    EXPECT_FALSE(video_.HasPlayer() && video_.IsPlaying()) << i;
    size_t errors = 0;
    for (size_t at = log.find("stopped"); at != std::string::npos;
         at = log.find("stopped", at + 1)) {
      ++errors;
    }
    EXPECT_LE(errors, 1u) << i;
  }
}

// A file that opens but holds no picture (its header alone) would be rewound and read again for
// ever with repeat on: it stops with one logged error instead.
TEST_F(VideoWidgetTest, AVideoWithoutFramesStopsInsteadOfRepeating) {
  const std::vector<uint8_t> good = SolidVideo();
  // Finds the shortest prefix the decoder accepts by growing it one byte at a time; that prefix
  // becomes the file without pictures.
  size_t header = 1;
  std::string error;
  while (header < good.size() &&
         VideoDecoder::Open(MakeMemoryVideoSource({good.begin(), good.begin() + header}), &error) ==
             nullptr) {
    ++header;
  }
  // Also fails if no prefix opened, because the loop then ends with header equal to good.size().
  ASSERT_LT(header, good.size() / 2);
  files_.files["empty.wmv"] = {good.begin(), good.begin() + header};
  const std::string log = test::CaptureLog([&] {
    video_.LoadVideo("empty");
    ASSERT_TRUE(video_.HasPlayer());
    video_.Play(VideoWidget::kCommandRepeat);
    video_.Play(VideoWidget::kCommandPlay);
    for (int frame = 0; frame < 3; ++frame) {
      now_ms += 100.0;
      video_.Draw(nullptr);
    }
  });
  EXPECT_FALSE(video_.IsPlaying());
  EXPECT_FALSE(video_.HasPlayer()) << "nothing is read again";
  EXPECT_EQ(video_.GetFrameTexture(), nullptr);
  size_t errors = 0;
  // The first search wants the exact message, the later ones accept any error of the widget, so a
  // second error with other wording would be counted too.
  for (size_t at = log.find("(E): VideoWidget: playback of 'empty.wmv' stopped");
       at != std::string::npos; at = log.find("(E): VideoWidget", at + 1)) {
    ++errors;
  }
  EXPECT_EQ(errors, 1u) << log;
}

}  // namespace
}  // namespace tsr
