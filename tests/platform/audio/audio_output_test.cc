/*
 * Drives three audio outputs, an in-memory recorder, a WAV writer and SDL, with render callbacks
 * and checks what comes out. The callback is handed over in Open, and blocks are pulled from it
 * once the output is started: by Pump on the test's own thread, or by an output that runs by
 * itself. The self-running cases count blocks in atomics and wait for a few before they stop or
 * close the output.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio_output_recording.h"
#include "platform/audio/audio_output_sdl.h"
#include "platform/audio/audio_output_wav_file.h"
#include "platform/audio_output.h"
#include "support/files/temp_dir.h"
#include "support/media/wav_reader.h"

namespace tsr {
namespace {

// A ramp that goes on across blocks: frame n holds n / 1000 on channel 0 and its negation on 1.
struct RampSource {
  // Kept between calls, so a block starts where the last one ended; the ramp falls back to 0 at
  // frame 1000.
  uint32_t next = 0;
  void operator()(float* frames, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, ++next) {
      frames[2 * i] = static_cast<float>(next % 1000) / 1000.0f;
      frames[2 * i + 1] = -frames[2 * i];
    }
  }
};

TEST(AudioOutputTest, InstallingReturnsThePreviousOutput) {
  RecordingAudioOutput a;
  RecordingAudioOutput b;
  EXPECT_EQ(SetAudioOutput(&a), nullptr);
  EXPECT_EQ(SetAudioOutput(&b), &a);
  EXPECT_EQ(GetAudioOutput(), &b);
  // Uninstalls b before it leaves scope, so no pointer to a dead local stays installed.
  EXPECT_EQ(SetAudioOutput(nullptr), &b);
}

TEST(AudioOutputTest, TheRecorderKeepsStartedBlocks) {
  RecordingAudioOutput recorder;
  EXPECT_FALSE(recorder.Open({48000, 0, 480}, RampSource{}));
  ASSERT_TRUE(recorder.Open({48000, 2, 480}, RampSource{}));
  EXPECT_EQ(recorder.Pump(3), 0u);  // not started
  ASSERT_TRUE(recorder.Start());
  EXPECT_EQ(recorder.Pump(3), 3u);
  ASSERT_EQ(recorder.samples().size(), 3u * 480 * 2);
  // Frame 500 lies in the second block (480 to 959), so 0.5 shows that the source kept its
  // position from one block to the next.
  EXPECT_FLOAT_EQ(recorder.samples()[2 * 500], 0.5f);
  recorder.Stop();
  EXPECT_EQ(recorder.Pump(1), 0u);
}

TEST(AudioOutputTest, TheWavFileHoldsWhatWasRenderedWithItsSizes) {
  test::TempDir dir("tsr_wav");
  const std::string path = dir.path() + "/out.wav";
  {
    WavFileAudioOutput wav(path);
    ASSERT_TRUE(wav.Open({44100, 2, 441}, RampSource{}));
    ASSERT_TRUE(wav.Start());
    ASSERT_TRUE(wav.Pump(10));
    wav.Close();
    // 10 blocks of 441 frames.
    EXPECT_EQ(wav.frames_written(), 4410u);
  }
  test::WavData data;
  ASSERT_TRUE(test::ReadWav(path, data));
  EXPECT_EQ(data.sample_rate, 44100u);
  EXPECT_EQ(data.channels, 2u);
  ASSERT_EQ(data.frames(), 4410u);
  // The tolerance is one step of a signed 16-bit sample.
  EXPECT_NEAR(data.At(250, 0), 0.25f, 1.0f / 32767);
  EXPECT_NEAR(data.At(250, 1), -0.25f, 1.0f / 32767);
}

TEST(AudioOutputTest, AWavFileCanBePacedByItsOwnThread) {
  test::TempDir dir("tsr_wav");
  const std::string path = dir.path() + "/paced.wav";
  // Declared before wav and so destroyed after it, as the callback holds a reference to it.
  std::atomic<uint32_t> blocks{0};
  WavFileAudioOutput wav(path);
  ASSERT_TRUE(wav.Open({48000, 2, 480}, [&](float* frames, uint32_t count) {
    std::fill(frames, frames + 2 * count, 0.0f);
    ++blocks;
  }));
  ASSERT_TRUE(wav.StartPaced());
  while (blocks.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Close comes before the file is read and the count compared, as blocks may still be rendered
  // until then.
  wav.Close();
  test::WavData data;
  ASSERT_TRUE(test::ReadWav(path, data));
  EXPECT_EQ(data.frames(), blocks.load() * 480);
}

TEST(AudioOutputTest, SdlOpensAndPullsUnderItsDummyDriver) {
  // Set before Open, since SDL reads the variable when it starts its audio subsystem.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudioOutput sdl;
  std::atomic<uint32_t> pulled{0};
  std::atomic<uint32_t> wrong_sizes{0};
  if (!sdl.Open({48000, 2, 480}, [&](float* frames, uint32_t count) {
        if (count != 480) ++wrong_sizes;
        std::fill(frames, frames + 2 * count, 0.0f);
        ++pulled;
      })) {
    GTEST_SKIP() << "SDL's dummy audio driver cannot open here";
  }
  EXPECT_STREQ(sdl.driver_name(), "dummy");
  ASSERT_TRUE(sdl.Start());
  // Bounded by the test's timeout: the dummy driver pulls in real time.
  while (pulled.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sdl.Stop();
  const uint32_t after_stop = pulled.load();
  // 50 ms is the length of five blocks of 480 frames at 48000 Hz, enough for a device that still
  // runs to raise the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pulled.load(), after_stop);
  EXPECT_EQ(wrong_sizes.load(), 0u);
  // Closed by hand: sdl is declared before the counters its callback refers to, so its destructor
  // runs after they are gone.
  sdl.Close();
}

}  // namespace
}  // namespace tsr
