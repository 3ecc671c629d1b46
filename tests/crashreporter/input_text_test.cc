/*
 * Tests how ReadInputText finds its source in the process arguments and reads it whole, from a
 * file or from standard input. The fixture installs the arguments, calls the reader and hands back
 * its result code, 0 for success and 1 for failure, with the text. Arguments and standard input
 * are shared by the whole process, so the fixture puts both back after each test. The tests cover
 * the argument scan, unchanged bytes, and the size limit.
 */
#include "crashreporter/input/input_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process/arguments.h"
#include "support/files/temp_dir.h"

namespace tsr {
namespace {

using test::TempDir;

class ReadInputTextTest : public ::testing::Test {
 protected:
  // The arguments outlive the test object, so they are cleared to keep them from reaching the next
  // test.
  void TearDown() override { platform::SetArguments(std::vector<std::string>{}); }

  // Runs ReadInputText over the given arguments (argument 0 included).
  int Read(std::vector<std::string> arguments, std::string* text,
           uint64_t max_size = kMaxInputTextSize) {
    platform::SetArguments(std::move(arguments));
    DynStringBase read;
    const int result = ReadInputText(read, max_size);
    *text = read.c_str();
    return result;
  }

  // Puts `text` on standard input for the scope of the test.
  void PipeToStandardInput(const std::string& text) {
    // The text is written before anything reads it, so it must fit into the pipe's buffer; a
    // larger one would block the write for good.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    saved_stdin_ = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    close(fds[0]);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Closing the last write end lets the reader see the end of the input. Left open, a read to
    // the end would wait forever.
    close(fds[1]);
  }

  // May be called repeatedly: -1 marks that nothing is saved, so the destructor's call after an
  // explicit one does nothing.
  void RestoreStandardInput() {
    if (saved_stdin_ < 0) return;
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    saved_stdin_ = -1;
  }

  ~ReadInputTextTest() override { RestoreStandardInput(); }

  TempDir dir_;
  int saved_stdin_ = -1;
};

TEST_F(ReadInputTextTest, ReadsTheFileAfterInput) {
  // Larger than one read block, with bytes that must pass unchanged.
  std::string content = "mode:Client\r\n";
  // The content comes to 5603 bytes: 13 for the first line, 300 times 16 fixed bytes, and 790
  // digits. The CR and the two-byte UTF-8 letters would reveal any text conversion.
  for (int i = 0; i < 300; ++i) content += "cmd-line:\xC3\xA9t\xC3\xA9 " + std::to_string(i) + "\n";
  const std::string path = dir_.Write("input.txt", content);
  std::string text;
  EXPECT_EQ(Read({"crashreporter", "--input", path}, &text), 0);
  EXPECT_EQ(text, content);
}

// The last `--input` that has a value wins, and one at the very end leaves the earlier choice
// alone. The scan moves on by one argument at a time, so in "--input --input first" the second one
// still counts as an option. An empty path fails; the scan does not go on to "x".
TEST_F(ReadInputTextTest, ArgumentScan) {
  const std::string first = dir_.Write("first.txt", "first");
  const std::string second = dir_.Write("second.txt", "second");
  const std::string missing = dir_.path() + "/missing.txt";
  const struct {
    std::vector<std::string> arguments;
    int result;
    const char* text;
  } cases[] = {
      {{"crashreporter"}, 1, ""},
      {{"crashreporter", "--input"}, 1, ""},  // the path is empty
      {{"crashreporter", "--input", missing}, 1, ""},
      {{"crashreporter", "--input", dir_.path()}, 1, ""},  // a directory is no input
      {{"crashreporter", "--input", first, "--input", second}, 0, "second"},
      {{"crashreporter", "--input", second, "--input"}, 0, "second"},
      {{"crashreporter", "--INPUT", first}, 1, ""},
      {{"crashreporter", "-x", first}, 1, ""},
      {{"--input", first}, 0, "first"},  // argument 0 takes part in the scan
      {{"crashreporter", "--input", "--input", first}, 0, "first"},
      {{"crashreporter", "--input", "", "x"}, 1, ""},
  };
  for (const auto& c : cases) {
    std::string text;
    std::string joined;
    // The brackets keep an empty argument visible in a failure message, as "[]".
    for (const std::string& argument : c.arguments) joined += "[" + argument + "]";
    EXPECT_EQ(Read(c.arguments, &text), c.result) << joined;
    EXPECT_EQ(text, c.text) << joined;
  }
}

TEST_F(ReadInputTextTest, EmptyFileIsAnEmptyInput) {
  const std::string path = dir_.Write("empty.txt", "");
  // Starts non-empty, to prove that a successful read of nothing replaces the text.
  std::string text = "x";
  EXPECT_EQ(Read({"crashreporter", "--input", path}, &text), 0);
  EXPECT_EQ(text, "");
}

TEST_F(ReadInputTextTest, BackslashPath) {
  dir_.MakeDir("sub");
  dir_.Write("sub/input.txt", "mode:Server");
  std::string text;
  EXPECT_EQ(Read({"crashreporter", "--input", dir_.path() + "\\sub\\input.txt"}, &text), 0);
  EXPECT_EQ(text, "mode:Server");
}

// Unlike a file path, "@stdin" is not replaced by a later `--input`, although that file exists and
// could be read.
TEST_F(ReadInputTextTest, StandardInputStaysChosen) {
  const std::string path = dir_.Write("file.txt", "from file");
  PipeToStandardInput("from stdin\n");
  std::string text;
  EXPECT_EQ(Read({"crashreporter", "--input", "@stdin", "--input", path}, &text), 0);
  EXPECT_EQ(text, "from stdin\n");
}

// An input past the size limit is no event description (/dev/zero, a pipe that
// never ends): it is refused like one that cannot be opened, and said so.
TEST_F(ReadInputTextTest, InputPastTheSizeLimitIsUnreadable) {
  // The limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999.
  const std::string content(5000, 'x');
  const std::string path = dir_.Write("input.txt", content);
  const struct {
    const char* source;
    uint64_t limit;
    int result;
  } cases[] = {
      {"file", 5000, 0},
      {"file", 4999, 1},
      {"stdin", 5000, 0},
      {"stdin", 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.limit));
    const bool from_stdin = std::string(c.source) == "stdin";
    // Each standard input row needs a new pipe, since a pipe's content can be read only once.
    if (from_stdin) PipeToStandardInput(content);
    testing::internal::CaptureStderr();
    std::string text;
    EXPECT_EQ(Read({"crashreporter", "--input", from_stdin ? "@stdin" : path}, &text, c.limit),
              c.result);
    const std::string error = testing::internal::GetCapturedStderr();
    // Restores before the next row, whose PipeToStandardInput would otherwise save the old pipe
    // over the real standard input.
    RestoreStandardInput();
    if (c.result == 0) {
      EXPECT_EQ(text, content);
      EXPECT_EQ(error, "");
    } else {
      EXPECT_THAT(error, testing::HasSubstr("holds more than " + std::to_string(c.limit) +
                                            " bytes; it is not read\n"));
    }
  }
  EXPECT_EQ(kMaxInputTextSize, 256u << 20);
}

}  // namespace
}  // namespace tsr
