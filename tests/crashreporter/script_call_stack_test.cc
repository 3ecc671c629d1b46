/*
 * Feeds error texts to ParseScriptCallStack and compares the text left in the crash content, where
 * {lineNumN} and {addrN} stand in for line numbers and addresses, with the variables that hold the
 * replaced values. Most tests go through Parse, which copies the result into a ParsedContent; the
 * append test fills a record by hand because it needs content in place beforehand. VME text gets a
 * script pass first and the general pass only beyond a hundred counted lines, while CRASH text
 * gets the general pass alone.
 */
#include "crashreporter/input/script_call_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tsr {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Owns copies of the parser's output, because the record it comes from dies when Parse returns.
struct ParsedContent {
  std::string content;
  Variables variables;
  bool noTextLines = true;
};

// Runs the parser the way the flow does, on the record's own content, and checks that every
// value is a view into the error text.
ParsedContent Parse(ReportErrorType type, const std::string& error_text) {
  ReportInputRecord record;
  record.errorType = type;
  record.errorText = StringView(error_text.data(), static_cast<uint32_t>(error_text.size()));
  // The output is a member of the very record passed as input, so the parser writes into an object
  // it is also reading from.
  ParseScriptCallStack(&record.crashContent, record);

  ParsedContent parsed;
  parsed.content = std::string(record.crashContent.content.sv());
  parsed.noTextLines = record.crashContent.noTextLines;
  for (const ContentVariable& variable : record.crashContent.variables) {
    const char* begin = error_text.data();
    EXPECT_GE(variable.value.text, begin);
    // The end is inclusive because an empty value can sit one past the last character, as after
    // the ( in "Foo(".
    EXPECT_LE(variable.value.text + variable.value.length, begin + error_text.size());
    parsed.variables.emplace_back(std::string(variable.name.sv()), variable.value.str());
  }
  return parsed;
}

TEST(ScriptCallStackTest, ScriptMachineExceptionNumbersFramesByCountedLines) {
  // The first two lines are counted as 0 and 1 though neither is kept. The class, function and
  // "Stack trace:" lines take no number, so the two frames become 2 and 3.
  const ParsedContent parsed = Parse(ReportErrorType::VME,
                                     "Virtual Machine Exception\n"
                                     "Reason: NULL pointer\n"
                                     "Class:      'Foo'\n"
                                     "Function: 'Bar'\n"
                                     "Stack trace:\n"
                                     "scripts/a.c:12 Function Bar\n"
                                     "scripts/b.c:7 Function Baz");
  EXPECT_EQ(parsed.content,
            "scripts/a.c:{lineNum2} Function Bar\n"
            "scripts/b.c:{lineNum3} Function Baz\n");
  EXPECT_EQ(
      parsed.variables,
      (Variables{{"class", "Foo"}, {"function", "Bar"}, {"lineNum2", "12"}, {"lineNum3", "7"}}));
  // Frames kept by the script pass do not count as text lines, so the flag stays true although
  // content is not empty.
  EXPECT_TRUE(parsed.noTextLines);
}

TEST(ScriptCallStackTest, CrashReplacesFrameNumbersAndAddresses) {
  const ParsedContent parsed = Parse(ReportErrorType::CRASH,
                                     "Access violation\n"
                                     "Foo (file.cpp:10)\n"
                                     "addr: 0x1");
  // Numbers are line positions shared by both kinds of placeholder: the text line is 0, the frame
  // 1, the address 2. An address value starts right after the colon, so its leading space moves
  // into the variable and is gone from the content.
  EXPECT_EQ(parsed.content,
            "Access violation\n"
            "Foo ({lineNum1})\n"
            "addr:{addr2}\n");
  EXPECT_EQ(parsed.variables, (Variables{{"lineNum1", "file.cpp:10"}, {"addr2", " 0x1"}}));
  EXPECT_FALSE(parsed.noTextLines);
}

TEST(ScriptCallStackTest, AppendsToWhatTheContentAlreadyHolds) {
  const std::string text = "Foo (a.cpp:1)";
  ReportInputRecord record;
  record.errorType = ReportErrorType::CRASH;
  record.errorText = StringView(text.data(), static_cast<uint32_t>(text.size()));
  record.crashContent.content.Assign("earlier\n");
  record.crashContent.variables.Emplace().name.Assign("kept");
  ParseScriptCallStack(&record.crashContent, record);
  EXPECT_EQ(record.crashContent.content.sv(), "earlier\nFoo ({lineNum0})\n");
  // Stops the test on a wrong count, since the lines below index both elements.
  ASSERT_EQ(record.crashContent.variables.Count(), 2u);
  EXPECT_EQ(record.crashContent.variables[0].name.sv(), "kept");
  EXPECT_EQ(record.crashContent.variables[1].name.sv(), "lineNum0");
}

struct EdgeCase {
  const char* what;
  ReportErrorType type;
  std::string error_text;
  // Kept lines end with LF here even where the input's last line has none; dropped lines leave
  // nothing.
  std::string content;
  // A list of pairs rather than a map, so order is compared and repeated names are allowed: two
  // entity lines give entity_name twice.
  Variables variables;
  // False once the general pass has kept a line, even an empty one. Dropped assert headers and
  // leading address lines leave it true.
  bool noTextLines;
};

// clang-format off
const EdgeCase kEdgeCases[] = {
    {"empty text", ReportErrorType::CRASH, "", "", {}, true},
    {"empty script text", ReportErrorType::VME, "", "", {}, true},
    {"only address lines", ReportErrorType::CRASH, "addr: 0x1\naddr: 0x2\n", "", {}, true},
    {"address lines ahead of text are dropped", ReportErrorType::CRASH,
     "addr: 0x1\nboom\naddr: 0x2", "boom\naddr:{addr1}\n", {{"addr1", " 0x2"}}, false},
    {"a bare addr: is text", ReportErrorType::CRASH, "addr:", "addr:\n", {}, false},
    {"addr: ending the line", ReportErrorType::CRASH,
     "boom\nat addr:", "boom\nat addr:{addr1}\n", {{"addr1", ""}}, false},
    {"assert header of two ended lines", ReportErrorType::ASSERT,
     "Assert failed\nfile.cpp\n", "", {}, true},
    {"assert second line without LF is kept", ReportErrorType::ASSERT,
     "Assert failed\nfile.cpp", "file.cpp\n", {}, false},
    {"assert single line without LF is kept", ReportErrorType::ASSERT,
     "Assert failed", "Assert failed\n", {}, false},
    {"assert lines after the header", ReportErrorType::ASSERT,
     "a\nb\nFoo (x.cpp:3)\n", "Foo ({lineNum0})\n", {{"lineNum0", "x.cpp:3"}}, false},
    {"empty line inside a crash", ReportErrorType::CRASH,
     "Access violation\n\nFoo (a.cpp:1)", "Access violation\n\nFoo ({lineNum2})\n",
     {{"lineNum2", "a.cpp:1"}}, false},
    {"only an empty line", ReportErrorType::CRASH, "\n", "\n", {}, false},
    {"a line that is only (", ReportErrorType::CRASH,
     "(", "({lineNum0})\n", {{"lineNum0", ""}}, false},
    {"( ending the line", ReportErrorType::CRASH,
     "Foo(", "Foo({lineNum0})\n", {{"lineNum0", ""}}, false},
    {"the last ( of the line", ReportErrorType::CRASH,
     "a(b(c)", "a(b({lineNum0})\n", {{"lineNum0", "c"}}, false},
    {"CR stays part of the line", ReportErrorType::CRASH,
     "Foo (a.cpp:1)\r\nbar\r\n", "Foo ({lineNum0})\nbar\r\n", {{"lineNum0", "a.cpp:1)"}}, false},
    {"script .c: without Function still counts", ReportErrorType::VME,
     "scripts/a.c:1 main\nscripts/b.c:2 Function Baz", "scripts/b.c:{lineNum1} Function Baz\n",
     {{"lineNum1", "2"}}, true},
    {"script Function ahead of .c:", ReportErrorType::VME,
     "x Function y.c:5", "x Function y.c:{lineNum0} Function y.c:5\n", {{"lineNum0", "5"}}, true},
    {"script frame with CR", ReportErrorType::VME,
     "Stack trace:\r\nscripts/a.c:1 Function F\r", "scripts/a.c:{lineNum1} Function F\r\n",
     {{"lineNum1", "1"}}, true},
    {"script patterns ending the line", ReportErrorType::VME,
     "xClass:      '\nxFunction: '\nEntity name:'\n", "",
     {{"class", ""}, {"function", ""}, {"entity_name", ""}}, true},
    {"script patterns only as long as themselves", ReportErrorType::VME,
     "Class:      '\nFunction: '\nEntity \n.c:\nEntity name:'x' id:3.c:4 Function F", "",
     {{"entity_name", "x"}, {"entity_id", "3.c:4 Function F"}}, true},
    {"script entity", ReportErrorType::VME,
     "Entity name:'Foo' id:12\nEntity name:'Bar id:7", "",
     {{"entity_name", "Foo"}, {"entity_id", "12"}, {"entity_name", "Bar id:7"}, {"entity_id", "7"}},
     true},
    {"script quoted value keeps inner apostrophes", ReportErrorType::VME,
     "Class:      'It's'\nFunction: 'f'", "", {{"class", "It's"}, {"function", "f"}}, true},
};
// clang-format on

TEST(ScriptCallStackTest, EdgeCases) {
  for (const EdgeCase& edge : kEdgeCases) {
    SCOPED_TRACE(edge.what);
    // Going through Parse also applies its range check to the values of each case, including the
    // empty ones at the end of a line.
    const ParsedContent parsed = Parse(edge.type, edge.error_text);
    EXPECT_EQ(parsed.content, edge.content);
    EXPECT_EQ(parsed.variables, edge.variables);
    EXPECT_EQ(parsed.noTextLines, edge.noTextLines);
  }
}

// Numbers run from 0 to count - 1, so 99 lines take up counts 0 to 98 and the next counted line is
// the hundredth, number 99.
std::string NumberedLines(const char* prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

TEST(ScriptCallStackTest, GeneralPassStopsAfterHundredCountedLines) {
  const ParsedContent parsed =
      Parse(ReportErrorType::CRASH, NumberedLines("line ", 99) + "last (a.cpp:1)\nFoo (b.cpp:2)\n");
  // The line numbered 99 is still parsed, but the one after it is dropped entirely rather than
  // copied as plain text.
  EXPECT_EQ(parsed.content, NumberedLines("line ", 99) + "last ({lineNum99})\n");
  EXPECT_EQ(parsed.variables, (Variables{{"lineNum99", "a.cpp:1"}}));
}

TEST(ScriptCallStackTest, UncountedLinesDoNotUseUpTheLimit) {
  // 150 leading address lines are dropped uncounted, so the frame after them is still read.
  std::string text;
  // 150 is deliberately above the limit of 100: if dropped lines were counted, the frame would
  // never be reached. The 0 in its placeholder shows they use up no numbers either.
  for (int i = 0; i < 150; ++i) text += "addr: 0x" + std::to_string(i) + "\n";
  const ParsedContent parsed = Parse(ReportErrorType::CRASH, text + "Foo (a.cpp:1)");
  EXPECT_EQ(parsed.content, "Foo ({lineNum0})\n");
}

TEST(ScriptCallStackTest, ScriptTextBeyondHundredCountedLinesGoesToTheGeneralPass) {
  // Empty, "Stack trace:" and class lines are uncounted; the hundredth counted line is the
  // frame of scripts/z.c, and the general pass numbers what follows from 0 again.
  const std::string text = "\nStack trace:\nClass:      'C'\n" + NumberedLines("text ", 99) +
                           "scripts/z.c:9 Function Z\n"
                           "Foo (a.cpp:1)\n"
                           "addr: 0x1\n";
  const ParsedContent parsed = Parse(ReportErrorType::VME, text);
  // The 99 text lines use up counts 0 to 98 and leave nothing in the content. The general pass
  // then appends to the same content, so lineNum99 comes ahead of lineNum0.
  EXPECT_EQ(parsed.content,
            "scripts/z.c:{lineNum99} Function Z\n"
            "Foo ({lineNum0})\n"
            "addr:{addr1}\n");
  EXPECT_EQ(
      parsed.variables,
      (Variables{{"class", "C"}, {"lineNum99", "9"}, {"lineNum0", "a.cpp:1"}, {"addr1", " 0x1"}}));
  // The lines from the general pass clear the flag; a script frame alone would leave it true.
  EXPECT_FALSE(parsed.noTextLines);
}

TEST(ScriptCallStackTest, OtherErrorTypesGetOnlyTheGeneralPass) {
  // ASSERT is not in the list because its first ended line would be dropped as part of the header,
  // and the text below would not come through whole.
  for (ReportErrorType type :
       {ReportErrorType::CRASH, ReportErrorType::SCRIPT_LEAK, ReportErrorType::NONE}) {
    SCOPED_TRACE(static_cast<int>(type));
    const ParsedContent parsed = Parse(type, "Class:      'Foo'\nscripts/a.c:1 Function F");
    EXPECT_EQ(parsed.content, "Class:      'Foo'\nscripts/a.c:1 Function F\n");
    // The text has neither a ( nor an addr:, so a variable here could only come from the script
    // patterns.
    EXPECT_TRUE(parsed.variables.empty());
  }
}

}  // namespace
}  // namespace tsr
