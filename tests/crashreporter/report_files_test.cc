/*
 * Tests which files go into a report and under which names. ReadWholeFile returns a file's bytes
 * or an empty buffer. CollectDumpFile and CollectReportFiles return groups of blobs that normally
 * only name a file on disk and its size, leaving the reading for later. BlobsOf joins the two: it
 * reads each blob's file, compares it with the collected size, and returns plain pairs of name and
 * content to check. The files have to exist until BlobsOf is done, and the records only view their
 * paths, so the strings behind them must live as long.
 */
#include "crashreporter/files/report_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "crashreporter/reporter_log_capture.h"
#include "support/files/temp_dir.h"

namespace tsr {
namespace {

using test::ReporterLogCapture;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

using Blobs = std::vector<std::pair<std::string, std::string>>;

// Uses the buffer's size, so that NUL bytes in a file's content survive the conversion.
std::string Text(const ByteBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

// Names and contents; a file is read now, and must still have its collected size.
Blobs BlobsOf(const FileGroup& group) {
  Blobs blobs;
  // Adds up the blob sizes independently, to check the total that the group reports.
  uint64_t total = 0;
  for (const FileBlob& blob : group.blobs) {
    std::string bytes = Text(blob.bytes);
    if (blob.IsOnDisk()) {
      EXPECT_TRUE(blob.bytes.Empty()) << "a file is not read when it is collected";
      bytes = Text(ReadWholeFile(blob.path.view()));
      EXPECT_EQ(bytes.size(), blob.file_size) << blob.path.c_str();
    }
    blobs.emplace_back(blob.name.view().str(), bytes);
    total += blob.Size();
  }
  EXPECT_EQ(group.total_size, total);
  return blobs;
}

// Runs the test in a scratch current folder, for names read relative to it.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& path) {
    // With a null buffer getcwd allocates the result itself, which the destructor has to free.
    previous_ = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  // The current folder belongs to the whole process. Going back also leaves the scratch folder
  // before it is removed, provided this object is destroyed before the TempDir.
  ~CurrentFolder() {
    EXPECT_EQ(chdir(previous_), 0);
    free(previous_);
  }

 private:
  char* previous_;
};

// An empty buffer stands for an empty file as well as for anything that cannot be read as a file:
// a missing path, a folder or a pipe. Callers cannot tell these apart from the result.
TEST(ReadWholeFileTest, WholeFileOrNothing) {
  TempDir dir;
  dir.Write("a.txt", std::string("a\0b\n", 4));
  dir.Write("empty.txt", "");
  // A pipe without a writer: a plain blocking open for reading would hang on it, and the test with
  // it.
  ASSERT_EQ(mkfifo((dir.path() + "/pipe").c_str(), 0644), 0);
  EXPECT_EQ(Text(ReadWholeFile((dir.path() + "/a.txt").c_str())), std::string("a\0b\n", 4));
  EXPECT_EQ(Text(ReadWholeFile((dir.path() + "\\a.txt").c_str())), std::string("a\0b\n", 4));
  for (const std::string& path : {std::string(), dir.path() + "/empty.txt",
                                  dir.path() + "/missing.txt", dir.path(), dir.path() + "/pipe"}) {
    EXPECT_TRUE(ReadWholeFile(path.c_str()).Empty()) << path;
  }
  // A NUL cuts the name short for the system: "a.txt" must not be read for it.
  const std::string with_nul = dir.path() + std::string("/a.txt\0x", 8);
  EXPECT_TRUE(ReadWholeFile(StringView(with_nul)).Empty());
}

TEST(ReadWholeFileTest, FileOfFourGibibytesIsTooLargeToSend) {
  TempDir dir;
  const std::string path = dir.path() + "/huge.dmp";
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sparse: no disk is used.
  ASSERT_EQ(ftruncate(fd, off_t{1} << 32), 0);
  close(fd);
  ReporterLogCapture log;
  EXPECT_TRUE(ReadWholeFile(path.c_str()).Empty());
  // Collecting it as the dump says so too, and keeps the dump's empty blob.
  ReportInputRecord record;
  record.miniDumpPath = path.c_str();
  record.dumpFileName = "huge.dmp";
  EXPECT_THAT(BlobsOf(CollectDumpFile(record)), ElementsAre(Pair("huge.dmp", "")));
  const std::string line = "File " + path + " is too large to send (4294967296 bytes)";
  // One message comes from the direct read and one from collecting. The empty blob must not refer
  // to the file on disk, or BlobsOf would read it again and log a third.
  EXPECT_THAT(log.Messages(), ElementsAre(line, line));
}

// The dump group keeps its one blob even when the file is missing; the content is then empty. The
// blob's name comes from dumpFileName and not from the path, as "dump.mdmp" for the path
// ".../b.mdmp" shows.
TEST(CollectDumpFileTest, OneBlobEvenWhenTheDumpIsMissing) {
  TempDir dir;
  const std::string dump = dir.Write("a.mdmp", "MDMP");
  ReportInputRecord record;
  record.miniDumpPath = dump.c_str();
  record.dumpFileName = "a.mdmp";
  EXPECT_THAT(BlobsOf(CollectDumpFile(record)), ElementsAre(Pair("a.mdmp", "MDMP")));

  const std::string missing = dir.path() + "/b.mdmp";
  record.miniDumpPath = missing.c_str();
  record.dumpFileName = "dump.mdmp";
  EXPECT_THAT(BlobsOf(CollectDumpFile(record)), ElementsAre(Pair("dump.mdmp", "")));
}

// Collecting only looks at a file: the blob names the file and its size, and the
// bytes are read when the archive is packed.
TEST(CollectDumpFileTest, TheDumpIsNotReadWhenCollected) {
  TempDir dir;
  const std::string dump = dir.Write("a.mdmp", "MDMP and more");
  ReportInputRecord record;
  record.miniDumpPath = dump.c_str();
  record.dumpFileName = "a.mdmp";
  const FileGroup group = CollectDumpFile(record);
  ASSERT_EQ(group.blobs.Count(), 1u);
  const FileBlob& blob = group.blobs[0];
  EXPECT_TRUE(blob.IsOnDisk());
  EXPECT_EQ(blob.path.view().str(), dump);
  // "MDMP and more" has 13 bytes; the size is known although no content has been loaded.
  EXPECT_EQ(blob.Size(), 13u);
  EXPECT_EQ(group.total_size, 13u);
  EXPECT_TRUE(blob.bytes.Empty());
}

// Builds a scratch tree with a logs folder and a profile whose settings lie in `.save/settings`,
// and points a record at it. The record's paths are views of logs_ and profile_, so those strings
// must not change once SetUp has assigned them.
class CollectReportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folders are made one level at a time, parents first.
    dir_.MakeDir("profile");
    dir_.MakeDir("profile/.save");
    dir_.MakeDir("profile/.save/settings");
    dir_.MakeDir("profile/.save/settings/cfg");
    dir_.MakeDir("logs");
    logs_ = dir_.path() + "/logs";
    profile_ = dir_.path() + "/profile";
    record_.profilePath = profile_.c_str();
    record_.logsPath = logs_.c_str();
  }

  Blobs Collect(std::vector<std::string> names) {
    // The list passed on holds views, so the names move into a member that outlives the call.
    names_ = std::move(names);
    GenericArray<StringView> list;
    for (const std::string& name : names_) list.Push(StringView(std::string_view(name)));
    return BlobsOf(CollectReportFiles(record_, list));
  }

  TempDir dir_;
  std::string logs_;
  std::string profile_;
  std::vector<std::string> names_;
  ReportInputRecord record_;
};

// Listed names are looked up in the logs folder, full paths and names starting with "./" or ".\"
// are opened as given. The former keep their spelling as the entry name, backslash included; the
// latter are named by their last part. Missing and empty files are left out without a blob, unlike
// a dump, and a file listed twice is collected twice.
TEST_F(CollectReportFilesTest, FullPathsAndNamesInTheLogsFolder) {
  dir_.Write("logs/console.log", "console");
  dir_.MakeDir("logs/amd");
  dir_.Write("logs/amd/x.rgd", "rgd");
  dir_.Write("logs/.hidden", "hidden");
  dir_.Write("logs/$var", "dollar");
  dir_.Write("logs/empty.txt", "");
  dir_.Write("abs.txt", "absolute");
  dir_.Write("cwd.txt", "current");
  // A real folder called "C:" in the current folder lets a drive path open here as an ordinary
  // relative path.
  dir_.MakeDir("C:");
  dir_.MakeDir("C:/dir");
  dir_.Write("C:/dir/f", "drive");
  CurrentFolder current(dir_.path());
  EXPECT_THAT(Collect({"dxDiag.txt", "console.log", "amd/x.rgd", "amd\\x.rgd", ".hidden", "$var",
                       dir_.path() + "/abs.txt", dir_.path() + "\\abs.txt", "./cwd.txt",
                       ".\\cwd.txt", "C:\\dir\\f", "C:/dir/f", "empty.txt", "missing.txt", ""}),
              ElementsAre(Pair("console.log", "console"), Pair("amd/x.rgd", "rgd"),
                          Pair("amd\\x.rgd", "rgd"), Pair(".hidden", "hidden"),
                          Pair("$var", "dollar"), Pair("abs.txt", "absolute"),
                          Pair("abs.txt", "absolute"), Pair("cwd.txt", "current"),
                          Pair("cwd.txt", "current"), Pair("f", "drive"), Pair("f", "drive")));
}

TEST_F(CollectReportFilesTest, NamesThatLookLikePathsButAreNot) {
  // Relative to the logs folder: a '.' before a letter, a drive-like name whose second
  // character is no separator, and a name whose first ':' has no slash after it.
  dir_.MakeDir("logs/.x");
  dir_.Write("logs/.x/a", "dot folder");
  dir_.MakeDir("logs/ab:");
  dir_.Write("logs/ab:/c", "colon folder");
  dir_.Write("logs/c:d", "colon name");
  // The entries keep their whole names, which shows that they were joined to the logs folder; a
  // full path would have been cut to its last part, such as "a".
  EXPECT_THAT(Collect({".x/a", "ab:/c", "c:d"}),
              ElementsAre(Pair(".x/a", "dot folder"), Pair("ab:/c", "colon folder"),
                          Pair("c:d", "colon name")));
}

TEST_F(CollectReportFilesTest, LogsPathWithOrWithoutItsOwnSeparator) {
  dir_.Write("logs/console.log", "console");
  const std::string with_slash = logs_ + "/";
  const std::string with_backslash = dir_.path() + "\\logs\\";
  // All three spellings must lead to the same file, so a separator is neither missing nor harmful
  // when the path already ends in one.
  for (const std::string& logs : {logs_, with_slash, with_backslash}) {
    record_.logsPath = logs.c_str();
    EXPECT_THAT(Collect({"console.log"}), ElementsAre(Pair("console.log", "console"))) << logs;
  }
}

TEST_F(CollectReportFilesTest, SettingsFilesFollowTheListedFiles) {
  dir_.Write("logs/console.log", "console");
  dir_.Write("profile/.save/settings/Engine.conf", "engine");
  dir_.Write("profile/.save/settings/Game.conf", "game");
  dir_.Write("profile/.save/settings/cfg/Engine.conf", "engine in cfg");
  dir_.Write("profile/.save/settings/cfg/Game.conf", "game in cfg");
  record_.engineSettingsPath = "Engine.conf";
  record_.gameSettingsPath = "Game.conf";
  // The order is fixed: listed files first, then the engine settings, then the game settings.
  EXPECT_THAT(Collect({"console.log"}),
              ElementsAre(Pair("console.log", "console"), Pair("Engine.conf", "engine"),
                          Pair("Game.conf", "game")));

  // The game settings are looked up beside the engine settings.
  record_.engineSettingsPath = "cfg\\Engine.conf";
  // The engine entry keeps the name it was given, with its folder, while the game entry is only
  // "Game.conf" although it was read from `cfg`.
  EXPECT_THAT(Collect({}), ElementsAre(Pair("cfg\\Engine.conf", "engine in cfg"),
                                       Pair("Game.conf", "game in cfg")));

  record_.engineSettingsPath = StringView();
  record_.gameSettingsPath = StringView();
  // The settings files still exist on disk, but without names in the record none of them is
  // collected.
  EXPECT_THAT(Collect({}), IsEmpty());
}

// Names are joined to their folder: one whose ".." parts climb out of it is not
// read (and the log says why), and no entry name is absolute or holds "..".
// Full paths stay full paths and are named by their file name.
TEST_F(CollectReportFilesTest, NamesThatClimbOutOfTheirFolderAreNotRead) {
  // This file really exists just outside the logs folder, so an empty result means that the name
  // was refused and not that the file was missing.
  dir_.Write("secret.txt", "outside");
  dir_.Write("logs/console.log", "console");
  dir_.MakeDir("logs/sub");
  dir_.Write("logs/sub/a.txt", "inside");
  dir_.Write("profile/.save/settings/Engine.conf", "engine");
  dir_.Write("profile/.save/settings/cfg/Game.conf", "game in cfg");
  const std::string outside = "File ../secret.txt leaves its folder; it is not read";
  const struct {
    const char* name;
    std::vector<std::string> names;
    const char* engine_settings;
    const char* game_settings;
    Blobs blobs;
    std::vector<std::string> log;
  } cases[] = {
      {"listed name climbing out", {"../secret.txt"}, "", "", {}, {outside}},
      {"climbing out through a folder",
       {"sub/../../secret.txt", "sub\\..\\..\\secret.txt"},
       "",
       "",
       {},
       {"File sub/../../secret.txt leaves its folder; it is not read",
        "File sub\\..\\..\\secret.txt leaves its folder; it is not read"}},
      {"dots that stay inside are resolved",
       {"sub/../console.log", "sub/./a.txt", "sub//a.txt"},
       "",
       "",
       {{"console.log", "console"}, {"sub/a.txt", "inside"}, {"sub/a.txt", "inside"}},
       {}},
      {"a full path is still read",
       {dir_.path() + "/logs/../secret.txt"},
       "",
       "",
       {{"secret.txt", "outside"}},
       {}},
      {"a full path naming a folder", {dir_.path() + "/logs/.."}, "", "", {}, {}},
      {"settings names climbing out",
       {},
       "../../../secret.txt",
       "../../../../secret.txt",
       {},
       {"File ../../../secret.txt leaves its folder; it is not read",
        "File ../../../../secret.txt leaves its folder; it is not read"}},
      {"absolute settings names stay in the settings folder",
       {},
       "/Engine.conf",
       "/cfg/Game.conf",
       {{"Engine.conf", "engine"}, {"cfg/Game.conf", "game in cfg"}},
       {}},
      {"game settings beside engine settings in a folder",
       {},
       "cfg/Engine.conf",
       "../Engine.conf",
       {{"Engine.conf", "engine"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    record_.engineSettingsPath = c.engine_settings;
    record_.gameSettingsPath = c.game_settings;
    // A new capture for each row, started before collecting, so that the messages compared belong
    // to this row alone.
    ReporterLogCapture log;
    const Blobs blobs = Collect(c.names);
    EXPECT_EQ(blobs, c.blobs);
    EXPECT_EQ(log.Messages(), c.log);
    // Checks the rule for entry names on every row, apart from the exact names expected: not
    // empty, not absolute, and without "..".
    for (const auto& [name, bytes] : blobs) {
      EXPECT_FALSE(name.empty() || name[0] == '/' || name[0] == '\\') << name;
      EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace tsr
