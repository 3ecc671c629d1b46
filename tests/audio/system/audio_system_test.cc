/*
 * Tests the audio system from its public calls down to the commands it sends, using an engine that
 * records commands and can also run them, and a resource store with one signal project and one
 * unrelated item. Creating an output state loads the project and gives its bus a submix voice;
 * starting a sound from that state creates a generator voice. Signals then change bus gains, and
 * Update carries changes out and clears away ended sounds. Most tests empty the recording first,
 * so that they count only the commands of the call under test.
 */
#include "audio/system/audio_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/commands/command_page_pool.h"
#include "audio/commands/voice_handle.h"
#include "audio/project/audio_variable_registry.h"
#include "support/media/audio_projects.h"
#include "support/media/audio_resources.h"
#include "support/media/voice_commands.h"

namespace tsr {
namespace {

// A plain shared item: a resource that is not a signal project.
class OtherResource : public SharedItem {
  TSR_TYPED_ITEM(OtherResource, SharedItem);
};

class AudioSystemTest : public testing::Test {
 protected:
  AudioSystemTest() {
    ResourceNameParse(tone_name_, "sounds/tone.acp");
    ResourceNameParse(other_name_, "sounds/other.acp");
    resources_.Add(tone_name_, test::MakeToneProject("sounds/tone.acp"));
    resources_.Add(other_name_, RefPtr<SharedItem>(new OtherResource()));
    // Members are built before this body runs, so audio_ has already sent its setup commands; this
    // drops them from the recording.
    engine_.Take(0);
  }
  ~AudioSystemTest() override {
    // Members are destroyed only after this body, so audio_ has to go explicitly before the
    // command pages are freed.
    audio_.reset();
    GetCommandPagePool().FreeAll();
  }

  uint32_t MasterId() const { return audio_->group(0).target->voice_id(); }

  test::RecordingVoiceEngine engine_;
  test::ScopedResources resources_;
  // Declared after engine_, which its constructor is given.
  std::unique_ptr<AudioSystem> audio_ = std::make_unique<AudioSystem>(&engine_, 48000, 2);
  ResourceName tone_name_;
  ResourceName other_name_;
};

TEST_F(AudioSystemTest, MasterVolumesClampAndSendOnlyChanges) {
  struct Case {
    uint8_t group;
    float volume;
    bool accepted;
    float stored;
    int sent;  // opcode 5 commands
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The cases share one system, so each starts from the volumes the previous ones left. Group 0
  // starts at 1, which is why 2, clamped to 1, sends nothing. Going from 0.5 to 0.50005 is stored
  // but is too small a step to send.
  const Case cases[] = {
      {5, 0.5f, false, 0.0f, 0}, {0, 2.0f, true, 1.0f, 0},  // as created: nothing to send
      {0, 0.5f, true, 0.5f, 1},  {0, 0.50005f, true, 0.50005f, 0},
      {0, 1.0f, true, 1.0f, 1},  {2, -3.0f, true, 0.0f, 1},
  };
  for (const Case& c : cases) {
    engine_.Take(0);
    EXPECT_EQ(audio_->SetMasterVolume(c.group, c.volume), c.accepted) << int(c.group);
    EXPECT_EQ(engine_.Take(kOpSetVolume).size(), static_cast<size_t>(c.sent)) << c.volume;
    float out = -1.0f;
    EXPECT_EQ(audio_->GetMasterVolume(c.group, &out), c.accepted);
    if (c.accepted) {
      EXPECT_FLOAT_EQ(out, c.stored);
    }
  }
  // The cases left group 0 at 1, so this is a real change and sends one command.
  audio_->SetMasterVolume(0, 0.25f);
  const auto sent = engine_.Take(kOpSetVolume);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second.As<SetVolumeArgs>().id, MasterId());
  EXPECT_FLOAT_EQ(sent[0].second.As<SetVolumeArgs>().volume, 0.25f);
  // Not a number: refused, the group keeps its volume and nothing is sent.
  for (const float bad :
       {nan, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    // Infinity is refused, not clamped to 1 as the finite 2 is.
    EXPECT_FALSE(audio_->SetMasterVolume(0, bad)) << bad;
    EXPECT_TRUE(engine_.Take(kOpSetVolume).empty()) << bad;
    float kept = -1.0f;
    EXPECT_TRUE(audio_->GetMasterVolume(0, &kept));
    EXPECT_FLOAT_EQ(kept, 0.25f);
  }

  // A group without a voice refuses both ways and leaves the output alone.
  audio_->DetachGroup(3);
  float out = -1.0f;
  EXPECT_FALSE(audio_->SetMasterVolume(3, 0.5f));
  EXPECT_FALSE(audio_->GetMasterVolume(3, &out));
  // The -1 set beforehand is still there, so the refused call did not write.
  EXPECT_EQ(out, -1.0f);
}

TEST_F(AudioSystemTest, SignalsThatAreNotNumbersAreRefused) {
  AudioOutputState* state = audio_->CreateOutputState(tone_name_);
  ASSERT_NE(state, nullptr);
  // A known good value, about half gain, to compare with after each refusal.
  ASSERT_TRUE(audio_->SetOutputStateSignal(0, 0, -6.0206f));
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(audio_->SetOutputStateSignal(0, 0, bad)) << bad;
    // The output state refuses the value by itself as well, so the check does not depend on going
    // through the audio system.
    EXPECT_FALSE(state->SetInputValueLocked(0, test::kToneVolumeInput, bad, 1)) << bad;
    EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f) << bad;
  }
}

TEST_F(AudioSystemTest, OutputStatesAreMadeOncePerProject) {
  AudioOutputState* state = audio_->CreateOutputState(tone_name_);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(audio_->CreateOutputState(tone_name_), state);
  // The second call was answered from the existing state and did not load the project again.
  EXPECT_EQ(resources_.loads, 1);
  EXPECT_EQ(audio_->output_state_count(), 1u);
  EXPECT_EQ(audio_->FindOutputStateIndex(state), 0);
  EXPECT_EQ(audio_->GetOutputState(0), state);
  EXPECT_EQ(audio_->GetOutputState(1), nullptr);
  // The resource exists but is not a signal project, so it gives null just as an empty or missing
  // name does.
  EXPECT_EQ(audio_->CreateOutputState(other_name_), nullptr);
  EXPECT_EQ(audio_->CreateOutputState(ResourceName()), nullptr);
  ResourceName missing;
  ResourceNameParse(missing, "sounds/missing.acp");
  EXPECT_EQ(audio_->CreateOutputState(missing), nullptr);
  EXPECT_EQ(audio_->output_state_count(), 1u);
  EXPECT_EQ(audio_->FindOutputStateIndex(nullptr), -1);
  // The bus item got a submix.
  ASSERT_EQ(state->items().size(), 1u);
  EXPECT_NE(state->items()[0].voice, nullptr);
}

TEST_F(AudioSystemTest, BusGainsFollowTheirOutputOncePerChange) {
  AudioOutputState* state = audio_->CreateOutputState(tone_name_);
  ASSERT_NE(state, nullptr);
  // The id is read from the bus's own voice, so the later check shows that the gain went there and
  // not to a master group.
  const uint32_t bus = state->items()[0].voice->voice_id();
  engine_.Take(0);
  state->SetSignal(state->FindSignalIndex("volume"), -6.0206f);
  audio_->Update();
  auto sent = engine_.Take(kOpSetVolume);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second.As<SetVolumeArgs>().id, bus);
  // -6.0206 dB is 10^(-6.0206/20), or 0.5.
  EXPECT_NEAR(sent[0].second.As<SetVolumeArgs>().volume, 0.5f, 1e-4f);
  audio_->Update();
  // With the output unchanged, a second update has nothing to send.
  EXPECT_TRUE(engine_.Take(kOpSetVolume).empty());
}

TEST_F(AudioSystemTest, UnknownSoundsAreRefusedOrCountAsPlayed) {
  const uint32_t values[3] = {1, 2, 3};
  Matrix34 transform;
  transform.SetIdentity();
  for (int32_t id : {-1, 12345}) {
    // An unknown id counts as played, so a caller waiting for the end of a sound does not wait
    // forever.
    EXPECT_TRUE(audio_->IsSoundPlayed(id));
    EXPECT_FALSE(audio_->TerminateSound(id, 1, -1.0f));
    EXPECT_FALSE(audio_->SetBoundingVolumeParams(id, 1, values));
    EXPECT_FALSE(audio_->SetSoundTransformation(id, transform, {0, 0, 0}));
  }
  // The refused calls must not use up a key, since each key selects a sub-queue.
  EXPECT_EQ(audio_->last_command_key(), 0u);  // no key drawn
  EXPECT_EQ(audio_->PlaySound(tone_name_, 0), -1);
  EXPECT_EQ(audio_->PlayEvent(tone_name_, "Start", transform, {}, false), -1);
  EXPECT_EQ(audio_->GetAudibility(tone_name_, "Start", {0, 0, 0}, false), -1.0f);
  EXPECT_EQ(audio_->OutputVolume(), 0.0f);
  EXPECT_FALSE(audio_->PlayEventInitialize(tone_name_));
}

TEST_F(AudioSystemTest, AStartedSoundFadesOutThroughItsOwnSubQueue) {
  AudioOutputState* state = audio_->CreateOutputState(tone_name_);
  EXPECT_EQ(audio_->StartSound(state, "NoSuchSound"), -1);
  const int32_t id = audio_->StartSound(state, "Tone");
  ASSERT_GE(id, 0);
  const auto created = engine_.Take(kOpCreateGeneratorVoice);
  ASSERT_EQ(created.size(), 1u);
  const uint32_t voice = created[0].second.As<CreateGeneratorVoiceArgs>().id;
  EXPECT_EQ(created[0].second.As<CreateGeneratorVoiceArgs>().generator_param, 44000u);
  // The voice engine runs the commands: the generator plays, so the sound is not done.
  engine_.ExecutePendingPages();
  float block[480 * 2];
  // One rendered block lets the voice report that it is active, which IsSoundPlayed depends on.
  engine_.RenderBlock(block, 480);
  EXPECT_FALSE(audio_->IsSoundPlayed(id));
  // An emitter placed where no number is, or moving at one, is refused.
  Matrix34 moved;
  moved.SetIdentity();
  moved.position.x = std::numeric_limits<float>::quiet_NaN();
  // The position and the velocity are checked separately: the next refusal has a valid position
  // and an infinite velocity.
  EXPECT_FALSE(audio_->SetSoundTransformation(id, moved, {0, 0, 0}));
  moved.position.x = 1.0f;
  EXPECT_FALSE(
      audio_->SetSoundTransformation(id, moved, {0, std::numeric_limits<float>::infinity(), 0}));
  EXPECT_TRUE(audio_->SetSoundTransformation(id, moved, {0, 0, 0}));

  EXPECT_TRUE(audio_->TerminateSound(id, 1, -1.0f));
  EXPECT_EQ(audio_->last_command_key(), 1u);
  const auto fades = engine_.Take(kOpStartFade);
  ASSERT_EQ(fades.size(), 1u);
  // This is the first key drawn, so the fade sits in sub-queue 1.
  EXPECT_EQ(fades[0].first, 1u);  // the sub-queue of the drawn key
  const auto fade = fades[0].second.As<StartFadeArgs>();
  EXPECT_EQ(fade.id, voice);
  EXPECT_EQ(fade.fade_out, 1);
  EXPECT_EQ(fade.duration, 100u);
  // By the time TerminateSound returns, its sub-queue has been closed.
  EXPECT_EQ(audio_->commands().sub_queue_count(), 0u);
  EXPECT_TRUE(audio_->TerminateSound(id, 1, -1.0f));  // known id: true, nothing queued again
  EXPECT_TRUE(engine_.Take(kOpStartFade).empty());

  // Once the 100 ms fade has run out, the sound is played and the next update ends it.
  engine_.ExecutePendingPages();
  // 12 blocks of 480 frames at 48000 Hz are 120 ms, enough to outlast the 100 ms fade.
  for (int i = 0; i < 12; ++i) engine_.RenderBlock(block, 480);
  EXPECT_TRUE(audio_->IsSoundPlayed(id));
  audio_->Update();
  // The faded sound stays in the system's list until an update removes it, and that removal sends
  // the single destroy command.
  EXPECT_EQ(audio_->sound_count(), 0u);
  EXPECT_EQ(engine_.Take(kOpDestroyVoice).size(), 1u);
}

TEST_F(AudioSystemTest, VariablesAreReadByNameAndOwner) {
  AudioVariableRegistry::Get().Register("Intensity", tone_name_, 0.75f);
  EXPECT_EQ(audio_->GetVariableValue("Intensity", tone_name_), 0.75f);
  // The owner is part of the key: the same name under another resource is a miss, and a miss reads
  // 0.
  EXPECT_EQ(audio_->GetVariableValue("Intensity", other_name_), 0.0f);
  EXPECT_EQ(audio_->GetVariableValue(nullptr, tone_name_), 0.0f);
  // The registry is shared by the process, so the entry would otherwise be visible to later tests.
  AudioVariableRegistry::Get().Clear();
}

}  // namespace
}  // namespace tsr
