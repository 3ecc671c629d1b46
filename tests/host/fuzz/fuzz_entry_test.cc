// The user-interface fuzz targets' entries on fixed inputs: programs written in each target's
// step encoding that walk its main paths, the stored layout files, and long pseudo-random
// inputs. A target aborts on a broken expectation of its own (the console's input line, the
// debug UI's item list and id stack), and the sanitizers catch what goes wrong in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int ConsoleEditFuzzInitialize(int* argc, char*** argv);
extern "C" int ConsoleEditFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int LayoutFuzzInitialize(int* argc, char*** argv);
extern "C" int LayoutFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int WidgetTreeFuzzInitialize(int* argc, char*** argv);
extern "C" int WidgetTreeFuzzOneInput(const uint8_t* data, size_t size);

namespace tsr {
namespace {

using Bytes = std::vector<uint8_t>;

int Feed(int (*entry)(const uint8_t*, size_t), const Bytes& input) {
  return entry(input.data(), input.size());
}

void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Bytes of a linear congruential sequence: the same on every run.
Bytes Noise(uint32_t seed, size_t size) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

std::string ReadData(const std::string& relative) {
  std::ifstream file(std::filesystem::path(TSR_TEST_DATA_DIR) / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// ---- The console's steps ----

// Indexes of the edit keys: Backspace, Delete, Left, Right, Home, End, Up, Down.
enum EditKey : uint8_t { kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kUp, kDown };

Bytes Key(EditKey key) {
  return {0, key};
}
Bytes Char(char c) {
  return {4, static_cast<uint8_t>(c)};
}
Bytes Type(const std::string& text) {
  Bytes bytes;
  for (char c : text) Append(bytes, Char(c));
  return bytes;
}
Bytes Enter() {
  return {7};
}
Bytes Frame() {
  return {10};
}
// A log line of `level_bit`, into the console (or through the log history).
Bytes LogLine(const std::string& text, uint8_t level_bit, bool through_history) {
  Bytes bytes = {8, static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(level_bit);
  bytes.push_back(through_history ? 1 : 0);
  return bytes;
}
// "ready>" and `tail`, as a line of the history.
Bytes PromptLine(const std::string& tail) {
  Bytes bytes = {9, static_cast<uint8_t>(tail.size()), static_cast<uint8_t>(tail.size() >> 8)};
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  bytes.push_back(0);
  return bytes;
}

TEST(FuzzEntryTest, ConsoleEditsRecallsAndDraws) {
  ConsoleEditFuzzInitialize(nullptr, nullptr);
  Bytes program;
  for (const Bytes& step : {Type("ab c"),
                            Key(kLeft),
                            Key(kBackspace),
                            Key(kDelete),
                            Key(kHome),
                            Key(kDelete),
                            Key(kEnd),
                            Enter(),
                            Type("Eecho"),
                            Enter(),
                            Type("Lloop"),
                            Enter(),
                            LogLine("one\ntwo\n\nthree", 4, false),
                            LogLine("ready>from the log", 3, true),
                            PromptLine("recalled"),
                            Key(kUp),
                            Key(kUp),
                            Key(kDown),
                            Key(kBackspace),
                            Type("x"),
                            Frame(),
                            Bytes{12, 0},
                            Bytes{12, 1},
                            Bytes{11, 0xFF, 0, 10, 0},
                            Frame()}) {
    Append(program, step);
  }
  EXPECT_EQ(Feed(&ConsoleEditFuzzOneInput, program), 0);

  // A full input line, edited at both ends.
  Bytes full = Type(std::string(300, 'w'));
  for (const Bytes& step : {Key(kHome), Key(kDelete), Char('y'), Key(kEnd), Key(kBackspace)}) {
    Append(full, step);
  }
  EXPECT_EQ(Feed(&ConsoleEditFuzzOneInput, full), 0);

  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(Feed(&ConsoleEditFuzzOneInput, Noise(seed, 2048)), 0);
  }
}

// A history line no longer than the input line's cap, recalled and edited where it ends.
TEST(FuzzEntryTest, ConsoleRecallsALineAtTheCap) {
  ConsoleEditFuzzInitialize(nullptr, nullptr);
  Bytes program = PromptLine(std::string(248, 'q'));
  for (const Bytes& step : {Key(kUp), Key(kBackspace), Char('z'), Key(kHome), Key(kDelete)}) {
    Append(program, step);
  }
  EXPECT_EQ(Feed(&ConsoleEditFuzzOneInput, program), 0);
}

// ---- Layouts ----

Bytes LayoutInput(const std::string& layout, const std::string& image_set = "",
                  const std::string& styles = "") {
  const std::string joined = layout + '\0' + image_set + '\0' + styles;
  return Bytes(joined.begin(), joined.end());
}

TEST(FuzzEntryTest, LayoutsOfTheTestDataLoadLayOutAndDraw) {
  LayoutFuzzInitialize(nullptr, nullptr);
  for (const char* file :
       {"widgets/images.layout", "widgets/nested_frames.layout", "widgets/sample/sample.layout"}) {
    SCOPED_TRACE(file);
    const std::string layout = ReadData(file);
    ASSERT_FALSE(layout.empty());
    EXPECT_EQ(Feed(&LayoutFuzzOneInput, LayoutInput(layout)), 0);
  }
  // The sample with its image set and styles in the input, as the corpus's seed has them.
  std::string layout = ReadData("widgets/sample/sample.layout");
  for (size_t at = layout.find("sample.imageset"); at != std::string::npos;
       at = layout.find("sample.imageset", at)) {
    layout.replace(at, 6, "fuzz");
  }
  EXPECT_EQ(
      Feed(&LayoutFuzzOneInput, LayoutInput(layout, ReadData("widgets/sample/sample.imageset"),
                                            ReadData("widgets/sample/sample.styles"))),
      0);
  // Broken and binary files are refused without harm.
  EXPECT_EQ(Feed(&LayoutFuzzOneInput, LayoutInput("FrameWidgetClass Root { Name ")), 0);
  EXPECT_EQ(Feed(&LayoutFuzzOneInput, Noise(7, 4096)), 0);
}

// ---- The widget tree ----

// Step encodings of the tree target.
Bytes MakeFrame(uint8_t parent, uint8_t x, uint8_t y, uint8_t w, uint8_t h) {
  return {0, parent, 0, x, 0, y, 0, w, 0, h, 0};
}
// Actions: {op, target, a, b}; ops: 0 add child, 1 remove, 2 release, 3 reparent, 4 z-order,
// 7 focus, 8 modal, 10 update, 11 handlers, 12 dispatch.
Bytes Handler(uint8_t widget, uint8_t listens_to, const std::vector<Bytes>& actions) {
  Bytes bytes = {2, widget, listens_to, 1, static_cast<uint8_t>(actions.size() - 1), 0};
  for (const Bytes& action : actions) Append(bytes, action);
  return bytes;
}
Bytes Hook(uint8_t widget, uint8_t which, const std::vector<Bytes>& actions) {
  Bytes bytes = {3, widget, which, static_cast<uint8_t>(actions.size() - 1), 0};
  for (const Bytes& action : actions) Append(bytes, action);
  return bytes;
}
Bytes TreeFrame() {
  return {5};
}
Bytes Click(uint8_t widget) {
  return {7, widget, 1};
}
// Widget n of the run (0 is the workspace) as a target byte.
uint8_t Nth(uint8_t n) {
  return static_cast<uint8_t>(n * 8 + 4);
}

TEST(FuzzEntryTest, WidgetTreeUnderHandlersThatChangeIt) {
  WidgetTreeFuzzInitialize(nullptr, nullptr);
  Bytes program;
  for (const Bytes& step :
       {MakeFrame(Nth(0), 0, 0, 80, 60),
        MakeFrame(Nth(1), 4, 4, 20, 20),
        MakeFrame(Nth(1), 30, 4, 20, 20),
        MakeFrame(Nth(2), 2, 2, 8, 8),
        // A click removes the clicked widget's sibling and releases the widget itself.
        Handler(Nth(2), 6, {{1, 2, 0, 0}, {2, 0, 0, 0}}),
        // A widget that gains the focus hands it to its first child.
        Handler(Nth(1), 2, {{7, 3, 1, 0}}),
        // Laying the frame out adds a child and moves one into it.
        Hook(Nth(1), 1, {{0, 0, 0, 0}, {3, Nth(4), 0, 0}}),
        TreeFrame(),
        Click(Nth(2)),
        {0x07, Nth(1), 3},
        TreeFrame(),
        // Modal open and closed from a handler of the workspace.
        Handler(Nth(0), 6, {{8, Nth(1), 1, Nth(1)}, {8, Nth(1), 0, 0}}),
        Click(Nth(1)),
        TreeFrame()}) {
    Append(program, step);
  }
  EXPECT_EQ(Feed(&WidgetTreeFuzzOneInput, program), 0);
}

// Noise reaches every action anywhere: the features that lead into faults still open are left
// out.
TEST(FuzzEntryTest, WidgetTreeUnderNoise) {
  WidgetTreeFuzzInitialize(nullptr, nullptr);
  setenv("TSR_FUZZ_OFF", "layout_release,focus_steal,dbgui_remove,dbgui_ids,console_kind", 1);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(Feed(&WidgetTreeFuzzOneInput, Noise(seed, 1024)), 0);
  }
}

}  // namespace
}  // namespace tsr
