// Sync tables: the builder's checks, and phases mapped to times and back on a line of two
// points (L at 0, R at 0.5) over an animation of 1.2 with L at 0.1 and R at 0.7.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_definition_world.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/names/anim_system.h"
#include "animation/resource/anim_data.h"
#include "animation/sync/anim_sync_table.h"

namespace tsr {
namespace {

AnimDataEvent Event(const char* name, float time) {
  AnimDataEvent event;
  event.name = AnimSystem::NameId(name);
  event.time = time;
  return event;
}

class AnimSyncTableTest : public ::testing::Test {
 protected:
  AnimSyncTableTest() {
    line_.nameId = AnimSystem::NameId("Feet");
    line_.eventIds[0] = AnimSystem::NameId("L");
    line_.eventIds[1] = AnimSystem::NameId("R");
    line_.positions[0] = 0.0f;
    line_.positions[1] = 0.5f;
    line_.pointCount = 2;
    walk_.length = 1.2f;
    walk_.events = {Event("L", 0.1f), Event("R", 0.7f)};
  }

  std::string Table(const std::string& points) {
    return "AnimSrcSyncTable {\n SyncLines {\n  AnimSrcSyncLine Feet {\n   SyncPoints {\n" +
           points + "   }\n  }\n }\n}\n";
  }
  static std::string Point(const char* event, const char* ntime) {
    return std::string("AnimSrcSyncEvent {\n Event \"") + event + "\"\n Ntime " + ntime + "\n}\n";
  }

  // A state of one cycle at `phase` on `line` over `data`'s events.
  static SyncLineState StateAt(float phase, const AnimSyncLine& line, const AnimData& data) {
    return {.cycles = 1,
            .length = data.length,
            .phase = phase,
            .line = &line,
            .events = data.events.data(),
            .eventCount = static_cast<uint32_t>(data.events.size())};
  }

  test::AnimDefinitionWorld world_;
  AnimSyncLine line_;
  AnimData walk_;
};

TEST_F(AnimSyncTableTest, PhasesMapToTimesBetweenTheLinesEvents) {
  const struct {
    bool with_line;
    float phase;
    float time;
  } kCases[] = {
      {true, 0.25f, 0.4f}, {true, 0.75f, 0.95f}, {true, 1.0f, 1.2f},
      {true, 1.5f, 1.2f},  {false, 0.5f, 0.6f},
  };
  for (const auto& c : kCases) {
    EXPECT_NEAR(walk_.SyncPhaseToTime(c.with_line ? &line_ : nullptr, c.phase), c.time, 1e-6f)
        << c.phase;
  }
  const struct {
    float time;
    float phase;
  } kBack[] = {{0.05f, 0.0f}, {0.4f, 0.25f}, {0.95f, 0.75f}};
  for (const auto& c : kBack) {
    EXPECT_NEAR(walk_.SyncTimeToPhase(&line_, c.time), c.phase, 1e-6f) << c.time;
  }
  AnimData no_right = walk_;
  no_right.events.pop_back();
  EXPECT_EQ(no_right.SyncTimeToPhase(&line_, 0.1f), 0.0f);
  EXPECT_EQ(no_right.SyncTimeToPhase(&line_, 1.0f), 0.0f);
}

TEST_F(AnimSyncTableTest, SegmentsFollowCyclesAndWrapOverTheEnd) {
  AnimData twice;
  twice.length = 1.2f;
  twice.events = {Event("L", 0.1f), Event("R", 0.4f), Event("L", 0.7f), Event("R", 1.0f)};
  EXPECT_EQ(CountSyncEventOccurrences(twice.events.data(), 4, line_), 2u);
  SyncLineState second{.cycles = 2,
                       .length = 1.2f,
                       .phase = 0.25f,
                       .cycle = 1,
                       .line = &line_,
                       .events = twice.events.data(),
                       .eventCount = 4};
  EXPECT_NEAR(SyncLineLocateSegment(second), 0.85f, 1e-6f);
  EXPECT_EQ(second.endEvent, 3u);

  // From R (0.7) over the end to L (0.1 + 1.2): half way is 1.0.
  SyncLineState wrap = StateAt(0.75f, line_, walk_);
  EXPECT_NEAR(SyncLineLocateSegment(wrap), 1.0f, 1e-6f);
  EXPECT_NEAR(wrap.endTime, 1.3f, 1e-6f);
  // Stepping on past L reaches the next cycle's first segment.
  EXPECT_NEAR(SyncLinePhaseAtTime(wrap, 1.0f), 0.75f, 1e-5f);
  EXPECT_NEAR(SyncLinePhaseAtTime(wrap, 1.6f), 1.25f, 1e-5f);

  // From the first segment on past R and over the end of the animation: the segment from R
  // (0.7, one length back: -0.5) to L (0.1) is half done at 1.0 - 1.2.
  SyncLineState over = StateAt(0.25f, line_, walk_);
  EXPECT_NEAR(SyncLineLocateSegment(over), 0.4f, 1e-6f);
  EXPECT_NEAR(SyncLinePhaseAtTime(over, 1.0f), 0.75f, 1e-5f);
  EXPECT_NEAR(over.startTime, -0.5f, 1e-6f);
  EXPECT_NEAR(over.endTime, 0.1f, 1e-6f);

  // Points at exactly 0 and 1 leave the segment from the last point to the next cycle's first
  // no width: phase 1 is the last point's event.
  AnimSyncLine ends = line_;
  ends.positions[1] = 1.0f;
  SyncLineState at_end = StateAt(1.0f, ends, walk_);
  EXPECT_NEAR(SyncLineLocateSegment(at_end), 0.7f, 1e-6f);

  AnimSyncLine empty;
  SyncLineState none{.line = &empty, .events = walk_.events.data(), .eventCount = 2};
  EXPECT_EQ(SyncLineLocateSegment(none), kSyncLocateFailed);
  EXPECT_EQ(SyncLinePhaseAtTime(none, 0.5f), kSyncPhaseFailed);
}

TEST_F(AnimSyncTableTest, TheBuilderRefusesLinesTheMappingCannotDivideBy) {
  AnimSyncTable table;
  AnimCompileContext context;
  ASSERT_TRUE(BuildAnimSyncTable(*world_.LoadText(Table(Point("L", "0") + Point("R", "0.5"))),
                                 table, context));
  ASSERT_EQ(table.lines.size(), 1u);
  EXPECT_EQ(table.FindLine(AnimSystem::NameId("Feet")), 0);
  EXPECT_EQ(table.FindLine(AnimSystem::NameId("Hands")), -1);
  EXPECT_EQ(table.lines[0].positions[1], 0.5f);

  std::string nine;
  for (int i = 0; i < 9; ++i) nine += Point("L", std::to_string(i / 10.0).c_str());
  for (const std::string& points :
       {std::string(), Point("L", "0.5") + Point("R", "0.5"), Point("L", "0.6") + Point("R", "0.2"),
        Point("L", "1.5"), nine}) {
    AnimCompileContext refusing;
    EXPECT_FALSE(BuildAnimSyncTable(*world_.LoadText(Table(points)), table, refusing)) << points;
    EXPECT_TRUE(table.lines.empty());
  }
}

}  // namespace
}  // namespace tsr
