// The edit box fuzz target's entry on programs in its step encoding: typing, word and line keys
// with Shift and Ctrl, pastes and copies of a password, clicks and drags on either box, handlers
// that refuse or rewrite, the maximum length, and noise. The target checks the carets, the
// anchors, the lines and the clipboard after every step.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/fuzz/fuzz_test_inputs.h"

extern "C" int EditBoxFuzzInitialize(int* argc, char*** argv);
extern "C" int EditBoxFuzzOneInput(const uint8_t* data, size_t size);

namespace tsr::fuzz_test {
namespace {

// Indexes of the edit keys: Backspace, Delete, Left, Right, Home, End, Return, Up, Down.
enum EditKey : uint8_t { kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kReturn, kUp, kDown };
constexpr uint8_t kShift = 1;
constexpr uint8_t kCtrl = 2;

Bytes Key(EditKey key, uint8_t modifiers = 0) {
  return {3, key, modifiers};
}
Bytes Type(const std::string& text) {
  Bytes bytes;
  for (char c : text) Append(bytes, {0, static_cast<uint8_t>(c)});
  return bytes;
}
Bytes Paste(const std::string& text) {
  Bytes bytes = {5, static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}
// A left press (0), release (1), move (2) or double click (3) at (x, y); y 20 is the single-line
// box, y 60 to 240 the multi-line one.
Bytes Mouse(uint8_t action, uint16_t x, uint8_t y = 20) {
  return {7, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), y, 0, action};
}

TEST(EditBoxFuzzTest, EditsPastesCopiesAndDraws) {
  EditBoxFuzzInitialize(nullptr, nullptr);
  Bytes program;
  for (const Bytes& step : {Mouse(0, 150),
                            Mouse(1, 150),
                            Type("hello world"),
                            Key(kBackspace, kCtrl),
                            Key(kHome),
                            Key(kRight, kCtrl),
                            Key(kLeft, kShift),
                            Type("x"),
                            Paste("a\tb\nc"),
                            Key(kDelete, kCtrl),
                            Bytes{8, 'q', 'r'},
                            Type("qrs"),
                            Bytes{9, 1, '*', 0},
                            Mouse(3, 40),
                            Bytes{6},
                            Mouse(0, 60),
                            Mouse(2, 250),
                            Mouse(1, 250),
                            Bytes{11},
                            Bytes{10, 3, 0, 'a', 'b', 'c', 1},
                            Key(kReturn),
                            Bytes{11}}) {
    Append(program, step);
  }
  EXPECT_EQ(Feed(&EditBoxFuzzOneInput, program), 0);

  Bytes lines;
  for (const Bytes& step : {Mouse(0, 150, 100),
                            Mouse(1, 150, 100),
                            Type("first\nsecond line\n\nlast"),
                            Key(kUp),
                            Key(kUp, kShift),
                            Key(kEnd),
                            Key(kDown, kShift),
                            Bytes{6},
                            Paste("a\nb"),
                            Key(kBackspace, kCtrl),
                            Bytes{11},
                            Mouse(0, 5, 60),
                            Mouse(2, 280, 230),
                            Mouse(1, 280, 230),
                            Bytes{9, 0, 0, 1, 8, 0},
                            Type("abcdefghij\n"),
                            Paste("0123456789"),
                            Bytes{10, 4, 0, 'x', '\n', 'y', '\n', 3},
                            Key(kDown),
                            Key(kDelete, kCtrl),
                            Bytes{11}}) {
    Append(lines, step);
  }
  EXPECT_EQ(Feed(&EditBoxFuzzOneInput, lines), 0);

  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(Feed(&EditBoxFuzzOneInput, Noise(seed, 2048)), 0);
  }
}

}  // namespace
}  // namespace tsr::fuzz_test
