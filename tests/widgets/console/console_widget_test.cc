/*
 * Exercises the console widget: its ring of lines, input editing, command history, level filters,
 * keyboard focus, drawing and class registration. Text arrives through AddText or the log history
 * and fills the entries from 1 up, while entry 0 holds the input line that OnChar and OnKeyDown
 * edit. Enter copies the input line into the ring and offers the command to the listeners in turn;
 * Up and Down search the ring to bring it back. The level filters decide which entries
 * CollectShownLines hands out for display. Recording listeners and a recording font note what the
 * console asks of them.
 */
#include "widgets/console/console_widget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_manager.h"
#include "platform/widget_font.h"
#include "reflection/classes/class_registrator.h"
#include "support/reflection/declaration_dump.h"
#include "system/log/log_history.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/events/widget_event.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_class.h"

namespace tsr {
namespace {

// Levels are single bits, while SetLevelFilter takes the bit number: kFatal is 64, so its filter
// is number 6.
constexpr uint32_t kDebug = 4;
constexpr uint32_t kNormal = 8;
constexpr uint32_t kWarning = 16;
constexpr uint32_t kFatal = 64;

// The length is passed along, so the copy doesn't stop early at a zero character inside the text.
std::string Text(const DynStringBase& text) {
  return std::string(text.c_str(), text.Length());
}

std::string Line(const ConsoleWidget& console, int32_t index, uint32_t* level = nullptr) {
  return Text(console.GetLine(index, level));
}

// Reduces the shown lines to their ring positions, so that one comparison covers which entries
// were picked and in what order. `count` must be the number CollectShownLines returned; elements
// after it are not filled.
std::vector<int32_t> Entries(const ConsoleWidget::ShownLine* shown, int32_t count) {
  std::vector<int32_t> entries;
  for (int32_t i = 0; i < count; ++i) entries.push_back(shown[i].entry);
  return entries;
}

// Ignores OnChar's answers, so a character the console refuses is dropped silently. The cast keeps
// a byte above 127 from turning into a huge uint32_t where char is signed.
void Type(ConsoleWidget& console, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) console.OnChar(static_cast<unsigned char>(*c));
}

// Keeps a copy of each command it is offered and gives a fixed answer: 0 lets the console ask the
// next listener, 1 ends the round.
class RecordingListener : public ConsoleCommandListener {
 public:
  explicit RecordingListener(int32_t answer) : answer_(answer) {}
  int32_t OnCommand(const char* command) override {
    commands.emplace_back(command);
    return answer_;
  }
  std::vector<std::string> commands;

 private:
  int32_t answer_;
};

TEST(ConsoleWidgetTest, AddTextSplitsSharesAndWrapsToEntryOne) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  EXPECT_EQ(Text(console->GetInputLine()), "ready>");

  // Two breaks make two lines, not three: nothing follows the last break, so the next entry is 3.
  console->AddText(DynStringBase("first\nsecond\n"), kWarning);
  uint32_t level = 0;
  EXPECT_EQ(Line(*console, 1, &level), "first");
  EXPECT_EQ(level, kWarning);
  EXPECT_EQ(Line(*console, 2), "second");
  EXPECT_EQ(console->GetNextLine(), 3);

  // Neither a default-constructed string nor an empty one takes an entry.
  console->AddText(DynStringBase(), kNormal);
  console->AddText(DynStringBase(""), kNormal);
  EXPECT_EQ(console->GetNextLine(), 3);

  console->AddText(DynStringBase("a\n\nb"), kNormal);  // the empty line between counts
  EXPECT_EQ(Line(*console, 3), "a");
  EXPECT_EQ(Line(*console, 4), "");
  EXPECT_EQ(Line(*console, 5), "b");

  const DynStringBase single("one line");
  console->AddText(single, kNormal);
  // EXPECT_EQ on two const char* compares addresses, so equal text in a copied buffer would fail
  // here.
  EXPECT_EQ(console->GetLine(6).c_str(), single.c_str()) << "a text without a break is shared";

  // Fills entry 7 up to kLineCount - 1, one line per call. The next position then wraps to 1,
  // stepping over entry 0.
  for (int32_t i = console->GetNextLine(); i < ConsoleWidget::kLineCount; ++i) {
    console->AddText(DynStringBase("filler"), kNormal);
  }
  EXPECT_EQ(console->GetNextLine(), 1);
  console->AddText(DynStringBase("wrapped"), kFatal);
  EXPECT_EQ(Line(*console, 1, &level), "wrapped");
  EXPECT_EQ(level, kFatal);
  EXPECT_EQ(Line(*console, 0), "ready>") << "the input line is never overwritten";
}

TEST(ConsoleWidgetTest, OnCharTakesOnlyTypableCharacters) {
  struct Case {
    uint32_t character;
    bool answer;
    const char* input;
  };
  // Each row gets a fresh console, so the input is the prompt plus at most this one character. The
  // accepted set has gaps: '\\' and '_' pass, while '[', ']' and '`', right beside them in ASCII,
  // do not.
  const Case cases[] = {
      {'a', true, "ready>a"},   {'z', true, "ready>z"},  {'A', true, "ready>A"},
      {' ', true, "ready> "},   {'_', true, "ready>_"},  {'|', true, "ready>|"},
      {'\\', true, "ready>\\"}, {'@', true, "ready>@"},  {'0', true, "ready>0"},
      {'\'', false, "ready>"},  {':', false, "ready>"},  {';', false, "ready>"},
      {'<', false, "ready>"},   {'>', false, "ready>"},  {'[', false, "ready>"},
      {']', false, "ready>"},   {'{', false, "ready>"},  {'`', false, "ready>"},
      {0x1F, false, "ready>"},  {0xE9, false, "ready>"}, {'\n', false, "ready>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    RefPtr<ConsoleWidget> console(new ConsoleWidget());
    EXPECT_EQ(console->OnChar(c.character), c.answer);
    EXPECT_EQ(Text(console->GetInputLine()), c.input);
  }

  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  // Past the limit typing still answers true, but the line stops growing. The cursor counts from
  // behind the prompt: 248 typed characters and the 6 of "ready>" make a length of 254.
  for (uint32_t i = 0; i < 300; ++i) EXPECT_TRUE(console->OnChar('x'));
  EXPECT_EQ(console->GetInputLine().Length(), ConsoleWidget::kMaxInputLength);
  EXPECT_EQ(console->GetCursor(), 248);
}

TEST(ConsoleWidgetTest, OnKeyDownEditsAndMovesTheCursor) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;  // after typing "abc"
    // The answer to the last key of the row only; the loop overwrites the earlier ones.
    bool last_answer;
    const char* input;
    int32_t cursor;
  };
  // Rows start from "abc" with the cursor at 3. For {203, 211}, left moves it to 2 and delete
  // takes the 'c' behind it, leaving "ab". Editing and arrow keys answer true even when there is
  // nothing to do, as backspace does at the start, whereas home and end move the cursor and answer
  // false.
  const Case cases[] = {
      {"backspace", {14}, true, "ready>ab", 2},
      {"backspace at start", {199, 14}, true, "ready>abc", 0},
      {"delete at end", {211}, true, "ready>abc", 3},
      {"delete after left", {203, 211}, true, "ready>ab", 2},
      {"left twice", {203, 203}, true, "ready>abc", 1},
      {"right at end", {205}, true, "ready>abc", 3},
      {"home", {199}, false, "ready>abc", 0},
      {"left at start", {199, 203}, true, "ready>abc", 0},
      {"end", {199, 207}, false, "ready>abc", 3},
      {"other key", {30}, false, "ready>abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<ConsoleWidget> console(new ConsoleWidget());
    Type(*console, "abc");
    bool answer = false;
    for (uint32_t key : c.keys) answer = console->OnKeyDown(key, 0);
    EXPECT_EQ(answer, c.last_answer);
    EXPECT_EQ(Text(console->GetInputLine()), c.input);
    EXPECT_EQ(console->GetCursor(), c.cursor);
  }

  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  Type(*console, "ac");
  // Moves the cursor from 2 to 1, between 'a' and 'c'; the inserted 'b' takes it back to 2.
  console->OnKeyDown(203, 0);
  console->OnChar('b');
  EXPECT_EQ(Text(console->GetInputLine()), "ready>abc") << "typing inserts at the cursor";
  EXPECT_EQ(console->GetCursor(), 2);
}

TEST(ConsoleWidgetTest, EnterLogsOffersTheCommandAndUpRestoresIt) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  RecordingListener refuses(0);
  RecordingListener handles(1);
  RecordingListener never_asked(1);
  // Listeners are asked in the order they were added: the first passes with 0, the second ends the
  // round with 1, so the third must see nothing.
  console->AddCommandListener(&refuses);
  console->AddCommandListener(&handles);
  console->AddCommandListener(&never_asked);

  // The key counts as handled, but no entry is written. No listener is asked either, or the
  // command lists checked below would hold more than "Ab".
  EXPECT_TRUE(console->OnChar('\r')) << "Enter on an empty line";
  EXPECT_EQ(console->GetNextLine(), 1);

  EXPECT_TRUE(console->OnChar('A'));
  EXPECT_TRUE(console->OnChar('b'));
  EXPECT_FALSE(console->OnChar(':'));
  EXPECT_TRUE(console->OnChar('\r'));

  uint32_t level = 0;
  // The ring keeps the line with its prompt, while the listeners receive the bare command. The
  // refused ':' is in neither.
  EXPECT_EQ(Line(*console, 1, &level), "ready>Ab");
  EXPECT_EQ(level, kDebug);
  EXPECT_EQ(refuses.commands, std::vector<std::string>{"Ab"});
  EXPECT_EQ(handles.commands, std::vector<std::string>{"Ab"});
  EXPECT_TRUE(never_asked.commands.empty());
  EXPECT_EQ(Text(console->GetInputLine()), "ready>");
  EXPECT_EQ(console->GetCursor(), 0);
  EXPECT_EQ(console->GetHistoryIndex(), 0);

  // This line becomes entry 2, between the search and the command. Up has to skip it to reach
  // entry 1, and then puts the cursor behind the recalled text.
  console->AddText(DynStringBase("a log line"), kNormal);
  EXPECT_TRUE(console->OnKeyDown(200, 0));
  EXPECT_EQ(Text(console->GetInputLine()), "ready>Ab");
  EXPECT_EQ(console->GetCursor(), 2);
  EXPECT_EQ(console->GetHistoryIndex(), 1);

  // Down from entry 1 wraps below 1 to 255 and walks down to the same command.
  Type(*console, "x");
  EXPECT_TRUE(console->OnKeyDown(208, 0));
  // The typed "x" is gone: a recall replaces the input line, edits included.
  EXPECT_EQ(Text(console->GetInputLine()), "ready>Ab");
  EXPECT_EQ(console->GetHistoryIndex(), 1);
}

TEST(ConsoleWidgetTest, ARecalledLineLongerThanTheInputLimitIsEditedWhole) {
  // With 'y' and 'z' around it and the 6 characters of the prompt, the recalled line is 408 long,
  // well above the 254 that typing can reach.
  const std::string typed(400, 'x');
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;  // after Up recalled "ready>" + "y" + 400 "x" + "z"
    std::string input;
    int32_t cursor;
  };
  // After Up the cursor stands at 402, behind the 'z'. In the last row left moves it to 401,
  // between the last 'x' and the 'z', and backspace takes that 'x': 399 remain and the cursor is
  // at 400.
  const Case cases[] = {
      {"backspace", {14}, "ready>y" + typed, 401},
      {"delete at the start", {199, 211}, "ready>" + typed + "z", 0},
      {"backspace inside", {203, 14}, "ready>y" + typed.substr(1) + "z", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<ConsoleWidget> console(new ConsoleWidget());
    // AddText doesn't apply the typing limit, which makes this overlong line possible. It has the
    // normal level, not the debug level of an entered command, and is still recalled: the prompt
    // at its start marks it as a command.
    console->AddText(DynStringBase(("ready>y" + typed + "z").c_str()), kNormal);
    ASSERT_TRUE(console->OnKeyDown(200, 0));
    ASSERT_EQ(console->GetInputLine().Length(), 408u);
    for (uint32_t key : c.keys) console->OnKeyDown(key, 0);
    EXPECT_EQ(Text(console->GetInputLine()), c.input);
    EXPECT_EQ(console->GetCursor(), c.cursor);
    // Over the input limit: typing is swallowed, the line stays as it is.
    EXPECT_TRUE(console->OnChar('q'));
    EXPECT_EQ(Text(console->GetInputLine()), c.input);
  }
}

// Drops the console's last reference when a command comes.
class ReleasingListener : public ConsoleCommandListener {
 public:
  explicit ReleasingListener(RefPtr<ConsoleWidget>* held) : held_(held) {}
  int32_t OnCommand(const char* command) override {
    held_->Release();
    return 0;
  }

 private:
  // The address of the test's own pointer. A RefPtr copy here would keep the console alive, and
  // the release under test would not happen.
  RefPtr<ConsoleWidget>* held_;
};

TEST(ConsoleWidgetTest, ACommandListenerMayReleaseTheConsole) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  ReleasingListener releases(&console);
  RecordingListener next(0);
  console->AddCommandListener(&releases);
  console->AddCommandListener(&next);
  // `watch` tells whether the console has died without keeping it alive. `raw` is needed because
  // `console` is emptied while OnChar is still running.
  WidgetWeakRef watch(console.Get());
  ConsoleWidget* raw = console.Get();
  Type(*raw, "go");
  // The last outside reference goes in the middle of this call, so the console must survive until
  // its own method returns and has asked the remaining listeners. After this line `raw` must not
  // be used.
  EXPECT_TRUE(raw->OnChar('\r'));
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(next.commands, std::vector<std::string>{"go"});  // the rest were still asked
}

// Adds `added` and removes `removed` when a command comes.
class RewiringListener : public ConsoleCommandListener {
 public:
  RewiringListener(ConsoleWidget* console, ConsoleCommandListener* added,
                   ConsoleCommandListener* removed)
      : console_(console), added_(added), removed_(removed) {}
  // Changes the listener list while the console is going through it, which is the situation under
  // test.
  int32_t OnCommand(const char* command) override {
    console_->AddCommandListener(added_);
    console_->RemoveCommandListener(removed_);
    return 0;
  }

 private:
  ConsoleWidget* console_;
  ConsoleCommandListener* added_;
  ConsoleCommandListener* removed_;
};

TEST(ConsoleWidgetTest, ListenersChangedDuringACommandCountFromTheNextOne) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  RecordingListener added(0);
  RecordingListener removed(0);
  RewiringListener rewires(console.Get(), &added, &removed);
  console->AddCommandListener(&rewires);
  console->AddCommandListener(&removed);
  console->AddCommandListener(&rewires);  // once is enough
  // `rewires` is asked first, so it removes `removed` before that listener's turn comes in the
  // same round.
  Type(*console, "a");
  console->OnChar('\r');
  EXPECT_TRUE(added.commands.empty()) << "added during the command: asked from the next";
  EXPECT_TRUE(removed.commands.empty()) << "removed before its turn";
  // The rewiring runs again for this command; by now `added` is on the list and `removed` already
  // off it.
  Type(*console, "b");
  console->OnChar('\r');
  EXPECT_EQ(added.commands, std::vector<std::string>{"b"});
  EXPECT_TRUE(removed.commands.empty());
}

TEST(ConsoleWidgetTest, HistorySearchWithoutCommandsChangesNothing) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  console->AddText(DynStringBase("plain\nlines"), kNormal);
  Type(*console, "q");
  // Entries 1 and 2 hold no command, so the search ends without a match. The key is still handled,
  // and the typed "q" must stay.
  EXPECT_TRUE(console->OnKeyDown(200, 0));
  EXPECT_EQ(Text(console->GetInputLine()), "ready>q");
  EXPECT_EQ(console->GetHistoryIndex(), 1);
}

TEST(ConsoleWidgetTest, HiddenLevelsTakeNoRows) {
  RefPtr<ConsoleWidget> mixed(new ConsoleWidget());
  mixed->AddText(DynStringBase("n1"), kNormal);
  mixed->AddText(DynStringBase("f1"), kFatal);
  mixed->AddText(DynStringBase("n2"), kNormal);
  mixed->AddText(DynStringBase("f2"), kFatal);
  mixed->AddText(DynStringBase("n3"), kNormal);

  // Room for a whole ring: CollectShownLines is given no size for this array, so a smaller one
  // could be overrun.
  ConsoleWidget::ShownLine shown[ConsoleWidget::kLineCount];
  // Room for the input line, the margin and three rows: a row counts while the height is above
  // the room used before it.
  EXPECT_EQ(mixed->CollectShownLines(5 * 16.0f, 16.0f, shown), 3);
  // The height is 80, of which the input line and the margin take 32. Rows starting at 32, 48 and
  // 64 fit; the next would need a height above 80. The newest three entries are picked and listed
  // oldest first.
  EXPECT_EQ(Entries(shown, 3), (std::vector<int32_t>{3, 4, 5}));

  // False hides the level. The filter works when lines are collected, so it also covers those
  // already in the ring, and setting it back to true shows them again.
  mixed->SetLevelFilter(6, false);  // FATAL cleared
  EXPECT_TRUE(mixed->IsLevelHidden(kFatal));
  EXPECT_FALSE(mixed->IsLevelHidden(kNormal));
  ASSERT_EQ(mixed->CollectShownLines(5 * 16.0f, 16.0f, shown), 3);
  // Entries 2 and 4 are skipped without using up a row, so the walk goes on to entry 1 to fill the
  // third.
  EXPECT_EQ(Entries(shown, 3), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(Text(shown[1].text), "n2");
  EXPECT_EQ(shown[1].level, kNormal);

  mixed->SetLevelFilter(6, true);
  // A height of 32 is exactly the room already taken, and the comparison is strict, so not even
  // one row is shown.
  EXPECT_EQ(mixed->CollectShownLines(2 * 16.0f, 16.0f, shown), 0) << "no room beyond the input";
}

TEST(ConsoleWidgetTest, FullRingWithEveryLineHiddenEndsTheWalk) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  // More lines than the ring's 255 entries, so that no unused entry is left at which a walk could
  // stop.
  for (int32_t i = 0; i < 300; ++i) console->AddText(DynStringBase("fatal"), kFatal);
  console->SetLevelFilter(6, false);
  ConsoleWidget::ShownLine shown[ConsoleWidget::kLineCount];
  // With every line hidden, no row ever uses up the height either. The walk has to end by itself
  // after one round.
  EXPECT_EQ(console->CollectShownLines(1e9f, 16.0f, shown), 0);

  console->SetLevelFilter(6, true);
  EXPECT_EQ(console->CollectShownLines(1e9f, 16.0f, shown), 255) << "at most the whole ring";
  // In a full ring the entry to be overwritten next holds the oldest line. After 300 lines that is
  // entry 46, since 300 - 255 = 45 were overwritten.
  EXPECT_EQ(shown[0].entry, console->GetNextLine()) << "the oldest first";
}

TEST(ConsoleWidgetTest, LevelBitsAndColours) {
  struct Case {
    uint32_t level;
    int32_t bit;
    uint32_t color;
  };
  // The bit number is that of the highest bit set, so 3 gives 1, and 0 gives 0 too. The colour
  // wants an exact level: 0 and 3 are none and share a fallback.
  const Case cases[] = {{1, 0, 0xFFAAAAAA},  {2, 1, 0xFFCCCCCC},  {4, 2, 0xFF33FF33},
                        {8, 3, 0xFFFFFFFF},  {16, 4, 0xFFFFFF00}, {32, 5, 0xFFFF0000},
                        {64, 6, 0xFFFF3300}, {0, 0, 0xE0E0E000},  {3, 1, 0xE0E0E000}};
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleWidget::LevelBitNumber(c.level), c.bit) << c.level;
    EXPECT_EQ(ConsoleWidget::LevelColor(c.level), c.color) << c.level;
  }
}

TEST(ConsoleWidgetTest, LogHistoryLinesReachTheConsoleUntilItDies) {
  LogHistory& history = GetLogHistory();
  // The history is shared, and others may be listening, so the counts are compared with this
  // starting value instead of with fixed numbers.
  const uint32_t listeners = history.GetListenerCount();
  {
    // Constructing the console is enough to make it listen; the end of this scope destroys it and
    // must take it off the list.
    RefPtr<ConsoleWidget> console(new ConsoleWidget());
    EXPECT_EQ(history.GetListenerCount(), listeners + 1);
    history.AddEntry(kWarning, 7, StringView("from the log"));
    uint32_t level = 0;
    EXPECT_EQ(Line(*console, 1, &level), "from the log");
    EXPECT_EQ(level, kWarning);
  }
  EXPECT_EQ(history.GetListenerCount(), listeners);
  history.AddEntry(kWarning, 7, StringView("after the console"));  // must not reach it
}

TEST(ConsoleWidgetTest, FocusHoldsTheKeyboardAndDestructionReleasesIt) {
  InputManager input;
  // The manager is a local of this test, so the previous one is kept and put back below, before
  // `input` goes.
  InputManager* previous = SetInputManager(&input);
  {
    RefPtr<ConsoleWidget> console(new ConsoleWidget());
    WidgetEventFocus focus(console.Get());
    EXPECT_TRUE(console->OnFocus(focus));
    EXPECT_EQ(input.GetKeyboardListener(), console.Get());
    WidgetEventFocusLost lost(console.Get());
    EXPECT_TRUE(console->OnFocusLost(lost));
    EXPECT_EQ(input.GetKeyboardListener(), nullptr);

    // Focus is taken again to show that removing the handlers gives up the keyboard too, without a
    // focus-lost event.
    console->OnFocus(focus);
    console->RemoveAllHandlers();
    EXPECT_EQ(input.GetKeyboardListener(), nullptr);
    // Taken once more so that the console is destroyed while it holds the keyboard; otherwise the
    // input manager would keep a dangling listener.
    console->OnFocus(focus);
  }
  EXPECT_EQ(input.GetKeyboardListener(), nullptr) << "a destroyed console leaves the keyboard";
  SetInputManager(previous);

  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  WidgetEventFocus focus(console.Get());
  EXPECT_TRUE(console->OnFocus(focus)) << "without an input manager nothing happens";
}

TEST(ConsoleWidgetTest, LinesAddedOnAnotherThreadWhileTheViewReads) {
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  std::atomic<bool> done{false};
  std::thread logger([&] {
    for (int32_t i = 0; i < 20000; ++i) {
      // Odd rounds add two lines in one call, even rounds one. The reader may therefore see just
      // these three texts, and a half-written entry would show up as a fourth.
      console->AddText(DynStringBase(i % 2 ? "odd line\nsecond" : "even line"), kNormal);
    }
    done = true;
  });
  ConsoleWidget::ShownLine shown[ConsoleWidget::kLineCount];
  // Collecting goes on for as long as the other thread adds lines, so that the two overlap. 20000
  // rounds overwrite the ring many times meanwhile.
  while (!done) {
    const int32_t count = console->CollectShownLines(1e9f, 16.0f, shown);
    for (int32_t i = 0; i < count; ++i) {
      // Read after CollectShownLines has returned, when the entry may already hold another line,
      // so the shown text has to stay valid on its own.
      const std::string line = Text(shown[i].text);
      EXPECT_TRUE(line == "odd line" || line == "second" || line == "even line") << line;
    }
    // The history search reads the same ring, which makes it a second way to collide with the
    // writer.
    console->OnKeyDown(200, 0);
  }
  // The thread uses `console` and `done` by reference and must have ended before they go out of
  // scope.
  logger.join();
}

TEST(ConsoleWidgetTest, AButtonThatOutlivesItsConsoleNoLongerCallsIt) {
  WidgetManager manager;
  ButtonWidgetClass buttons("ButtonWidgetClass", nullptr);
  TextWidgetClass texts("TextWidgetClass", nullptr);
  // The classes go in before OnSetup, which makes the buttons and their captions.
  manager.GetWidgetClasses()->AddClass(&buttons);
  manager.GetWidgetClasses()->AddClass(&texts);
  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  console->OnSetup();
  // A reference of the test's own, which keeps the button alive once the console is gone.
  RefPtr<Widget> button(console->GetShowAllButton());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->GetHandlerCount(), 1u);
  console.Release();
  // The console's handler was the button's only one, so 0 means that the destructor took it back.
  EXPECT_EQ(button->GetHandlerCount(), 0u);
  WidgetEventClick click(button.Get());
  button->DispatchEvent(click);  // reaches no freed console
}

TEST(ConsoleWidgetTest, SetupMakesHiddenFilterControlsThatShowNearTheRightEdge) {
  WidgetManager manager;
  ButtonWidgetClass buttons("ButtonWidgetClass", nullptr);
  CheckBoxWidgetClass boxes("CheckBoxWidgetClass", nullptr);
  TextWidgetClass texts("TextWidgetClass", nullptr);
  manager.GetWidgetClasses()->AddClass(&buttons);
  manager.GetWidgetClasses()->AddClass(&boxes);
  manager.GetWidgetClasses()->AddClass(&texts);

  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  // The left edge at 100 and a width of 500 put the right edge at 600, from which the mouse
  // distances below are measured.
  console->SetScreenRect({100, 0, 500, 300});
  console->OnSetup();
  Widget* show_all = console->GetShowAllButton();
  Widget* hide_all = console->GetHideAllButton();
  ASSERT_NE(show_all, nullptr);
  ASSERT_NE(hide_all, nullptr);
  EXPECT_NE(show_all, hide_all);
  int32_t children = 0;
  for (Widget* child = console->GetFirstChild(); child; child = child->GetNextSibling()) {
    ++children;
    EXPECT_FALSE(child->IsVisible()) << "hidden until the mouse comes near";
  }
  // Two buttons and seven check boxes, one box for each level bit from 0 to 6.
  EXPECT_EQ(children, 9);
  // Captioned: the buttons hold a text widget, the check boxes carry their level's name.
  const auto caption = [](Widget* button) {
    auto* text = button != nullptr ? ItemCast<TextWidget>(button->GetFirstChild()) : nullptr;
    return text != nullptr ? std::u16string(text->GetText().sv()) : u"<none>";
  };
  EXPECT_EQ(caption(show_all), u"Show all");
  EXPECT_EQ(caption(hide_all), u"Hide all");
  std::vector<std::u16string> levels;
  for (Widget* child = console->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (auto* box = ItemCast<CheckBoxWidget>(child)) {
      EXPECT_TRUE(box->IsChecked());
      levels.emplace_back(box->GetText().sv());
    }
  }
  const std::vector<std::u16string> expected_levels = {u"Spam",    u"Verbose", u"Debug", u"Normal",
                                                       u"Warning", u"Error",   u"Fatal"};
  EXPECT_EQ(levels, expected_levels);
  for (uint32_t level = 1; level <= 64; level *= 2) EXPECT_FALSE(console->IsLevelHidden(level));

  // 481 is 119 from the right edge at 600, just inside the limit; 480 is the first position that
  // hides the controls again.
  WidgetEventMouseMove near(console.Get(), 481, 10);
  EXPECT_TRUE(console->OnMouseMove(near));
  EXPECT_TRUE(show_all->IsVisible());
  WidgetEventMouseMove far(console.Get(), 480, 10);  // exactly 120 from the edge
  console->OnMouseMove(far);
  EXPECT_FALSE(show_all->IsVisible());

  WidgetEventClick hide(hide_all);
  // The event names the button as its target, and that is how OnClick can tell "Hide all" from
  // "Show all".
  EXPECT_TRUE(console->OnClick(hide));
  for (uint32_t level = 1; level <= 64; level *= 2) EXPECT_TRUE(console->IsLevelHidden(level));
  EXPECT_FALSE(console->IsLevelHidden(128)) << "no filter for that bit";
  WidgetEventClick show(show_all);
  console->OnClick(show);
  for (uint32_t level = 1; level <= 64; level *= 2) EXPECT_FALSE(console->IsLevelHidden(level));
  // Clicking the ERROR box clears it; its lines are hidden from then on.
  for (Widget* child = console->GetFirstChild(); child; child = child->GetNextSibling()) {
    auto* box = ItemCast<CheckBoxWidget>(child);
    // `box` is null for the two buttons, so that test has to come before its text is read.
    if (box == nullptr || box->GetText().sv() != u"Error") continue;
    WidgetEventClick click(box);
    // Dispatched at the box instead of handed to the console's OnClick as above, so this covers
    // the way from the box to the console's filter.
    box->DispatchEvent(click);
  }
  EXPECT_TRUE(console->IsLevelHidden(32));
  EXPECT_FALSE(console->IsLevelHidden(16));
}

// Records the text it is asked to draw; every character measures 10 units at scale 1.
class RecordingFont : public WidgetFont {
 public:
  RecordingFont() : WidgetFont(14.0f) {}
  // Does nothing because the font is a local variable of the test: letting go of the last
  // reference must not free it.
  void Delete() override {}
  void BeginText(uint32_t, int32_t clip_mode, const WidgetRect*, int32_t, float,
                 const WidgetTextStyle*) override {
    draws.push_back("begin " + std::to_string(clip_mode));
  }
  void DrawText(uint32_t, float x, float y, const char* characters, int32_t length, uint32_t colour,
                float extra, float scale_x, float) override {
    // `characters` is printed by its length, not up to a zero. A line beyond 127 characters would
    // be cut, which the short texts of this test don't reach.
    char line[128];
    std::snprintf(line, sizeof line, "%.*s at %g %g colour %08X scale %g extra %g", length,
                  characters, x, y, colour, scale_x, extra);
    draws.emplace_back(line);
  }
  void DrawTextWide(uint32_t, float, float, const char16_t*, int32_t, uint32_t, float, float,
                    float) override {
    // Noted so that a wide draw appears in the comparison as an entry nobody expects.
    draws.emplace_back("wide");
  }
  void EndText(uint32_t) override {}
  void MeasureText(const char*, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle*) override {
    // The fixed width of 10 makes the caret's position easy to work out from the number of
    // characters before it.
    out = {10.0f * static_cast<float>(length) * scale, 14.0f * scale};
  }
  void MeasureTextWide(const char16_t*, int32_t, WidgetTextSize& out, float,
                       const WidgetTextStyle*) override {
    out = {0.0f, 0.0f};
  }
  std::vector<std::string> draws;
};

TEST(ConsoleWidgetTest, DrawsShownLinesInLevelColoursThenTheInputLineAndCaret) {
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  RecordingFont font;

  RefPtr<ConsoleWidget> console(new ConsoleWidget());
  console->SetScreenRect({10, 20, 400, 300});
  console->SetColor({1.0f, 0.5f, 0.0f, 1.0f});
  console->AddText(DynStringBase("one"), kNormal);
  console->AddText(DynStringBase("two"), kFatal);
  console->AddText(DynStringBase("three"), kWarning);
  Type(*console, "abc");
  // Moves the cursor to 2, before the 'c', so that the caret is expected inside the text and not
  // at its end.
  console->OnKeyDown(203, 0);

  console->Draw(&context);
  EXPECT_TRUE(font.draws.empty()) << "no font: no text";

  console->SetFont(&font);
  EXPECT_EQ(font.RefCount(), 1);
  console->SetLevelFilter(6, false);
  console->Draw(&context);
  // Rows are 16 apart from the console's top at 20, and the hidden "two" takes none: 20, 36, then
  // 52 for the input line. The caret stands behind the 8 characters of "ready>ab", at 10 + 8 * 10
  // = 90. It has the console's own colour, where 0.5 becomes 80 hex.
  const std::vector<std::string> expected = {
      "begin 2",
      "one at 10 20 colour FFFFFFFF scale 1 extra 0",
      "three at 10 36 colour FFFFFF00 scale 1 extra 0",
      "ready>abc at 10 52 colour FF333333 scale 1 extra 0",
      "_ at 90 52 colour FFFF8000 scale 1 extra 0",
  };
  EXPECT_EQ(font.draws, expected);
  // The draw context lets go of the font first, then the console does. The count must be back at 0
  // before `font` leaves the scope.
  context.EndAndReleaseFont();
  console->SetFont(nullptr);
  EXPECT_EQ(font.RefCount(), 0);
}

TEST(ConsoleWidgetTest, ClassMakesConsolesInTheWidgetManagerGroup) {
  std::unique_ptr<BaseClass> made;
  // Goes through the registered classes and creates each one to look at its type; the unique_ptr
  // frees those that aren't the console's.
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    // CreateClass may return null, so that is tested before the type. The IsA test is also what
    // makes the static_cast below valid.
    if (descriptor == nullptr || !descriptor->IsA(ConsoleWidgetClass::kClassHash)) continue;
    EXPECT_EQ(r->GetGroupKey(), ClassHash("WidgetManager"));
    made = std::move(descriptor);
  }
  ASSERT_NE(made, nullptr);
  auto* widget_class = static_cast<ConsoleWidgetClass*>(made.get());
  EXPECT_STREQ(widget_class->GetName(), "ConsoleWidgetClass");
  EXPECT_STREQ(widget_class->GetCategory(), "Hidden");
  EXPECT_STREQ(widget_class->GetWidgetTypeName(), "ConsoleWidget");
  EXPECT_EQ(widget_class->GetWidgetTypeId(), ConsoleWidget::kClassHash);
  RefPtr<Widget> console(widget_class->CreateWidget());
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(console->IsA(ConsoleWidget::kClassHash));
  EXPECT_TRUE(console->IsA(Widget::kClassHash));
  // The largest int32_t, so in practice the number of children has no limit.
  EXPECT_EQ(console->GetChildCapacity(), 2147483647);
}

TEST(ConsoleWidgetTest, TheStartUpWalkDeclaresTheImageWidgetsPropertiesForIt) {
  test::ModuleWalk walk("WidgetManager");
  EXPECT_EQ(walk.OrderOf("ConsoleWidgetClass"), 4u);
  const BaseClass* image_class = walk.registry().FindByName("ImageWidgetClass");
  // The lookup gives null for an unknown name, so both results are asserted before their variables
  // are counted.
  ASSERT_NE(image_class, nullptr);
  // The console declares nothing of its own: the image widget's properties.
  const BaseClass* console_class = walk.registry().FindByName("ConsoleWidgetClass");
  ASSERT_NE(console_class, nullptr);
  EXPECT_TRUE(console_class->IsA(ImageWidgetClass::kClassHash));
  EXPECT_EQ(console_class->GetVariableCount(), image_class->GetVariableCount());
}

}  // namespace
}  // namespace tsr
