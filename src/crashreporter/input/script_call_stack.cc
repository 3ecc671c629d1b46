#include "crashreporter/input/script_call_stack.h"

#include <cstddef>
#include <string_view>

namespace tsr {
namespace {

using std::string_view;

constexpr size_t kNotFound = string_view::npos;

// Either pass stops after this many counted lines; the rest of a huge text is not worth
// sending.
constexpr int kMaxCountedLines = 100;

constexpr string_view kStackTraceLine = "Stack trace:";
constexpr string_view kClassPattern = "Class:      '";
constexpr string_view kFunctionPattern = "Function: '";
constexpr string_view kEntityPattern = "Entity ";
constexpr string_view kEntityNamePattern = "name:'";
constexpr string_view kEntityIdPattern = "id:";
constexpr string_view kSourcePattern = ".c:";
constexpr string_view kFrameFunctionPattern = " Function ";
constexpr string_view kAddressPattern = "addr:";

// Hands out the lines of a text without their LF; a CR stays part of its line. The last
// line needs no LF, and a final LF starts no further line.
class LineReader {
 public:
  explicit LineReader(string_view text) : rest_(text) {}

  bool Next(string_view* line) {
    if (rest_.empty()) return false;
    const size_t lf = rest_.find('\n');
    if (lf == kNotFound) {
      *line = rest_;
      rest_ = {};
    } else {
      *line = rest_.substr(0, lf);
      rest_.remove_prefix(lf + 1);
    }
    return true;
  }

  // Drops the next line only when an LF ends it: an unended line is kept for reading.
  void SkipEndedLine() {
    const size_t lf = rest_.find('\n');
    if (lf != kNotFound) rest_.remove_prefix(lf + 1);
  }

  string_view rest() const { return rest_; }

 private:
  string_view rest_;
};

// The first occurrence of `pattern` in a line longer than the pattern itself.
size_t FindInLongerLine(string_view line, string_view pattern) {
  return line.size() > pattern.size() ? line.find(pattern) : kNotFound;
}

// The characters of `line` in [begin, end), as a view into the error text; empty when the
// range is empty or reversed.
StringView Slice(string_view line, size_t begin, size_t end) {
  if (end > line.size()) end = line.size();
  if (begin >= end) return StringView(line.data() + end, 0);
  return StringView(line.data() + begin, static_cast<uint32_t>(end - begin));
}

StringView ViewOf(string_view text) {
  return StringView(text.data(), static_cast<uint32_t>(text.size()));
}

void AddVariable(CrashContent* content, const char* name, StringView value) {
  ContentVariable& variable = content->variables.Emplace();
  variable.name.Assign(name);
  variable.value = value;
}

// Adds the variable `prefix` followed by `number` and returns its name.
const DynStringBase& AddNumberedVariable(CrashContent* content, const char* prefix, int number,
                                         StringView value) {
  ContentVariable& variable = content->variables.Emplace();
  variable.name.AppendFormat(16, "%s%d", prefix, number);
  variable.value = value;
  return variable.name;
}

void AppendText(CrashContent* content, string_view text) {
  content->content.Append(ViewOf(text));
}

// "Class:      'Foo'" and "Function: 'Bar'": the value runs to the line's last character,
// the closing apostrophe, which is left out.
bool ReadQuotedValue(string_view line, string_view pattern, const char* name,
                     CrashContent* content) {
  const size_t at = FindInLongerLine(line, pattern);
  if (at == kNotFound) return false;
  AddVariable(content, name, Slice(line, at + pattern.size(), line.size() - 1));
  return true;
}

// "Entity name:'Foo' id:12": the name runs to the line's last apostrophe, or to the end of
// the line when the pattern's own apostrophe is the last one.
bool ReadEntity(string_view line, CrashContent* content) {
  if (FindInLongerLine(line, kEntityPattern) == kNotFound) return false;
  const size_t name_at = line.find(kEntityNamePattern);
  if (name_at != kNotFound) {
    const size_t begin = name_at + kEntityNamePattern.size();
    const size_t last_apostrophe = line.rfind('\'');
    const size_t end = last_apostrophe >= begin ? last_apostrophe : line.size();
    AddVariable(content, "entity_name", Slice(line, begin, end));
  }
  const size_t id_at = line.find(kEntityIdPattern);
  if (id_at != kNotFound) {
    AddVariable(content, "entity_id", Slice(line, id_at + kEntityIdPattern.size(), line.size()));
  }
  return true;
}

// "scripts/a.c:12 Function Bar" becomes "scripts/a.c:{lineNumN} Function Bar".
void ReadSourceFrame(string_view line, int counter, CrashContent* content) {
  const size_t source_at = FindInLongerLine(line, kSourcePattern);
  if (source_at == kNotFound) return;
  const size_t function_at = FindInLongerLine(line, kFrameFunctionPattern);
  if (function_at == kNotFound) return;
  const size_t number_at = source_at + kSourcePattern.size();
  // " Function " cannot overlap ".c:", so anything before the number comes first.
  const size_t number_end = function_at >= number_at ? function_at : line.size();
  const DynStringBase& name =
      AddNumberedVariable(content, "lineNum", counter, Slice(line, number_at, number_end));
  AppendText(content, line.substr(0, number_at));
  content->content.AppendChar('{');
  content->content.Append(name.view());
  AppendText(content, "} ");
  AppendText(content, line.substr(function_at + 1));
  content->content.AppendChar('\n');
}

// Reads the script machine's own lines; returns the text left after its last counted line.
string_view RunScriptPass(string_view text, CrashContent* content) {
  LineReader lines(text);
  int counter = 0;
  string_view line;
  while (counter < kMaxCountedLines && lines.Next(&line)) {
    if (line.empty() || line == kStackTraceLine) continue;
    if (ReadQuotedValue(line, kClassPattern, "class", content)) continue;
    if (ReadQuotedValue(line, kFunctionPattern, "function", content)) continue;
    if (ReadEntity(line, content)) continue;
    ReadSourceFrame(line, counter, content);
    ++counter;
  }
  return lines.rest();
}

// "... addr: 0x1" becomes "... addr:{addrN}".
void AddAddressLine(string_view line, size_t address_at, int counter, CrashContent* content) {
  const size_t value_at = address_at + kAddressPattern.size();
  const DynStringBase& name =
      AddNumberedVariable(content, "addr", counter, Slice(line, value_at, line.size()));
  AppendText(content, line.substr(0, value_at));
  content->content.AppendChar('{');
  content->content.Append(name.view());
  AppendText(content, "}\n");
}

// "Foo (file.cpp:10)" becomes "Foo ({lineNumN})"; the line's last character (the closing
// parenthesis) is left out of the value.
void AddFrameLine(string_view line, size_t paren_at, int counter, CrashContent* content) {
  const DynStringBase& name =
      AddNumberedVariable(content, "lineNum", counter, Slice(line, paren_at + 1, line.size() - 1));
  AppendText(content, line.substr(0, paren_at));
  AppendText(content, "({");
  content->content.Append(name.view());
  AppendText(content, "})\n");
}

void RunGeneralPass(string_view text, bool skip_assert_header, CrashContent* content) {
  LineReader lines(text);
  if (skip_assert_header) {
    lines.SkipEndedLine();
    lines.SkipEndedLine();
  }
  int counter = 0;
  string_view line;
  while (counter < kMaxCountedLines && lines.Next(&line)) {
    const size_t address_at = FindInLongerLine(line, kAddressPattern);
    if (address_at != kNotFound) {
      // Addresses ahead of any other line identify nothing by themselves.
      if (counter == 0) continue;
      AddAddressLine(line, address_at, counter, content);
    } else if (const size_t paren_at = line.rfind('('); paren_at != kNotFound) {
      AddFrameLine(line, paren_at, counter, content);
      content->noTextLines = false;
    } else {
      AppendText(content, line);
      content->content.AppendChar('\n');
      content->noTextLines = false;
    }
    ++counter;
  }
}

}  // namespace

void ParseScriptCallStack(CrashContent* content, const ReportInputRecord& record) {
  string_view text = record.errorText.sv();
  if (record.errorType == ReportErrorType::VME) text = RunScriptPass(text, content);
  RunGeneralPass(text, record.errorType == ReportErrorType::ASSERT, content);
}

}  // namespace tsr
