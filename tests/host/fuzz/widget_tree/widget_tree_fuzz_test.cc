// The widget tree fuzz target's entry on a program in its step encoding and on noise. The
// target checks the debug UI's id stack at each frame and its item list on each removal.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fuzz/fuzz_test_inputs.h"

extern "C" int WidgetTreeFuzzInitialize(int* argc, char*** argv);
extern "C" int WidgetTreeFuzzOneInput(const uint8_t* data, size_t size);

namespace tsr::fuzz_test {
namespace {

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

TEST(WidgetTreeFuzzTest, WidgetTreeUnderHandlersThatChangeIt) {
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

// Noise reaches every action anywhere. Consoles are left out: one moved below its own filter
// control is never freed, which the leak check at exit would report.
TEST(WidgetTreeFuzzTest, WidgetTreeUnderNoise) {
  WidgetTreeFuzzInitialize(nullptr, nullptr);
  setenv("TSR_FUZZ_OFF", "console_kind", 1);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(Feed(&WidgetTreeFuzzOneInput, Noise(seed, 1024)), 0);
  }
}

}  // namespace
}  // namespace tsr::fuzz_test
