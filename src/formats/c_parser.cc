/*
 * Turns script source into a flat list of words plus a list of lines that index into it, resolving
 * includes, conditions and macros on the way. ParseFile reads a file and Tokenize opens a module
 * for it; Scan then walks the bytes, and each token ends up as a file to include, the name of a
 * macro, or a word stored by AddWord. An include calls Tokenize again while the outer scan waits,
 * so the current module is saved and put back around it. One word table serves all parsers, and
 * its words are recognised by pointer, not by spelling. Macro bodies sit in the same word list and
 * are added again, word by word, wherever the macro's name turns up.
 */
#include "formats/c_parser.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "system/io/file_stream.h"
#include "system/log/log.h"
#include "system/memory/memory.h"
#include "system/strings/text.h"

namespace tsr {

namespace {

constexpr uint32_t kWordArenaSize = 8192;
constexpr uint32_t kMaxPredefinedNames = 32;
constexpr uint32_t kMaxLineWords = 0xFFFF;
// Counts both quotes, so at most 253 characters of a module name fit between them.
constexpr uint32_t kMaxQuotedFileName = 255;

// Registered in this order, which is also their order within each first-byte chain, so longer
// operators come before their prefixes.
constexpr const char* kScriptWords[] = {
    "#include",  "#define",  "#ifdef",      "#ifndef",  "#else",    "#endif",   "//",
    "/*",        "*/",       "++",          "--",       "<<=",      ">>=",      "<<",
    ">>",        "-=",       "+=",          "*=",       "/=",       "|=",       "^=",
    "<=",        ">=",       "&=",          "!=",       "==",       "||",       "&&",
    "|",         ">",        "<",           "=",        "&",        "^",        "-",
    "+",         "*",        "/",           "(",        ")",        "{",        "}",
    ",",         ";",        "::",          ":",        "[",        "]",        ".",
    "!",         "~",        "%",           "sizeof",   "\\",       "#",        "proto",
    "goto",      "debug",    "typedef",     "continue", "event",    "notnull",  "reference",
    "new",       "thread",   "class",       "enum",     "for",      "foreach",  "while",
    "if",        "extends",  "return",      "func",     "switch",   "case",     "else",
    "break",     "delete",   "static",      "const",    "local",    "volatile", "private",
    "protected", "native",   "owned",       "out",      "inout",    "autoptr",  "auto",
    "ref",       "modded",   "sealed",      "external", "override", "Cast",     "Obsolete",
    "__LINE__",  "__FILE__", "CompileBreak"};

// Node and text both live in the table's arena, so neither is freed on its own.
struct WordNode {
  const char* text;
  WordNode* next;
};

struct WordTable {
  IStaticBuffer* arena = nullptr;
  // Indexed by the first byte of a word, taken as unsigned; within a chain the earlier registered
  // word is tried first.
  WordNode* chains[256] = {};
  // Set before the words are registered, because RegisterWord calls back into
  // RegisterScriptKeywords.
  bool built = false;
  // Identities of the words the tokenizer acts on.
  const char* include = nullptr;
  const char* define = nullptr;
  const char* ifdef = nullptr;
  const char* ifndef = nullptr;
  const char* line_comment = nullptr;
  const char* block_comment = nullptr;
  const char* minus = nullptr;
  const char* backslash = nullptr;
  const char* line = nullptr;
  const char* file = nullptr;
  // Names each parser defines as macros when it is constructed and again on Reset.
  const char* predefined[kMaxPredefinedNames] = {};
  uint32_t predefined_count = 0;
};

WordTable& Table() {
  // A function-local static is built on first use, so a parser constructed during static
  // initialization still finds a ready table.
  static WordTable table;
  return table;
}

// Shared by every parser: errors are reported from one thread at a time.
char g_error_message[4096];

// The underscore counts as a letter, so it may start an identifier and also ends words such as
// __LINE__.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsIdentifierChar(char c) {
  return IsLetter(c) || IsDigit(c);
}

bool StartsWith(const char* p, const char* end, const char* word) {
  // The remaining length is compared first, so memcmp does not read beyond the end of text that
  // need not be NUL-terminated.
  const size_t length = std::strlen(word);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
}

// Gives 0 when the first character is no letter; callers use that to tell identifiers from
// everything else.
uint32_t IdentifierLength(const char* p, const char* end) {
  const char* q = p;
  if (q < end && IsLetter(*q)) {
    while (q < end && IsIdentifierChar(*q)) ++q;
  }
  return static_cast<uint32_t>(q - p);
}

// Length of the number lexeme at `p`, or 0 when the text there is no number.
uint32_t ScanNumber(const char* p, const char* end, bool* hex) {
  const uint32_t available = static_cast<uint32_t>(end - p);
  // A leading minus belongs to the lexeme. An 'x' is taken only directly behind a single leading
  // zero, as in "0x1F" or "-0x1F", which is what `lead` is for.
  uint32_t i = (p[0] == '-') ? 1 : 0;
  const uint32_t lead = i;
  uint32_t before_dot = 0, after_dot = 0, hex_digits = 0;
  bool dot = false, exponent = false;
  *hex = false;
  // For "1.5e-3" the loop counts one digit before the dot and one after it, steps over "e-"
  // together and ends with 6. "12." has no digit after its dot and a lone "-" no digit at all, so
  // both give 0.
  while (i < available) {
    const char c = p[i];
    if (*hex) {
      if (!IsHexDigit(c)) break;
      ++hex_digits;
    } else if (IsDigit(c)) {
      if (!dot && !exponent) ++before_dot;
      if (dot && !exponent) ++after_dot;
    } else if (c == 'x' && i == lead + 1 && p[lead] == '0') {
      *hex = true;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if (c == 'e' && !exponent) {
      exponent = true;
      if (i + 1 < available && p[i + 1] == '-') ++i;
    } else {
      break;
    }
    ++i;
  }
  // An underscore behind the digits rejects the whole number, so "10_a" gives 0, while "10b"
  // simply ends after "10".
  if (i < available && p[i] == '_') return 0;
  if (*hex) return hex_digits > 0 ? i : 0;
  if (before_dot == 0 || (dot && after_dot == 0)) return 0;
  return i;
}

// Characters a preceding backslash carries along while the end of a string is sought: an escaped
// quote must not close it and an escaped line break must not cut it. Letter escapes need no entry,
// since a letter could not end the string anyway.
bool IsStringEscape(char c) {
  return c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '\\' || c == '\t';
}

// Length of the string at `p` (which is a double quote); `closed` tells whether it ended with
// its closing quote or ran into a line end or the end of the text.
uint32_t ScanString(const char* p, const char* end, bool* closed) {
  const uint32_t available = static_cast<uint32_t>(end - p);
  uint32_t i = 1;
  // Starts behind the opening quote. For "a\"b" the backslash and the quote after it are passed in
  // one step, the last quote closes the string, and the length is 6 with both outer quotes.
  while (i < available) {
    const char c = p[i];
    if (c == '\\' && i + 1 < available && IsStringEscape(p[i + 1])) {
      i += 2;
    } else if (c == '"') {
      *closed = true;
      return i + 1;
    } else if (c == '\n' || c == '\r') {
      // The line end is left out of the length, so Scan still meets it and counts the line.
      break;
    } else {
      ++i;
    }
  }
  *closed = false;
  return i;
}

// The whole file through the engine file system, NUL-terminated (MemFree it), or null when it
// cannot be opened.
char* ReadWholeFile(const char* path, uint32_t* length) {
  CFileInputStream stream;
  if (!stream.OpenPath(path, 0)) return nullptr;
  // Capped one below the 32-bit maximum so that the length still fits a uint32_t and there is room
  // for the terminator.
  const uint64_t size = std::min<uint64_t>(stream.GetRemaining(), UINT32_MAX - 1);
  char* source = static_cast<char*>(MemAlloc(size + 1));
  *length = static_cast<uint32_t>(stream.Read(source, size));
  // Placed after the bytes actually read, which may be fewer than were asked for.
  source[*length] = '\0';
  return source;
}

// A word keeps its width in 16 bits; a very wide gap is held at 65535 where a plain cast would
// wrap to a small number.
uint16_t ClampWidth(uint32_t width) {
  return static_cast<uint16_t>(std::min<uint32_t>(width, 0xFFFF));
}

}  // namespace

// A module's text store: word copies live here for the parser's life. A full block is kept and
// a new one chained, so the texts handed out never move.
struct CParser::Module {
  DynStringBase name;
  // Owns the blocks, full ones included; they are freed together with the module.
  GenericArray<char*> blocks;
  // Next free byte of the newest block. Both pointers start null, so the first Reserve allocates.
  char* position = nullptr;
  char* end = nullptr;
  // Smallest size of a new block; a longer text gets a block of its own size.
  uint32_t capacity = 0;
  // Together with end_line, the half-open range of line records that Tokenize copies when the same
  // module is asked for again.
  uint32_t first_line = 0;
  uint32_t end_line = 0;
  // Tells AddWord to open a line record before the next word. Records are made on demand, so a
  // blank line leaves none.
  bool new_line_pending = true;
  uint32_t line_number = 1;

  ~Module() {
    for (char* block : blocks) MemFree(block);
  }
  // Returns room for `size` bytes without claiming it. The caller advances `position` after
  // writing, because decoded text can be shorter than its source.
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

// The state of one Tokenize call. An included file gets its own, so its conditions and comments do
// not carry over into the file that includes it.
struct CParser::ScanState {
  const char* p;
  const char* end;
  // Width of the blanks seen since the last token; the next token takes it and sets it back to
  // zero.
  uint32_t width = 0;
  bool line_comment = false;
  bool block_comment = false;
  // The next emitted token is a file name.
  bool include_pending = false;
  // The next emitted token names a macro, and those after it form the body until the line ends.
  bool define_open = false;
  GenericArray<uint8_t> levels;  // levels[0] is the always-active outer level

  // Zero outside of any condition. Scan checks this before it looks for #else and #endif by bytes,
  // which keeps the outer level from being popped.
  uint32_t Depth() const { return levels.Count() - 1; }
  bool Active() const { return levels[levels.Count() - 1] != 0; }
  void SkipBlanks() {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  }
};

uint32_t CParser::ModuleKeyTraits::Hash(const char* key) {
  // Capitals are folded, so module names that differ only in ASCII case hash alike, and null
  // hashes like the empty name. "Ab" gives 97 * 37 + 98 = 3687. The int8_t cast makes bytes above
  // 127 count the same whether char is signed or not.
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
  WordTable& table = Table();
  if (table.built) return;
  // Must come before the loop: RegisterWord calls this function first, and without the flag the
  // two would call each other without end.
  table.built = true;
  delete table.arena;
  table.arena = IStaticBuffer::Create(kWordArenaSize);
  std::fill(std::begin(table.chains), std::end(table.chains), nullptr);
  // Holds the arena copies in the order of kScriptWords, so that `find` returns the very pointers
  // MatchWord hands out. The comparisons in HandleRegisteredWord rely on that.
  const char* registered[std::size(kScriptWords)];
  for (size_t i = 0; i < std::size(kScriptWords); ++i)
    registered[i] = RegisterWord(kScriptWords[i]);
  const auto find = [&](const char* word) {
    for (size_t i = 0; i < std::size(kScriptWords); ++i) {
      if (std::strcmp(kScriptWords[i], word) == 0) return registered[i];
    }
    return static_cast<const char*>(nullptr);
  };
  table.include = find("#include");
  table.define = find("#define");
  table.ifdef = find("#ifdef");
  table.ifndef = find("#ifndef");
  table.line_comment = find("//");
  table.block_comment = find("/*");
  table.minus = find("-");
  table.backslash = find("\\");
  table.line = find("__LINE__");
  table.file = find("__FILE__");
}

const char* CParser::RegisterWord(const char* word) {
  RegisterScriptKeywords();  // the table's arena; does nothing while the table is being built
  WordTable& table = Table();
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  char* copy = static_cast<char*>(table.arena->AllocCopy(length + 1, word));
  auto* node = static_cast<WordNode*>(table.arena->Alloc(sizeof(WordNode)));
  node->text = copy;
  node->next = nullptr;
  // Walks to the tail and appends, which keeps registration order: "<<=" is tried before "<<", and
  // "<<" before "<".
  WordNode** link = &table.chains[static_cast<uint8_t>(word[0])];
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return copy;
}

// Returns the arena copy of the first word in the chain that fits, so the result can be compared
// by pointer. `limit` is the number of characters that may be read at `text`.
const char* CParser::MatchWord(const char* text, uint32_t limit, uint32_t* length) {
  if (limit == 0) return nullptr;
  for (const WordNode* node = Table().chains[static_cast<uint8_t>(text[0])]; node != nullptr;
       node = node->next) {
    const char* word = node->text;
    uint32_t i = 0;
    while (word[i] != '\0' && i < limit && word[i] == text[i]) ++i;
    if (word[i] != '\0') continue;
    // A word that ends in a letter must not be the start of a longer identifier: for the text
    // "foreach" the word "for" fits three characters but is passed over because an 'e' follows.
    if (IsLetter(word[i - 1]) && i < limit && IsIdentifierChar(text[i])) continue;
    if (length != nullptr) *length = i;
    return word;
  }
  return nullptr;
}

IStaticBuffer* CParser::WordArena() {
  return Table().arena;
}

// Reaches parsers constructed or reset after the call; existing ones keep their macros until then.
// False once all 32 places are taken.
bool CParser::AddPredefinedName(const char* name) {
  RegisterScriptKeywords();
  WordTable& table = Table();
  if (table.predefined_count == kMaxPredefinedNames) return false;
  table.predefined[table.predefined_count++] = table.arena->Intern(name);
  return true;
}

// --- Parser state -----------------------------------------------------------------------------

CParser::CParser(bool define_predefined) : define_predefined_(define_predefined) {
  // Has to run first, since the predefined names are read from the table.
  RegisterScriptKeywords();
  DefinePredefinedNames();
}

CParser::~CParser() {
  Reset();
}

void CParser::DefinePredefinedNames() {
  if (!define_predefined_) return;
  const WordTable& table = Table();
  // Added without words, so #ifdef finds the name while ReplayMacro has nothing to insert for it.
  for (uint32_t i = 0; i < table.predefined_count; ++i) AddMacro(table.predefined[i]);
}

void CParser::ClearCursor() {
  current_line_ = kNoCursor;
  current_word_ = kNoCursor;
  word_index_ = 0;
}

// Null when the cursor is on no line. The pointer leads into the list and should not be kept while
// lines are still being added.
const CParser::Line* CParser::current_line() const {
  return current_line_ < lines_.Count() ? &lines_[current_line_] : nullptr;
}

const CParser::Word* CParser::current_word() const {
  return current_word_ < words_.Count() ? &words_[current_word_] : nullptr;
}

void CParser::Reset() {
  // Deleting the modules frees the copied texts, so the words pointing to them are cleared as
  // well. Registered words live in the shared arena and stay.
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
  // The budget for replayed words covers everything parsed since the last Reset, not a single
  // file.
  replayed_words_ = 0;
  first_macro_with_words_ = -1;
  macro_being_defined_ = -1;
  // Comes last because it refills the macro list cleared above.
  DefinePredefinedNames();
}

const char* CParser::ModuleName(uint32_t index) const {
  const char* name = index < modules_.Count() ? modules_[index]->name.data() : nullptr;
  return name ? name : "";
}

// Compares by length because `name` usually points into source text, where no terminator follows
// the identifier.
bool CParser::IsDefined(const char* name, uint32_t length) const {
  for (const Macro& macro : macros_) {
    if (std::strlen(macro.name) == length && std::memcmp(macro.name, name, length) == 0) {
      return true;
    }
  }
  return false;
}

// Moves the cursor to the first word of the line. An index out of range returns null and leaves
// the cursor where it was.
const CParser::Line* CParser::SeekLine(uint32_t index) {
  if (index >= lines_.Count()) return nullptr;
  current_line_ = index;
  current_word_ = lines_[index].first_word;
  word_index_ = 0;
  return &lines_[index];
}

void CParser::Error(const char* format, ...) {
  // Flagged and counted even when reporting is switched off, so a silent parse can still be
  // checked for errors.
  error_flag_ = true;
  ++error_count_;
  if (!errors_enabled_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(g_error_message, sizeof(g_error_message), format, arguments);
  va_end(arguments);
  // With a cursor the message carries the position of its line. Without one, the listener is given
  // the last added module and the line that module has reached.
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
  // Half as much again as the source, but at least 4000 bytes: a source of 10000 bytes gives
  // 15000, one of 1000 gives 4000. The product is formed in 64 bits so it cannot wrap for a large
  // file.
  module->capacity = static_cast<uint32_t>(
      std::min<uint64_t>(std::max<uint64_t>(4000, uint64_t{3} * length / 2), UINT32_MAX));
  module->first_line = lines_.Count();
  module->end_line = lines_.Count();
  modules_.Push(module);
  current_module_ = modules_.Count() - 1;
  // Keeps a macro still open in the including file from collecting words of the new module.
  macro_being_defined_ = -1;
  // Entered before the text is scanned, so a file that includes itself is found as known and its
  // scan does not start over.
  module_table_.Insert(DynStringBase(name), current_module_);
}

// Returns the index of the macro, the present one if the name is already known. The name is kept
// as a pointer, so callers pass interned text.
int32_t CParser::AddMacro(const char* name) {
  for (uint32_t i = 0; i < macros_.Count(); ++i) {
    if (std::strcmp(macros_[i].name, name) == 0) return static_cast<int32_t>(i);
  }
  // The body starts at the next word pushed; the macro's name itself is not stored as a word here.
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

// Bounds the total growth through macros. Nesting alone ends by itself but can still multiply: ten
// macros that each name the previous one twice already give about a thousand words.
bool CParser::CountReplayedWord() {
  if (replayed_words_ < kMaxReplayedWords) {
    ++replayed_words_;
    return true;
  }
  if (replayed_words_ == kMaxReplayedWords) {
    // Steps one beyond the limit, so later calls match neither test and return false without
    // another message.
    ++replayed_words_;  // reported once
    SetError(kCParserOutOfMemory);
    Error("CParser: macro expansion exceeds %u words", kMaxReplayedWords);
  }
  return false;
}

bool CParser::ReplayMacro(const char* text, uint32_t length) {
  // Negative until some macro has a body, which spares the search for each identifier of a text
  // without macros.
  if (first_macro_with_words_ < 0) return false;
  for (uint32_t m = static_cast<uint32_t>(first_macro_with_words_); m < macros_.Count(); ++m) {
    const Macro macro = macros_[m];
    if (macro.word_count == 0 || std::strlen(macro.name) != length ||
        std::memcmp(macro.name, text, length) != 0) {
      continue;
    }
    // A macro does not expand inside itself, so self-reference cannot recurse without end.
    const int32_t id = static_cast<int32_t>(m);
    // The name then stays an ordinary word; with "#define A A" the inner A is just stored.
    if (id == macro_being_defined_ ||
        std::find(replaying_.begin(), replaying_.end(), id) != replaying_.end()) {
      return false;
    }
    replaying_.Push(id);
    for (uint32_t i = 0; i < macro.word_count; ++i) {
      if (!CountReplayedWord()) break;
      const Word word = words_[macro.first_word + i];  // the list may move while we add
      // A backslash in the body stands for a line break, so a macro written over several lines is
      // replayed as several lines. The pointer comparison works because AddWord stores registered
      // words without copying them.
      if (word.text == Table().backslash) {
        modules_[current_module_]->new_line_pending = true;
      } else {
        // Goes through AddWord again so that macros named in the body expand too. The text is
        // already stored, hence no second copy.
        AddWord(word.kind, word.width, word.text, static_cast<uint32_t>(std::strlen(word.text)),
                false);
      }
    }
    replaying_.PopBack();
    return true;
  }
  return false;
}

const char* CParser::StoreText(uint16_t kind, const char* text, uint32_t length) {
  // Only a closed string has the string kind, so there is a quote at both ends to take off.
  if (kind == kTokenString && length >= 2) {
    ++text;
    length -= 2;
  }
  // Decoding never lengthens the text, so the source length plus a terminator is enough. The five
  // characters a\t"b between quotes, for instance, shrink to a, tab, quote and b.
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
      // A backslash with nothing behind it is dropped.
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
  // May open a line record before anything is stored, since the record notes the index of the next
  // word as its first.
  if (module->new_line_pending || line_full) StartLine();
  // The macro's words go in ahead of the name, which is stored as well: after "#define A 1 2" the
  // line "x A" holds x, 1, 2, A.
  if (kind == kTokenIdentifier) ReplayMacro(text, length);
  // Arena text outlives the parser and is used in place. The terminator check matters because a
  // stored word has no length of its own and must end where the token ends.
  const bool keep = !copy || (WordArena()->Contains(text) && text[length] == '\0');
  words_.Push(Word{keep ? text : StoreText(kind, text, length), kind, width});
  // Body words are counted for the macro and not for the line, so walking the words of a line does
  // not run into the definition.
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
      // Copied out first, as Push may move the list the line is read from.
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
  s.levels.Push(1);
  Scan(s);
  current_module_ = outer_module;
  // Goes to the first line of the whole list, which may belong to a module parsed earlier.
  if (lines_.Count() > 0) SeekLine(0);
  return error_code_;
}

void CParser::Scan(ScanState& s) {
  // The order of the tests matters. Line ends come before the comment tests, so lines are counted
  // inside block comments and a line comment can end; inactive text is skipped only after
  // directives were looked for, or its #endif would be missed.
  while (s.p < s.end) {
    const char c = *s.p;
    if (c == ' ' || c == '\t') {
      // A tab counts as three blanks, so a tab and two spaces give a width of 5.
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
    } else if (s.Depth() >= 1 && ScanDirectiveBytes(s)) {
      // handled
    } else if (!s.Active()) {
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
  // A macro whose last word is a backslash goes on in the next line: the definition stays open and
  // no new line record is requested, though the line number has already advanced.
  if (s.define_open && macro_being_defined_ >= 0) {
    const Macro& macro = macros_[macro_being_defined_];
    if (macro.word_count > 0 &&
        words_[macro.first_word + macro.word_count - 1].text == Table().backslash) {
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
  if (StartsWith(s.p, s.end, "//")) {
    s.line_comment = true;
    s.p += 2;
  } else if (StartsWith(s.p, s.end, "/*")) {
    s.block_comment = true;
    s.p += 2;
  } else if (StartsWith(s.p, s.end, "#else")) {
    const uint32_t depth = s.Depth();
    // The other branch is active only when the enclosing level is. Levels 1,0 become 1,1, but
    // 1,0,0 stay as they are, because the condition lies in skipped text.
    s.levels[depth] = s.levels[depth - 1] && !s.levels[depth];
    s.p += 5;
  } else if (StartsWith(s.p, s.end, "#endif")) {
    s.levels.PopBack();
    s.p += 6;
  } else if (StartsWith(s.p, s.end, "#ifdef")) {
    s.p += 6;
    PushCondition(s, false, false);
  } else if (StartsWith(s.p, s.end, "#ifndef")) {
    s.p += 7;
    PushCondition(s, true, false);
  } else {
    return false;
  }
  return true;
}

void CParser::PushCondition(ScanState& s, bool negate, bool report_missing) {
  s.SkipBlanks();
  const uint32_t length = IdentifierLength(s.p, s.end);
  if (length > 0) {
    const bool defined = IsDefined(s.p, length);
    // A level is pushed even inside inactive text, where it is inactive too, so that each #endif
    // closes its own condition.
    s.levels.Push(s.Active() && (defined != negate));
    s.p += length;
    return;
  }
  // Reached from the word table, outside of any condition: the error is reported and no level is
  // opened.
  if (report_missing) {
    SetError(kCParserBadIfdef);
    Error("CParser: #if[n]def expected an identifier");
    return;
  }
  // Inside another condition the nameless one counts as false. The rest of the line is passed over
  // up to an opening brace outside quotes.
  s.levels.Push(0);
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
  // Numbers are tried before words, so "-5" is one token; a minus without digits comes back as no
  // number and is then found in the word table.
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
    // An identifier is matched within its own length, while an operator may look ahead to the end
    // of the text, since its length is not known yet.
    const uint32_t limit = length > 0 ? length : static_cast<uint32_t>(s.end - start);
    uint32_t word_length = 0;
    if (const char* word = MatchWord(start, limit, &word_length)) {
      // Advanced before the word is handled, because a condition reads its name from this position
      // onward.
      s.p += word_length;
      HandleRegisteredWord(s, word, word_length, width);
      return;
    }
  }
  if (!closed) {
    SetError(kCParserStringNotClosed);
    const Module* module = modules_[current_module_];
    Error("CParser: quoted string not closed on line %d, module %s",
          static_cast<int32_t>(module->line_number), ModuleName(current_module_));
  } else if (length == 0) {
    // An unknown character becomes a token of its own, which guarantees that the scan moves on.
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
  // "-12" then gives the word "-" carrying the blank width and the number "12" with width 0, so
  // that the gap is not counted twice.
  if (split_negative_numbers_ && *start == '-') {
    EmitToken(s, kTokenWord, width, Table().minus, 1);
    EmitToken(s, kind, 0, start + 1, length - 1);
  } else {
    EmitToken(s, kind, width, start, length);
  }
  s.p += length;
  return true;
}

void CParser::HandleRegisteredWord(ScanState& s, const char* word, uint32_t length,
                                   uint16_t width) {
  const WordTable& table = Table();
  // Comparing pointers is enough, as `word` is the arena copy returned by MatchWord. Words without
  // a role here go straight to AddWord, so they neither serve as an include's file name nor name a
  // macro.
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
    const uint32_t name_length =
        static_cast<uint32_t>(std::min<size_t>(std::strlen(name), kMaxQuotedFileName - 2));
    // No terminator is written; the length passed on marks the end, and the quotes come off again
    // in StoreText.
    text[0] = '"';
    std::memcpy(text + 1, name, name_length);
    text[name_length + 1] = '"';
    length = name_length + 2;
  } else {
    // In a macro body this is the line of the definition, since the body is tokenized once and
    // only its words are replayed.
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
    IStaticBuffer* arena = WordArena();
    // Interned because the macro outlives the source buffer, which is freed after the scan.
    const char* name = length > 0 ? arena->Intern(text, length) : arena->EmptyText();
    macro_being_defined_ = AddMacro(name);
  } else {
    AddWord(kind, width, text, length, true);
  }
}

void CParser::Include(uint16_t kind, const char* text, uint32_t length) {
  if (length > 0 && text[0] == '"') {
    ++text;
    --length;
    // An unclosed name has only its opening quote, so nothing is cut from its end.
    if (kind == kTokenString && length > 0) --length;
  }
  // Sized from the token, so no name is too long to hold.
  std::string name(text, length);
  // Both spellings of a path thus lead to the same module name.
  std::replace(name.begin(), name.end(), '\\', '/');
  int32_t result = kCParserIncludeNotFound;
  uint32_t read = 0;
  if (char* source = ReadWholeFile(name.c_str(), &read)) {
    // Cleared so that the result reflects the included file alone; the outer code is put back when
    // that file gave no error.
    const int32_t outer_code = error_code_;
    error_code_ = 0;
    result = Tokenize(name.c_str(), source, read);
    // Words do not point into the source, because AddWord copied what was not already in the
    // arena.
    MemFree(source);
    if (result == 0) error_code_ = outer_code;
  }
  if (result != 0) {
    SetError(result);
    Error("Can't find file '%s'", name.c_str());
  }
}

int32_t CParser::ParseFile(const char* file_name, bool reset) {
  ClearCursor();
  // Without a reset the lines are appended to those of earlier files, and macros defined there
  // still apply.
  if (reset) Reset();
  uint32_t read = 0;
  char* source = ReadWholeFile(file_name, &read);
  if (source == nullptr) return kCParserIncludeNotFound;
  const int32_t result = Tokenize(file_name, source, read);
  MemFree(source);
  return result;
}

}  // namespace tsr
