/*
 * Checks how voice commands are decoded from pages and applied to the engine's voices. A test
 * writes opcodes with argument structs into a queue, flushes it to the engine, has the engine
 * execute the pending pages, and then inspects the voices. The page tests skip the queue and lay
 * out the bytes by hand, to see where reading stops. Commands take effect in the order written,
 * and a voice can be looked up once the page that creates it has run.
 */
#include "audio/engine/command_handlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/command_page_pool.h"
#include "audio/engine/voice_engine.h"
#include "support/media/voice_commands.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

using test::NewClient;

// Gives each test a 44100 Hz stereo engine and a queue that feeds it. Expectations about voices
// are valid after Drain; until then the commands are just bytes in a page.
class CommandHandlersTest : public testing::Test {
 protected:
  // Flush hands over the pages of queue slot 0, the slot the tests write to, and the engine then
  // runs them on the calling thread. Nothing is concurrent here, so state can be read as soon as
  // this returns.
  void Drain() {
    queue_.Flush(0);
    engine_.ExecutePendingPages();
  }

  // The cast is unchecked: T must be the kind the test created under this id, or the base Voice.
  // An unknown id gives null.
  template <class T>
  T* Get(uint32_t id) {
    return static_cast<T*>(engine_.FindVoice(id));
  }

  // Declared before the queue, which holds a pointer to it; members are destroyed in reverse
  // order, so the engine outlives the queue.
  VoiceEngine engine_{{44100, 2, 441}};
  AudioCommandQueue queue_{&engine_};
};

TEST_F(CommandHandlersTest, EveryOpcodeConsumesItsArgumentBlock) {
  // Unknown voice ids: every command does nothing but must still step over its arguments.
  for (uint32_t opcode = 0; opcode < kVoiceOpcodeCount; ++opcode) {
    SCOPED_TRACE(opcode);
    // A new engine per opcode keeps a voice made by one creation command from changing what a
    // later opcode does.
    VoiceEngine engine({48000, 2, 480});
    auto page = std::unique_ptr<AudioCommandPage, void (*)(AudioCommandPage*)>(
        AllocateCommandPage(), FreeCommandPage);
    std::vector<uint8_t> args(kVoiceCommandArgBytes[opcode], 0);
    // Pointers stay null; the id follows a pointer or opens the block.
    const bool pointer_first =
        opcode <= 3 || (opcode >= 11 && opcode <= 14) || opcode == 28 || opcode == 29;
    // The id sits after an 8-byte pointer, after 40 bytes of buffer description, or at the front.
    // The listener and output mode commands carry no voice id, so their blocks stay zero.
    const size_t id_at = pointer_first ? 8 : (opcode == kOpSubmitBuffer ? 40 : 0);
    if (opcode != kOpSetListener && opcode != kOpSetOutputMode && opcode < kOpNop34) {
      std::memset(args.data() + id_at, 0x5A, 4);
    }
    std::memcpy(page->payload, &opcode, 4);
    std::memcpy(page->payload + 4, args.data(), args.size());
    // A command is a 4-byte opcode followed directly by its arguments, so the page ends exactly
    // where this one command does.
    page->write_offset = 4 + static_cast<uint32_t>(args.size());
    page->command_count = 1;
    test::CaptureLog([&] { engine.ExecutePage(page.get()); });
    // Reading one byte too few or too many would make the next opcode on a real page start in the
    // wrong place.
    EXPECT_EQ(page->read_offset, 4 + kVoiceCommandArgBytes[opcode]);
  }
  // The expected sizes are indexed by opcode, 37 entries for opcodes 0 to 36. They are spelled out
  // so that a changed entry in the engine's table fails here.
  const uint32_t sizes[] = {32, 32, 32, 24, 4, 8, 40, 8, 8, 12, 16, 16, 16, 16, 16, 4, 8,  8, 8,
                            8,  48, 12, 24, 4, 4, 4,  4, 4, 16, 16, 28, 48, 4,  4,  4, 28, 4};
  EXPECT_TRUE(std::equal(std::begin(sizes), std::end(sizes), kVoiceCommandArgBytes));
}

TEST_F(CommandHandlersTest, APageEndsAtAnUnknownOpcodeOrACommandPastItsBytes) {
  auto page = std::unique_ptr<AudioCommandPage, void (*)(AudioCommandPage*)>(AllocateCommandPage(),
                                                                             FreeCommandPage);
  // One past the last opcode, 36.
  const uint32_t unknown = 37;
  std::memcpy(page->payload, &unknown, 4);
  // 36 bytes follow the opcode. With no known argument size there is no way to find the next
  // command, so reading must stop at offset 4 and leave them untouched.
  page->write_offset = 40;
  std::string log = test::CaptureLog([&] { engine_.ExecutePage(page.get()); });
  EXPECT_EQ(page->read_offset, 4u);
  EXPECT_NE(log.find("Unknown voice command 37"), std::string::npos);

  const uint32_t submit = kOpSubmitBuffer;
  // The same page is used again; the first run left the read offset at 4.
  page->read_offset = 0;
  std::memcpy(page->payload, &submit, 4);
  // After the opcode 16 bytes remain. The size is checked before the arguments are read, so the
  // offset again stays at 4.
  page->write_offset = 20;  // 48 bytes of arguments do not fit
  log = test::CaptureLog([&] { engine_.ExecutePage(page.get()); });
  EXPECT_EQ(page->read_offset, 4u);
  EXPECT_NE(log.find("runs past its page"), std::string::npos);
}

TEST_F(CommandHandlersTest, CreationDerivesBlockSizesAndClampsRatios) {
  test::CreateOutput(queue_, 1, 44100, 2);
  CreateSourceVoiceArgs source{};
  // A source voice takes over its status block and frees it. That is why voice 4 below gets a new
  // one: sharing this one would free it twice.
  source.status = NewClient();
  source.id = 2;
  source.sample_rate = 48000;
  source.volume = 0.25f;
  source.frequency_ratio = 9.0f;
  source.period_ms = 20;
  source.sample_format = 3;
  source.channels = 2;
  queue_.Write(0, kOpCreateSourceVoice, source);
  CreateSubmixVoiceArgs submix{};
  submix.id = 3;
  submix.sample_rate = 48000;
  submix.volume = 0.3f;
  submix.frequency_ratio = 9.0f;
  submix.channels = 2;
  queue_.Write(0, kOpCreateSubmixVoice, submix);
  Drain();

  OutputVoice* output = Get<OutputVoice>(1);
  ASSERT_NE(output, nullptr);
  // The voice holds 440 samples, not the 441 the engine was constructed with.
  EXPECT_EQ(output->output_block_samples, 440.0f);
  EXPECT_EQ(output->device_byte, 2);
  EXPECT_EQ(output->device_value, 44100u);

  SourceVoice* voice = Get<SourceVoice>(2);
  ASSERT_NE(voice, nullptr);
  // 48000 frames a second for 20 ms is 48000 * 20 / 1000 = 960 frames.
  EXPECT_EQ(voice->period_frames, 960);
  EXPECT_EQ(voice->sample_size, 2);
  EXPECT_EQ(voice->frequency_ratio, 9.0f);  // stored unclamped at creation
  EXPECT_EQ(voice->gains.state(0).Value(), 0.25f);

  // The submix was given the same ratio of 9 as the source, but creation limits it to 4.
  EXPECT_EQ(Get<SubmixVoice>(3)->frequency_ratio, 4.0f);

  // A period longer than the field holds stops at its largest value.
  source.status = NewClient();
  source.id = 4;
  // The product of rate and period just fits in 64 unsigned bits, but divided by 1000 it is still
  // about 1.8e16, far above the field's limit of 0x7FFFFFFF.
  source.sample_rate = 0xFFFFFFFF;
  source.period_ms = 0xFFFFFFFF;
  queue_.Write(0, kOpCreateSourceVoice, source);
  Drain();
  EXPECT_EQ(Get<SourceVoice>(4)->period_frames, 0x7FFFFFFF);
  EXPECT_EQ(Get<SubmixVoice>(3)->gains.state(0).target, 0.3f);
}

TEST_F(CommandHandlersTest, FrequencyRatioIsClampedExceptOnOutputVoices) {
  test::CreateOutput(queue_, 1, 48000, 2);
  test::CreateSubmix(queue_, 2, 48000, 2);
  Drain();
  // The rows depend on their order: 10 is cut to 4, 0.1 is raised to 0.25, and 1.5 is in range.
  // The last two rows then expect the 1.5 left by the third.
  const struct {
    float ratio;
    float stored;
  } cases[] = {{10.0f, 4.0f},
               {0.1f, 0.25f},
               {1.5f, 1.5f},
               // Not a number: refused, the ratio stays.
               {std::numeric_limits<float>::quiet_NaN(), 1.5f},
               {std::numeric_limits<float>::infinity(), 1.5f}};
  for (const auto& c : cases) {
    queue_.Write(0, kOpSetFrequencyRatio, SetFrequencyRatioArgs{2, c.ratio});
    // The output voice gets the same values and must keep the ratio of 1 it was created with, even
    // for 1.5, which is within range.
    queue_.Write(0, kOpSetFrequencyRatio, SetFrequencyRatioArgs{1, c.ratio});
    Drain();
    EXPECT_EQ(Get<Voice>(2)->frequency_ratio, c.stored) << c.ratio;
    EXPECT_EQ(Get<Voice>(1)->frequency_ratio, 1.0f);
  }
}

// Gains, levels, blends and positions that are not numbers are refused: the voice keeps what it
// had; a creation takes the default instead.
TEST_F(CommandHandlersTest, ValuesThatAreNotNumbersLeaveTheVoiceAsItWas) {
  const float kInf = std::numeric_limits<float>::infinity();
  test::CreateSubmix(queue_, 1, 44100, 2, 0.5f);
  test::CreateSubmix(queue_, 2, 44100, 2);
  // Gives voice 1 one send, so the level, blend and spatial commands below have something they
  // could damage.
  test::Connect(queue_, 1, 2);
  CreateSubmixVoiceArgs made{};
  made.id = 3;
  made.sample_rate = 44100;
  made.volume = kInf;
  made.frequency_ratio = std::numeric_limits<float>::quiet_NaN();
  made.channels = 2;
  queue_.Write(0, kOpCreateSubmixVoice, made);
  test::CreateSource(queue_, 4, 44100, 1, NewClient(), 3, -kInf);
  Drain();
  std::vector<float> matrix;
  // A copy taken before the bad values arrive. The loop compares against it after each round, so a
  // change in an early round cannot pass as the new normal.
  for (uint32_t i = 0; i < 4; ++i) matrix.push_back(Get<Voice>(1)->sends[0].matrix.at(i));
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf}) {
    SCOPED_TRACE(bad);
    queue_.Write(0, kOpSetVolume, SetVolumeArgs{1, bad});
    // One good and one bad volume. The command is refused as a whole: had the 0.25 been taken, the
    // voice would show two channels below instead of one.
    SetChannelVolumesArgs channels{1, {0.25f, bad}, 2};
    queue_.Write(0, kOpSetChannelVolumes, channels);
    queue_.Write(0, kOpSetSendLevel, SetSendLevelArgs{1, 2, bad, 0, {}});
    queue_.Write(0, kOpBlendSendToMono, BlendSendToMonoArgs{1, 2, bad});
    queue_.Write(0, kOpSetListener, SetListenerArgs{0, 0, 0, bad, 0, 0, 0, {}});
    SetSendSpatialArgs spatial{};
    spatial.source_id = 1;
    spatial.destination_id = 2;
    // A single bad field is enough to refuse the record. The send's spatial pointer must stay
    // null, so the check has to come before a record is made.
    spatial.yaw = bad;
    queue_.Write(0, kOpSetSendSpatial, spatial);
    Drain();
    const Voice* voice = Get<Voice>(1);
    ASSERT_EQ(voice->gains.channel_count(), 1u);
    EXPECT_EQ(voice->gains.state(0).Value(), 0.5f);
    ASSERT_EQ(voice->sends.size(), 1u);
    EXPECT_EQ(voice->sends[0].level, 1.0f);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(voice->sends[0].matrix.at(i), matrix[i]) << i;
    EXPECT_EQ(voice->sends[0].spatial, nullptr);
    EXPECT_EQ(engine_.listener_record(0).changed, 0);
  }
  EXPECT_EQ(Get<Voice>(3)->gains.state(0).Value(), 1.0f);
  EXPECT_EQ(Get<Voice>(3)->frequency_ratio, 1.0f);
  EXPECT_EQ(Get<Voice>(4)->gains.state(0).Value(), 1.0f);
}

TEST_F(CommandHandlersTest, ASubmixSourcePageBuildsTheRouteAndReturnsItsPage) {
  // The pool is shared by the whole process. Emptying it first makes the count of 1 below mean
  // this test's page and no other.
  GetCommandPagePool().FreeAll();
  test::CreateSubmix(queue_, 10, 48000, 6);
  test::CreateSource(queue_, 11, 48000, 2, NewClient());
  test::Connect(queue_, 11, 10);
  queue_.Write(0, kOpSetVolume, SetVolumeArgs{11, 0.5f});
  test::StartFade(queue_, 11, 0, 1, 100);
  // Taken before the drain, because the flush moves the page out of the queue. It can still be
  // read afterwards because the executed page goes back to the pool, which keeps it.
  AudioCommandPage* page = queue_.pages()[0];
  Drain();

  EXPECT_EQ(engine_.voice_count(), 2u);
  SourceVoice* source = Get<SourceVoice>(11);
  ASSERT_EQ(source->sends.size(), 1u);
  const ChannelMatrix& m = source->sends[0].matrix;
  ASSERT_EQ(m.size(), 12u);
  // Read in pairs, one pair per submix channel, left then right source channel. The third channel
  // takes both sides at 0.7071, the fourth takes nothing, and the last two repeat left and right.
  // The sum is 4 + 2 * 0.7071 = 5.4142.
  const float expected[12] = {1, 0, 0, 1, 0.70710677f, 0.70710677f, 0, 0, 1, 0, 0, 1};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(m.at(i), expected[i]) << i;
  EXPECT_FLOAT_EQ(m.sum(), 5.4142137f);
  // A stopped source takes its gain at once.
  const GainState& gain = source->gains.state(0);
  EXPECT_EQ(gain.target, 0.5f);
  EXPECT_EQ(gain.start, 0.5f);
  EXPECT_EQ(gain.progress, 1.0f);
  EXPECT_EQ(source->playback.fader.duration, 100.0f);

  EXPECT_EQ(GetCommandPagePool().count(), 1u);
  // Combined with OR, the three counters are zero only if each one is. A page that kept an offset
  // would start its next use in the middle.
  EXPECT_EQ(page->command_count | page->write_offset | page->read_offset, 0u);
  GetCommandPagePool().FreeAll();
}

TEST_F(CommandHandlersTest, APlayingSourceRampsToANewVolume) {
  test::CreateSource(queue_, 1, 48000, 1, NewClient(), 3, 0.2f);
  // Start comes before the volume change, so the voice is already playing when the volume arrives.
  // On a stopped source the gain would be set at once, with progress 1.
  test::VoiceCommand(queue_, kOpStart, 1);
  queue_.Write(0, kOpSetVolume, SetVolumeArgs{1, 0.8f});
  Drain();
  const GainState& gain = Get<Voice>(1)->gains.state(0);
  EXPECT_EQ(gain.start, 0.2f);
  EXPECT_EQ(gain.target, 0.8f);
  EXPECT_EQ(gain.progress, 0.0f);
}

TEST_F(CommandHandlersTest, ChannelVolumesReadAtMostTheEightCarried) {
  // With 12 channels and a count of 200, the 8 volumes the command carries are the smallest limit.
  // For voice 2 the limit is its own 2 channels.
  test::CreateSubmix(queue_, 1, 48000, 12);
  test::CreateSubmix(queue_, 2, 48000, 2);
  SetChannelVolumesArgs args{};
  args.id = 1;
  for (int i = 0; i < 8; ++i) args.volumes[i] = 0.1f * static_cast<float>(i + 1);
  args.count = 200;
  queue_.Write(0, kOpSetChannelVolumes, args);
  args.id = 2;
  args.count = 8;
  queue_.Write(0, kOpSetChannelVolumes, args);
  Drain();
  EXPECT_EQ(Get<Voice>(1)->gains.channel_count(), 8u);
  EXPECT_FLOAT_EQ(Get<Voice>(1)->gains.state(7).target, 0.8f);
  EXPECT_EQ(Get<Voice>(2)->gains.channel_count(), 2u);
}

TEST_F(CommandHandlersTest, ACreatedIdIsNotTakenTwice) {
  test::CreateSubmix(queue_, 5, 48000, 2);
  // Six channels instead of two, so the channel count below tells which of the two voices
  // survived.
  test::CreateSubmix(queue_, 5, 48000, 6);
  std::string log;
  log = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(log.find("Voice 5 already exists"), std::string::npos);
  EXPECT_EQ(engine_.voice_count(), 1u);
  EXPECT_EQ(engine_.submix_voices().size(), 1u);
  EXPECT_EQ(Get<Voice>(5)->channels, 2);

  // The refused voice's client is freed (the leak check sees it otherwise).
  test::CreateSource(queue_, 5, 48000, 2, NewClient());
  log = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(log.find("already exists"), std::string::npos);
}

TEST_F(CommandHandlersTest, RefusesAGeneratorWithoutClientAndABufferWithoutStatus) {
  test::CreateGenerator(queue_, 1, 48000, 1, 0, 1.0f, 44000);
  // A source may exist without a status block, unlike a generator. It is the buffer submission
  // that gets refused.
  test::CreateSource(queue_, 2, 48000, 1, 0);
  test::SubmitBuffer(queue_, 2, BufferDescriptor{});
  const std::string log = test::CaptureLog([&] { Drain(); });
  EXPECT_EQ(Get<Voice>(1), nullptr);
  EXPECT_NE(log.find("Generator voice 1 needs a status block"), std::string::npos);
  EXPECT_EQ(Get<SourceVoice>(2)->queued_buffers(), 0u);
  EXPECT_NE(log.find("Source voice 2 has no status block"), std::string::npos);
}

TEST_F(CommandHandlersTest, KindSpecificOpcodesLeaveOtherKindsAlone) {
  test::CreateGenerator(queue_, 1, 48000, 1, NewClient(), 1.0f, 44000);
  test::CreateSubmix(queue_, 2, 48000, 2);
  test::CreateSource(queue_, 3, 48000, 1, NewClient());
  test::VoiceCommand(queue_, kOpStart, 1);
  test::VoiceCommand(queue_, kOpStart, 2);
  // These commands concern queued buffers. The generator was started first, so if the
  // stop-and-flush reached it, the check that it still plays would fail.
  for (uint32_t id : {1u, 2u}) {
    for (uint32_t opcode : {kOpComputeTail, kOpFlushBuffers, kOpStopAndFlush, kOpExitLoop}) {
      test::VoiceCommand(queue_, opcode, id);
    }
    test::SubmitBuffer(queue_, id, BufferDescriptor{});
  }
  // The reset is written before the start, so source 3 must end up playing; a reset does not stop
  // it from being started again.
  test::VoiceCommand(queue_, kOpStopAndReset, 3);
  test::VoiceCommand(queue_, kOpStopAndReset, 2);
  test::VoiceCommand(queue_, kOpStart, 3);
  const std::string log = test::CaptureLog([&] { Drain(); });
  // Commands sent to the wrong kind are dropped without a message.
  EXPECT_EQ(log, "");
  EXPECT_TRUE(Get<Voice>(1)->playing());
  EXPECT_FALSE(Get<Voice>(2)->playing());
  EXPECT_TRUE(Get<Voice>(3)->playing());
}

// Code 1002 carries four words in its payload and the others two. The third and fourth are read
// for 1002 alone, since they would lie past the end of a shorter payload.
class RecordingListener : public VoiceEngineListener {
 public:
  void Notify(int32_t code, const void* payload) override {
    const auto* words = static_cast<const uint32_t*>(payload);
    codes.push_back(code);
    payloads.push_back(
        {words[0], words[1], code == 1002 ? words[2] : 0, code == 1002 ? words[3] : 0});
  }
  void OnUnregistered() override { ++unregistered; }
  std::vector<int32_t> codes;
  std::vector<std::vector<uint32_t>> payloads;
  int unregistered = 0;
};

TEST_F(CommandHandlersTest, ListenersRegisterAndLeave) {
  RecordingListener listener;
  RecordingListener stranger;
  const auto pointer = reinterpret_cast<uint64_t>(&listener);
  queue_.Write(0, kOpRegisterListener, RegisterListenerArgs{pointer, 1, {}});
  // A removal for a listener that was never registered: it must not be told that it left. The null
  // registration after it is ignored, so the list holds one entry.
  queue_.Write(0, kOpRegisterListener,
               RegisterListenerArgs{reinterpret_cast<uint64_t>(&stranger), 0, {}});
  queue_.Write(0, kOpRegisterListener, RegisterListenerArgs{0, 1, {}});
  Drain();
  EXPECT_EQ(engine_.listeners().size(), 1u);
  EXPECT_TRUE(engine_.listeners().Contains(&listener));
  EXPECT_EQ(stranger.unregistered, 0);
  queue_.Write(0, kOpRegisterListener, RegisterListenerArgs{pointer, 0, {}});
  Drain();
  EXPECT_TRUE(engine_.listeners().empty());
  EXPECT_EQ(listener.unregistered, 1);
}

// Replaces the two hooks of an output mode change with counters and a switch, so a test can see
// how far a request got without a real device.
class ModeEngine : public VoiceEngine {
 public:
  ModeEngine() : VoiceEngine({48000, 2, 480}) {}
  bool IsModeChangeBlocked() override {
    ++asked;
    return blocked;
  }
  void ApplyOutputMode() override { ++applied; }
  int asked = 0;
  int applied = 0;
  bool blocked = false;
};

TEST(VoiceEngineModeTest, OutputModeChangesOnlyWithAnOutputVoiceAndWhenNotBlocked) {
  ModeEngine engine;
  AudioCommandQueue queue(&engine);
  auto set_mode = [&](uint8_t mode) {
    queue.Write(0, kOpSetOutputMode, SetOutputModeArgs{mode, {}});
    queue.Flush(0);
    engine.ExecutePendingPages();
  };
  // There is no output voice yet, so the request ends before either hook. The counters never go
  // down, so a sum of 0 means neither was called.
  set_mode(VoiceEngine::kHeadphones);
  EXPECT_EQ(engine.asked + engine.applied, 0);
  test::CreateOutput(queue, 1, 48000, 2);
  // Speakers is already the current mode, so nothing is asked or applied, although an output voice
  // now exists.
  set_mode(VoiceEngine::kSpeakers);
  EXPECT_EQ(engine.asked + engine.applied, 0);
  engine.blocked = true;
  // The engine asks, is told the change is blocked, and keeps its mode. The next request is asked
  // again and applied, which gives 2 asked and 1 applied.
  set_mode(VoiceEngine::kHeadphones);
  EXPECT_EQ(engine.output_mode(), VoiceEngine::kSpeakers);
  engine.blocked = false;
  set_mode(VoiceEngine::kHeadphones);
  EXPECT_EQ(engine.output_mode(), VoiceEngine::kHeadphones);
  EXPECT_EQ(engine.asked, 2);
  EXPECT_EQ(engine.applied, 1);
}

TEST_F(CommandHandlersTest, PlayRegionsAndListenerRecords) {
  test::CreateSource(queue_, 1, 48000, 1, NewClient());
  // The first region is a start and a length: 100 + 50 ends at 150. The second start counts from
  // that end: 150 + 10 = 160, and its length of 20 ends it at 180.
  queue_.Write(0, kOpSetPlayRegions, SetPlayRegionsArgs{1, 100, 50, 10, 20, 2, 3, {}});
  Drain();
  const PlayRegions regions = *Get<SourceVoice>(1)->playback.regions;
  EXPECT_EQ(regions.first_begin, 100u);
  EXPECT_EQ(regions.first_end, 150u);
  EXPECT_EQ(regions.second_begin, 160u);
  EXPECT_EQ(regions.second_end, 180u);
  EXPECT_EQ(regions.first_count, 2);
  EXPECT_EQ(regions.second_count, 3);
  EXPECT_EQ(regions.flags, 3);
  // Neither region given: the record stays.
  queue_.Write(0, kOpSetPlayRegions, SetPlayRegionsArgs{1, 7, 0, 0, 0, 9, 9, {}});
  // A listener index past the records is ignored.
  queue_.Write(0, kOpSetListener, SetListenerArgs{0, 0, 0, 1, 2, 3, 1, {}});
  // Index 200 is outside the records and must be dropped without writing anywhere; record 1 keeps
  // the position from the command before.
  queue_.Write(0, kOpSetListener, SetListenerArgs{0, 0, 0, 4, 5, 6, 200, {}});
  Drain();
  EXPECT_EQ(Get<SourceVoice>(1)->playback.regions->first_begin, 100u);
  EXPECT_EQ(engine_.listener_record(1).position.y, 2.0f);
  EXPECT_EQ(engine_.listener_record(1).changed, 1);
}

}  // namespace
}  // namespace tsr
