/*
 * Checks the engine's voice graph and the lifetimes around it: which sends are accepted, how
 * queued buffers are counted and flushed, and who releases effects, status blocks and voices.
 * Several tests change the engine from inside its own callbacks, removing a callback, submitting
 * buffers or destroying a voice while a round of calls is under way. Most setup goes through the
 * command queue and takes effect on Drain; tests that need a voice pointer drain first and then
 * call the voice directly.
 */
#include "audio/engine/voice_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "support/media/voice_commands.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

using test::NewClient;

// Stores each notification as the code followed by its payload words, so a test can compare the
// whole history at once. The rate mix code has four payload words and the others two, so only that
// one is read further.
class EngineRecordingListener : public VoiceEngineListener {
 public:
  void Notify(int32_t code, const void* payload) override {
    const auto* words = static_cast<const uint32_t*>(payload);
    std::vector<uint32_t> record{static_cast<uint32_t>(code), words[0], words[1]};
    if (code == kNotifySendRateMix) record.insert(record.end(), {words[2], words[3]});
    records.push_back(record);
  }
  void OnUnregistered() override {}
  std::vector<std::vector<uint32_t>> records;
};

// Counts the calls and then runs an optional hook. The counter goes up first, so a hook can tell
// from buffer_ends which call it is in. The hooks let a test change the engine in the middle of a
// round.
class CountingCallback : public VoiceCallback {
 public:
  void OnBufferEnd(const BufferDescriptor* buffer) override {
    ++buffer_ends;
    contexts.push_back(buffer->context);
    if (on_buffer_end) on_buffer_end();
  }
  void OnVoiceDestroyed() override {
    ++destroyed;
    if (on_destroyed) on_destroyed();
  }
  int buffer_ends = 0;
  int destroyed = 0;
  std::vector<uint64_t> contexts;
  std::function<void()> on_buffer_end;
  std::function<void()> on_destroyed;
};

// An effect with a chosen tail length that does no processing. It is destroyed when its last
// reference is released, and the optional counter, which belongs to the test, shows how often that
// happened.
class TestEffect : public VoiceEffect {
 public:
  explicit TestEffect(float tail = 0.0f, int* deletes = nullptr) : tail_(tail), deletes_(deletes) {}
  ~TestEffect() override {
    if (deletes_) ++*deletes_;
  }
  void Initialize(uint8_t channels, uint32_t rate, uint32_t) override {
    ++initialized;
    initialized_channels = channels;
    initialized_rate = rate;
  }
  float GetTailSeconds() const override { return tail_; }
  void Process(float*, uint32_t, uint32_t frames) override {
    // A block call only ever follows Initialize.
    EXPECT_GT(initialized, 0);
    processed_frames += frames;
  }
  int initialized = 0;
  uint8_t initialized_channels = 0;
  uint32_t initialized_rate = 0;
  uint32_t processed_frames = 0;

 private:
  float tail_;
  int* deletes_;
};

// Provides a 48000 Hz stereo engine with a queue, and two callbacks that outlive it. A callback
// local to a test has to be removed, or its voice destroyed, before the test ends, because the
// engine is torn down later.
class VoiceEngineTest : public testing::Test {
 protected:
  void Drain() {
    queue_.Flush(0);
    engine_.ExecutePendingPages();
  }
  Voice* Get(uint32_t id) { return engine_.FindVoice(id); }
  SourceVoice* Source(uint32_t id) { return static_cast<SourceVoice*>(engine_.FindVoice(id)); }

  // Commands carry pointers as 64-bit integers. The void parameter drops the type, so an object
  // with several bases would first need a cast to the base the command expects.
  uint64_t AddressOf(void* object) { return reinterpret_cast<uint64_t>(object); }

  // Before the engine: its voices tell their callbacks when they go.
  CountingCallback callback_;
  CountingCallback kept_;
  VoiceEngine engine_{{48000, 2, 480}};
  AudioCommandQueue queue_{&engine_};
};

TEST_F(VoiceEngineTest, ConnectRefusesDuplicatesCyclesAndMixedRates) {
  EngineRecordingListener listener;
  engine_.RegisterListener(&listener);
  for (uint32_t id : {1u, 2u, 3u}) test::CreateSubmix(queue_, id, 48000, 2);
  // The one voice with another rate. It is fine as a destination by itself; the refusal comes when
  // a single voice sends to two different rates.
  test::CreateSubmix(queue_, 4, 44100, 2);
  test::CreateSubmix(queue_, 5, 48000, 2);
  test::CreateSource(queue_, 9, 48000, 2, NewClient());
  test::Connect(queue_, 1, 2);  // A -> B
  test::Connect(queue_, 1, 2);  // again: 1000
  test::Connect(queue_, 2, 1);  // B -> A closes a loop: 1001 {B, A}
  test::Connect(queue_, 2, 3);  // B -> C
  test::Connect(queue_, 3, 1);  // C -> A through A -> B -> C: 1001 {C, A}
  test::Connect(queue_, 1, 1);  // itself: nothing
  test::Connect(queue_, 1, 9);  // into a source: nothing
  test::Connect(queue_, 5, 4);  // 5 -> D (44100)
  test::Connect(queue_, 5, 1);  // 5 -> A (48000) while D runs at 44100: 1002
  Drain();
  const std::vector<std::vector<uint32_t>> expected = {
      {1000, 1, 2}, {1001, 2, 1}, {1001, 3, 1}, {1002, 5, 1, 48000, 44100}};
  // A refused connection reports source, then destination. The rate report adds the new
  // destination's rate, 48000, and then the rate already in use, 44100.
  EXPECT_EQ(listener.records, expected);
  EXPECT_EQ(Get(1)->sends.size(), 1u);
  EXPECT_EQ(Get(2)->sends.size(), 1u);
  EXPECT_TRUE(Get(3)->sends.empty());
  // The listener is local to the test while the engine lives on in the fixture, so it must leave
  // before it goes out of scope.
  engine_.UnregisterListener(&listener);
}

TEST_F(VoiceEngineTest, AFifthBufferIsRefused) {
  VoiceStatus* status = new VoiceStatus();
  test::CreateSource(queue_, 1, 48000, 1, AddressOf(status));
  Drain();
  std::string log;
  for (int i = 0; i < 5; ++i) {
    // The game side counts a buffer in flight before it sends it.
    ++status->buffers_in_flight;
    test::SubmitBuffer(queue_, 1, BufferDescriptor{});
  }
  // Each processed submission takes one off the in-flight count, the refused fifth included: 5
  // becomes 0 while the queued count stops at 4. If the refusal skipped that step, the game side
  // would wait for a buffer that never arrives.
  log = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(log.find("Attempting to add more audio buffers than is allowed. Added buffer will be "
                     "skipped. Max buffers is 4"),
            std::string::npos);
  EXPECT_EQ(Source(1)->queued_buffers(), 4u);
  EXPECT_EQ(status->buffers_queued, 4u);
  EXPECT_EQ(status->buffers_in_flight, 0u);
}

TEST_F(VoiceEngineTest, FlushedBuffersLeaveRoomForFourMore) {
  VoiceStatus* status = new VoiceStatus();
  test::CreateSource(queue_, 1, 48000, 1, AddressOf(status));
  CountingCallback& callback = callback_;
  queue_.Write(0, kOpAddCallback, PointerVoiceArgs{AddressOf(&callback), 1, {}});
  auto submit_four = [&] {
    for (int i = 0; i < 4; ++i) {
      ++status->buffers_in_flight;
      BufferDescriptor buffer{};
      buffer.context = static_cast<uint64_t>(i);
      test::SubmitBuffer(queue_, 1, buffer);
    }
  };
  submit_four();
  // Queued behind the four submissions, so one drain fills the ring and empties it again. The
  // buffers are reported in the order they were submitted.
  test::VoiceCommand(queue_, kOpFlushBuffers, 1);
  Drain();
  EXPECT_EQ(callback.contexts, (std::vector<uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(status->buffers_queued, 0u);

  // A flush has to free the slots as well as report the buffers. If it did not, these four would
  // meet a full ring and log the refusal.
  submit_four();
  const std::string log = test::CaptureLog([&] { Drain(); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(status->buffers_queued, 4u);
  EXPECT_EQ(Source(1)->queued_buffers(), 4u);
}

TEST_F(VoiceEngineTest, EffectsAreAddedOnceAndReleasedWithTheirEntry) {
  int deletes = 0;
  auto* effect = new TestEffect(0.0f, &deletes);
  AddReference(effect);  // the test's own
  // Rate and channel count differ from the engine's 48000 and 2, which shows that Initialize
  // receives the voice's values.
  test::CreateSubmix(queue_, 1, 44100, 6);
  Drain();
  for (int i = 0; i < 2; ++i) {
    AddReference(effect);  // each command carries one for the list
    queue_.Write(0, kOpAddEffect, PointerVoiceArgs{AddressOf(effect), 1, {}});
  }
  const std::string log = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(log.find("already present in voice(1) effects list"), std::string::npos);
  EXPECT_EQ(Get(1)->effects.size(), 1u);
  // The test holds one reference and each add command brought one, 3 in all. The duplicate is
  // refused and its reference released, which leaves the test's and the list's.
  EXPECT_EQ(effect->RefCount(), 2);
  EXPECT_EQ(effect->initialized, 1);
  EXPECT_EQ(effect->initialized_channels, 6);
  EXPECT_EQ(effect->initialized_rate, 44100u);

  queue_.Write(0, kOpRemoveEffect, PointerVoiceArgs{AddressOf(effect), 1, {}});
  // The second removal finds no entry and must release nothing. Otherwise the count would reach 0
  // here and the test's own pointer would dangle.
  queue_.Write(0, kOpRemoveEffect, PointerVoiceArgs{AddressOf(effect), 1, {}});
  const std::string removed = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(removed.find("not present in voice(1) effects list"), std::string::npos);
  EXPECT_EQ(effect->RefCount(), 1);
  ReleaseReference(effect);
  EXPECT_EQ(deletes, 1);
}

TEST_F(VoiceEngineTest, RemovingACallbackRemovesEveryCopy) {
  VoiceStatus* status = new VoiceStatus();
  test::CreateSource(queue_, 1, 48000, 1, AddressOf(status));
  CountingCallback& kept = kept_;
  auto removed = std::make_unique<CountingCallback>();
  // The list becomes removed, kept, removed. One remove command must take out both copies, since
  // the object is freed before the flush calls the list.
  for (VoiceCallback* cb :
       {static_cast<VoiceCallback*>(removed.get()), static_cast<VoiceCallback*>(&kept),
        static_cast<VoiceCallback*>(removed.get())}) {
    queue_.Write(0, kOpAddCallback, PointerVoiceArgs{AddressOf(cb), 1, {}});
  }
  queue_.Write(0, kOpRemoveCallback, PointerVoiceArgs{AddressOf(removed.get()), 1, {}});
  Drain();
  removed.reset();
  ++status->buffers_in_flight;
  test::SubmitBuffer(queue_, 1, BufferDescriptor{});
  test::VoiceCommand(queue_, kOpFlushBuffers, 1);
  Drain();  // a freed callback would be called here
  EXPECT_EQ(kept.buffer_ends, 1);
  EXPECT_EQ(Get(1)->callback_list(), std::vector<VoiceCallback*>{&kept});

  // Never added to the voice: the removal just logs and leaves the list as it is.
  CountingCallback other;
  queue_.Write(0, kOpRemoveCallback, PointerVoiceArgs{AddressOf(&other), 1, {}});
  const std::string log = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(log.find("not removed from voice 1"), std::string::npos);
}

TEST_F(VoiceEngineTest, ACallbackMayRemoveAnotherDuringBufferEnd) {
  VoiceStatus* status = new VoiceStatus();
  test::CreateSource(queue_, 1, 48000, 1, AddressOf(status));
  // The voice exists only after its creation command has run, so the pointer below needs this
  // drain.
  Drain();
  CountingCallback& first = callback_;
  auto second = std::make_unique<CountingCallback>();
  Voice* voice = Get(1);
  voice->AddCallback(&first);
  voice->AddCallback(second.get());
  // Runs during the report of the first buffer and deletes the callback whose turn is next. The
  // round must notice the removal before it gets there. For the second buffer the pointer is
  // already null, so the hook returns early.
  first.on_buffer_end = [&] {
    if (second == nullptr) return;
    voice->RemoveCallback(second.get());
    second.reset();
  };
  for (int i = 0; i < 2; ++i) {
    ++status->buffers_in_flight;
    test::SubmitBuffer(queue_, 1, BufferDescriptor{});
  }
  test::VoiceCommand(queue_, kOpFlushBuffers, 1);
  Drain();
  EXPECT_EQ(first.buffer_ends, 2);
  EXPECT_EQ(second, nullptr);
}

TEST_F(VoiceEngineTest, DestroyingAVoiceTellsEveryCallbackAndDropsSendsIntoIt) {
  // May be local because its voice is destroyed within the test, so the engine has no later reason
  // to call it.
  CountingCallback only;
  test::CreateGenerator(queue_, 1, 48000, 1, NewClient(), 1.0f, 44000);
  test::CreateSubmix(queue_, 2, 48000, 2);
  test::CreateSubmix(queue_, 3, 48000, 2);
  test::Connect(queue_, 1, 2);
  test::Connect(queue_, 3, 2);
  queue_.Write(0, kOpSetCallback, PointerVoiceArgs{AddressOf(&only), 2, {}});
  // Voices 1 and 3 still send to voice 2 at this point. Their sends must go with it, or they would
  // point at a deleted voice.
  test::VoiceCommand(queue_, kOpDestroyVoice, 2);
  // The generator's client is freed once (twice would be a double free).
  test::VoiceCommand(queue_, kOpDestroyVoice, 1);
  Drain();
  EXPECT_EQ(only.destroyed, 1);
  EXPECT_EQ(Get(2), nullptr);
  EXPECT_EQ(Get(1), nullptr);
  EXPECT_TRUE(Get(3)->sends.empty());
  EXPECT_EQ(engine_.submix_voices().size(), 1u);
  EXPECT_TRUE(engine_.generator_voices().empty());
}

TEST_F(VoiceEngineTest, TailsCountTenMillisecondBlocksThroughAudibleSubmixes) {
  // Tails are counted in blocks of 10 ms: 45 s would be 4500 but stops at 3000, and 0.015 s is 1.5
  // blocks and becomes 2.
  const struct {
    float seconds;
    uint16_t blocks;
  } cases[] = {{45.0f, 3000}, {0.015f, 2}, {0.0f, 0}};
  uint32_t id = 1;
  for (const auto& c : cases) {
    auto* effect = new TestEffect(c.seconds);
    // The reference for the voice's list. The test keeps none of its own, so the effect goes away
    // with the voice.
    AddReference(effect);
    const uint32_t top = id++;
    const uint32_t inner = id++;
    test::CreateSubmix(queue_, top, 48000, 2);
    test::CreateSubmix(queue_, inner, 48000, 2);
    test::Connect(queue_, top, inner);
    // The effect sits on the inner submix while the tail is computed for the top one, so the
    // result has to travel through the send.
    queue_.Write(0, kOpAddEffect, PointerVoiceArgs{AddressOf(effect), inner, {}});
    test::VoiceCommand(queue_, kOpComputeTail, top);
    Drain();
    EXPECT_EQ(static_cast<SubmixVoice*>(Get(top))->tail_blocks, c.blocks) << c.seconds;
  }
  // A send at level 0.001 or below carries no tail.
  queue_.Write(0, kOpSetSendLevel, SetSendLevelArgs{1, 2, 0.001f, 0, {}});
  // Voice 1 still leads to the 45 s effect on voice 2, and its tail was 3000. Computing it again
  // must replace that with 0.
  test::VoiceCommand(queue_, kOpComputeTail, 1);
  Drain();
  EXPECT_EQ(static_cast<SubmixVoice*>(Get(1))->tail_blocks, 0);
}

TEST_F(VoiceEngineTest, RouteChecksVisitEachVoiceOnceInALatticeOfSends) {
  // 32 levels of two submixes, each sending to both of the next level: 2^32 paths from the top.
  constexpr uint32_t kLevels = 32;
  for (uint32_t id = 1; id <= 2 * kLevels + 1; ++id) test::CreateSubmix(queue_, id, 48000, 2);
  // Level n holds ids 1 + 2n and 2 + 2n, and the next level starts at 3 + 2n. The last level holds
  // 63 and 64 and sends nowhere.
  for (uint32_t level = 0; level + 1 < kLevels; ++level) {
    for (uint32_t from : {1 + 2 * level, 2 + 2 * level}) {
      test::Connect(queue_, from, 3 + 2 * level);
      test::Connect(queue_, from, 4 + 2 * level);
    }
  }
  // The extra voice is reached by no path: every check must give up without walking them all.
  test::Connect(queue_, 2 * kLevels + 1, 1);
  test::VoiceCommand(queue_, kOpComputeTail, 1);
  Drain();
  EXPECT_EQ(Get(2 * kLevels + 1)->sends.size(), 1u);
  EXPECT_TRUE(Get(1)->LeadsTo(Get(2 * kLevels)));
  EXPECT_FALSE(Get(1)->LeadsTo(Get(2 * kLevels + 1)));
}

TEST_F(VoiceEngineTest, ARingOfFourIsNeverOverwrittenWhateverTheStatusSays) {
  VoiceStatus* status = new VoiceStatus();
  test::CreateSource(queue_, 1, 48000, 1, AddressOf(status));
  // Six submissions for four slots. Contexts 4 and 5 must be dropped, so slot 0 still holds
  // context 0.
  for (int i = 0; i < 6; ++i) {
    BufferDescriptor buffer{};
    buffer.context = static_cast<uint64_t>(i);
    // The game side forgot to count these in flight: the counts wrap.
    test::SubmitBuffer(queue_, 1, buffer);
  }
  test::CaptureLog([&] { Drain(); });
  // Counted by the voice itself. The shared status block cannot be the guard, because its counts
  // are wrong in this test.
  EXPECT_EQ(Source(1)->queued_buffers(), 4u);
  EXPECT_EQ(Source(1)->ring[0].context, 0u);
}

TEST_F(VoiceEngineTest, ExitLoopWithoutALoopOnlyLogs) {
  // Nothing is queued on a new source, so there is no loop to leave. The message gives the id in
  // decimal and in hex.
  test::CreateSource(queue_, 6, 48000, 1, NewClient());
  queue_.Write(0, kOpExitLoop, VoiceIdArgs{6});
  const std::string log = test::CaptureLog([&] { Drain(); });
  EXPECT_NE(log.find("ExitLoop is called for Voice 6(0x6) but loopcount is zero."),
            std::string::npos);
}

TEST_F(VoiceEngineTest, SendMatricesBlendTowardMonoAndTakeSpatialRecords) {
  test::CreateSubmix(queue_, 1, 48000, 2);
  test::CreateSubmix(queue_, 2, 48000, 2);
  test::Connect(queue_, 1, 2);
  queue_.Write(0, kOpBlendSendToMono, BlendSendToMonoArgs{1, 2, 1.0f});
  Drain();
  const ChannelMatrix& m = Get(1)->sends[0].matrix;
  // A full blend spreads the default matrix, ones on the diagonal, evenly: all four entries become
  // 1 / (2 * sqrt(2)) = 0.35355.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.at(i), 0.35355339f);

  SetSendSpatialArgs spatial{};
  spatial.source_id = 1;
  spatial.destination_id = 2;
  spatial.x = 3.0f;
  spatial.param_byte = 7;
  spatial.flag2 = 1;
  queue_.Write(0, kOpSetSendSpatial, spatial);
  // The second record clears flag2, so its 9 is not taken and the stored byte stays 7. The flag
  // bits add up: the 4 from the first record remains beside the 8 from this one.
  spatial.param_byte = 9;
  spatial.flag2 = 0;
  spatial.flag3 = 1;
  queue_.Write(0, kOpSetSendSpatial, spatial);
  Drain();
  const VoiceSend& send = Get(1)->sends[0];
  ASSERT_NE(send.spatial, nullptr);
  EXPECT_EQ(send.spatial->flags, 1 | 4 | 8);
  EXPECT_EQ(send.spatial->param_byte, 7);
  EXPECT_EQ(send.spatial->position.x, 3.0f);
  // The first record resets the matrix to the default.
  EXPECT_EQ(send.matrix.at(0), 1.0f);
}

// Unregisters `leaving` (itself or another) when notified.
class LeavingListener : public EngineRecordingListener {
 public:
  void Notify(int32_t code, const void* payload) override {
    EngineRecordingListener::Notify(code, payload);
    // This runs inside the engine's round, so the listener list shrinks while it is being walked.
    if (engine && leaving) engine->UnregisterListener(leaving);
    // Cleared so that the listener leaves once, even if it were notified again.
    leaving = nullptr;
  }
  VoiceEngine* engine = nullptr;
  VoiceEngineListener* leaving = nullptr;
};

TEST_F(VoiceEngineTest, EveryListenerThatStaysHearsANotificationOnceWhileOthersLeave) {
  LeavingListener first, second, third;
  first.engine = second.engine = &engine_;
  first.leaving = &first;    // leaves itself: the last one must not miss the round
  second.leaving = &second;  // leaves itself as the middle one
  // The third has neither engine nor target set, so it stays. It is the one that would be skipped
  // if removals shifted the list under the round.
  for (LeavingListener* l : {&first, &second, &third}) engine_.RegisterListener(l);
  test::CreateSubmix(queue_, 1, 48000, 2);
  test::CreateSubmix(queue_, 2, 48000, 2);
  test::Connect(queue_, 1, 2);
  test::Connect(queue_, 1, 2);  // notified once
  test::Connect(queue_, 1, 2);  // again: only the one still registered
  Drain();
  EXPECT_EQ(first.records.size(), 1u);
  EXPECT_EQ(second.records.size(), 1u);
  EXPECT_EQ(third.records.size(), 2u);
  engine_.UnregisterListener(&third);
}

// A source voice with a status block and `count` queued buffers whose contexts are 0, 1, ...
void QueueSourceWithBuffers(AudioCommandQueue& queue, uint32_t id, int count) {
  // The voice takes over this block and frees it; the function keeps no pointer. The commands are
  // only queued here, so the caller must drain before looking up the voice.
  auto* status = new VoiceStatus();
  test::CreateSource(queue, id, 48000, 1, reinterpret_cast<uint64_t>(status));
  for (int i = 0; i < count; ++i) {
    ++status->buffers_in_flight;
    BufferDescriptor buffer{};
    buffer.context = static_cast<uint64_t>(i);
    test::SubmitBuffer(queue, id, buffer);
  }
}

TEST_F(VoiceEngineTest, AFlushReportsTheFlushedBuffersWhateverTheCallbacksDo) {
  QueueSourceWithBuffers(queue_, 1, 4);
  Drain();
  SourceVoice* voice = Source(1);
  // The first report queues two new buffers into the ring the flush emptied.
  callback_.on_buffer_end = [&] {
    // The counter has already gone up, so 1 means the first report. Without this check each of the
    // four reports would submit two more buffers.
    if (callback_.buffer_ends != 1) return;
    for (uint64_t context : {100u, 101u}) {
      ++voice->client->buffers_in_flight;
      BufferDescriptor buffer{};
      buffer.context = context;
      voice->SubmitBuffer(buffer);
    }
  };
  voice->AddCallback(&callback_);
  test::VoiceCommand(queue_, kOpFlushBuffers, 1);
  Drain();
  // The flush reports the four buffers it took out, not what the ring holds by then. Contexts 100
  // and 101 stay queued and unreported, with 100 as the current buffer.
  EXPECT_EQ(callback_.contexts, (std::vector<uint64_t>{0, 1, 2, 3}));
  ASSERT_EQ(voice->queued_buffers(), 2u);
  EXPECT_EQ(voice->current_buffer().context, 100u);
}

TEST_F(VoiceEngineTest, AVoiceDestroyedByItsOwnCallbackGoesAfterTheRound) {
  QueueSourceWithBuffers(queue_, 1, 3);
  Drain();
  Voice* voice = Get(1);
  // Called once per buffer, so destruction is requested three times. The voice must survive until
  // the round is over and then go once, since the remaining reports still use it and its callback
  // list.
  callback_.on_buffer_end = [&] { engine_.DestroyVoice(voice); };
  voice->AddCallback(&callback_);
  voice->AddCallback(&kept_);
  test::VoiceCommand(queue_, kOpFlushBuffers, 1);
  Drain();
  // Every flushed buffer reached both callbacks; then the voice went, telling each once.
  EXPECT_EQ(callback_.contexts, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(kept_.buffer_ends, 3);
  EXPECT_EQ(callback_.destroyed, 1);
  EXPECT_EQ(kept_.destroyed, 1);
  // From here on the voice pointer held by the test is no longer valid.
  EXPECT_EQ(Get(1), nullptr);
  EXPECT_TRUE(engine_.source_voices().empty());
}

TEST_F(VoiceEngineTest, VoicesDestroyedWhileOthersGoAreDestroyedOnce) {
  QueueSourceWithBuffers(queue_, 1, 1);
  test::CreateSubmix(queue_, 2, 48000, 2);
  Drain();
  Voice* source = Get(1);
  Voice* submix = Get(2);
  // The flush dooms both; the source's going destroys the submix before its own turn comes.
  callback_.on_buffer_end = [&] {
    engine_.DestroyVoice(source);
    engine_.DestroyVoice(submix);
  };
  // A further request for the submix, made while the source is going. It may already be on its way
  // out, so the engine has to cope with a voice that disappears from the set it is working
  // through.
  callback_.on_destroyed = [&] { engine_.DestroyVoice(submix); };
  source->AddCallback(&callback_);
  submix->AddCallback(&kept_);
  test::VoiceCommand(queue_, kOpFlushBuffers, 1);
  Drain();
  EXPECT_EQ(callback_.destroyed, 1);
  EXPECT_EQ(kept_.destroyed, 1);
  // Both voices are gone after one drain; a request made during destruction is not left for a
  // later one.
  EXPECT_EQ(engine_.voice_count(), 0u);
}

}  // namespace
}  // namespace tsr
