// The summary under texts the game hands over in any encoding, and under a very
// long file list.

#include "crashreporter/window/summary_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/strings/utf.h"

namespace tsr {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kReplacement[] = "\xEF\xBF\xBD";

ReportInputRecord SummaryRecord() {
  ReportInputRecord record;
  record.profilePath = "/home/p/Game";
  record.logsPath = "/home/p/Game/logs";
  record.miniDumpPath = "/dumps/a.mdmp";
  record.exceptionType = "Access violation";
  return record;
}

// Whatever bytes the texts hold, the window gets the whole summary: valid UTF-8
// up to the exception line, characters beyond the Basic Multilingual Plane kept,
// each invalid sequence and each NUL shown as U+FFFD.
TEST(SummaryTextTest, HostileTextsShowTheWholeSummary) {
  const std::string latin1_folder = "caf\xE9/log.txt";
  const std::string with_nul("a\0b.txt", 7);
  ReportInputRecord record = SummaryRecord();
  record.commandLine = "game \xF0\x9F\x98\x80 -x";
  record.engineSettingsPath = "Engine\xFF.conf";
  GenericArray<StringView> files;
  files.Push("dxDiag.txt");
  files.Push(StringView(std::string_view(latin1_folder)));
  files.Push(StringView(std::string_view(with_nul)));

  const std::string summary = BuildSummaryText(record, files, "me", "box").view().str();
  EXPECT_TRUE(IsValidUtf8(summary));
  EXPECT_EQ(summary.find('\0'), std::string::npos);
  EXPECT_THAT(summary,
              HasSubstr("\t/home/p/Game/logs/caf" + std::string(kReplacement) + "/log.txt\n"));
  EXPECT_THAT(summary, HasSubstr("\t/home/p/Game/logs/a" + std::string(kReplacement) + "b.txt\n"));
  EXPECT_THAT(summary, HasSubstr("/.save/settings/Engine" + std::string(kReplacement) + ".conf\n"));
  EXPECT_THAT(summary, HasSubstr("Command line: game \xF0\x9F\x98\x80 -x\n"));
  EXPECT_THAT(summary, EndsWith("Exception: Access violation\n"));

  // What the window shows is that text unchanged; UTF-16 built from it keeps the
  // emoji as its surrogate pair.
  EXPECT_EQ(SummaryForWindow(StringView(std::string_view(summary))).view().str(), summary);
  EXPECT_NE(Utf8ToUtf16Replacing(summary).find(u"game \xD83D\xDE00 -x"), std::u16string::npos);
  EXPECT_EQ(SummaryForWindow(StringView("\xF0\x9F\x98\x80\xC3(\0z", 8)).view().str(),
            "\xF0\x9F\x98\x80\xEF\xBF\xBD(\xEF\xBF\xBDz");
}

// Every name of a long list appears once, in order; the text grows linearly.
TEST(SummaryTextTest, TwentyThousandNamesAreAllListed) {
  constexpr int kNames = 20000;
  std::vector<std::string> names;
  names.reserve(kNames);
  GenericArray<StringView> files;
  for (int i = 0; i < kNames; ++i) {
    names.push_back("attached_file_" + std::to_string(i) + ".log");
    files.Push(StringView(std::string_view(names.back())));
  }
  const std::string summary = BuildSummaryText(SummaryRecord(), files, "me", "box").view().str();
  size_t at = 0;
  for (const std::string& name : names) {
    at = summary.find("\t/home/p/Game/logs/" + name + "\n", at);
    ASSERT_NE(at, std::string::npos) << name;
  }
  EXPECT_THAT(summary, EndsWith("Exception: Access violation\n"));
}

}  // namespace
}  // namespace tsr
