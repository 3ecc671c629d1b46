/*
 * Renders small voice graphs and checks the samples that come out. A test writes create, connect
 * and start commands into the fixture's queue, flushes them towards the engine and then renders
 * blocks of 480 frames, either straight into a vector with RenderBlock or through a WAV file that
 * is read back and measured. Commands are only queued at first, so expectations on voices,
 * statuses and samples come after a flush. Rendered frames are interleaved stereo: frame n has its
 * left sample at index 2 * n and its right one at 2 * n + 1.
 */
#include "audio/mixer/voice_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/engine/voice_engine.h"
#include "platform/audio/audio_output_wav_file.h"
#include "support/files/temp_dir.h"
#include "support/media/voice_commands.h"
#include "support/media/wav_reader.h"

namespace tsr {
namespace {

using test::NewClient;

constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlock = 480;

struct Level {
  float peak = 0.0f;
  float rms = 0.0f;
};

// Covers the frames [from, to) of one channel. The range must not be empty, because the mean
// divides by to - from. The squares are summed in double so that adding up 48000 small terms loses
// no visible precision.
Level Measure(const test::WavData& wav, uint32_t channel, uint32_t from, uint32_t to) {
  Level level;
  double squares = 0.0;
  for (uint32_t i = from; i < to; ++i) {
    const float v = wav.At(i, channel);
    level.peak = std::max(level.peak, std::fabs(v));
    squares += double{v} * v;
  }
  level.rms = static_cast<float>(std::sqrt(squares / (to - from)));
  return level;
}

// The frequency from rising zero crossings, interpolated between samples.
double ZeroCrossingFrequency(const test::WavData& wav, uint32_t channel, uint32_t from,
                             uint32_t to) {
  // -1 means no crossing yet; real positions are never negative, so the sign test below is enough.
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (uint32_t i = from + 1; i < to; ++i) {
    const float a = wav.At(i - 1, channel);
    const float b = wav.At(i, channel);
    if (a < 0.0f && b >= 0.0f) {
      // The straight line from a to b meets zero at a / (a - b) of a frame: a = -0.25 and b = 0.75
      // give 0.25.
      const double at = (i - 1) + a / (a - b);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  // n crossings enclose n - 1 whole periods, so at least two crossings are needed for a meaningful
  // result.
  return (crossings - 1) * static_cast<double>(wav.sample_rate) / (last - first);
}

class VoiceMixerTest : public testing::Test {
 protected:
  // Hands the queued commands to the engine and executes them without rendering, so a test can
  // look at voices before the first block.
  void Drain() {
    queue_.Flush(0);
    engine_.ExecutePendingPages();
  }

  // Output 1 (stereo), submix 2 (stereo) into it, and a mono generator 3 at `volume` playing a
  // sine of `hertz` into the submix.
  void BuildToneGraph(float volume, uint32_t hertz) {
    test::CreateOutput(queue_, 1, kRate, 2);
    test::CreateSubmix(queue_, 2, kRate, 2);
    // The last argument is in hundredths of a hertz: 440 becomes 44000, and the tone is measured
    // at 440 Hz below.
    test::CreateGenerator(queue_, 3, kRate, 1, NewClient(), volume, hertz * 100);
    test::Connect(queue_, 2, 1);
    test::Connect(queue_, 3, 2);
    test::VoiceCommand(queue_, kOpStart, 3);
  }

  // Plays `blocks` blocks into a WAV file and reads it back; `between` runs before each block.
  test::WavData PlayToWav(uint32_t blocks, const std::function<void(uint32_t)>& between = {}) {
    const std::string path = dir_.path() + "/tone.wav";
    WavFileAudioOutput wav(path);
    EXPECT_TRUE(wav.Open({kRate, 2, kBlock}, [&](float* frames, uint32_t count) {
      engine_.RenderBlock(frames, count);
    }));
    EXPECT_TRUE(wav.Start());
    for (uint32_t b = 0; b < blocks; ++b) {
      // The order places a command exactly: what `between` queues for block b is flushed before
      // that block is pumped. An empty std::function would throw if called, hence the test.
      if (between) between(b);
      queue_.Flush(0);
      EXPECT_TRUE(wav.Pump(1));
    }
    wav.Close();
    test::WavData data;
    EXPECT_TRUE(test::ReadWav(path, data));
    return data;
  }

  test::TempDir dir_{"tsr_mixer"};
  VoiceEngine engine_{{kRate, 2, kBlock}};
  // Holds a pointer to engine_, so it is declared after it and destroyed before it.
  AudioCommandQueue queue_{&engine_};
};

TEST_F(VoiceMixerTest, A440HzToneThroughAStereoSubmix) {
  BuildToneGraph(0.5f, 440);
  const test::WavData wav = PlayToWav(100);
  // 100 blocks of 480 frames are 48000 frames, one second.
  ASSERT_EQ(wav.frames(), kRate);
  for (uint32_t c = 0; c < 2; ++c) {
    const Level level = Measure(wav, c, 0, kRate);
    // Mono into stereo scales each side by 0.7071, so the peak is 0.5 * 0.7071 = 0.3536. A sine's
    // RMS is its peak divided by the square root of 2, which gives 0.25.
    EXPECT_NEAR(level.peak, 0.3536f, 0.001f);
    EXPECT_NEAR(level.rms, 0.25f, 0.001f);
    EXPECT_NEAR(ZeroCrossingFrequency(wav, c, 0, kRate), 440.0, 0.5);
  }
}

TEST_F(VoiceMixerTest, ALinearFadeOutHalvesTheLevelHalfwayAndThenSilences) {
  BuildToneGraph(0.5f, 440);
  const test::WavData wav = PlayToWav(100, [&](uint32_t block) {
    // Block 50 starts at frame 24000. A fade of 100 ms lasts 4800 frames, so it is halfway at
    // frame 26400 and done at 28800, where exact silence is expected.
    if (block == 50) test::StartFade(queue_, 3, 1, 1, 100);
  });
  const Level before = Measure(wav, 0, 12000, 24000);
  // Around 0.55 s: one 440 Hz period either side.
  const Level halfway = Measure(wav, 0, 26400 - 55, 26400 + 55);
  EXPECT_NEAR(halfway.peak / before.peak, 0.5f, 0.05f);
  EXPECT_EQ(Measure(wav, 0, 28800, kRate).peak, 0.0f);
  EXPECT_EQ(Measure(wav, 1, 28800, kRate).peak, 0.0f);
}

TEST_F(VoiceMixerTest, SourcesResampleTheirBuffersAndReportEachEnd) {
  // A 16-bit ramp at 24 kHz, played at 48 kHz: every second output frame lies halfway.
  std::vector<int16_t> ramp(480);
  // The largest value is 479 * 64 = 30656, which still fits in 16 bits.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 64);
  auto* status = new VoiceStatus();
  test::CreateOutput(queue_, 1, kRate, 2);
  test::CreateSource(queue_, 2, 24000, 1, reinterpret_cast<uint64_t>(status));
  test::Connect(queue_, 2, 1);
  BufferDescriptor buffer{};
  // The descriptor carries a bare address, so the vector must stay alive and unresized while the
  // voice may read it.
  buffer.data = reinterpret_cast<uint64_t>(ramp.data());
  buffer.byte_count = static_cast<uint32_t>(ramp.size() * 2);
  buffer.flags = kBufferEndOfStream;
  for (int i = 0; i < 2; ++i) {
    ++status->buffers_in_flight;
    test::SubmitBuffer(queue_, 2, buffer);
  }
  test::VoiceCommand(queue_, kOpStart, 2);
  Drain();
  EXPECT_EQ(status->buffers_queued, 2u);

  std::vector<float> out(kBlock * 2);
  engine_.RenderBlock(out.data(), kBlock);
  // One ramp step as a float sample, times the mono to stereo gain. Output frame 100 falls on
  // source frame 50, and frame 101 on 50.5.
  const float step = 64.0f / 32768.0f * 0.70710677f;
  EXPECT_NEAR(out[2 * 100], 50 * step, 1e-6f);
  EXPECT_NEAR(out[2 * 101], 50.5f * step, 1e-6f);
  EXPECT_NEAR(out[2 * 101 + 1], 50.5f * step, 1e-6f);
  // 480 frames at half speed fill two blocks; the buffer ends when the third needs a frame.
  engine_.RenderBlock(out.data(), kBlock);
  EXPECT_EQ(status->buffers_queued, 2u);
  engine_.RenderBlock(out.data(), kBlock);
  EXPECT_EQ(status->buffers_queued, 1u);
  EXPECT_EQ(static_cast<SourceVoice*>(engine_.FindVoice(2))->queued_buffers(), 1u);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);  // the second buffer starts over
  engine_.RenderBlock(out.data(), kBlock);
  // The second buffer fills the third and fourth blocks, so it ends only when the fifth asks for a
  // frame.
  engine_.RenderBlock(out.data(), kBlock);
  EXPECT_EQ(status->buffers_queued, 0u);
  EXPECT_EQ(out[0], 0.0f);
}

// Destroys its voice when a buffer ends, as a client that is done with the voice may.
class DestroyingCallback : public VoiceCallback {
 public:
  void OnBufferEnd(const BufferDescriptor*) override {
    ++ends;
    // Runs inside RenderBlock, while the engine is still mixing the voice. Both pointers must be
    // set before the first block that can end a buffer.
    engine->DestroyVoice(voice);
  }
  void OnVoiceDestroyed() override { ++destroyed; }
  VoiceEngine* engine = nullptr;
  Voice* voice = nullptr;
  int ends = 0;
  int destroyed = 0;
};

TEST_F(VoiceMixerTest, ASourceDestroyedByItsBufferEndGoesWhenTheBlockIsMixed) {
  std::vector<int16_t> samples(100, 8192);
  auto* status = new VoiceStatus();
  test::CreateOutput(queue_, 1, kRate, 2);
  test::CreateSource(queue_, 2, kRate, 1, reinterpret_cast<uint64_t>(status));
  test::Connect(queue_, 2, 1);
  BufferDescriptor buffer{};
  buffer.data = reinterpret_cast<uint64_t>(samples.data());
  buffer.byte_count = static_cast<uint32_t>(samples.size() * 2);
  ++status->buffers_in_flight;
  test::SubmitBuffer(queue_, 2, buffer);
  test::VoiceCommand(queue_, kOpStart, 2);
  Drain();
  DestroyingCallback callback;
  callback.engine = &engine_;
  // The voice exists only once Drain has executed the create command.
  callback.voice = engine_.FindVoice(2);
  callback.voice->AddCallback(&callback);
  std::vector<float> out(kBlock * 2);
  // The buffer's 100 frames run out inside this block of 480. When the call returns, the voice
  // must be gone and its destruction reported once.
  engine_.RenderBlock(out.data(), kBlock);
  EXPECT_EQ(callback.ends, 1);
  EXPECT_EQ(callback.destroyed, 1);
  EXPECT_EQ(engine_.FindVoice(2), nullptr);
  EXPECT_TRUE(engine_.source_voices().empty());
  // The block the voice ended in was mixed whole: its 100 frames, then silence.
  EXPECT_GT(out[2 * 50], 0.0f);
  EXPECT_EQ(out[2 * 200], 0.0f);
}

TEST_F(VoiceMixerTest, ALoopRepeatsUntilItsCountRunsOut) {
  std::vector<float> samples = {0.1f, 0.2f, 0.3f, 0.4f};
  auto* status = new VoiceStatus();
  test::CreateOutput(queue_, 1, kRate, 1);
  test::CreateSource(queue_, 2, kRate, 1, reinterpret_cast<uint64_t>(status), kSampleFormatFloat);
  test::Connect(queue_, 2, 1);
  BufferDescriptor buffer{};
  buffer.data = reinterpret_cast<uint64_t>(samples.data());
  // Four floats of 4 bytes.
  buffer.byte_count = 16;
  buffer.loop_begin = 1;
  buffer.loop_length = 2;
  // The count is of repeats after the first pass: 0.2, 0.3 is heard three times, then the buffer
  // goes on to 0.4. Mono into a mono output is not scaled, so the samples come out unchanged.
  buffer.loop_count = 2;
  ++status->buffers_in_flight;
  test::SubmitBuffer(queue_, 2, buffer);
  test::VoiceCommand(queue_, kOpStart, 2);
  Drain();
  std::vector<float> out(kBlock * 2);
  engine_.RenderBlock(out.data(), kBlock);
  // The device has two channels, the output voice one: the second stays silent.
  const std::vector<float> expected = {0.1f, 0.2f, 0.3f, 0.2f, 0.3f, 0.2f, 0.3f, 0.4f, 0.0f};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], 0.0f);
  }
}

TEST_F(VoiceMixerTest, SmoothedGainsRampOverOneBlock) {
  test::CreateOutput(queue_, 1, kRate, 2);
  test::CreateGenerator(queue_, 2, kRate, 2, NewClient(), 0.0f, 0, 1);  // square at 0 Hz: +1
  test::Connect(queue_, 2, 1);
  test::VoiceCommand(queue_, kOpStart, 2);
  // The generator was created at volume 0, so this change is what the first block has to ramp.
  queue_.Write(0, kOpSetVolume, SetVolumeArgs{2, 1.0f});
  Drain();
  std::vector<float> out(kBlock * 2);
  engine_.RenderBlock(out.data(), kBlock);
  // Frame n has the gain (n + 1) / 480: 1/480 at frame 0, 240/480 = 0.5 at frame 239 and 1 at
  // frame 479. The stereo source has no 0.7071 factor.
  EXPECT_NEAR(out[0], 1.0f / kBlock, 1e-6f);
  EXPECT_NEAR(out[2 * 239], 0.5f, 1e-6f);
  EXPECT_NEAR(out[2 * 479 + 1], 1.0f, 1e-6f);
  engine_.RenderBlock(out.data(), kBlock);
  EXPECT_EQ(out[0], 1.0f);
}

}  // namespace
}  // namespace tsr
