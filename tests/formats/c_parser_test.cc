#include "formats/lexer/c_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/files/temp_dir.h"
#include "system/io/disk_file_system.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

struct Report {
  std::string module;
  int32_t line;
  std::string message;
};

class RecordingListener : public CParserErrorListener {
 public:
  void Report(int32_t code, const char* module_name, int32_t line, const char* message) override {
    reports.push_back({module_name, line, message});
  }
  std::vector<struct Report> reports;
};

// One line per line record: "<line number>:" then "<kind>'<text>'<width>" per word.
std::string Listing(const CParser& parser) {
  std::string out;
  for (const CParser::Line& line : parser.lines()) {
    out += std::to_string(line.line_number) + ":";
    for (uint32_t i = 0; i < line.word_count; ++i) {
      const CParser::Word& word = parser.words()[line.first_word + i];
      out += " " + std::to_string(word.kind) + "'" + word.text + "'" + std::to_string(word.width);
    }
    out += "\n";
  }
  return out;
}

// "text:kind" for every word of every line.
std::string Words(const CParser& parser) {
  std::string out;
  for (const CParser::Line& line : parser.lines()) {
    for (uint32_t i = 0; i < line.word_count; ++i) {
      const CParser::Word& word = parser.words()[line.first_word + i];
      out += (out.empty() ? "" : " ") + std::string(word.text) + ":" + std::to_string(word.kind);
    }
  }
  return out;
}

// Tokenizes from an exact-size heap copy, so reading past the text shows under ASan.
int32_t TokenizeExact(CParser& parser, const std::string& text, const char* module = "m") {
  std::vector<char> copy(text.begin(), text.end());
  return parser.Tokenize(module, copy.data(), static_cast<uint32_t>(copy.size()));
}

class CParserFileTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileSystem(&file_system_); }
  void TearDown() override { SetFileSystem(previous_); }

  test::TempDir dir_;
  DiskFileSystem file_system_;
  FileSystem* previous_ = nullptr;
};

TEST_F(CParserFileTest, FixtureGivesLinesKindsTextsAndWidths) {
  dir_.MakeDir("sub");
  dir_.Write("sub/inc.h", "inc_word 0x1F;\n");
  const std::string include_path = dir_.path() + "\\sub\\inc.h";
  const std::string main_path = dir_.Write("main.c",
                                           "#define ANSWER 42\n"
                                           "#define TWO 1 \\\n"
                                           " 2\n"
                                           "#include \"" +
                                               include_path +
                                               "\"\n"
                                               "int x = ANSWER;\n"
                                               "a TWO b\n"
                                               "#ifdef ANSWER\n"
                                               "\tif (x <<= -1) y++;\n"
                                               "#ifndef ANSWER\n"
                                               "hidden\n"
                                               "#else\n"
                                               "shown\n"
                                               "#endif\n"
                                               "#else\n"
                                               "also_hidden\n"
                                               "#endif\n"
                                               "#include \"" +
                                               include_path +
                                               "\"\n"
                                               "// only a comment\n"
                                               "done /* gone */ \"str\\tz\" __LINE__\n");
  CParser parser;
  RecordingListener listener;
  parser.set_error_listener(&listener);
  ASSERT_EQ(parser.ParseFile(main_path.c_str(), true), 0);
  EXPECT_TRUE(listener.reports.empty());
  EXPECT_EQ(Listing(parser),
            "1:\n"  // a define line holds its words in the macro
            "2:\n"
            "1: 5'inc_word'0 1'0x1F'1 3';'0\n"
            "5: 5'int'0 5'x'1 3'='1 2'42'1 5'ANSWER'1 3';'0\n"
            "6: 5'a'0 2'1'1\n"  // the macro's backslash word starts a new line record
            "6: 2'2'1 5'TWO'1 5'b'1\n"
            "8: 3'if'3 3'('1 5'x'0 3'<<='1 2'-1'1 3')'0 5'y'1 3'++'0 3';'0\n"
            "12: 5'shown'0\n"
            "1: 5'inc_word'0 1'0x1F'1 3';'0\n"
            "19: 5'done'0 4'str\tz'3 4'19'1\n");
  EXPECT_EQ(parser.ModuleCount(), 2u);
  EXPECT_EQ(std::string(parser.ModuleName(1)), dir_.path() + "/sub/inc.h");
  EXPECT_EQ(parser.lines()[2].module, 1u);
  EXPECT_EQ(parser.lines()[8].module, 1u);
  // Registered words are their arena identity.
  uint32_t length = 0;
  EXPECT_EQ(parser.words()[parser.lines()[6].first_word + 3].text,
            CParser::MatchWord("<<=", 3, &length));
  // The cursor is on the first line after a parse.
  EXPECT_EQ(parser.current_line(), &parser.lines()[0]);
  EXPECT_EQ(parser.SeekLine(3)->word_count, 6u);
  EXPECT_EQ(parser.current_word()->text, std::string("int"));
  EXPECT_EQ(parser.SeekLine(parser.lines().Count()), nullptr);
}

TEST_F(CParserFileTest, MissingFileAndInclude) {
  CParser parser;
  RecordingListener listener;
  parser.set_error_listener(&listener);
  EXPECT_EQ(parser.ParseFile((dir_.path() + "/none.c").c_str(), true), 1);
  EXPECT_EQ(parser.ModuleCount(), 0u);

  const std::string missing = dir_.path() + "/missing.h";
  const std::string path = dir_.Write("main.c", "#include \"" + missing + "\"\nafter\n");
  EXPECT_EQ(parser.ParseFile(path.c_str(), true), 1);
  ASSERT_EQ(listener.reports.size(), 1u);
  EXPECT_EQ(listener.reports[0].message, "Can't find file '" + missing + "'");
  EXPECT_EQ(Words(parser), "after:5");
}

// A file that names itself under many spellings (extra slashes, as a data file a script parses
// may) would be read again under each one, each read nested in the one before.
TEST_F(CParserFileTest, IncludesOfOneFileUnderManySpellingsStopAtTheBound) {
  std::string text = "line\n";
  for (int i = 1; i <= 400; ++i) {
    text += "#include \"" + dir_.path() + std::string(i, '/') + "self.h\"\n";
  }
  const std::string path = dir_.Write("self.h", text);
  CParser parser;
  parser.set_errors_enabled(false);
  EXPECT_EQ(parser.ParseFile(path.c_str(), true), kCParserOutOfMemory);
  // The parsed file and the bounded number of included ones, not one per spelling.
  EXPECT_LE(parser.ModuleCount(), 1u + 256u);
  EXPECT_GT(parser.lines().Count(), 0u);
}

// After an include the cursor is on the first line, and errors name that line while the
// line list goes on growing.
TEST_F(CParserFileTest, ErrorAfterIncludeNamesTheCursorLine) {
  const std::string inc = dir_.Write("inc.h", "\n\nx\n");
  std::string text = "#include \"" + inc + "\"\n";
  for (int i = 0; i < 200; ++i) text += "a\n";
  const std::string path = dir_.Write("main.c", text + "\"open\n");
  CParser parser;
  RecordingListener listener;
  parser.set_error_listener(&listener);
  EXPECT_EQ(parser.ParseFile(path.c_str(), true), 5);
  ASSERT_EQ(listener.reports.size(), 1u);
  EXPECT_EQ(listener.reports[0].module, inc);
  EXPECT_EQ(listener.reports[0].line, 3);
  EXPECT_EQ(listener.reports[0].message,
            "CParser: quoted string not closed on line 202, module " + path);
}

TEST(CParserTest, WordEdgeCases) {
  struct Case {
    const char* text;
    bool split;
    const char* words;
  } cases[] = {
      {"a<<=b", false, "a:5 <<=:3 b:5"},
      {"iffy if(", false, "iffy:5 if:3 (:3"},
      {"x-1", false, "x:5 -1:2"},
      {"x-1", true, "x:5 -:3 1:2"},
      {"x - 1", false, "x:5 -:3 1:2"},
      {"5.", false, "5:5 .:3"},
      {".5", false, ".:3 5:2"},
      {"0x1F 0x 1.5e-3 2e5", false, "0x1F:1 0:5 x:5 1.5e-3:2 2e5:2"},
      {"1_0", false, "1:5 _0:5"},
      {"'c' @", false, "':5 c:5 ':5 @:5"},
      {"\"q\\\"r\" \"a\\nb\"", false, "q\"r:4 a\nb:4"},
      {"#else #endif", false, "#else:3 #endif:3"},
      {"a // b\nc /* d\n e */ f", false, "a:5 c:5 f:5"},
      {"#ifdef NOPE\nx #ifdef Y\ny\n#else\nz\n#endif\n#else\nw\n#endif\nv", false, "w:5 v:5"},
      {"#ifndef NOPE\nx\n#else\ny\n#endif", false, "x:5"},
      {"#define A A x\nA", false, "A:5 x:5 A:5"},  // no expansion inside itself
      {"#define A B\n#define B A\nA B", false, "B:5 A:5 B:5 A:5 B:5 B:5 A:5 B:5"},
  };
  for (const Case& c : cases) {
    CParser parser;
    parser.set_split_negative_numbers(c.split);
    EXPECT_EQ(TokenizeExact(parser, c.text), 0) << c.text;
    EXPECT_EQ(Words(parser), c.words) << c.text;
  }
}

TEST(CParserTest, ErrorsAreReportedAndTokenizingGoesOn) {
  struct Case {
    const char* text;
    int32_t code;
    const char* message;
    const char* words;
  } cases[] = {
      {"x \"abc\ny", 5, "CParser: quoted string not closed on line 1, module m", "x:5 \"abc:0 y:5"},
      {"x \"abc", 5, "CParser: quoted string not closed on line 1, module m", "x:5 \"abc:0"},
      {"#ifdef\nx", 6, "CParser: #if[n]def expected an identifier", "x:5"},
  };
  for (const Case& c : cases) {
    CParser parser;
    RecordingListener listener;
    parser.set_error_listener(&listener);
    EXPECT_EQ(TokenizeExact(parser, c.text), c.code) << c.text;
    EXPECT_EQ(parser.error_count(), 1u);
    EXPECT_TRUE(parser.has_error());
    ASSERT_EQ(listener.reports.size(), 1u) << c.text;
    EXPECT_EQ(listener.reports[0].message, c.message);
    EXPECT_EQ(listener.reports[0].module, "m");
    EXPECT_EQ(Words(parser), c.words) << c.text;
  }
  CParser quiet;
  RecordingListener listener;
  quiet.set_error_listener(&listener);
  quiet.set_errors_enabled(false);
  EXPECT_EQ(TokenizeExact(quiet, "\"open"), 5);
  EXPECT_EQ(quiet.error_count(), 1u);
  EXPECT_TRUE(listener.reports.empty());
}

TEST(CParserTest, ErrorsWithoutListenerGoToTheEngineLog) {
  const auto last_entry = [] {
    LogHistory& history = GetLogHistory();
    LogHistoryEntry entry;
    if (!history.GetEntry(history.GetEntryCount() - 1, &entry)) return std::string("<none>");
    EXPECT_EQ(entry.level, static_cast<uint32_t>(ERROR));
    EXPECT_EQ(entry.category, SCRIPT);
    return std::string(entry.text.c_str());
  };
  CParser parser;
  EXPECT_EQ(TokenizeExact(parser, "\"open"), 5);
  EXPECT_NE(last_entry().find("CParser: quoted string not closed on line 1, module m"),
            std::string::npos);
  ASSERT_NE(parser.SeekLine(0), nullptr);
  parser.Error("bad %s", "thing");
  EXPECT_NE(last_entry().find("m(1): error: bad thing"), std::string::npos);
}

TEST(CParserTest, LineNumbersAreSixteenBitInRecords) {
  CParser parser;
  ASSERT_EQ(TokenizeExact(parser, std::string(65536, '\n') + "x"), 0);
  ASSERT_EQ(parser.lines().Count(), 1u);
  EXPECT_EQ(parser.lines()[0].line_number, 1u);  // line 65537
}

TEST(CParserTest, ResetForgetsMacrosButKeepsPredefinedNames) {
  CParser::AddPredefinedName("PLATFORM_TEST");  // may already be listed by an earlier run
  CParser parser(true);
  EXPECT_TRUE(parser.IsDefined("PLATFORM_TEST", 13));
  ASSERT_EQ(TokenizeExact(parser, "#define M a b c\nM"), 0);
  EXPECT_EQ(Words(parser), "a:5 b:5 c:5 M:5");
  parser.Reset();
  EXPECT_FALSE(parser.IsDefined("M", 1));
  EXPECT_TRUE(parser.IsDefined("PLATFORM_TEST", 13));
  // The macro's words were indexes into the emptied word list.
  ASSERT_EQ(TokenizeExact(parser, "M"), 0);
  EXPECT_EQ(Words(parser), "M:5");
}

// The word table lives as long as the process: a text parsed for a script, or any file, must not
// leave its macro names in it, or every parse of new names would grow the process for good.
TEST(CParserTest, MacroNamesStayWithTheirParser) {
  {
    CParser parser;
    ASSERT_EQ(TokenizeExact(parser,
                            "#define ONLY_IN_THIS_PARSE_1 x\n#ifdef "
                            "ONLY_IN_THIS_PARSE_1\ny\n#endif\nONLY_IN_THIS_PARSE_1"),
              0);
    EXPECT_EQ(Words(parser), "y:5 x:5 ONLY_IN_THIS_PARSE_1:5");  // defined for #ifdef
  }
  EXPECT_EQ(CParser::WordArena()->Find("ONLY_IN_THIS_PARSE_1"), nullptr);
}

TEST(CParserTest, HostileTextStaysInBounds) {
  {  // one-character words take two bytes of text store each
    CParser parser;
    ASSERT_EQ(TokenizeExact(parser, std::string(100000, '@')), 0);
    EXPECT_EQ(parser.words().Count(), 100000u);
    uint32_t total = 0;
    for (const CParser::Line& line : parser.lines()) total += line.word_count;
    EXPECT_EQ(total, 100000u);  // a long run goes on in further line records
    EXPECT_EQ(parser.lines().Count(), 2u);
    EXPECT_EQ(std::string(parser.words()[99999].text), "@");
  }
  {  // __FILE__ copies the module name for every use
    const std::string name(300, 'n');
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "__FILE__ ";
    CParser parser;
    ASSERT_EQ(TokenizeExact(parser, text, name.c_str()), 0);
    ASSERT_EQ(parser.words().Count(), 5000u);
    EXPECT_EQ(std::string(parser.words()[4999].text), name.substr(0, 253));
  }
  {  // many macro names
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "#define NAME_" + std::to_string(i) + "\n";
    uint32_t length = 0;
    const char* shift = CParser::MatchWord("<<=", 3, &length);
    CParser parser;
    ASSERT_EQ(TokenizeExact(parser, text + "x <<="), 0);
    EXPECT_TRUE(parser.IsDefined("NAME_0", 6));
    EXPECT_TRUE(parser.IsDefined("NAME_4999", 9));
    EXPECT_EQ(CParser::MatchWord("<<=", 3, &length), shift);
    EXPECT_EQ(parser.words()[1].text, shift);
  }
  {  // a long include name
    CParser parser;
    parser.set_errors_enabled(false);
    EXPECT_EQ(TokenizeExact(parser, "#include \"" + std::string(5000, 'a') + "\""), 1);
  }
  {  // macros that double at every level stop at the replay bound with an error
    std::string text = "#define M0 w w\n";
    for (int i = 1; i <= 40; ++i) {
      text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
              std::to_string(i - 1) + "\n";
    }
    CParser parser;
    parser.set_errors_enabled(false);
    EXPECT_EQ(TokenizeExact(parser, text + "M40"), kCParserOutOfMemory);
    EXPECT_LE(parser.words().Count(), 2u * (1u << 20) + 200);
  }
  {  // deep conditions, and directives cut off by the end of the text
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "#ifdef NOPE\n";
    const std::string texts[] = {
        deep,  "#ifdef A\n#endi", "#ifdef A\n#ifnde", "#ifdef", "0x", "\"\\", "/",
        "a\\", "#ifdef A\n#ifdef"};
    for (const std::string& text : texts) {
      CParser parser;
      parser.set_errors_enabled(false);
      TokenizeExact(parser, text);
    }
  }
}

}  // namespace
}  // namespace tsr
