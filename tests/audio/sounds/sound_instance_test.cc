/*
 * Tests the life of a playing sound: how it fades, finishes, passes parameters to its entries and
 * applies changes requested through flags. Voices here are handles on a command queue paired with
 * a status block the test writes itself, so a test plays the voice engine's part by setting the
 * status and then reads the queued commands back. Ending a sound moves it to its owner's fading
 * list or to the finished list shared by the process. The last test covers those lists alone.
 */
#include "audio/sounds/sound_instance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/command_page_pool.h"
#include "audio/commands/voice_handle.h"
#include "audio/engine/voice_engine.h"
#include "audio/signals/item_kinds.h"
#include "support/media/voice_commands.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

class SoundInstanceTest : public testing::Test {
 protected:
  // The pool is shared by the process, so command pages must not carry over to the next test. The
  // test body's own sounds are already destroyed at this point, while queue_ still exists.
  void TearDown() override { GetCommandPagePool().FreeAll(); }

  // Adds an entry of `kind`; with a voice, its status block is `statuses_[n]`.
  SoundEntry& AddEntry(SoundInstance& sound, uint8_t kind, bool voice,
                       const SoundItemDef* def = nullptr) {
    SoundEntry entry;
    entry.kind = kind;
    entry.definition = def;
    entry.flags = kEntryVoiceStarted;
    if (voice) {
      // Held by pointer so that the address given to the voice handle stays valid when statuses_
      // grows.
      statuses_.push_back(std::make_unique<VoiceStatus>());
      // The status is added first, so voice ids start at 101.
      entry.voice = new VoiceHandle(&queue_, statuses_.back().get(), 100 + statuses_.size());
    }
    sound.entries.push_back(entry);
    // Use the reference at once: adding another entry may move the stored ones.
    return sound.entries.back();
  }

  VoiceEngine engine_{{48000, 2, 480}};
  // Declared after engine_, whose address it takes.
  AudioCommandQueue queue_{&engine_};
  std::vector<std::unique_ptr<VoiceStatus>> statuses_;
  SoundOwner owner_;
};

TEST_F(SoundInstanceTest, FadingTerminationQueuesFadeOutsOnce) {
  SoundInstance sound(1);
  sound.flags = kSoundStarted;
  AddEntry(sound, iop::kItemSound, false);
  AddEntry(sound, iop::kItemFile, true);
  // A queued buffer keeps the file's voice busy; otherwise the sound could already count as
  // finished.
  statuses_[0]->buffers_queued = 1;
  ASSERT_FALSE(sound.IsFinished());

  EXPECT_TRUE(TerminateSoundInstance(&owner_, &sound, true, -1.0f, 3));
  const auto commands = test::WrittenCommands(*queue_.GetQueue(3));
  // Two entries but one command: the entry without a voice has nothing to fade.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].opcode, kOpStartFade);
  const auto fade = commands[0].As<StartFadeArgs>();
  EXPECT_EQ(fade.id, 101u);
  EXPECT_EQ(fade.fade_out, 1);
  EXPECT_EQ(fade.curve, 4);
  // The entry has no definition, so 50 ms and curve 4 are the defaults.
  EXPECT_EQ(fade.duration, 50u);
  // The time is negative and 1.2 times the fade in seconds: 0.05 * 1.2 is 0.06.
  EXPECT_FLOAT_EQ(sound.fade_time, -0.06f);
  EXPECT_TRUE(sound.flags & kSoundFadingOut);
  EXPECT_EQ(owner_.fading().head(), &sound);
  // The sound is already fading, so a second request reports false and must not restart the fade.
  EXPECT_FALSE(TerminateSoundInstance(&owner_, &sound, true, -1.0f, 3));
  EXPECT_EQ(test::WrittenCommands(*queue_.GetQueue(3)).size(), 1u);
}

TEST_F(SoundInstanceTest, TerminationWithoutFadeFinishesOnce) {
  SoundInstance sound(2);
  sound.flags = kSoundStarted;
  AddEntry(sound, iop::kItemFile, true);
  statuses_[0]->buffers_queued = 1;
  // The finished list outlives a single test, so only the growth of its count can be checked.
  const uint32_t finished_before = GetFinishedSounds().count();
  EXPECT_TRUE(TerminateSoundInstance(&owner_, &sound, false, -1.0f, 0));
  EXPECT_TRUE(sound.flags & kSoundFinished);
  EXPECT_EQ(GetFinishedSounds().head(), &sound);
  EXPECT_EQ(GetFinishedSounds().count(), finished_before + 1);
  EXPECT_FALSE(TerminateSoundInstance(&owner_, &sound, false, -1.0f, 0));
  EXPECT_EQ(GetFinishedSounds().count(), finished_before + 1);
  EXPECT_TRUE(test::WrittenCommands(queue_).empty());
}

TEST_F(SoundInstanceTest, FadeTimesFollowTheLongestFadeAndLoopingBanksLeaveTheirLoop) {
  SoundInstance sound(3);
  sound.flags = kSoundStarted;
  // The definition's own duration and curve replace the defaults of 50 and 4.
  const SoundItemDef generator{100, 2};
  SoundItemDef looping_bank;
  looping_bank.sentinel = 0xFF;
  SoundInstance stopped_owner(9);
  AddEntry(sound, iop::kItemGenerator, true, &generator);
  AddEntry(sound, iop::kItemBank, true, &looping_bank).owner = &stopped_owner;
  sound.QueueFadeOut(5);
  const auto commands = test::WrittenCommands(*queue_.GetQueue(5));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].opcode, kOpStartFade);
  EXPECT_EQ(commands[0].As<StartFadeArgs>().duration, 100u);
  EXPECT_EQ(commands[0].As<StartFadeArgs>().curve, 2);
  // The looping bank is told to leave its loop instead of fading, so the fade time comes from the
  // generator alone: 100 ms * 1.2 is 0.12 s.
  EXPECT_EQ(commands[1].opcode, kOpExitLoop);
  EXPECT_FLOAT_EQ(sound.fade_time, -0.12f);
  EXPECT_TRUE(sound.flags & kSoundLoopExitRequested);
}

TEST_F(SoundInstanceTest, FinishedFollowsVoiceStatusByKind) {
  SoundInstance sound(4);
  AddEntry(sound, iop::kItemStream, true);
  EXPECT_FALSE(sound.IsFinished());  // empty counts, yet a stream waits for the sound's end
  sound.flags |= kSoundFinished;
  EXPECT_TRUE(sound.IsFinished());
  AddEntry(sound, iop::kItemGenerator, true);
  statuses_[1]->activity = 480;
  // A generator is judged by its activity, and one busy voice holds the sound open even though
  // kSoundFinished is set.
  EXPECT_FALSE(sound.IsFinished());
  statuses_[1]->activity = 0;
  EXPECT_TRUE(sound.IsFinished());
  // Its status is as empty as a finished voice's, but without kEntryVoiceStarted that means the
  // voice has yet to begin.
  AddEntry(sound, iop::kItemBank, true).flags = 0;  // never started
  EXPECT_FALSE(sound.IsFinished());
}

TEST_F(SoundInstanceTest, BoundingVolumeParamsReachSelectedShaders) {
  const uint32_t values[3] = {11, 22, 33};
  struct Case {
    uint8_t type;
    uint32_t expected[3];
  };
  // The type decides how many values are passed on, and not in rising order: type 1 takes one,
  // type 2 three, type 3 two and type 4 none. The rest stay 0.
  const Case cases[] = {{1, {11, 0, 0}}, {2, {11, 22, 33}}, {3, {11, 22, 0}}, {4, {0, 0, 0}}};
  for (const Case& c : cases) {
    SoundInstance sound(5);
    // Bit n selects entry n, so 0b110 means the two shaders added next. The mask is read only when
    // parameters are set, so it may come before them.
    AddEntry(sound, iop::kItemSound, false).child_masks[0] = 0b110;
    AddEntry(sound, iop::kItemShader, false);
    AddEntry(sound, iop::kItemShader, false);
    // Bits past the entries, as sound data may carry them, select nothing.
    sound.entries[0].child_masks[1] = 0xFFFFFFFFu;
    sound.SetBoundingVolumeParams(c.type, values);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(sound.entries[2].volume_params[i], c.expected[i]) << int(c.type);
      EXPECT_EQ(sound.entries[1].volume_params[i], c.expected[i]) << int(c.type);
    }
  }
  SoundInstance not_a_sound(6);
  // The mask selects the shader, but a bank in the first entry does not pass parameters on.
  AddEntry(not_a_sound, iop::kItemBank, false).child_masks[0] = 0b10;
  AddEntry(not_a_sound, iop::kItemShader, false);
  not_a_sound.SetBoundingVolumeParams(2, values);
  EXPECT_EQ(not_a_sound.entries[1].volume_params[0], 0u);
}

// Counts removals; the observer ends the sound when `end` is set.
struct Watcher : SoundOwner, SoundObserver {
  void RemoveSound(SoundInstance* sound) override {
    ++removed;
    // Clears the request as it is served, so one request leads to one removal.
    sound->flags &= ~kSoundRemoveFromMap;
  }
  void OnPendingChanges(uint32_t, uint32_t) override {
    ++told;
    // Ends the sound from inside its own notification, while ApplyPendingChanges is still running.
    if (end) TerminateSoundInstance(this, end, false, -1.0f, 0);
  }
  int removed = 0;
  int told = 0;
  SoundInstance* end = nullptr;
};

TEST_F(SoundInstanceTest, PendingChangesReachGroupSlotsChildrenAndTheMap) {
  Watcher watcher;
  SoundGroup group;
  SoundGroupTarget target;
  group.slots.resize(2);
  group.slots[1].target = &target;
  SoundItemDef def;
  def.group_slot = 1;
  SoundInstance parent(7);
  SoundInstance child(8);
  AddEntry(parent, iop::kItemSound, false, &def);
  parent.JoinGroup(&group);
  child.JoinGroup(&group);
  child.parent = &parent;
  parent.owner = &watcher;
  parent.observer = &watcher;
  parent.fade_time = -0.12f;
  parent.flags =
      kSoundFlagChildren | kSoundHandToGroupSlot | kSoundLeaveGroup | kSoundRemoveFromMap;
  parent.ApplyPendingChanges();
  EXPECT_EQ(watcher.told, 1);
  EXPECT_TRUE(child.flags & kSoundFlaggedByParent);
  // The parent's fade time goes to the target in slot 1, and the slot then lets go of it so that
  // it is served once.
  EXPECT_FLOAT_EQ(target.time, -0.12f);
  EXPECT_EQ(group.slots[1].target, nullptr);
  EXPECT_EQ(group.count, 1u);
  EXPECT_EQ(group.head, &child);
  EXPECT_EQ(watcher.removed, 1);
  EXPECT_EQ(parent.flags, 0u);

  // A slot index past the group's slots is logged and ignored.
  def.group_slot = 2;
  parent.flags = kSoundHandToGroupSlot;
  const std::string log = test::CaptureLog([&] { parent.ApplyPendingChanges(); });
  EXPECT_NE(log.find("group slot 2"), std::string::npos) << log;

  // An observer that ends the sound stops the changes it was told of.
  watcher.end = &parent;
  parent.flags = kSoundRemoveFromMap;
  parent.ApplyPendingChanges();
  // The count stays at 1: the removal requested with the notification is dropped once the sound
  // has ended.
  EXPECT_EQ(watcher.removed, 1);
  parent.ApplyPendingChanges();  // finished: nothing, the observer is not told
  EXPECT_EQ(watcher.told, 3);
}

TEST_F(SoundInstanceTest, TransformationsMakeThenUpdateTheEmitter) {
  SoundInstance sound(9);
  Matrix34 transform;
  transform.SetIdentity();
  transform.position = {1, 2, 3};
  sound.SetTransformation(transform, {0, 0, 1});
  ASSERT_NE(sound.emitter, nullptr);
  AudioEmitter* first = sound.emitter.get();
  transform.position = {4, 5, 6};
  sound.SetTransformation(transform, {0, 1, 0});
  // The emitter is updated in place, so a pointer taken after the first call stays good.
  EXPECT_EQ(sound.emitter.get(), first);
  EXPECT_EQ(first->transform.position.x, 4.0f);
  EXPECT_EQ(first->velocity.y, 1.0f);
}

TEST(SoundListTest, MovesKeepCountsAndEnds) {
  SoundList a;
  SoundList b;
  SoundInstance one(1);
  SoundInstance two(2);
  SoundInstance three(3);
  SoundList::Move(&one, &a);
  SoundList::Move(&two, &a);
  SoundList::Move(&three, &a);
  EXPECT_EQ(a.count(), 3u);
  // Each move inserts at the head, so the first sound in ends up as the tail.
  EXPECT_EQ(a.head(), &three);
  EXPECT_EQ(a.tail(), &one);
  SoundList::Move(&one, &b);    // the tail
  SoundList::Move(&three, &b);  // the head
  EXPECT_EQ(a.count(), 1u);
  EXPECT_EQ(a.head(), &two);
  EXPECT_EQ(a.tail(), &two);
  EXPECT_EQ(b.count(), 2u);
  EXPECT_EQ(b.head(), &three);
  EXPECT_EQ(b.tail(), &one);
  // Emptying a list must clear both its ends, or a later insertion would link to a sound that has
  // left.
  SoundList::Move(&two, &b);  // the only one
  EXPECT_EQ(a.count(), 0u);
  EXPECT_EQ(a.head(), nullptr);
  EXPECT_EQ(a.tail(), nullptr);
  EXPECT_EQ(b.count(), 3u);
}

}  // namespace
}  // namespace tsr
