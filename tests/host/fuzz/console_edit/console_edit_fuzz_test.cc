// The console fuzz target's entry on programs in its step encoding: edits, recall and drawing,
// and noise. The target checks the input line after every step.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fuzz/fuzz_test_inputs.h"

extern "C" int ConsoleEditFuzzInitialize(int* argc, char*** argv);
extern "C" int ConsoleEditFuzzOneInput(const uint8_t* data, size_t size);

namespace tsr::fuzz_test {
namespace {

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

TEST(ConsoleEditFuzzTest, ConsoleEditsRecallsAndDraws) {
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
TEST(ConsoleEditFuzzTest, ConsoleRecallsALineAtTheCap) {
  ConsoleEditFuzzInitialize(nullptr, nullptr);
  Bytes program = PromptLine(std::string(248, 'q'));
  for (const Bytes& step : {Key(kUp), Key(kBackspace), Char('z'), Key(kHome), Key(kDelete)}) {
    Append(program, step);
  }
  EXPECT_EQ(Feed(&ConsoleEditFuzzOneInput, program), 0);
}

}  // namespace
}  // namespace tsr::fuzz_test
