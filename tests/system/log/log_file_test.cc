/*
 * Runs LogFile against real files: a test names a log, writes to it and compares what lands on
 * disk. Bare names resolve into the fixture's folder_, so that is where the results are read. The
 * last two tests swap the global file system, first for none and then for one without a logs root,
 * to cover dropped output and the plain-name fallback. Where whole lines are compared, a fixed
 * time is passed in.
 */
#include "system/log/log_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/files/logs_folder_test.h"
#include "support/files/temp_dir.h"
#include "system/io/disk_file_system.h"

namespace tsr {
namespace {

using test::ReadFile;

void WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps each "\n" a single byte. The temporary stream closes at the end of the
  // statement, so the text is on disk before a LogFile opens the same path.
  std::ofstream(path, std::ios::binary) << text;
}

class LogFileTest : public test::LogsFolderTest {};

constexpr DateTime kNineFiveThree{2026, 3, 4, 9, 5, 3, 7};

TEST_F(LogFileTest, FirstWriteTruncatesAndWritesTheHeader) {
  const std::string native = folder_ + "/engine.log";
  WriteFile(native, "old content\n");
  {
    LogFile file;
    file.SetName("engine.log");
    file.SetFlags(LogFile::kTruncate);
    file.WriteLineAt(kNineFiveThree, "first line\n");
    // The first write adds kOpened and leaves kTruncate set, so the second write below must append
    // even though the truncate flag is still there.
    EXPECT_EQ(file.flags(), LogFile::kTruncate | LogFile::kOpened);
    EXPECT_EQ(file.path(), native);
    // Flushed per line: complete before the file is closed.
    const std::string text = ReadFile(native);
    // Header times are matched by shape only. The match covers the whole file, so any surviving
    // "old content" would fail it.
    const std::regex expected("-{45}\nLog " + native +
                              " started at \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                              "\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\\)\n\n"
                              "09:05:03\\.007 first line\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    file.WriteLineAt(kNineFiveThree, "second line\n");
    EXPECT_EQ(ReadFile(native), text + "09:05:03.007 second line\n");
  }
}

TEST_F(LogFileTest, WithoutTruncateAppendsAfterTheOldContent) {
  const std::string native = folder_ + "/console.log";
  WriteFile(native, "old content\n");
  LogFile file;
  file.SetName("console.log");
  file.WriteLine("now\n");
  const std::string text = ReadFile(native);
  // With position 0, rfind can match only at the start, which makes this a prefix test: the old
  // text comes first, then the header.
  EXPECT_EQ(text.rfind("old content\n---------------------------------------------\nLog ", 0), 0u)
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n\n\\d\\d:\\d\\d:\\d\\d\\.\\d{3} now\n$")))
      << text;
}

TEST_F(LogFileTest, PrintfCutsAtTheBufferSize) {
  LogFile file;
  file.SetName("long.log");
  const std::string long_text(20000, 'x');
  file.Printf("%s", long_text.c_str());
  const std::string text = ReadFile(folder_ + "/long.log");
  // The header ends with a blank line, so the printed text starts just past the first "\n\n".
  const size_t body = text.find("\n\n") + 2;
  EXPECT_EQ(text.size() - body, LogFile::kPrintfBufferSize - 1);
}

TEST_F(LogFileTest, NoFileSystemWritesNothing) {
  SetFileSystem(nullptr);
  LogFile file;
  // The process id keeps the name unique, because the check below also looks in the current
  // folder.
  const std::string name = "log_file_test_no_fs_" + std::to_string(getpid()) + ".log";
  file.SetName(name.c_str());
  file.WriteLine("dropped\n");
  file.Printf("dropped\n");
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.flags(), 0u);
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + name));
}

TEST_F(LogFileTest, UnusableLogsFolderFallsBackToTheBareName) {
  DiskFileSystem no_logs_root;
  SetFileSystem(&no_logs_root);
  // An absolute name stands in for "the current folder", which tests leave alone.
  const std::string name = folder_ + "/fallback.log";
  LogFile file;
  file.SetName(name.c_str());
  file.WriteLineAt(kNineFiveThree, "one\n");
  file.WriteLineAt(kNineFiveThree, "two\n");
  // The flags stay 0 although both lines were written: the fallback never counts as opened.
  EXPECT_EQ(file.flags(), 0u);
  EXPECT_EQ(ReadFile(name), "09:05:03.007 one\n09:05:03.007 two\n");  // no header
}

}  // namespace
}  // namespace tsr
