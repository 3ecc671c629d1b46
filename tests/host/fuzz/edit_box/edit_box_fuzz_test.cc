// The edit box fuzz target's entry on programs in its step encoding: typing, word keys with
// Shift and Ctrl, pastes and copies of a password, clicks and drags, handlers that refuse or
// rewrite, and noise. The target checks the caret, the anchor and the clipboard after every step.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/fuzz/fuzz_test_inputs.h"

extern "C" int EditBoxFuzzInitialize(int* argc, char*** argv);
extern "C" int EditBoxFuzzOneInput(const uint8_t* data, size_t size);

namespace tsr::fuzz_test {
namespace {

// Indexes of the edit keys: Backspace, Delete, Left, Right, Home, End, Return.
enum EditKey : uint8_t { kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kReturn };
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
// A left press (0), release (1), move (2) or double click (3) at x.
Bytes Mouse(uint8_t action, uint16_t x) {
  return {7, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), 20, 0, action};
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

  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(Feed(&EditBoxFuzzOneInput, Noise(seed, 2048)), 0);
  }
}

}  // namespace
}  // namespace tsr::fuzz_test
