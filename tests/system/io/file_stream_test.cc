/*
 * Checks the file streams on real files: opening by name, path or number, wrapping a file that is
 * already open, and the path helpers they are used with. The streams take no file system as an
 * argument and depend on the one set through SetFileSystem; without it an open fails even for a
 * native path. The fixture supplies file_system_ and folder_, where "$logs:" stands for folder_.
 * Results are compared with the native files where possible.
 */
#include "system/io/file_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/files/logs_folder_test.h"
#include "system/io/disk_file_system.h"
#include "system/io/file_util.h"

namespace tsr {
namespace {

// Reads with the standard library instead of the streams under test, so an error shared by writing
// and reading would still show. A file that cannot be opened gives an empty string.
std::string ReadNative(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileStreamTest : public test::LogsFolderTest {};

TEST_F(FileStreamTest, WrittenFileReadsBackThroughEveryOpen) {
  {
    CFileOutputStream out;
    ASSERT_TRUE(out.OpenName(DynStringBase("$logs:data.bin")));
    EXPECT_EQ(out.Write("0123456789", 10), 10u);
    EXPECT_EQ(out.Tell(), 10u);
    // Going back and writing replaces bytes in place: "ab" at offset 2 covers "23", and the length
    // stays 10.
    EXPECT_EQ(out.Seek(2), 2u);
    EXPECT_EQ(out.Write("ab", 2), 2u);
  }  // the destructor closes (and flushes) the file
  EXPECT_EQ(ReadNative(folder_ + "/data.bin"), "01ab456789");

  CFileInputStream in;
  ASSERT_TRUE(in.OpenPath((folder_ + "/data.bin").c_str(), 0));
  char buffer[16] = {};
  // From offset 3 of "01ab456789" the next four bytes are "b456". That leaves the position at 7,
  // so the later skip of 100 moves only 3.
  EXPECT_EQ(in.Skip(3), 3u);
  EXPECT_EQ(in.GetRemaining(), 7u);
  EXPECT_EQ(in.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "b456");
  EXPECT_EQ(in.Skip(100), 3u);
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_EQ(in.Read(buffer, 4), 0u);
  EXPECT_EQ(in.Seek(1), 1u);
  EXPECT_EQ(in.Tell(), 1u);

  file_system_.AddFileId(42, "$logs:data.bin");
  CFileInputStream by_id;
  ASSERT_TRUE(by_id.OpenName(42, 0, false));
  EXPECT_EQ(by_id.GetRemaining(), 10u);
  // A failed open on a stream that was already open also drops the earlier file.
  EXPECT_FALSE(by_id.OpenName(43, 0, false));
  EXPECT_FALSE(by_id.IsOpen());
}

TEST_F(FileStreamTest, FailedOpensLeaveTheStreamClosed) {
  CFileInputStream in;
  EXPECT_FALSE(in.OpenPath((folder_ + "/missing").c_str(), 0));
  EXPECT_FALSE(in.OpenPath(folder_.c_str(), 0));  // a folder is not a file
  EXPECT_FALSE(in.OpenPath("$nowhere:x", 0));
  EXPECT_FALSE(in.IsOpen());
  char byte;
  EXPECT_EQ(in.Read(&byte, 1), 0u);
  EXPECT_EQ(in.GetRemaining(), 0u);

  SetFileSystem(nullptr);
  EXPECT_FALSE(HasFileSystem());
  CFileOutputStream out;
  EXPECT_FALSE(out.OpenPath((folder_ + "/never").c_str()));
  EXPECT_FALSE(FileExists((folder_ + "/never").c_str()));
}

TEST_F(FileStreamTest, NotOwnedFileOutlivesTheStream) {
  std::ofstream(folder_ + "/wrapped") << "hello";
  std::unique_ptr<FileSystemFile> file =
      file_system_.OpenByPath((folder_ + "/wrapped").c_str(), kFileModeRead, 0);
  ASSERT_NE(file, nullptr);
  {
    CFileInputStream in;
    // Offset 2 in the five bytes of "hello" leaves 3 to read.
    in.WrapFile(file.get(), 2, /*not_owned=*/true);
    EXPECT_EQ(in.GetRemaining(), 3u);
    in.Close();
    EXPECT_FALSE(in.IsOpen());
    // This wrap is ended by the destructor and the first by Close, so both ways of letting go must
    // spare the file.
    in.WrapFile(file.get(), 1, /*not_owned=*/true);
  }
  // Still open (ASan would report a use after free otherwise), at the last wrap's offset.
  char buffer[4];
  EXPECT_EQ(file->Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "ello");

  CFileInputStream owner;  // an owned wrap deletes the object when it closes
  // release() gives up the pointer, since the stream now deletes the file; otherwise it would be
  // deleted twice.
  owner.WrapFile(file.release(), 0, /*not_owned=*/false);
  EXPECT_TRUE(owner.IsOpen());
}

TEST_F(FileStreamTest, EnginePathsResolveUnderTheirRoot) {
  char native[256];
  struct Case {
    const char* engine_path;
    std::string expected;
  } cases[] = {
      {"$logs:engine.log", folder_ + "/engine.log"},
      {"$logs:", folder_},
      {"$logs:sub\\x.log", folder_ + "/sub/x.log"},
      {"C:\\plain\\path", "C:/plain/path"},
  };
  // Backslashes become slashes with or without a root, and a root alone gives its folder with no
  // slash at the end.
  for (const Case& c : cases) {
    EXPECT_TRUE(file_system_.ResolvePath(c.engine_path, native, sizeof(native))) << c.engine_path;
    EXPECT_EQ(std::string(native), c.expected);
  }
  EXPECT_FALSE(file_system_.ResolvePath("$other:x", native, sizeof(native)));
  EXPECT_STREQ(native, "");
  // A path that does not fit leaves an empty text, not a shortened path that might name something
  // else.
  EXPECT_FALSE(file_system_.ResolvePath("$logs:engine.log", native, 4));  // does not fit
  EXPECT_STREQ(native, "");

  ASSERT_EQ(MakeDirectory((folder_ + "\\sub").c_str()), 0);
  CFileOutputStream out;
  ASSERT_TRUE(out.OpenPath("$logs:sub\\x.log"));
  out.Close();
  EXPECT_TRUE(FileExists((folder_ + "/sub/x.log").c_str()));
}

TEST_F(FileStreamTest, MakeDirectoryAndFileExistsReportTheSystemsAnswer) {
  const std::string sub = folder_ + "/made";
  EXPECT_FALSE(FileExists(sub.c_str()));
  EXPECT_EQ(MakeDirectory(sub.c_str()), 0);
  EXPECT_TRUE(FileExists(sub.c_str()));
  // The free function returns the system's error number, so an existing folder gives EEXIST,
  // whereas DiskFileSystem's MakeDirectory answers true for it.
  EXPECT_EQ(MakeDirectory(sub.c_str()), EEXIST);
  EXPECT_EQ(MakeDirectory((folder_ + "/no/parent").c_str()), ENOENT);
  EXPECT_FALSE(FileExists(""));
  std::ofstream(folder_ + "/file") << "x";
  EXPECT_TRUE(FileExists((folder_ + "\\file").c_str()));
}

// Positions and sizes are 32-bit: a file of 4 GiB would report a wrong size, so it is refused.
TEST_F(FileStreamTest, FileOfFourGiBIsNotOpenedForReading) {
  const std::string path = folder_ + "/huge";
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 1ll << 32 is one more than a 32-bit size can hold, and its low 32 bits are 0. One byte less,
  // tried below, is 0xFFFFFFFF and still fits.
  const bool sized = ftruncate(fd, 1ll << 32) == 0;  // sparse: no disk space taken
  close(fd);
  if (!sized) GTEST_SKIP() << "no sparse files here";
  CFileInputStream in;
  EXPECT_FALSE(in.OpenPath(path.c_str(), 0));
  ASSERT_EQ(truncate(path.c_str(), (1ll << 32) - 1), 0);
  ASSERT_TRUE(in.OpenPath(path.c_str(), 0));
  EXPECT_EQ(in.GetRemaining(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tsr
