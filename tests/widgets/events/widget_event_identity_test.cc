// The library's event records: their identity chains run from BaseItem straight to WidgetEvent,
// and their fields follow the header.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/events/widget_event.h"

namespace tsr {
namespace {

// Lists an item's class hashes from the root down to its own kind. GetClassHashes writes into a
// bare buffer, so the vector must first be sized by GetDepth.
std::vector<uint64_t> Chain(const BaseItem& item) {
  std::vector<uint64_t> chain(item.GetDepth());
  item.GetClassHashes(chain.data());
  return chain;
}

// Each row's expected chain is built from class names and compared as a whole, so a missing, extra
// or misplaced base fails. WidgetEventNeedScroll, for example, gives BaseItem, WidgetEvent,
// WidgetEventScrollChange and itself, a depth of 4.
TEST(WidgetEventIdentityTest, EachKindHasItsChainDepthAndName) {
  WidgetEventClick click(nullptr);
  WidgetEventItemSelected selected(nullptr);
  WidgetEventKeyDown key(nullptr);
  WidgetEventSliderChange slider(nullptr);
  WidgetEventChange change(nullptr);
  WidgetEventScrollChange scroll(nullptr);
  WidgetEventNeedScroll need(nullptr);
  struct Row {
    // A reference, so the events above have to outlive the rows.
    const WidgetEvent& event;
    const char* name;
    std::vector<const char*> bases;  // between WidgetEvent and the kind
  };
  const Row rows[] = {
      {click, "WidgetEventClick", {"WidgetEventMouseButton"}},
      {selected, "WidgetEventItemSelected", {}},
      {key, "WidgetEventKeyDown", {}},
      {slider, "WidgetEventSliderChange", {}},
      {change, "WidgetEventChange", {}},
      {scroll, "WidgetEventScrollChange", {}},
      {need, "WidgetEventNeedScroll", {"WidgetEventScrollChange"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint64_t> expected = {BaseItem::kClassHash, WidgetEvent::kClassHash};
    for (const char* base : row.bases) expected.push_back(ClassHash(base));
    expected.push_back(ClassHash(row.name));
    EXPECT_EQ(Chain(row.event), expected);
    EXPECT_EQ(row.event.GetDepth(), row.bases.empty() ? 3u : 4u);
    EXPECT_EQ(row.event.GetTypeKey(), ClassHash(row.name));
    EXPECT_STREQ(row.event.GetClassName().c_str(), row.name);
    for (uint64_t hash : expected) {
      // The root is in the chain, yet IsA answers false for it; the other hashes in the chain
      // answer true.
      EXPECT_EQ(row.event.IsA(hash), hash != BaseItem::kClassHash);
    }
    EXPECT_FALSE(row.event.IsA(Event::kClassHash));
  }
}

// Checks that constructor arguments land in the right fields. The old cell uses 4 and 2, two
// different numbers, so swapping row and column would show.
TEST(WidgetEventIdentityTest, FieldsFollowTheHeader) {
  // A selection cleared: the new cell none, the old one kept.
  const WidgetEventItemSelected cleared(nullptr, 0, 0, -1, -1, 4, 2);
  EXPECT_EQ(cleared.row, -1);
  EXPECT_EQ(cleared.column, -1);
  EXPECT_EQ(cleared.oldRow, 4);
  EXPECT_EQ(cleared.oldColumn, 2);
  const WidgetEventMouseButtonUp up(nullptr, 3, 4, 2);
  EXPECT_EQ(up.button, 2);
  const WidgetEventMouseWheel wheel(nullptr, 0, 0, -1.0f);
  EXPECT_FLOAT_EQ(wheel.wheel, -1.0f);
}

}  // namespace
}  // namespace tsr
