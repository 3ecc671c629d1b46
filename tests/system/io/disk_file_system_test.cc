/*
 * Checks DiskFileSystem on real folders: open modes, line reading, searching, deleting, copying
 * and the refusal of paths that leave their root. The fixture mounts two subfolders of one
 * temporary directory, and the tests address them as "$profile:" and "$logs:" or by native path.
 * Files are mostly prepared through TempDir and then examined through the file system, so a fault
 * in writing cannot hide one in reading. What lies beside the two folders serves to show that
 * nothing outside a root was touched.
 */
#include "system/io/disk_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files/temp_dir.h"

namespace tsr {
namespace {

class DiskFileSystemTest : public testing::Test {
 protected:
  DiskFileSystemTest() {
    profile_ = temp_.MakeDir("profile");
    logs_ = temp_.MakeDir("logs");
    // The order of these two calls sets the indexes the tests rely on: profile is file system 0
    // and logs is 1.
    files_.AddRoot("profile", profile_);
    files_.AddRoot("logs", logs_);
  }

  std::string ReadAll(const char* path) {
    auto file = files_.OpenByPath(path, kFileModeRead, 0);
    // A marker text keeps a file that does not open apart from one that is empty.
    if (!file) return "<no file>";
    std::string text(file->Size(), '\0');
    // The text is cut to the bytes really delivered, so a short read shows up as a shorter string
    // and not as trailing zeros.
    text.resize(file->Read(text.data(), static_cast<uint32_t>(text.size())));
    return text;
  }

  struct Found {
    std::string name;
    uint32_t attributes;
    uint64_t size;
    uint32_t index;
    // Lets EXPECT_EQ compare whole result lists, field by field.
    bool operator==(const Found&) const = default;
  };

  // Collects what FindFiles passes to its callback. By default the search has practically no limit
  // and covers every file system (-1). The count FindFiles returns goes to `reported`, apart from
  // the list, so a test can compare the two.
  std::vector<Found> Find(const char* path, const char* pattern, uint32_t max_count = 0x7FFFFFFF,
                          int32_t file_system_index = -1, uint32_t* reported = nullptr) {
    std::vector<Found> found;
    const uint32_t count = files_.FindFiles(
        path, pattern,
        [&](CStr name, const SFileDescription& description, uint32_t index) {
          found.push_back({name.c_str(), description.attributes, description.size, index});
          return true;
        },
        max_count, file_system_index);
    if (reported) *reported = count;
    // A directory has no fixed order, so the results are sorted by name. The comparison goes by
    // character code: ".hidden.txt" comes before "B.TXT", and that before "a.txt".
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    return found;
  }

  test::TempDir temp_;
  std::string profile_;
  std::string logs_;
  DiskFileSystem files_;
};

TEST_F(DiskFileSystemTest, OpenModes) {
  temp_.Write("profile/old.txt", "old");
  struct Case {
    uint32_t mode;
    bool opens;
    const char* content_after_writing_new;
  };
  // The last column is the content after an attempt to write "new" over "old". A file opened for
  // reading, or a mode that does not open, must leave "old" in place.
  const Case cases[] = {
      {kFileModeRead, true, "old"},
      {kFileModeRead | kFileFlagNoPreread, true, "old"},  // a hint, not another mode
      {kFileModeWrite, true, "new"},
      {kFileModeAppend, true, "oldnew"},
      {kFileModeAppend | kFileFlagNoPreread, true, "oldnew"},
      {2, false, "old"},
      {0, false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts from "old" again, since the case before may have changed the file.
    temp_.Write("profile/old.txt", "old");
    auto file = files_.OpenByPath("$profile:old.txt", c.mode, 0);
    ASSERT_EQ(file != nullptr, c.opens);
    if (file) {
      // The mask removes flags such as kFileFlagNoPreread, so both append cases get this check:
      // the position is at the end, after the three bytes of "old", before anything is written.
      if ((c.mode & kFileModeMask) == kFileModeAppend) {
        EXPECT_EQ(file->Position(), 3u);
      }
      file->Write("new", 3);
      // Closes the file before ReadAll opens it again, so the check does not depend on data still
      // held by this object.
      file.reset();
    }
    EXPECT_EQ(ReadAll("$profile:old.txt"), c.content_after_writing_new);
  }
  // Appending makes a missing file.
  auto created = files_.OpenByPath("$profile:made.txt", kFileModeAppend, 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Write("x", 1), 1u);
  created.reset();
  EXPECT_EQ(ReadAll("$profile:made.txt"), "x");
}

TEST_F(DiskFileSystemTest, ReadLineSplitsAtLineFeedsAndLongLines) {
  const std::string long_line(300, 'z');
  temp_.Write("profile/lines.txt", "ab\r\n\ncd\n" + long_line + "\nlast");
  auto file = files_.OpenByPath("$profile:lines.txt", kFileModeRead, 0);
  ASSERT_NE(file, nullptr);
  // ReadLine's limit of 255 does not count the terminator, so 255 characters and the final zero
  // fill this buffer exactly.
  char buffer[256];
  std::vector<std::string> lines;
  EXPECT_FALSE(file->IsEOF());
  while (const char* line = file->ReadLine(buffer, 255)) lines.push_back(line);
  // Line ends stay in the text, the carriage return included, and an empty line is "\n", which
  // keeps it apart from the end of the file. The 300 characters break into 255 and then 45 with
  // their line feed. The last line has no line feed and still counts.
  const std::vector<std::string> expected = {
      "ab\r\n", "\n", "cd\n", std::string(255, 'z'), std::string(45, 'z') + "\n", "last"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(file->IsEOF());
  EXPECT_STREQ(buffer, "");  // the failed read leaves an empty text
}

TEST_F(DiskFileSystemTest, ExistsDeleteAndMakeDirectory) {
  temp_.Write("profile/file.txt", "x");
  // Index -1 searches every mounted file system and also admits native paths, while 0 or 1 limits
  // the question to one root.
  EXPECT_TRUE(files_.Exists("$profile:file.txt", -1));
  EXPECT_TRUE(files_.Exists("$profile:file.txt", 0));
  EXPECT_FALSE(files_.Exists("$profile:file.txt", 1));  // not in the second file system
  EXPECT_TRUE(files_.Exists((profile_ + "/file.txt").c_str(), -1));
  EXPECT_FALSE(files_.Exists("$profile:none.txt", -1));
  EXPECT_FALSE(files_.Exists("$unknown:file.txt", -1));
  EXPECT_FALSE(files_.Exists(nullptr, -1));

  EXPECT_TRUE(files_.MakeDirectory("$profile:sub"));
  EXPECT_TRUE(files_.MakeDirectory("$profile:sub"));        // already there
  EXPECT_FALSE(files_.MakeDirectory("$profile:file.txt"));  // a file holds the name
  EXPECT_FALSE(files_.MakeDirectory("$profile:a/b"));       // parents are not made
  EXPECT_FALSE(files_.MakeDirectory("$unknown:sub"));
  EXPECT_TRUE(files_.Exists("$profile:sub", -1));

  EXPECT_FALSE(files_.Delete("$profile:sub"));  // folders stay
  EXPECT_TRUE(files_.Exists("$profile:sub", -1));
  EXPECT_TRUE(files_.Delete("$profile:file.txt"));
  EXPECT_FALSE(files_.Exists("$profile:file.txt", -1));
  // Deleting a file that is already gone is reported as a failure.
  EXPECT_FALSE(files_.Delete("$profile:file.txt"));
  EXPECT_FALSE(files_.Delete(nullptr));
}

TEST_F(DiskFileSystemTest, FindFilesMatchesNamesAndDescribesThem) {
  temp_.Write("logs/a.txt", "12345");
  // The upper-case ending still has to match "*.txt", as the pattern ignores case.
  temp_.Write("logs/B.TXT", "1");
  temp_.Write("logs/c.log", "1");
  temp_.Write("logs/.hidden.txt", "");
  temp_.MakeDir("logs/dir.txt");
  const std::string locked = temp_.Write("logs/locked.txt", "12");
  // Mode 0444 has no write permission, which the description must report as read-only.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);

  // Listed in the order Find sorts them. Only c.log fails to match, and index 1 is the logs root.
  const std::vector<Found> expected = {
      {".hidden.txt", kFileAttributeHidden, 0, 1},
      {"B.TXT", 0, 1, 1},
      {"a.txt", 0, 5, 1},
      {"dir.txt", kFileAttributeDirectory, 0, 1},
      {"locked.txt", kFileAttributeReadOnly, 2, 1},
  };
  std::vector<Found> found = Find("$logs:", "*.txt");
  for (Found& f : found) {
    if (f.attributes & kFileAttributeDirectory) f.size = 0;  // a folder's size says nothing
  }
  EXPECT_EQ(found, expected);

  // A native path belongs to no mounted file system; '?' never stands for a '.'.
  EXPECT_EQ(Find(logs_.c_str(), "?.log"),
            (std::vector<Found>{{"c.log", 0, 1, kNoFileSystemIndex}}));
  EXPECT_TRUE(Find(logs_.c_str(), "c?log").empty());
  EXPECT_TRUE(Find("$logs:", "*.txt", 0x7FFFFFFF, 0).empty());  // not in file system 0
  EXPECT_TRUE(Find("$unknown:", "*").empty());
  EXPECT_TRUE(Find("$logs:missing", "*").empty());

  uint32_t reported = 0;
  // The folder holds six entries, so the limit of 2 is what ends the search. Which two come first
  // is not fixed, so only their number is checked.
  EXPECT_EQ(Find("$logs:", "*", 2, -1, &reported).size(), 2u);
  EXPECT_EQ(reported, 2u);

  // The callback stops the search.
  int calls = 0;
  files_.FindFiles(
      "$logs:", "*",
      [&](CStr, const SFileDescription&, uint32_t) {
        ++calls;
        return false;
      },
      0x7FFFFFFF, -1);
  EXPECT_EQ(calls, 1);
}

TEST_F(DiskFileSystemTest, MountedFileSystemNames) {
  EXPECT_EQ(files_.GetFileSystemCount(), 2u);
  EXPECT_STREQ(files_.GetFileSystemName(0).c_str(), "profile");
  EXPECT_STREQ(files_.GetFileSystemName(1).c_str(), "logs");
  // An index past the last root gives a null pointer, not an empty text.
  EXPECT_EQ(files_.GetFileSystemName(2).data(), nullptr);
  files_.AddRoot("profile", logs_);  // a new folder for a known name keeps its index
  EXPECT_EQ(files_.GetFileSystemCount(), 2u);
  EXPECT_STREQ(files_.GetFileSystemName(0).c_str(), "profile");
}

TEST_F(DiskFileSystemTest, RootPathsStayInsideTheirFolder) {
  temp_.Write("secret.txt", "s");  // beside the profile folder
  files_.AddRoot("bare", "");      // a root whose folder is "" would reach anywhere
  const std::string outside = temp_.path() + "/secret.txt";
  // The ways out of a root that are tried: ".." segments with either kind of slash, absolute
  // paths, host shares and drive letters. "sub/../../" goes down one level and up two, so looking
  // only at the start of the path would miss it.
  const std::string escapes[] = {
      "$profile:../secret.txt",
      "$profile:..\\secret.txt",
      "$profile:sub/../../secret.txt",
      "$profile:..",
      "$profile:/" + outside,
      "$profile:" + outside,
      "$bare:" + outside,
      "$profile:\\\\host\\share\\x.txt",
      "$profile://host/share/x.txt",
      "$profile:C:/x.txt",
      "$profile:c:\\x.txt",
  };
  for (const std::string& path : escapes) {
    SCOPED_TRACE(path);
    std::string native;
    // The refusal is checked in Resolve and then in each operation, because an operation that
    // skipped the check would reach the outside file on its own.
    EXPECT_FALSE(files_.Resolve(path, &native));
    EXPECT_FALSE(files_.Exists(path.c_str(), -1));
    EXPECT_EQ(files_.OpenByPath(path.c_str(), kFileModeRead, 0), nullptr);
    EXPECT_EQ(files_.OpenByPath(path.c_str(), kFileModeWrite, 0), nullptr);
    EXPECT_FALSE(files_.Delete(path.c_str()));
    EXPECT_FALSE(files_.MakeDirectory(path.c_str()));
    EXPECT_TRUE(Find(path.c_str(), "*").empty());
  }
  // An open for writing would have emptied the file outside, and a created file or folder would
  // appear in the listing below.
  EXPECT_EQ(test::ReadFile(outside), "s");
  std::vector<std::string> listed = temp_.List();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"logs", "profile", "secret.txt"}));

  // Dots that are no ".." segment, and a colon past the start, stay inside.
  for (const char* path : {"$profile:a..b.txt", "$profile:./c.txt", "$profile:ab:c.txt"}) {
    SCOPED_TRACE(path);
    auto file = files_.OpenByPath(path, kFileModeWrite, 0);
    ASSERT_NE(file, nullptr);
    file->Write("in", 2);
    file.reset();
    EXPECT_EQ(ReadAll(path), "in");
  }
  // Read by native path, to show that the file landed in the profile folder itself and not merely
  // somewhere the same path finds again.
  EXPECT_EQ(test::ReadFile(profile_ + "/a..b.txt"), "in");
}

TEST_F(DiskFileSystemTest, FindFilesPatternsNameOnlyTheCheckedFolder) {
  temp_.Write("secret.txt", "s");
  temp_.Write("profile/a.txt", "a");
  temp_.MakeDir("profile/sub");
  temp_.Write("profile/sub/b.txt", "b");
  // Names a pattern with a separator or ".." could match on this system, were it let through.
  temp_.Write("profile/sub\\b.txt", "b");
  temp_.Write("profile/..x", "x");
  // The four entries are a.txt, sub, "sub\b.txt" and "..x". A backslash is an ordinary character
  // in a file name here, so the third lies directly in profile.
  EXPECT_EQ(Find("$profile:", "*").size(), 4u);
  for (const char* pattern : {"../*", "..\\*", "..", "/*", "\\*", "*/*", "sub/*", "*/b.txt",
                              "sub\\*", "*\\b.txt", "../secret.txt", "..*"}) {
    // Some of these patterns would have matches if taken literally: "..*" fits "..x" and "*\b.txt"
    // fits "sub\b.txt". An empty result therefore means the pattern was refused.
    SCOPED_TRACE(pattern);
    EXPECT_TRUE(Find("$profile:", pattern).empty());
    EXPECT_TRUE(Find(profile_.c_str(), pattern).empty());
  }
}

// A file that takes at most `limit` bytes in all.
class ShortFile final : public FileSystemFile {
 public:
  explicit ShortFile(uint32_t limit) : limit_(limit) {}
  uint32_t Read(void*, uint32_t) override { return 0; }
  uint32_t Write(const void* source, uint32_t count) override {
    // The size never exceeds limit_, so the subtraction cannot wrap. With a limit of 1000 and 900
    // bytes held, a write of 500 takes 100 and reports that.
    const uint32_t n = std::min(count, limit_ - static_cast<uint32_t>(data.size()));
    data.append(static_cast<const char*>(source), n);
    return n;
  }
  uint32_t Position() override { return static_cast<uint32_t>(data.size()); }
  uint32_t Size() override { return static_cast<uint32_t>(data.size()); }
  bool Seek(uint32_t, uint32_t) override { return false; }
  std::string data;

 private:
  uint32_t limit_;
};

TEST_F(DiskFileSystemTest, CopyTakesTheWholeSourceAndReportsShortWrites) {
  // The ending differs from the filler, so a copy that loses its last bytes cannot pass as
  // complete.
  const std::string content(200000, 'q');
  temp_.Write("profile/source.bin", content + "end");
  auto source = files_.OpenByPath("$profile:source.bin", kFileModeRead, 0);
  ASSERT_NE(source, nullptr);
  char skipped[10];
  source->Read(skipped, sizeof(skipped));  // the copy still starts at the beginning
  {
    auto destination = files_.OpenByPath("$logs:copy.bin", kFileModeWrite, 0);
    ASSERT_NE(destination, nullptr);
    EXPECT_TRUE(FileSystem::Copy(*destination, *source));
  }
  EXPECT_EQ(ReadAll("$logs:copy.bin"), content + "end");

  ShortFile full(1000);
  // The first copy left the source at its end, so this one must go back to the beginning by
  // itself; otherwise it would find nothing to copy. The target takes 1000 of 200003 bytes, which
  // has to count as failure.
  EXPECT_FALSE(FileSystem::Copy(full, *source));
  EXPECT_EQ(full.data.size(), 1000u);
}

}  // namespace
}  // namespace tsr
