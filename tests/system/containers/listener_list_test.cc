#include "system/containers/listener_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace tsr {
namespace {

// A listener whose call runs a test-supplied action on the list.
struct Probe {
  explicit Probe(int probe_id) : id(probe_id) {}
  int id;
  std::function<void()> on_call;
};

struct Round {
  ListenerList<Probe*> list;
  std::vector<int> heard;

  bool Run() {
    return list.Notify([&](Probe* probe) {
      heard.push_back(probe->id);
      if (probe->on_call) probe->on_call();
    });
  }
};

TEST(ListenerListTest, AddRefusesDuplicatesAndRemoveReportsMissing) {
  Probe a(1), b(2);
  ListenerList<Probe*> list;
  EXPECT_TRUE(list.Add(&a));
  EXPECT_FALSE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_FALSE(list.Remove(&a));
  EXPECT_TRUE(list.Contains(&b));
  EXPECT_FALSE(list.Contains(&a));
}

TEST(ListenerListTest, ChangesDuringARoundKeepEveryStayingListenerHeardOnce) {
  Probe a(1), b(2), c(3), d(4), late(5);
  Round round;
  for (Probe* p : {&a, &b, &c, &d}) round.list.Add(p);
  // a removes itself and c, b adds a newcomer: b and d are heard once, c never, late next time.
  a.on_call = [&] {
    round.list.Remove(&a);
    round.list.Remove(&c);
  };
  b.on_call = [&] { round.list.Add(&late); };
  EXPECT_TRUE(round.Run());
  EXPECT_EQ(round.heard, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(round.list.size(), 3u);

  round.heard.clear();
  b.on_call = nullptr;
  EXPECT_TRUE(round.Run());
  EXPECT_EQ(round.heard, (std::vector<int>{2, 4, 5}));
}

TEST(ListenerListTest, ARemovedAndReaddedListenerIsHeardInTheNextRoundOnly) {
  Probe a(1), b(2);
  Round round;
  round.list.Add(&a);
  round.list.Add(&b);
  a.on_call = [&] {
    round.list.Remove(&b);
    round.list.Add(&b);
  };
  round.Run();
  EXPECT_EQ(round.heard, (std::vector<int>{1}));
  round.heard.clear();
  a.on_call = nullptr;
  round.Run();
  EXPECT_EQ(round.heard, (std::vector<int>{1, 2}));
}

TEST(ListenerListTest, NestedRoundsAndClearDuringARound) {
  Probe a(1), b(2), c(3);
  Round round;
  for (Probe* p : {&a, &b, &c}) round.list.Add(p);
  int nested = 0;
  a.on_call = [&] {
    if (nested++ == 0) round.Run();  // a inner round hears a, b and c
  };
  b.on_call = [&] { round.list.Clear(); };
  round.Run();
  // Outer: a (inner: a, b (clears)), then b and c are gone for the outer round.
  EXPECT_EQ(round.heard, (std::vector<int>{1, 1, 2}));
  EXPECT_TRUE(round.list.empty());
  round.heard.clear();
  round.Run();
  EXPECT_TRUE(round.heard.empty());
}

TEST(ListenerListTest, TheOwnerStopsTheRound) {
  Probe a(1), b(2), c(3);
  ListenerList<Probe*> list;
  for (Probe* p : {&a, &b, &c}) list.Add(p);
  std::vector<int> heard;
  EXPECT_FALSE(list.Notify([&](Probe* p) {
    heard.push_back(p->id);
    return p->id != 2;
  }));
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(ListenerListTest, RepeatsWhenAllowedAreCalledPerEntryAndRemovedTogether) {
  Probe a(1), b(2);
  ListenerList<Probe*, ListenerRepeats::kAllowed> list;
  EXPECT_TRUE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  EXPECT_TRUE(list.Add(&a));
  std::vector<int> heard;
  const auto hear = [&](Probe* p) { heard.push_back(p->id); };
  list.Notify(hear);
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 1}));
  // Removing every entry of a during the round skips its second entry.
  heard.clear();
  list.Notify([&](Probe* p) {
    hear(p);
    if (p == &a) {
      EXPECT_EQ(list.RemoveEvery(&a), 2u);
    }
  });
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.RemoveEvery(&a), 0u);
}

TEST(ListenerListTest, TakeLastAndFindIfSeeOnlyLiveEntries) {
  Probe a(1), b(2), c(3);
  ListenerList<Probe*> list;
  for (Probe* p : {&a, &b, &c}) list.Add(p);
  std::vector<int> taken;
  list.Notify([&](Probe* p) {
    if (p != &a) return;
    list.Remove(&c);  // c is dead but still in place while the round runs
    while (std::optional<Probe*> last = list.TakeLast()) taken.push_back((*last)->id);
  });
  EXPECT_EQ(taken, (std::vector<int>{2, 1}));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(list.TakeLast().has_value());
  list.Add(&b);
  list.Add(&c);
  Probe* const* found = list.FindIf([](Probe* p) { return p->id > 2; });
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, &c);
  EXPECT_EQ(list.FindIf([](Probe* p) { return p->id > 3; }), nullptr);
}

}  // namespace
}  // namespace tsr
