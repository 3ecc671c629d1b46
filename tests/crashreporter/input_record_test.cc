/*
 * Exercises the parser that turns a text of `key:value` lines into a ReportInputRecord. The first
 * tests feed the field parsers directly, from tables whose rows pair an input with its expected
 * fields. The later ones run whole texts through ParseInputRecord or ParseInputLines and check how
 * lines act on each other: repeated keys, the order of lines, and a key that ends the parse. A
 * record holds views into its input, so the input has to stay alive until the last expectation has
 * read it; the Parse overloads help to enforce that.
 */
#include "crashreporter/input/input_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Copies each view into an owned string, so that whole lists can be compared at once and are
// printed as text when they differ.
std::vector<std::string> Texts(const GenericArray<StringView>& views) {
  std::vector<std::string> texts;
  for (StringView view : views) texts.push_back(view.str());
  return texts;
}

// The result only points into `text`, which must outlive it. The length is passed explicitly, so
// no terminating NUL is needed.
StringView ViewOf(const std::string& text) {
  return StringView(text.data(), static_cast<uint32_t>(text.size()));
}

// The record views its input: literals outlive it, a std::string must be held.
ReportInputRecord Parse(const char* text) {
  return ParseInputRecord(text);
}
ReportInputRecord Parse(const std::string& text) {
  return ParseInputRecord(ViewOf(text));
}
// Deleted so that passing a temporary string does not compile: it would die at the end of the full
// expression and leave the record's views dangling. Callers name the string first, as the SeqNum
// test does with `input`.
ReportInputRecord Parse(std::string&& text) = delete;

struct SplitCase {
  const char* text;
  std::vector<std::string> pieces;
};

// A ';' closes a piece, and text after the last ';' counts only when it is not empty. So ";" gives
// one empty piece rather than two, while "console.log;;crash.txt;" gives three, the middle one
// empty.
TEST(SplitListTest, PiecesBetweenSemicolons) {
  const SplitCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"console.log;;crash.txt;", {"console.log", "", "crash.txt"}},
      {";a", {"", "a"}},
      {";", {""}},
      {"a;b", {"a", "b"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(Texts(SplitList(c.text)), c.pieces) << c.text;
  }
}

struct VersionCase {
  const char* text;
  const char* versionText;
  int32_t build;
  int32_t engineRevision;
  int32_t gamecodeRevision;
  const char* branch;
};

// The first piece is cut at its last '.': "1.2.3.4567" gives the text "1.2.3" and build 4567,
// while "dev" has no dot and stays whole with build 0. A revision counts only when its own ';'
// follows, so a final "20" without one leaves gamecodeRevision at 0. A branch that is closed but
// empty becomes "<missing>"; one that is not closed stays empty.
TEST(ParseVersionInfoTest, Fields) {
  const VersionCase cases[] = {
      {"1.2.3.4567;10;20;main;", "1.2.3", 4567, 10, 20, "main"},
      {"1.2.3.4567;10;20;;", "1.2.3", 4567, 10, 20, "<missing>"},
      {"1.2.3.4567;10;20;", "1.2.3", 4567, 10, 20, ""},
      {"1.2.3.4567;10;20;main", "1.2.3", 4567, 10, 20, ""},  // the branch needs its ';'
      {"1.2.3.4567;10;20", "1.2.3", 4567, 10, 0, ""},
      {"1.2.3.4567;10", "1.2.3", 4567, 0, 0, ""},
      {"1.2.3.4567", "", 0, 0, 0, ""},
      {"dev;10;20;x;", "dev", 0, 10, 20, "x"},
      {"1.x;-5;abc;b;", "1", 0, -5, 0, "b"},
      {"1.99999999999;1;2;b;", "1", 0, 1, 2, "b"},                        // out of range
      {"1.000000000000000000000000000000001;1;2;b;", "1", 0, 1, 2, "b"},  // 33 characters
      {"1.00000000000000000000000000000001;1;2;b;", "1", 1, 1, 2, "b"},   // 32 characters
  };
  for (const VersionCase& c : cases) {
    const VersionInfo version = ParseVersionInfo(c.text);
    EXPECT_EQ(version.versionText.str(), c.versionText) << c.text;
    // A build part that is not a number, is out of range or is longer than 32 characters gives 0,
    // yet it is still cut off the version text: "1.x" becomes "1".
    EXPECT_EQ(version.build, c.build) << c.text;
    EXPECT_EQ(version.engineRevision, c.engineRevision) << c.text;
    EXPECT_EQ(version.gamecodeRevision, c.gamecodeRevision) << c.text;
    EXPECT_EQ(version.branch.str(), c.branch) << c.text;
  }
}

struct SystemCase {
  const char* text;
  const char* cpu;
  int64_t memory;
  const char* os;
};

// The first two fields need their ';', and the rest of the line is the OS, further semicolons
// included. "Ryzen;32768" therefore keeps the CPU but has memory 0. The number may follow a blank
// and ends at the first character that is no digit, so " 12MB" reads as 12.
TEST(ParseSystemInfoTest, Fields) {
  const SystemCase cases[] = {
      {"Ryzen;32768;Windows 11", "Ryzen", 32768, "Windows 11"},
      {"Ryzen 32768 Windows 11", "", 0, ""},
      {"Ryzen;32768", "Ryzen", 0, ""},
      {"Ryzen;-1;Linux;extra", "Ryzen", -1, "Linux;extra"},
      {"Ryzen; 12MB;", "Ryzen", 12, ""},
  };
  for (const SystemCase& c : cases) {
    const SystemInfo info = ParseSystemInfo(c.text);
    EXPECT_EQ(info.cpu.str(), c.cpu) << c.text;
    EXPECT_EQ(info.memory, c.memory) << c.text;
    EXPECT_EQ(info.os.str(), c.os) << c.text;
    // The render part stays empty here; in a record it is filled from a separate `render-info`
    // line.
    EXPECT_TRUE(info.renderInfo.gpu.empty());
  }
}

struct RenderCase {
  const char* text;
  const char* gpu;
  int64_t vram;
  const char* driverVersion;
  const char* driverVersionDate;
  std::vector<std::string> devices;
};

// Each scalar field must be closed by ';' to be taken: "GPU X;8192" has a GPU but vram 0, and a
// date at the very end is dropped.
TEST(ParseRenderInfoTest, Fields) {
  const RenderCase cases[] = {
      {"GPU X;8192;31.0;2023-01-01;2;A|B|", "GPU X", 8192, "31.0", "2023-01-01", {"A", "B"}},
      {"GPU X;8192;31.0;2023-01-01;2;A|B", "GPU X", 8192, "31.0", "2023-01-01", {"A"}},
      {"GPU X;8192;31.0;2023-01-01;1;A|B|", "GPU X", 8192, "31.0", "2023-01-01", {"A"}},
      {"GPU X;8192;31.0;2023-01-01;-3;A|", "GPU X", 8192, "31.0", "2023-01-01", {}},
      {"GPU X;8192;31.0;2023-01-01;2", "GPU X", 8192, "31.0", "2023-01-01", {}},
      {"GPU X;8192;31.0;2023-01-01", "GPU X", 8192, "31.0", "", {}},
      {"GPU X;8192", "GPU X", 0, "", "", {}},
      {"GPU X", "", 0, "", "", {}},
      {";;;;3;||x|", "", 0, "", "", {"", "", "x"}},
  };
  for (const RenderCase& c : cases) {
    const RenderInfo info = ParseRenderInfo(c.text);
    EXPECT_EQ(info.gpu.str(), c.gpu) << c.text;
    EXPECT_EQ(info.vram, c.vram) << c.text;
    EXPECT_EQ(info.driverVersion.str(), c.driverVersion) << c.text;
    EXPECT_EQ(info.driverVersionDate.str(), c.driverVersionDate) << c.text;
    // Device names are closed by '|' and limited by the count before them. Count 2 with "A|B"
    // gives only A, because B is not closed; count 1 with "A|B|" stops after A; count -3 gives
    // none. Empty names are devices too, so count 3 with "||x|" gives two empty names and "x".
    EXPECT_EQ(Texts(info.outputDevices), c.devices) << c.text;
  }
}

struct AddonCase {
  const char* text;
  std::vector<std::vector<std::string>> entries;  // name, id, version
};

// Entries are separated by ';' and their fields by ','. An empty name becomes "<missing>" while an
// empty id or version stays empty, and fields after the third are dropped. An empty entry before a
// ';' is kept, so ";Mod" gives two entries.
TEST(ParseAddonListTest, Entries) {
  const AddonCase cases[] = {
      {"Mod A,1234,1.0;Mod B,,2.0", {{"Mod A", "1234", "1.0"}, {"Mod B", "", "2.0"}}},
      {"Mod A,1234,1.0;", {{"Mod A", "1234", "1.0"}}},
      {"", {}},
      {";Mod", {{"<missing>", "", ""}, {"Mod", "", ""}}},
      {",7,", {{"<missing>", "7", ""}}},
      {"a,b,c,d,e", {{"a", "b", "c"}}},
      {"a,", {{"a", "", ""}}},
  };
  for (const AddonCase& c : cases) {
    const GenericArray<AddonEntry> addons = ParseAddonList(c.text);
    std::vector<std::vector<std::string>> entries;
    // Flattens the entries into nested string lists, so that one comparison covers both their
    // number and their fields.
    for (const AddonEntry& entry : addons) {
      entries.push_back({entry.name.str(), entry.id.str(), entry.version.str()});
    }
    EXPECT_EQ(entries, c.entries) << c.text;
  }
}

// The coordinates stay text and each needs its ';', so "1;2;3" loses z. The world is whatever
// follows the third ';', even if it holds more of them.
TEST(ParseLastKnownPosTest, Fields) {
  const struct {
    const char* text;
    std::vector<std::string> fields;  // x, y, z, world
  } cases[] = {
      {"1.5;2;-3;worlds/Main;x", {"1.5", "2", "-3", "worlds/Main;x"}},
      {"1;2;3;", {"1", "2", "3", ""}},
      {"1;2;3", {"1", "2", "", ""}},
      {"1", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    const FourStringRecord position = ParseLastKnownPos(c.text);
    EXPECT_EQ((std::vector<std::string>{position.xPos.c_str(), position.yPos.c_str(),
                                        position.zPos.c_str(), position.world.c_str()}),
              c.fields)
        << c.text;
  }
}

// An empty input shows the starting values that a record keeps for keys that never appear. They
// are not uniform: some texts start as "<missing>", the error type text as "UNKNOWN", and others,
// such as profilePath, as empty.
TEST(ParseInputRecordTest, DefaultsWithoutInput) {
  const ReportInputRecord record = Parse("");
  EXPECT_EQ(record.mode, "<missing>");
  EXPECT_EQ(record.commandLine, "<missing>");
  EXPECT_EQ(record.errorTypeText, "UNKNOWN");
  EXPECT_EQ(record.errorType, ReportErrorType::NONE);
  EXPECT_TRUE(record.crashContent.noTextLines);
  EXPECT_TRUE(record.profilePath.empty());
  EXPECT_TRUE(record.attachedFiles.IsEmpty());
  EXPECT_FALSE(record.noDialog);
  EXPECT_EQ(record.seqNum, 0u);
}

// One line per key, the last without a newline, to show that the end of the input closes a line
// too. `error-text` and `amd-paths` are left to tests of their own. A key ends at the first ':',
// so values such as "game.exe -x:1" and "C:\dumps\a.mdmp" keep their colons.
TEST(ParseInputRecordTest, EveryKey) {
  const std::string input =
      "mode:Client\n"
      "seqNum:7\n"
      "cmd-line:game.exe -x:1\n"
      "addons:Mod A,1234,1.0\n"
      "attached-files:console.log;crash.txt\n"
      "dumpvault-config:https://dv.example/;tok;en\n"
      "version:1.2.3.4567;10;20;main;\n"
      "system-info:Ryzen;32768;Windows 11\n"
      "render-info:GPU X;8192;31.0;2023-01-01;1;A|\n"
      "client-identity:cid\n"
      "backend-env:prod\n"
      "server-room-id:room\n"
      "server-id:srv\n"
      "session-id:sess\n"
      "exception-type:Access violation\n"
      "last-known-pos:1;2;3;w\n"
      "noDialog:0\n"
      "disabled:\n"
      "engine-settings-path:Engine.conf\n"
      "game-settings-path:Game.conf\n"
      "error-type:ASSERT\n"
      "profile-path:/home/p\n"
      "logs-path:/home/p/logs\n"
      "mini-dump-path:C:\\dumps\\a.mdmp";
  const ReportInputRecord r = Parse(input);
  EXPECT_EQ(r.mode, "Client");
  EXPECT_EQ(r.seqNum, 7u);
  EXPECT_EQ(r.commandLine, "game.exe -x:1");
  ASSERT_EQ(r.addons.Count(), 1u);
  EXPECT_EQ(r.addons[0].id, "1234");
  EXPECT_THAT(Texts(r.attachedFiles), ElementsAre("console.log", "crash.txt"));
  EXPECT_EQ(r.backendUrl, "https://dv.example/");
  // Only the first ';' separates URL and token; the token keeps any later ones.
  EXPECT_EQ(r.backendToken, "tok;en");
  EXPECT_EQ(r.versionText, "1.2.3");
  EXPECT_EQ(r.build, 4567);
  EXPECT_EQ(r.engineRevision, 10);
  EXPECT_EQ(r.gamecodeRevision, 20);
  EXPECT_EQ(r.branch, "main");
  EXPECT_EQ(r.systemInfo.cpu, "Ryzen");
  EXPECT_EQ(r.systemInfo.memory, 32768);
  EXPECT_EQ(r.systemInfo.renderInfo.gpu, "GPU X");
  EXPECT_THAT(Texts(r.systemInfo.renderInfo.outputDevices), ElementsAre("A"));
  EXPECT_EQ(r.clientIdentity, "cid");
  EXPECT_EQ(r.backendEnv, "prod");
  EXPECT_EQ(r.serverRoomId, "room");
  EXPECT_EQ(r.serverId, "srv");
  EXPECT_EQ(r.sessionId, "sess");
  EXPECT_EQ(r.exceptionType, "Access violation");
  // The record stores the position unsplit; ParseLastKnownPos is the function that takes it apart.
  EXPECT_EQ(r.lastKnownPos, "1;2;3;w");
  EXPECT_TRUE(r.noDialog);  // the value is not read: "0" sets the flag too
  EXPECT_TRUE(r.disabled);
  EXPECT_EQ(r.engineSettingsPath, "Engine.conf");
  EXPECT_EQ(r.gameSettingsPath, "Game.conf");
  EXPECT_EQ(r.errorType, ReportErrorType::ASSERT);
  EXPECT_EQ(r.errorTypeText, "ASSERT");
  EXPECT_EQ(r.profilePath, "/home/p");
  EXPECT_EQ(r.logsPath, "/home/p/logs");
  EXPECT_EQ(r.miniDumpPath, "C:\\dumps\\a.mdmp");
  EXPECT_TRUE(r.errorText.empty());
  // Texts are views into the input, not copies.
  EXPECT_GE(r.mode.text, input.data());
  EXPECT_LT(r.mode.text, input.data() + input.size());
}

// Different case, a blank before the colon or a blank before the key makes the key unknown, and
// such lines are skipped like lines without a colon. Skipping one does not stop the parse:
// `cmd-line` on the last line is still read.
TEST(ParseInputRecordTest, KeysAreExactAndNothingIsTrimmed) {
  const ReportInputRecord r = Parse(
      "mode:Server\r\n"
      "Profile-path:/a\n"
      "profile-path :/b\n"
      " logs-path:/c\n"
      "no colon here\n"
      "unknown-key:x\n"
      "cmd-line: spaced \n");
  EXPECT_EQ(r.mode, "Server\r");  // a CRLF input does not give the mode "Server"
  EXPECT_TRUE(r.profilePath.empty());
  EXPECT_TRUE(r.logsPath.empty());
  EXPECT_EQ(r.commandLine, " spaced ");
}

TEST(ParseInputRecordTest, LaterLineReplacesWhole) {
  const ReportInputRecord r = Parse(
      "attached-files:a;b;c\n"
      "attached-files:d\n"
      "addons:A;B\n"
      "addons:\n"
      "mode:Client\n"
      "mode:Server\n"
      "dumpvault-config:url;token\n"
      "dumpvault-config:no-separator\n");
  EXPECT_THAT(Texts(r.attachedFiles), ElementsAre("d"));
  // An empty value also replaces: the second `addons:` line leaves an empty list instead of
  // keeping A and B.
  EXPECT_TRUE(r.addons.IsEmpty());
  EXPECT_EQ(r.mode, "Server");
  EXPECT_TRUE(r.backendUrl.empty());  // without ';' there is no token, and no URL
  EXPECT_TRUE(r.backendToken.empty());
}

TEST(ParseInputRecordTest, ErrorTypeIsExact) {
  const struct {
    const char* input;
    ReportErrorType type;
    const char* text;
  } cases[] = {
      {"error-type:CRASH", ReportErrorType::CRASH, "CRASH"},
      {"error-type:VME", ReportErrorType::VME, "VME"},
      {"error-type:ASSERT", ReportErrorType::ASSERT, "ASSERT"},
      {"error-type:SCRIPT_LEAK", ReportErrorType::SCRIPT_LEAK, "SCRIPT_LEAK"},
      {"error-type:crash", ReportErrorType::NONE, "UNKNOWN"},
      {"error-type:CRASH\r\n", ReportErrorType::NONE, "UNKNOWN"},
      // An unknown value clears the type but keeps the text of an earlier line.
      {"error-type:VME\nerror-type:other", ReportErrorType::NONE, "VME"},
  };
  for (const auto& c : cases) {
    const ReportInputRecord r = Parse(c.input);
    EXPECT_EQ(r.errorType, c.type) << c.input;
    EXPECT_EQ(r.errorTypeText, c.text) << c.input;
  }
}

TEST(ParseInputRecordTest, SeqNum) {
  const struct {
    const char* value;
    uint32_t seqNum;
  } cases[] = {
      {"7", 7},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {" +42", 42},
      {"4294967295", 4294967295u},
      {"4294967296", 0},  // out of range
      {"99999999999999999999999", 0},
      {"-1", 4294967295u},  // strtoul negates in the unsigned range
  };
  for (const auto& c : cases) {
    // The string needs a name that lives through the comparison, because Parse rejects
    // temporaries.
    const std::string input = std::string("seqNum:") + c.value;
    EXPECT_EQ(Parse(input).seqNum, c.seqNum) << c.value;
  }
  // The number is read within its own line, never from the next one.
  EXPECT_EQ(Parse("seqNum:\n12\n").seqNum, 0u);
}

// The text starts on the line after the key, and the value on the key's own line is dropped.
// Everything from there to the end belongs to it, even lines that look like keys, which is why
// "mode:Server" does not change the mode.
TEST(ParseInputRecordTest, ErrorTextTakesTheRestAndEndsTheParse) {
  const ReportInputRecord r = Parse(
      "mode:Client\n"
      "error-text:dropped value\n"
      "line one\n"
      "mode:Server\n");
  EXPECT_EQ(r.errorText, "line one\nmode:Server\n");
  EXPECT_EQ(r.mode, "Client");

  // With no line after the key there is no text, whether or not the key's line ends in a newline.
  EXPECT_TRUE(Parse("error-text:last line").errorText.empty());
  EXPECT_TRUE(Parse("error-text:x\n").errorText.empty());
}

// A `system-info` line replaces the whole systemInfo, including the nested renderInfo. An input
// must therefore give `system-info` before `render-info`, or the render data is lost.
TEST(ParseInputRecordTest, SystemInfoResetsRenderInfo) {
  const ReportInputRecord after = Parse(
      "system-info:Ryzen;1;Linux\n"
      "render-info:GPU X;8192;31.0;2023;1;A|\n");
  EXPECT_EQ(after.systemInfo.renderInfo.gpu, "GPU X");

  const ReportInputRecord before = Parse(
      "render-info:GPU X;8192;31.0;2023;1;A|\n"
      "system-info:Ryzen;1;Linux\n");
  EXPECT_TRUE(before.systemInfo.renderInfo.gpu.empty());
  EXPECT_EQ(before.systemInfo.renderInfo.vram, 0);
  EXPECT_TRUE(before.systemInfo.renderInfo.outputDevices.IsEmpty());
  EXPECT_EQ(before.systemInfo.cpu, "Ryzen");
}

// The folders follow the rules of SplitList: a trailing ';' adds no piece, so "C:/amd;" is one
// folder and is refused, while "a;;" is two with the second empty.
TEST(ParseInputLinesTest, AmdPathsNeedExactlyTwoFolders) {
  const struct {
    const char* input;
    bool has_amd_paths;
    const char* source;
    const char* target;
  } cases[] = {
      {"amd-paths:C:/amd;C:/logs/amd", true, "C:/amd", "C:/logs/amd"},
      {"amd-paths:C:/amd;C:/logs/amd;", true, "C:/amd", "C:/logs/amd"},
      {"amd-paths:C:/amd;", false, "", ""},
      {"amd-paths:C:/amd", false, "", ""},
      {"amd-paths:a;b;c", false, "", ""},
      {"amd-paths:;", false, "", ""},
      {"amd-paths:a;;", true, "a", ""},                // two folders, the second empty: no search
      {"amd-paths:a;b\namd-paths:c", true, "a", "b"},  // a line with the wrong count is ignored
  };
  for (const auto& c : cases) {
    const std::string input = c.input;
    // A new state for each row, so that paths found in one row cannot show up in the next.
    InputParseState state;
    ParseInputLines(ViewOf(input), &state);
    EXPECT_EQ(state.has_amd_paths, c.has_amd_paths) << c.input;
    EXPECT_EQ(state.amd_source_folder.str(), c.source) << c.input;
    EXPECT_EQ(state.amd_target_folder.str(), c.target) << c.input;
  }
}

// Both records point into `input`, which has to outlive the original and the copy alike.
TEST(ReportInputRecordTest, CopyKeepsViewsAndCopiesArrays) {
  const std::string input = "attached-files:a;b\naddons:M,1,2\nmode:Client\n";
  ReportInputRecord original = Parse(input);
  original.addedFileNames.Push(DynStringBase("amd/x.rgd"));
  ReportInputRecord copy = original;
  // Changing the original after the copy shows that the arrays are separate: the copy keeps its
  // two files and its one addon.
  original.attachedFiles.Push(StringView("later"));
  original.addons.Clear();
  EXPECT_THAT(Texts(copy.attachedFiles), ElementsAre("a", "b"));
  ASSERT_EQ(copy.addons.Count(), 1u);
  EXPECT_EQ(copy.addons[0].name, "M");
  // Compares pointers, not text: both views refer to the same bytes of `input`.
  EXPECT_EQ(copy.mode.text, original.mode.text);
  ASSERT_EQ(copy.addedFileNames.Count(), 1u);
  EXPECT_EQ(copy.addedFileNames[0].data(), original.addedFileNames[0].data());  // shared block
}

}  // namespace
}  // namespace tsr
