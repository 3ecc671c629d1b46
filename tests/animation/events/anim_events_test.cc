// Animation events collected over a time step, the event list's keep and replace, animation
// time, resolving a packed reference in an instance, and the IK configuration texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/anim_definition_world.h"
#include "animation/animset/anim_set_instance.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/ik_config.h"
#include "animation/events/anim_time.h"
#include "animation/resource/anim_data.h"
#include "animation/runtime/anim_eval_output.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

// Checks runtime animation helpers against small hand-made data. The fixture points the evaluation
// output at its own eight-slot storage and fills one animation of length 1 with an instant event
// near each end and a lasting one in the middle. CollectEvents and AddEvent write into that
// output, and Collected turns the list into text, so order and start times are compared together.
// Tests that need a fresh list reset the count or the whole list themselves. The reference and IK
// tests leave the event data alone and use only the definition world or a compile context.
class AnimEventsTest : public ::testing::Test {
 protected:
  AnimEventsTest() {
    output_.events = {storage_, 8, 0};
    data_.length = 1.0f;
    data_.events = {Event("early", 0.02f), Event("middle", 0.5f, 0.1f), Event("late", 0.97f)};
  }

  AnimDataEvent Event(const char* name, float time, float duration = 0.0f) {
    AnimDataEvent event;
    event.name = AnimSystem::NameId(name);
    event.time = time;
    event.duration = duration;
    return event;
  }

  // "name@start" of each collected event, in list order.
  std::string Collected() {
    std::string text;
    for (uint32_t i = 0; i < output_.events.count; ++i) {
      char start[32];
      std::snprintf(start, sizeof(start), "%.2f", output_.events.items[i].start);
      text += std::string(text.empty() ? "" : " ") + AnimNameText(output_.events.items[i].name) +
              "@" + start;
    }
    return text;
  }

  test::AnimDefinitionWorld world_;
  AnimData data_;
  AnimOutputEvent storage_[8];
  AnimEvalOutput output_;
};

// Starts are relative to the start of the step: from 0.4 the event at 0.5 reads 0.10. After a wrap
// the second part counts from the new cycle, so "early" reads 0.02 and not 0.12. A negative start
// marks an event already running: 0.5 - 0.55 is -0.05, and its duration of 0.1 lasts until 0.6.
TEST_F(AnimEventsTest, AStepReportsTheEventsItCoversRelativeToItsStart) {
  struct Case {
    float previous, now;
    const char* collected;
  };
  const Case kCases[] = {
      {0.0f, 0.3f, "early@0.02"},
      {0.4f, 0.55f, "middle@0.10"},
      // Wrapping: past 0.9 from 0.9, then before 0.1 from 0.
      {0.9f, 1.1f, "late@0.07 early@0.02"},
      // A step of a whole length or more: each once.
      {0.2f, 1.5f, "early@0.02 middle@0.50 late@0.97"},
      // The middle event still runs at 0.55 when a step starts there after a wrap.
      {1.55f, 1.58f, "middle@-0.05"},
  };
  for (const Case& c : kCases) {
    // CollectEvents appends to the list, so without this reset a row would also show the events of
    // the rows before it.
    output_.events.count = 0;
    data_.CollectEvents(c.previous, c.now, output_, true, false);
    EXPECT_EQ(Collected(), c.collected) << c.previous << " to " << c.now;
  }
}

TEST_F(AnimEventsTest, FirstAndLastEventTimesFallBackToTheEnds) {
  // A second "middle" makes the first and the last time differ, 0.5 against 0.8. For an absent
  // name the first time falls back to 0 and the last to the animation's length, 1.
  data_.events.push_back(Event("middle", 0.8f));
  const int32_t middle = AnimSystem::NameId("middle");
  EXPECT_FLOAT_EQ(data_.FirstEventTime(middle), 0.5f);
  EXPECT_FLOAT_EQ(data_.LastEventTime(middle), 0.8f);
  const int32_t absent = AnimSystem::NameId("absent");
  EXPECT_FLOAT_EQ(data_.FirstEventTime(absent), 0.0f);
  EXPECT_FLOAT_EQ(data_.LastEventTime(absent), 1.0f);
}

TEST_F(AnimEventsTest, TheListKeepsOrReplacesAndFillsUpOnce) {
  AnimDataEvent step = Event("step", 0.1f);
  step.value = 1;
  // The last argument is the keep flag. While it is set, a second event of the same name leaves
  // the stored one untouched; a later call without it overwrites value, times and flag in the same
  // slot, so the count stays 1.
  ASSERT_TRUE(output_.AddEvent(step, 0.1f, 0.2f, true, true));
  step.value = 2;
  ASSERT_TRUE(output_.AddEvent(step, 0.3f, 0.4f, true, true));  // kept: unchanged
  EXPECT_EQ(output_.events.items[0].value, 1);
  EXPECT_EQ(output_.events.items[0].keep, 1);
  ASSERT_TRUE(output_.AddEvent(step, 0.5f, 0.6f, true, false));  // replaced
  EXPECT_EQ(output_.events.count, 1u);
  EXPECT_EQ(output_.events.items[0].value, 2);
  EXPECT_FLOAT_EQ(output_.events.items[0].start, 0.5f);
  EXPECT_EQ(output_.events.items[0].keep, 0);

  AnimDataEvent main_only = Event("main", 0.1f);
  main_only.mainPathOnly = 1;
  // An event for the main path only, added with the main-path argument false, is left out but
  // still returns true: skipping it is not a failure.
  EXPECT_TRUE(output_.AddEvent(main_only, 0.0f, 0.0f, false, false));
  EXPECT_EQ(output_.events.count, 1u);

  // Room for one: the other two are dropped with one line.
  output_.events = {storage_, 1, 0};
  // "early" takes the single slot, "middle" is the first without room and gets logged, and "late"
  // is then dropped silently. That is why the line names "middle" and the count of the shorter
  // text is also 1.
  const std::string log =
      test::CaptureLog([&] { data_.CollectEvents(0.0f, 1.0f, output_, true, false); });
  EXPECT_EQ(output_.events.count, 1u);
  EXPECT_EQ(test::CountOf(log, "Event storage is full. dt:1.000000, evt: middle  0"), 1u) << log;
  EXPECT_EQ(test::CountOf(log, "Event storage is full"), 1u) << log;
}

// Clamping moves the previous time along with the time: 2.5 becomes 2.0 and 1.5 becomes 1.0, so
// the step stays 1.0, but previous does not go below 0. When looping, 2.25 wraps to 0.25, a
// negative previous becomes 0, and the remaining time is FLT_MAX because the animation has no end.
TEST_F(AnimEventsTest, TimeAdvancesLoopingOrClamped) {
  struct Case {
    bool looping;
    float length, time, previous;
    float want_time, want_previous, want_remaining;
  };
  const Case kCases[] = {
      {false, 2.0f, 2.5f, 1.5f, 2.0f, 1.0f, 0.0f},
      {false, 2.0f, -0.5f, -1.0f, 0.0f, 0.0f, 2.0f},
      {true, 1.0f, 2.25f, -0.5f, 0.25f, 0.0f, FLT_MAX},
      {true, 0.0f, 0.5f, 0.25f, 0.0f, 0.25f, FLT_MAX},  // no length: time 0, not NaN
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.time);
    // No row expects -1 as the remaining time, so a call that left it unwritten would fail.
    float time = c.time, previous = c.previous, remaining = -1.0f;
    AdvanceAnimTime(c.looping, c.length, time, previous, remaining);
    EXPECT_FLOAT_EQ(time, c.want_time);
    EXPECT_FLOAT_EQ(previous, c.want_previous);
    EXPECT_FLOAT_EQ(remaining, c.want_remaining);
  }
}

TEST_F(AnimEventsTest, AReferenceResolvesInItsOwnTemplateOnly) {
  AnimCompileContext context;
  AnimSetTemplate large;
  ASSERT_TRUE(
      large.Build(*world_.LoadText("AnimSetTemplateSource {\n Groups {\n"
                                   "  AnimSetTemplateSource_AnimationGroup A {\n   Name \"A\"\n"
                                   "   Animations {\n    \"a\" \"b\"\n   }\n"
                                   "   Columns {\n    \"x\" \"y\" \"z\"\n   }\n  }\n }\n}\n"),
                  context));
  AnimSetTemplate small;
  ASSERT_TRUE(
      small.Build(*world_.LoadText("AnimSetTemplateSource {\n Groups {\n"
                                   "  AnimSetTemplateSource_AnimationGroup A {\n   Name \"A\"\n"
                                   "   Animations {\n    \"a\"\n   }\n"
                                   "   Columns {\n    \"x\"\n   }\n  }\n }\n}\n"),
                  context));
  RefPtr<BaseContainer> source = world_.New("AnimSetInstanceSource");
  AnimSetInstance instance;
  instance.Build(*source, large, context);
  AnimSetInstance other;
  other.Build(*source, small, context);

  // One entry for each group: group A, the only one, is at column 2.
  const uint32_t columns[] = {2};
  int32_t resolved = 0, flat = 0;
  // "A.b" without a column: the group's current column, z.
  EXPECT_NE(ResolveAnimation(1, instance, columns, 1, resolved, flat), nullptr);
  // The resolved reference holds the animation index in its low bits, the chosen column from bit
  // 16, and a flag saying that the column is now explicit.
  EXPECT_EQ(resolved, 1 | 2 << 16 | kAnimRefColumnGiven);
  // Flat slots go column by column: column 2 times two animations, plus animation 1, is slot 5.
  EXPECT_EQ(flat, 2 * 2 + 1);
  // The small template has only animation 0, so index 1 finds nothing, and the flat index becomes
  // -1 instead of keeping the 5 from the call before.
  EXPECT_EQ(ResolveAnimation(1, other, columns, 1, resolved, flat), nullptr);
  EXPECT_EQ(flat, -1);
  EXPECT_EQ(ResolveAnimation(-1, instance, columns, 1, resolved, flat), nullptr);
}

TEST_F(AnimEventsTest, IkAxesAndChainsParseWithTheirErrors) {
  AnimCompileContext context;
  context.keepMessages = 1;
  // 9 is no result expected below, so the first check proves that the axis was written. The
  // letter's case does not matter, and the context may be null when no message is wanted.
  uint8_t axis = 9;
  EXPECT_TRUE(ParseIkAxis("+X", axis, &context));
  EXPECT_EQ(axis, 0);
  EXPECT_TRUE(ParseIkAxis("-z", axis, nullptr));
  EXPECT_EQ(axis, 5);
  EXPECT_FALSE(ParseIkAxis("up", axis, &context));
  EXPECT_EQ(context.errorCount, 1);

  uint32_t hashes[kAnimMaxIkChainBones] = {};
  uint8_t count = 0;
  const char* stored = " Arm , ForeArm,hand ";
  ASSERT_TRUE(ParseIkChainConfig(stored, &context, hashes, count, kAnimMaxIkChainBones));
  // The parser trims blanks around each item but must not cut up the text it is given, which here
  // is a string literal.
  EXPECT_STREQ(stored, " Arm , ForeArm,hand ");
  ASSERT_EQ(count, 3);
  uint32_t hash = 0;
  ASSERT_TRUE(HashNameNoCase("forearm", nullptr, hash));
  EXPECT_EQ(hashes[1], hash);
  // djb2 with the case bit: "A" is 5381 * 33 + 'a'.
  ASSERT_TRUE(HashNameNoCase("A", nullptr, hash));
  // That is 177573 + 97 = 177670. The capital hashes as its lower-case letter, which is also why
  // "ForeArm" and "forearm" match above.
  EXPECT_EQ(hash, 5381u * 33u + 'a');

  EXPECT_FALSE(ParseIkChainConfig("a,,b", &context, hashes, count, kAnimMaxIkChainBones));
  EXPECT_EQ(context.errorCount, 1);  // an empty item says nothing
  // Three items do not fit a limit of two. Unlike the empty item, this failure adds an error to
  // the context.
  EXPECT_FALSE(ParseIkChainConfig("a,b,c", &context, hashes, count, 2));
  EXPECT_EQ(context.errorCount, 2);
  EXPECT_STREQ(context.errors.back().message.c_str(), "config:: max chain bone count is 5");
}

}  // namespace
}  // namespace tsr
