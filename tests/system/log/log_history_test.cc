/*
 * Checks the log history, which stores entries with a level, category and text and hands them back
 * by index, oldest first. The tests cover trimming, range removal, the source links found in a
 * text, and the listeners told about each new entry. All but the last work on their own
 * LogHistory, so they share no entries or listeners.
 */
#include "system/log/log_history.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "system/log/on_log_added.h"

namespace tsr {
namespace {

// Returns a marker for an index that GetEntry refuses, so a wrong count shows up as a text
// mismatch instead of as the contents of an unfilled entry.
std::string EntryText(LogHistory& history, uint32_t index) {
  LogHistoryEntry entry;
  if (!history.GetEntry(index, &entry)) return "<none>";
  return entry.text.c_str();
}

TEST(LogHistoryTest, TrimsTheFiftyOldestOnceFull) {
  LogHistory history;
  auto add = [&](int number) {
    std::string text = "line " + std::to_string(number);
    history.AddEntry(8, 1, StringView(text));
  };
  for (int number = 1; number <= 4951; ++number) add(number);
  EXPECT_EQ(history.GetEntryCount(), 4951u);
  EXPECT_EQ(EntryText(history, 0), "line 1");

  add(4952);
  EXPECT_EQ(history.GetEntryCount(), 4902u);
  EXPECT_EQ(EntryText(history, 0), "line 51");
  EXPECT_EQ(EntryText(history, 4901), "line 4952");
}

TEST(LogHistoryTest, RemoveRangeKeepsTheOrderAndClampsTheCount) {
  LogHistory history;
  for (const char* text : {"a", "b", "c", "d", "e"}) history.AddEntry(8, 1, text);
  // The arguments are a start index and a count, so this removes "b" and "c".
  history.RemoveRange(1, 2);
  ASSERT_EQ(history.GetEntryCount(), 3u);
  EXPECT_EQ(EntryText(history, 0), "a");
  EXPECT_EQ(EntryText(history, 1), "d");
  EXPECT_EQ(EntryText(history, 2), "e");
  // Only "e" lies at or after index 2, so the count of 100 is cut to 1. The next call starts
  // beyond the two entries left and removes nothing.
  history.RemoveRange(2, 100);
  history.RemoveRange(7, 1);
  ASSERT_EQ(history.GetEntryCount(), 2u);
  EXPECT_EQ(EntryText(history, 1), "d");
}

TEST(LogHistoryTest, StoresLevelCategoryAndCopiedText) {
  LogHistory history;
  std::string text = "kept";
  history.AddEntry(32, 16, StringView(text));
  // Changing the source string after the call shows that the history does not merely point into
  // it.
  text = "changed";
  history.AddEntry(8, 1, "");
  LogHistoryEntry entry;
  ASSERT_TRUE(history.GetEntry(0, &entry));
  EXPECT_STREQ(entry.text.c_str(), "kept");
  EXPECT_EQ(entry.level, 32u);
  EXPECT_EQ(entry.category, 16);
  // The same entry object is filled again, so an empty text has to replace the "kept" left by the
  // first read.
  ASSERT_TRUE(history.GetEntry(1, &entry));
  EXPECT_STREQ(entry.text.c_str(), "");
  EXPECT_EQ(entry.link_offset, -1);
}

// The offset is the position of the '@', or -1 when there is no link. A line or column that is
// absent or unusable is -1.
struct LinkCase {
  const char* text;
  int32_t offset;
  const char* file;
  int32_t line;
  int32_t column;
};

TEST(LogHistoryTest, SourceLinks) {
  const LinkCase cases[] = {
      {"see @\"scripts/game.c,12,5\" here", 4, "scripts/game.c", 12, 5},
      {"@\"file.txt\"", 0, "file.txt", -1, -1},
      {"@\"file.txt,12\"", 0, "file.txt", 12, -1},
      {"@\"f.c, -7,+3\"", 0, "f.c", -7, 3},
      {"@\"f.c,abc,5\"", 0, "f.c", -1, -1},
      {"@\"f.c,,5\"", 0, "f.c", -1, -1},
      {"@\"f.c,12x,5\"", 0, "f.c", 12, -1},
      {"@\"f.c,99999999999,5\"", 0, "f.c", -1, 5},
      {"@\"f.c\",12", 0, "f.c", -1, -1},  // a comma after the closing quote plays no part
      {"@\"\",", 0, "", -1, -1},
      // No link: the first '@' is not one, and later ones are never examined.
      {"mail a@b then @\"f.c,1\"", -1, "", -1, -1},
      {"@f \"x\"", -1, "", -1, -1},
      {"@\"unterminated,4", -1, "", -1, -1},
      {"@\"\"", -1, "", -1, -1},
      {"no link", -1, "", -1, -1},
      {"", -1, "", -1, -1},
  };
  LogHistory history;
  for (const LinkCase& c : cases) history.AddEntry(8, 1, c.text);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const LinkCase& c = cases[i];
    SCOPED_TRACE(c.text);
    LogHistoryEntry entry;
    ASSERT_TRUE(history.GetEntry(i, &entry));
    EXPECT_EQ(entry.link_offset, c.offset);
    EXPECT_STREQ(entry.link_file.c_str(), c.file);
    EXPECT_EQ(entry.link_line, c.line);
    EXPECT_EQ(entry.link_column, c.column);
  }
}

// Records which listeners ran, and what they saw, in one shared list.
class RecordingListener : public EventHandler {
 public:
  // Needed for the array of listeners below. Set must then be called before any event arrives,
  // because calls_ starts out null.
  RecordingListener() = default;
  RecordingListener(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}
  void Set(std::vector<std::string>* calls, std::string name) {
    calls_ = calls;
    name_ = std::move(name);
  }

  int32_t OnEvent(Event& event) override {
    const OnLogAdded* added = ItemCast<OnLogAdded>(&event);
    if (added == nullptr) return 0;
    const LogHistoryEntry& entry = *added->entry();
    calls_->push_back(name_ + ":" + std::to_string(entry.level) + ":" + entry.text.c_str());
    // Runs after the call is recorded, so a callback that unregisters this listener cannot lose
    // the record.
    if (on_event) on_event();
    return 1;
  }

  std::function<void()> on_event;

 private:
  std::vector<std::string>* calls_ = nullptr;
  std::string name_;
};

TEST(LogHistoryTest, ListenersRunInAddressOrderAndMayRemoveThemselves) {
  std::vector<std::string> calls;
  RecordingListener listeners[3];
  for (int i = 0; i < 3; ++i) listeners[i].Set(&calls, std::to_string(i));
  LogHistory history;
  // Array elements have rising addresses, and adding them backwards tells address order apart from
  // the order of registration.
  for (int i = 2; i >= 0; --i) history.AddListener(&listeners[i]);
  history.AddListener(&listeners[1]);  // already registered
  EXPECT_EQ(history.GetListenerCount(), 3u);

  history.AddEntry(16, 1, "first");
  EXPECT_EQ(calls, (std::vector<std::string>{"0:16:first", "1:16:first", "2:16:first"}));

  calls.clear();
  // Listener 0 leaves while "second" is being delivered. Listeners 1 and 2 must still get that
  // entry, and "third" reaches only those two.
  listeners[0].on_event = [&] { history.RemoveListener(&listeners[0]); };
  history.AddEntry(8, 1, "second");
  history.AddEntry(8, 1, "third");
  EXPECT_EQ(calls, (std::vector<std::string>{"0:8:second", "1:8:second", "2:8:second", "1:8:third",
                                             "2:8:third"}));
}

TEST(LogHistoryTest, RemovingAnUnknownListenerChangesNothing) {
  std::vector<std::string> calls;
  RecordingListener registered(&calls, "r");
  RecordingListener stranger(&calls, "s");
  LogHistory history;
  history.RemoveListener(&stranger);  // from an empty list
  history.AddListener(&registered);
  history.RemoveListener(&stranger);
  EXPECT_EQ(history.GetListenerCount(), 1u);
  history.AddEntry(8, 1, "x");
  EXPECT_EQ(calls, std::vector<std::string>{"r:8:x"});
}

TEST(LogHistoryTest, TheProcessHistoryIsOneObject) {
  EXPECT_EQ(&GetLogHistory(), &GetLogHistory());
  // The line above has already called GetLogHistory, so the object exists before FindLogHistory
  // looks for it.
  EXPECT_EQ(FindLogHistory(), &GetLogHistory());
}

}  // namespace
}  // namespace tsr
