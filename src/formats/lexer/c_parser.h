#pragma once
// A lexer for C-like source text (scripts, and text files scripts ask to parse) with a light
// preprocessor: comments are dropped, #include pulls in another file, #define records a macro,
// #ifdef/#ifndef/#else/#endif leave out inactive stretches, and __LINE__/__FILE__ become
// strings. The result is a list of lines, each a run of words.
//
// Keywords and operators live in one process-wide word table (c_parser_words.h); a registered
// word's text pointer is its identity, so callers compare those words by pointer, never by
// text. The lexemes are recognised by c_lexer.h, the condition levels kept by c_preprocessor.h.

#include <cstdint>

#include "formats/lexer/c_parser_arena.h"
#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/strings/dyn_string.h"

namespace tsr {

enum TokenKind : uint16_t {
  kTokenNone = 0,  // end of text, or a string without its closing quote
  kTokenHexNumber = 1,
  kTokenNumber = 2,
  kTokenWord = 3,        // registered keyword or operator; the text is its arena identity
  kTokenString = 4,      // the text without its quotes
  kTokenIdentifier = 5,  // also any single character that starts no other token
  // The text scanner's own kinds.
  kTokenHashWord = 6,
  kTokenDollarWord = 7,
  kTokenOpenBrace = 8,
  kTokenCloseBrace = 9,
};

enum CParserErrorCode : int32_t {
  kCParserOk = 0,
  kCParserIncludeNotFound = 1,
  kCParserStringNotClosed = 5,
  kCParserBadIfdef = 6,
  kCParserOutOfMemory = 7,
};

class CParserErrorListener {
 public:
  virtual ~CParserErrorListener() = default;
  virtual void Report(int32_t code, const char* module_name, int32_t line, const char* message) = 0;
};

class CParser {
 public:
  struct Word {
    const char* text;  // NUL-terminated
    uint16_t kind;     // TokenKind
    uint16_t width;    // whitespace before the word: 1 per space, 3 per tab
  };
  struct Line {
    uint32_t module;
    uint32_t first_word;
    uint16_t line_number;
    uint16_t word_count;
  };
  struct Macro {
    const char* name;  // arena text
    uint32_t first_word;
    uint32_t word_count;
  };

  // With `define_predefined`, each name of the predefined list becomes a macro without words.
  explicit CParser(bool define_predefined = false);
  ~CParser();
  CParser(const CParser&) = delete;
  CParser& operator=(const CParser&) = delete;

  // The process-wide word table; built once, later calls do nothing. Not thread-safe: the
  // first parser or reader builds it before others run.
  static void RegisterScriptKeywords();
  static const char* RegisterWord(const char* word);
  // The arena word the text starts with (ending at an identifier boundary), or null. At most
  // `limit` bytes of `text` are read.
  static const char* MatchWord(const char* text, uint32_t limit, uint32_t* length);
  static IStaticBuffer* WordArena();
  // Adds to the process-wide list of predefined names (up to 32); false when full.
  static bool AddPredefinedName(const char* name);

  // 0 on success, 1 when the file cannot be opened, else the tokenizer's error code.
  int32_t ParseFile(const char* file_name, bool reset);
  // Tokenizes `length` bytes of `text` (no terminator needed) as module `module_name`.
  int32_t Tokenize(const char* module_name, const char* text, uint32_t length);
  // Makes line `index` current; null when there is no such line.
  const Line* SeekLine(uint32_t index);
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Back to the empty state for another file. Macros are forgotten too (their words lived in
  // the word list); predefined names are defined again.
  void Reset();
  bool IsDefined(const char* name, uint32_t length) const;

  const GenericArray<Word>& words() const { return words_; }
  const GenericArray<Line>& lines() const { return lines_; }
  const GenericArray<Macro>& macros() const { return macros_; }
  uint32_t ModuleCount() const { return modules_.Count(); }
  const char* ModuleName(uint32_t index) const;
  int32_t error_code() const { return error_code_; }
  uint32_t error_count() const { return error_count_; }
  bool has_error() const { return error_flag_; }
  // The cursor: null when it is on no line.
  const Line* current_line() const;
  const Word* current_word() const;
  uint32_t word_index() const { return word_index_; }

  void set_error_listener(CParserErrorListener* listener) { listener_ = listener; }
  void set_errors_enabled(bool enabled) { errors_enabled_ = enabled; }
  void set_split_negative_numbers(bool split) { split_negative_numbers_ = split; }

 private:
  struct Module;
  struct ScanState;
  struct ModuleKeyTraits {
    static uint32_t Hash(const DynStringBase& key) { return Hash(key.data()); }
    static uint32_t Hash(const char* key);
    static bool Equal(const DynStringBase& a, const DynStringBase& b) { return Equal(a, b.data()); }
    static bool Equal(const DynStringBase& a, const char* b);
  };

  void ClearCursor();
  void DefinePredefinedNames();
  void AddModule(const char* name, uint32_t length);
  int32_t AddMacro(const char* name);
  void AddWord(uint16_t kind, uint16_t width, const char* text, uint32_t length, bool copy);
  void StartLine();
  bool ReplayMacro(const char* text, uint32_t length);
  const char* StoreText(uint16_t kind, const char* text, uint32_t length);
  void SetError(int32_t code) { error_code_ = code; }
  // False once replay has added kMaxReplayedWords words (reported once).
  bool CountReplayedWord();

  void Scan(ScanState& s);
  bool ScanDirectiveBytes(ScanState& s);
  void ScanToken(ScanState& s);
  bool ScanNumberToken(ScanState& s, uint16_t width);
  void EmitPositionString(ScanState& s, bool file, uint16_t width);
  void HandleRegisteredWord(ScanState& s, const char* word, uint32_t length, uint16_t width);
  void PushCondition(ScanState& s, bool negate, bool report_missing);
  void EndLine(ScanState& s);
  void EmitToken(ScanState& s, uint16_t kind, uint16_t width, const char* text, uint32_t length);
  void Include(uint16_t kind, const char* text, uint32_t length);

  int32_t error_code_ = 0;
  int32_t first_macro_with_words_ = -1;
  CParserErrorListener* listener_ = nullptr;
  HashMap<DynStringBase, uint32_t, ModuleKeyTraits> module_table_;
  GenericArray<Word> words_;
  GenericArray<Module*> modules_;
  GenericArray<Line> lines_;
  uint32_t current_module_ = 0;
  bool errors_enabled_ = true;
  bool split_negative_numbers_ = false;
  bool define_predefined_ = false;
  int32_t macro_being_defined_ = -1;
  GenericArray<Macro> macros_;
  // Macros whose words are being replayed; a macro is not expanded inside itself.
  GenericArray<int32_t> replaying_;
  // Words added by macro replay since the last reset: nested macros can double the text at
  // every level, so replay stops at a bound instead of exhausting memory.
  uint32_t replayed_words_ = 0;
  // Included files nest at most kMaxIncludeDepth deep and one parse opens at most
  // kMaxIncludedFiles of them: a file that names itself under many spellings would otherwise be
  // read again under each, nesting as deep and costing the square of its size.
  static constexpr uint32_t kMaxIncludeDepth = 32;
  static constexpr uint32_t kMaxIncludedFiles = 256;
  uint32_t include_depth_ = 0;
  uint32_t included_files_ = 0;
  bool error_flag_ = false;
  // Kept as indexes: the line and word lists move as they grow, also while an error is
  // reported with the cursor on a line.
  static constexpr uint32_t kNoCursor = UINT32_MAX;
  static constexpr uint32_t kMaxReplayedWords = 1u << 20;
  uint32_t current_line_ = kNoCursor;
  uint32_t current_word_ = kNoCursor;
  uint32_t word_index_ = 0;
  uint32_t error_count_ = 0;
};

}  // namespace tsr
