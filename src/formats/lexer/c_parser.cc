/*
 * Turns C-like source into a flat list of words and a list of line records that each name a run of
 * those words. Scan walks the text, the condition stack silences inactive stretches, and plain
 * tokens pass through EmitToken, which takes them as an include name, a macro name or a word for
 * AddWord. Included files go through Tokenize again and append to the same lists. Macro bodies sit
 * in the word list too, held by index, so macros, words and lines must be emptied together.
 * Reading afterwards goes through a cursor, which is cleared before each tokenizing.
 */
#include "formats/lexer/c_parser.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/lexer/c_lexer.h"
#include "formats/lexer/c_parser_words.h"
#include "formats/lexer/c_preprocessor.h"
#include "system/io/file_stream.h"
#include "system/log/log.h"
#include "system/memory/memory.h"
#include "system/strings/text.h"

namespace tsr {

namespace {

using c_lexer::IdentifierLength;
using c_lexer::IsDigit;
using c_lexer::IsLetter;
using c_lexer::ScanNumber;
using c_lexer::ScanString;
using c_lexer::StartsWith;

constexpr uint32_t kMaxLineWords = 0xFFFF;
constexpr uint32_t kMaxQuotedFileName = 255;

// Shared by every parser: errors are reported from one thread at a time.
char g_error_message[4096];

// The whole file through the engine file system, NUL-terminated (MemFree it), or null when it
// cannot be opened.
char* ReadWholeFile(const char* path, uint32_t* length) {
  CFileInputStream stream;
  if (!stream.OpenPath(path, 0)) return nullptr;
  const uint64_t size = std::min<uint64_t>(stream.GetRemaining(), UINT32_MAX - 1);
  char* source = static_cast<char*>(MemAlloc(size + 1));
  *length = static_cast<uint32_t>(stream.Read(source, size));
  source[*length] = '\0';
  return source;
}

uint16_t ClampWidth(uint32_t width) {
  return static_cast<uint16_t>(std::min<uint32_t>(width, 0xFFFF));
}

}  // namespace

// A module's text store: word copies live here for the parser's life. A full block is kept and
// a new one chained, so the texts handed out never move.
struct CParser::Module {
  DynStringBase name;
  GenericArray<char*> blocks;
  char* position = nullptr;
  char* end = nullptr;
  uint32_t capacity = 0;
  // Tokenize copies the records from first_line up to end_line when the same name comes again;
  // StartLine moves end_line on by one for each record it makes.
  uint32_t first_line = 0;
  uint32_t end_line = 0;
  bool new_line_pending = true;
  uint32_t line_number = 1;

  ~Module() {
    for (char* block : blocks) MemFree(block);
  }
  // Gives room for `size` bytes but does not take it: the caller writes and then moves `position`
  // past its text, or the next call hands out the same bytes. The unused tail of a full block is
  // given up.
  char* Reserve(uint32_t size) {
    if (static_cast<uint64_t>(end - position) < size) {
      const uint32_t block_size = std::max(capacity, size);
      position = static_cast<char*>(MemAlloc(block_size));
      end = position + block_size;
      blocks.Push(position);
    }
    return position;
  }
};

// The position in one text and what is open there. Tokenize makes its own for each text, so an
// open comment or condition ends with an included file. `define_open` is set at #define, while
// macro_being_defined_ turns non-negative only once the name is read; the difference tells name
// from body.
struct CParser::ScanState {
  const char* p;
  const char* end;
  uint32_t width = 0;
  bool line_comment = false;
  bool block_comment = false;
  bool include_pending = false;
  bool define_open = false;
  CConditionStack conditions;

  void SkipBlanks() {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  }
};

// Folds ASCII capitals, so "AB" and "ab" both give 97 * 37 + 98 = 3687. Null hashes like the empty
// name, as Equal treats it. The int8_t cast makes bytes above 127 hash alike whether char is
// signed or not.
uint32_t CParser::ModuleKeyTraits::Hash(const char* key) {
  uint32_t hash = 0;
  for (const char* c = key ? key : ""; *c != '\0'; ++c) {
    char folded = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
    hash = hash * 37 + static_cast<uint32_t>(static_cast<int8_t>(folded));
  }
  return hash;
}

bool CParser::ModuleKeyTraits::Equal(const DynStringBase& a, const char* b) {
  return StrCmp(a.data() ? a.data() : "", b ? b : "") == 0;
}

// --- Word table -------------------------------------------------------------------------------

void CParser::RegisterScriptKeywords() {
  c_parser_words::Build();
}

const char* CParser::RegisterWord(const char* word) {
  return c_parser_words::Register(word);
}

const char* CParser::MatchWord(const char* text, uint32_t limit, uint32_t* length) {
  return c_parser_words::Match(text, limit, length);
}

IStaticBuffer* CParser::WordArena() {
  return c_parser_words::Arena();
}

bool CParser::AddPredefinedName(const char* name) {
  return c_parser_words::AddPredefinedName(name);
}

// --- Parser state -----------------------------------------------------------------------------

CParser::CParser(bool define_predefined) : define_predefined_(define_predefined) {
  RegisterScriptKeywords();
  DefinePredefinedNames();
}

CParser::~CParser() {
  Reset();
}

void CParser::DefinePredefinedNames() {
  if (!define_predefined_) return;
  for (uint32_t i = 0; i < c_parser_words::PredefinedNameCount(); ++i) {
    AddMacro(c_parser_words::PredefinedName(i));
  }
}

void CParser::ClearCursor() {
  current_line_ = kNoCursor;
  current_word_ = kNoCursor;
  word_index_ = 0;
}

const CParser::Line* CParser::current_line() const {
  return current_line_ < lines_.Count() ? &lines_[current_line_] : nullptr;
}

const CParser::Word* CParser::current_word() const {
  return current_word_ < words_.Count() ? &words_[current_word_] : nullptr;
}

void CParser::Reset() {
  for (Module* module : modules_) delete module;
  modules_.Clear();
  words_.Clear();
  lines_.Clear();
  module_table_.Clear();
  ClearCursor();
  error_count_ = 0;
  error_code_ = 0;
  error_flag_ = false;
  // Macro words are indexes into the word list just emptied.
  macros_.Clear();
  replayed_words_ = 0;
  included_files_ = 0;
  include_depth_ = 0;
  first_macro_with_words_ = -1;
  macro_being_defined_ = -1;
  // Comes last, because clearing macros_ dropped the predefined names as well.
  DefinePredefinedNames();
}

const char* CParser::ModuleName(uint32_t index) const {
  const char* name = index < modules_.Count() ? modules_[index]->name.data() : nullptr;
  return name ? name : "";
}

bool CParser::IsDefined(const char* name, uint32_t length) const {
  for (const Macro& macro : macros_) {
    if (std::strlen(macro.name) == length && std::memcmp(macro.name, name, length) == 0) {
      return true;
    }
  }
  return false;
}

const CParser::Line* CParser::SeekLine(uint32_t index) {
  if (index >= lines_.Count()) return nullptr;
  current_line_ = index;
  current_word_ = lines_[index].first_word;
  word_index_ = 0;
  return &lines_[index];
}

// Counts and flags the error even while messages are switched off. The place comes from the
// cursor's line; without one, a listener gets the last module added and the line its scan has
// reached, and the log gets the message alone.
void CParser::Error(const char* format, ...) {
  error_flag_ = true;
  ++error_count_;
  if (!errors_enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(g_error_message, sizeof(g_error_message), format, arguments);
  va_end(arguments);
  const Line* line = current_line();
  const bool on_line = line != nullptr;
  const char* module_name = on_line ? ModuleName(line->module) : "";
  if (listener_ != nullptr) {
    if (on_line) {
      listener_->Report(0, module_name, line->line_number, g_error_message);
    } else if (modules_.Count() > 0) {
      const Module* last = modules_[modules_.Count() - 1];
      listener_->Report(0, ModuleName(modules_.Count() - 1),
                        static_cast<int32_t>(last->line_number), g_error_message);
    } else {
      listener_->Report(0, "", 0, g_error_message);
    }
  } else if (on_line) {
    LogPrintf(ERROR, SCRIPT, "%s(%d): error: %s", module_name, line->line_number, g_error_message);
  } else {
    LogPrintf(ERROR, SCRIPT, "%s", g_error_message);
  }
}

void CParser::AddModule(const char* name, uint32_t length) {
  auto* module = new Module;
  module->name = name;
  // One and a half times the source, at least 4000: 1000 bytes give 4000, 10000 give 15000. It is
  // a block size, not a limit, since Reserve chains further blocks.
  module->capacity = static_cast<uint32_t>(
      std::min<uint64_t>(std::max<uint64_t>(4000, uint64_t{3} * length / 2), UINT32_MAX));
  module->first_line = lines_.Count();
  module->end_line = lines_.Count();
  modules_.Push(module);
  current_module_ = modules_.Count() - 1;
  macro_being_defined_ = -1;
  // Entered before the text is scanned, so a file that includes itself is found as known and
  // repeats its lines so far instead of being opened again.
  module_table_.Insert(DynStringBase(name), current_module_);
}

// Gives the index of the macro of that name, or of a new one whose body starts at the next word
// added. The pointer is kept, not the text, so `name` must live as long as the macro list.
int32_t CParser::AddMacro(const char* name) {
  for (uint32_t i = 0; i < macros_.Count(); ++i) {
    if (std::strcmp(macros_[i].name, name) == 0) return static_cast<int32_t>(i);
  }
  macros_.Push(Macro{name, words_.Count(), 0});
  return static_cast<int32_t>(macros_.Count() - 1);
}

// --- Words ------------------------------------------------------------------------------------

void CParser::StartLine() {
  Module* module = modules_[current_module_];
  lines_.Push(Line{current_module_, words_.Count(), static_cast<uint16_t>(module->line_number), 0});
  ++module->end_line;
  module->new_line_pending = false;
}

// Macros that use other macros can multiply their words with each level, so the total is bounded
// until the next Reset. The counter stops one past the limit, which marks the error as already
// reported.
bool CParser::CountReplayedWord() {
  if (replayed_words_ < kMaxReplayedWords) {
    ++replayed_words_;
    return true;
  }
  if (replayed_words_ == kMaxReplayedWords) {
    ++replayed_words_;  // reported once
    SetError(kCParserOutOfMemory);
    Error("CParser: macro expansion exceeds %u words", kMaxReplayedWords);
  }
  return false;
}

// Adds the body of the macro named `text` through AddWord, which calls back here for identifiers
// in that body. `replaying_` holds the macros in progress: each is pushed before its words and
// popped after them, also when the word limit ends the loop early.
bool CParser::ReplayMacro(const char* text, uint32_t length) {
  if (first_macro_with_words_ < 0) return false;
  for (uint32_t m = static_cast<uint32_t>(first_macro_with_words_); m < macros_.Count(); ++m) {
    const Macro macro = macros_[m];
    if (macro.word_count == 0 || std::strlen(macro.name) != length ||
        std::memcmp(macro.name, text, length) != 0) {
      continue;
    }
    // A macro does not expand inside itself, so self-reference cannot recurse without end.
    const int32_t id = static_cast<int32_t>(m);
    if (id == macro_being_defined_ ||
        std::find(replaying_.begin(), replaying_.end(), id) != replaying_.end()) {
      return false;
    }
    replaying_.Push(id);
    for (uint32_t i = 0; i < macro.word_count; ++i) {
      if (!CountReplayedWord()) break;
      const Word word = words_[macro.first_word + i];  // the list may move while we add
      if (word.text == c_parser_words::Ids().backslash) {
        // A continuation backslash in the body stands for a line break: the next word starts a new
        // line record.
        modules_[current_module_]->new_line_pending = true;
      } else {
        AddWord(word.kind, word.width, word.text, static_cast<uint32_t>(std::strlen(word.text)),
                false);
      }
    }
    replaying_.PopBack();
    return true;
  }
  return false;
}

// Drops the outer quotes of a string and resolves escapes: \n, \r and \t become control
// characters, another escaped character stands for itself, and a lone backslash at the end is
// dropped. Text can only shrink, so length + 1 bytes are enough: the six characters "a\tb" are
// stored as three and a NUL.
const char* CParser::StoreText(uint16_t kind, const char* text, uint32_t length) {
  if (kind == kTokenString && length >= 2) {
    ++text;
    length -= 2;
  }
  char* out = modules_[current_module_]->Reserve(length + 1);
  char* const start = out;
  for (uint32_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < length) {
      c = text[++i];
      if (c == 'n')
        c = '\n';
      else if (c == 'r')
        c = '\r';
      else if (c == 't')
        c = '\t';
    } else if (c == '\\') {
      continue;
    }
    *out++ = c;
  }
  *out++ = '\0';
  modules_[current_module_]->position = out;
  return start;
}

void CParser::AddWord(uint16_t kind, uint16_t width, const char* text, uint32_t length, bool copy) {
  Module* module = modules_[current_module_];
  // A line's word count is 16-bit: a longer run goes on in a further record of the same line.
  const bool line_full = macro_being_defined_ < 0 &&
                         (lines_.Count() == 0 || lines_.Back().word_count == kMaxLineWords);
  if (module->new_line_pending || line_full) StartLine();
  if (kind == kTokenIdentifier) ReplayMacro(text, length);
  // A registered word keeps its table pointer, since checks such as the backslash test compare
  // pointers, not text. Other source text is copied, because Include and ParseFile free the source
  // after Tokenize.
  const bool keep = !copy || (WordArena()->Contains(text) && text[length] == '\0');
  words_.Push(Word{keep ? text : StoreText(kind, text, length), kind, width});
  // Words of a macro body enter the same list but count for the macro, so they belong to no line
  // until ReplayMacro adds them again.
  if (macro_being_defined_ >= 0) {
    ++macros_[macro_being_defined_].word_count;
    if (first_macro_with_words_ < 0) first_macro_with_words_ = macro_being_defined_;
  } else {
    ++lines_.Back().word_count;
  }
}

// --- Tokenizer --------------------------------------------------------------------------------

int32_t CParser::Tokenize(const char* module_name, const char* text, uint32_t length) {
  ClearCursor();
  if (const uint32_t* known = module_table_.Get(module_name)) {
    // Tokenized before: its lines again, without reading it again.
    const Module* module = modules_[*known];
    for (uint32_t i = module->first_line; i < module->end_line; ++i) {
      // Copied first, because Push may move the list while it is being read.
      const Line line = lines_[i];
      lines_.Push(line);
    }
    return 0;
  }
  const uint32_t outer_module = current_module_;
  AddModule(module_name, length);
  ScanState s;
  s.p = text;
  s.end = text + length;
  Scan(s);
  // Include runs inside the outer module's Scan, whose further words must go into its own store
  // and line count.
  current_module_ = outer_module;
  if (lines_.Count() > 0) SeekLine(0);
  return error_code_;
}

// The order of the tests matters: line ends come before the comment tests, so that a line comment
// ends there and a block comment still counts its lines. The condition tests come after both, so
// directives inside a comment are ignored.
void CParser::Scan(ScanState& s) {
  while (s.p < s.end) {
    const char c = *s.p;
    if (c == ' ' || c == '\t') {
      // A space counts 1 and a tab 3, so one of each before a word gives it width 4.
      s.width = std::min<uint32_t>(s.width + (c == ' ' ? 1 : 3), 0xFFFF);
      ++s.p;
    } else if (c == '\r') {
      ++s.p;
    } else if (c == '\n') {
      EndLine(s);
      ++s.p;
    } else if (s.line_comment) {
      ++s.p;
    } else if (s.block_comment) {
      if (StartsWith(s.p, s.end, "*/")) {
        s.block_comment = false;
        s.p += 2;
      } else {
        ++s.p;
      }
    } else if (s.conditions.Depth() >= 1 && ScanDirectiveBytes(s)) {
      // handled
    } else if (!s.conditions.Active()) {
      ++s.p;
    } else {
      ScanToken(s);
    }
  }
}

void CParser::EndLine(ScanState& s) {
  s.line_comment = false;
  s.include_pending = false;
  s.width = 0;
  Module* module = modules_[current_module_];
  ++module->line_number;
  // A definition goes on when its last word is a backslash: "#define A x \" and then "y" make one
  // body of three words, x, the backslash and y.
  if (s.define_open && macro_being_defined_ >= 0) {
    const Macro& macro = macros_[macro_being_defined_];
    if (macro.word_count > 0 &&
        words_[macro.first_word + macro.word_count - 1].text == c_parser_words::Ids().backslash) {
      return;
    }
  }
  s.define_open = false;
  macro_being_defined_ = -1;
  module->new_line_pending = true;
}

// Inside a condition the directives and comment openers are found by their bytes, in active and
// inactive stretches alike. The whole directive must be there: the text may end anywhere.
bool CParser::ScanDirectiveBytes(ScanState& s) {
  uint32_t length = 0;
  const CDirective directive = MatchDirective(s.p, s.end, &length);
  s.p += length;
  switch (directive) {
    case CDirective::kNone:
      return false;
    case CDirective::kLineComment:
      s.line_comment = true;
      break;
    case CDirective::kBlockComment:
      s.block_comment = true;
      break;
    case CDirective::kElse:
      s.conditions.Else();
      break;
    case CDirective::kEndif:
      s.conditions.EndIf();
      break;
    case CDirective::kIfdef:
    case CDirective::kIfndef:
      PushCondition(s, directive == CDirective::kIfndef, false);
      break;
  }
  return true;
}

// Pushes whether the block is active: for #ifndef of an undefined name `defined` is false and
// `negate` true, which gives true. Without a name, a call from a registered word reports an error
// and opens no condition, while a call from inside a condition pushes an inactive one and skips to
// the line end or an unquoted '{'.
void CParser::PushCondition(ScanState& s, bool negate, bool report_missing) {
  s.SkipBlanks();
  const uint32_t length = IdentifierLength(s.p, s.end);
  if (length > 0) {
    const bool defined = IsDefined(s.p, length);
    s.conditions.Push(defined != negate);
    s.p += length;
    return;
  }
  if (report_missing) {
    SetError(kCParserBadIfdef);
    Error("CParser: #if[n]def expected an identifier");
    return;
  }
  s.conditions.Push(false);
  bool quoted = false;
  while (s.p < s.end && *s.p != '\n' && *s.p != '\r' && (quoted || *s.p != '{')) {
    if (*s.p == '"') quoted = !quoted;
    ++s.p;
  }
}

void CParser::ScanToken(ScanState& s) {
  const uint16_t width = ClampWidth(s.width);
  s.width = 0;
  const char* start = s.p;
  // Numbers come first, so that "-5" is scanned as one; a '-' that starts no number falls through
  // to the registered words.
  if ((*start == '-' || IsDigit(*start)) && ScanNumberToken(s, width)) return;
  uint16_t kind = kTokenNone;
  uint32_t length = 0;
  bool closed = true;
  if (*start == '"') {
    length = ScanString(start, s.end, &closed);
    kind = closed ? kTokenString : kTokenNone;
  } else if (IsLetter(*start)) {
    length = IdentifierLength(start, s.end);
    kind = kTokenIdentifier;
  }
  if (*start != '"') {
    const uint32_t limit = length > 0 ? length : static_cast<uint32_t>(s.end - start);
    uint32_t word_length = 0;
    if (const char* word = MatchWord(start, limit, &word_length)) {
      s.p += word_length;
      HandleRegisteredWord(s, word, word_length, width);
      return;
    }
  }
  // The open string is still emitted, up to where it broke off and with kind kTokenNone, so the
  // scan goes on behind it.
  if (!closed) {
    SetError(kCParserStringNotClosed);
    const Module* module = modules_[current_module_];
    Error("CParser: quoted string not closed on line %d, module %s",
          static_cast<int32_t>(module->line_number), ModuleName(current_module_));
  } else if (length == 0) {
    // A character that starts none of the known lexemes becomes an identifier of length 1, so that
    // the scan moves on.
    length = 1;
    kind = kTokenIdentifier;
  }
  s.p += length;
  EmitToken(s, kind, width, start, length);
}

bool CParser::ScanNumberToken(ScanState& s, uint16_t width) {
  const char* start = s.p;
  bool hex = false;
  const uint32_t length = ScanNumber(start, s.end, &hex);
  if (length == 0) return false;
  const uint16_t kind = hex ? kTokenHexNumber : kTokenNumber;
  // "-5" becomes the words - and 5; the blanks before it count for the sign, and the number gets
  // width 0.
  if (split_negative_numbers_ && *start == '-') {
    EmitToken(s, kTokenWord, width, c_parser_words::Ids().minus, 1);
    EmitToken(s, kind, 0, start + 1, length - 1);
  } else {
    EmitToken(s, kind, width, start, length);
  }
  s.p += length;
  return true;
}

void CParser::HandleRegisteredWord(ScanState& s, const char* word, uint32_t length,
                                   uint16_t width) {
  const CParserWordIds& table = c_parser_words::Ids();
  // The table's own pointers are compared, not the text. #include and #define only set a flag
  // here; the next token that reaches EmitToken is taken as the name.
  if (word == table.line_comment) {
    s.line_comment = true;
  } else if (word == table.block_comment) {
    s.block_comment = true;
  } else if (word == table.include) {
    s.include_pending = true;
  } else if (word == table.define) {
    s.define_open = true;
  } else if (word == table.ifdef || word == table.ifndef) {
    PushCondition(s, word == table.ifndef, true);
  } else if (word == table.line || word == table.file) {
    EmitPositionString(s, word == table.file, width);
  } else {
    AddWord(kTokenWord, width, word, length, true);
  }
}

// __LINE__ and __FILE__ as quoted strings; a long module name is cut.
void CParser::EmitPositionString(ScanState& s, bool file, uint16_t width) {
  char text[kMaxQuotedFileName + 1];
  uint32_t length = 0;
  if (file) {
    const char* name = ModuleName(current_module_);
    // Leaves room for the two quotes: a name of 300 characters is cut to 253, and 255 of the 256
    // bytes are used. The length is passed on, so no NUL is written.
    const uint32_t name_length =
        static_cast<uint32_t>(std::min<size_t>(std::strlen(name), kMaxQuotedFileName - 2));
    text[0] = '"';
    std::memcpy(text + 1, name, name_length);
    text[name_length + 1] = '"';
    length = name_length + 2;
  } else {
    length = static_cast<uint32_t>(
        std::snprintf(text, sizeof(text), "\"%u\"", modules_[current_module_]->line_number));
  }
  EmitToken(s, kTokenString, width, text, length);
}

void CParser::EmitToken(ScanState& s, uint16_t kind, uint16_t width, const char* text,
                        uint32_t length) {
  if (s.include_pending) {
    s.include_pending = false;
    Include(kind, text, length);
  } else if (s.define_open && macro_being_defined_ < 0) {
    // In the module's own store, not the process-wide word table: the name goes with the parser.
    Module* module = modules_[current_module_];
    char* name = module->Reserve(length + 1);
    std::memcpy(name, text, length);
    name[length] = '\0';
    module->position = name + length + 1;
    macro_being_defined_ = AddMacro(name);
  } else {
    AddWord(kind, width, text, length, true);
  }
}

void CParser::Include(uint16_t kind, const char* text, uint32_t length) {
  if (length > 0 && text[0] == '"') {
    ++text;
    --length;
    // The closing quote is there only when the lexer found the string closed; an unclosed name
    // keeps its last character.
    if (kind == kTokenString && length > 0) --length;
  }
  // Sized from the token, so no name is too long to hold.
  std::string name(text, length);
  std::replace(name.begin(), name.end(), '\\', '/');
  const bool known = module_table_.Get(name.c_str()) != nullptr;
  // Known files pass the limits, as repeating their lines opens no file and nests no scan.
  if (!known && (include_depth_ >= kMaxIncludeDepth || included_files_ >= kMaxIncludedFiles)) {
    SetError(kCParserOutOfMemory);
    Error("CParser: includes nest deeper than %u or open more than %u files", kMaxIncludeDepth,
          kMaxIncludedFiles);
    return;
  }
  int32_t result = kCParserIncludeNotFound;
  uint32_t read = 0;
  if (char* source = known ? nullptr : ReadWholeFile(name.c_str(), &read)) {
    const int32_t outer_code = error_code_;
    // Cleared so that `result` tells of the included file alone; on success the outer code is put
    // back, so an earlier error is not lost.
    error_code_ = 0;
    ++included_files_;
    ++include_depth_;
    result = Tokenize(name.c_str(), source, read);
    --include_depth_;
    MemFree(source);
    if (result == 0) error_code_ = outer_code;
  } else if (known) {
    // Tokenized before: its lines again, without reading the file again.
    result = Tokenize(name.c_str(), "", 0);
  }
  if (result != 0) {
    SetError(result);
    Error("Can't find file '%s'", name.c_str());
  }
}

// Without `reset` the file joins the modules, macros and lines already there, an error code left
// from before is still returned, and a name parsed earlier gives its old lines again, whatever the
// file holds now. A file that cannot be opened is told only by the return value, without a call to
// Error.
int32_t CParser::ParseFile(const char* file_name, bool reset) {
  ClearCursor();
  if (reset) Reset();
  uint32_t read = 0;
  char* source = ReadWholeFile(file_name, &read);
  if (source == nullptr) return kCParserIncludeNotFound;
  const int32_t result = Tokenize(file_name, source, read);
  MemFree(source);
  return result;
}

}  // namespace tsr
