/*
 * Checks that a reader returns a file's bytes whatever the block size, takes backslashes in paths,
 * and refuses what is no regular input. The fixture writes its inputs into a temporary folder and
 * drains readers through one shared loop. Standard input is tested by putting a pipe in its place
 * and restoring the old descriptor afterwards.
 */
#include "platform/files/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/files/temp_dir.h"

namespace tsr::platform {
namespace {

class FileReaderTest : public testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return path;
  }
  // block must not exceed the 64 bytes of the buffer. The loop ends on 0 at the end of the input
  // or on -1 for a failure, and the check after it tells the two apart.
  static std::string ReadAll(FileReader& reader, size_t block) {
    std::string text;
    char buffer[64];
    long count;
    while ((count = reader.Read(buffer, block)) > 0) text.append(buffer, count);
    EXPECT_EQ(count, 0);
    return text;
  }
  // Must stay above dir_, which is initialised from it: members are built in the order they are
  // declared.
  test::TempDir temp_{"tsr_file_reader"};
  const std::string dir_ = temp_.path();
};

TEST_F(FileReaderTest, ReadsWholeFileInBlocks) {
  const std::string text = "mode:Client\nprofile-path:/tmp/x\n";
  FileReader reader;
  ASSERT_TRUE(reader.Open(WriteFile("input.txt", text)));
  // The text is 32 bytes, no multiple of 5, so the final block is a short one.
  EXPECT_EQ(ReadAll(reader, 5), text);
}

TEST_F(FileReaderTest, BackslashIsASeparator) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  WriteFile("sub/input.txt", "abc");
  std::string windows_form = dir_ + "\\sub\\input.txt";
  FileReader reader;
  ASSERT_TRUE(reader.Open(windows_form));
  EXPECT_EQ(ReadAll(reader, 64), "abc");
}

TEST_F(FileReaderTest, RefusesWhatIsNotAFile) {
  FileReader reader;
  EXPECT_FALSE(reader.Open(""));
  EXPECT_FALSE(reader.Open(dir_ + "/missing.txt"));
  EXPECT_FALSE(reader.Open(dir_));  // a directory opens on Linux, but is no input
  EXPECT_FALSE(reader.IsOpen());
  char buffer[4];
  // A reader that is not open answers -1, which is distinct from the 0 at the end of a file.
  EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), -1);
}

TEST_F(FileReaderTest, ReadsStandardInputAndLeavesItOpen) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Keeps the real standard input reachable, as dup2 below closes descriptor 0 before reusing it.
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);
  close(pipe_fds[0]);
  ASSERT_EQ(write(pipe_fds[1], "piped", 5), 5);
  // With the last write end closed, the reader meets the end of input after "piped"; otherwise its
  // next read would wait for ever.
  close(pipe_fds[1]);

  FileReader reader;
  reader.OpenStandardInput();
  EXPECT_EQ(ReadAll(reader, 2), "piped");
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  // F_GETFD fails on a closed descriptor, so this shows that Close left standard input alone.
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);

  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
}

}  // namespace
}  // namespace tsr::platform
