/*
 * Recognises keywords and operators at the start of a text by walking a chain of registered words
 * picked by the first byte. Build creates the arena, registers the script words in order and notes
 * the pointers that the preprocessor and lexer compare against. Everything hangs off one static
 * table, and the word texts, chain nodes and predefined names share its arena. Register and
 * AddPredefinedName build the table on demand; the other functions read it as it stands, so Build
 * has to come before them.
 */
#include "formats/lexer/c_parser_words.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "formats/lexer/c_lexer.h"

namespace tsr::c_parser_words {
namespace {

constexpr uint32_t kWordArenaSize = 8192;
constexpr uint32_t kMaxPredefinedNames = 32;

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

struct WordNode {
  const char* text;
  WordNode* next;
};

// No destructor frees the arena, so word pointers stay usable until the process ends.
struct WordTable {
  IStaticBuffer* arena = nullptr;
  WordNode* chains[256] = {};
  bool built = false;
  CParserWordIds ids;
  const char* predefined[kMaxPredefinedNames] = {};
  uint32_t predefined_count = 0;
};

WordTable& Table() {
  static WordTable table;
  return table;
}

}  // namespace

void Build() {
  WordTable& table = Table();
  if (table.built) return;
  // Set before any word goes in, because Register calls Build again and would otherwise recurse
  // without end.
  table.built = true;
  delete table.arena;
  table.arena = IStaticBuffer::Create(kWordArenaSize);
  std::fill(std::begin(table.chains), std::end(table.chains), nullptr);
  const char* registered[std::size(kScriptWords)];
  for (size_t i = 0; i < std::size(kScriptWords); ++i) registered[i] = Register(kScriptWords[i]);
  // Compares with the literals but returns the arena copy at the same index, since that is the
  // pointer Match hands out. A word not in the list gives null.
  const auto find = [&](const char* word) {
    for (size_t i = 0; i < std::size(kScriptWords); ++i) {
      if (std::strcmp(kScriptWords[i], word) == 0) return registered[i];
    }
    return static_cast<const char*>(nullptr);
  };
  CParserWordIds& ids = table.ids;
  ids.include = find("#include");
  ids.define = find("#define");
  ids.ifdef = find("#ifdef");
  ids.ifndef = find("#ifndef");
  ids.line_comment = find("//");
  ids.block_comment = find("/*");
  ids.minus = find("-");
  ids.backslash = find("\\");
  ids.line = find("__LINE__");
  ids.file = find("__FILE__");
}

// The word joins the tail of its chain and Match takes the first fit, so a later operator loses to
// a prefix already there: with ">>" registered, an added ">>>" is never reached. Registering a
// word twice likewise leaves the second copy unmatched. The word needs at least one character,
// which picks the chain.
const char* Register(const char* word) {
  Build();  // the table's arena; does nothing while the table is being built
  WordTable& table = Table();
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  char* copy = static_cast<char*>(table.arena->AllocCopy(length + 1, word));
  auto* node = static_cast<WordNode*>(table.arena->Alloc(sizeof(WordNode)));
  node->text = copy;
  node->next = nullptr;
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  WordNode** link = &table.chains[static_cast<uint8_t>(word[0])];
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return copy;
}

const char* Match(const char* text, uint32_t limit, uint32_t* length) {
  if (limit == 0) return nullptr;
  // For the text ">= 2", the words ">>=" and ">>" both fail at the second byte, then ">=" fits
  // with length 2 before ">" is tried.
  for (const WordNode* node = Table().chains[static_cast<uint8_t>(text[0])]; node != nullptr;
       node = node->next) {
    const char* word = node->text;
    uint32_t i = 0;
    while (word[i] != '\0' && i < limit && word[i] == text[i]) ++i;
    // Either a byte differed or the limit came first, as when only "whi" is left for "while".
    if (word[i] != '\0') continue;
    // Only a word ending in a letter needs a boundary: "for" is passed over in "foreach", which
    // its own entry then matches, while "+" fits in "+x". The limit counts as a boundary too.
    if (c_lexer::IsLetter(word[i - 1]) && i < limit && c_lexer::IsIdentifierChar(text[i])) {
      continue;
    }
    if (length != nullptr) *length = i;
    return word;
  }
  return nullptr;
}

// Null until the table is built.
IStaticBuffer* Arena() {
  return Table().arena;
}

const CParserWordIds& Ids() {
  return Table().ids;
}

bool AddPredefinedName(const char* name) {
  Build();
  WordTable& table = Table();
  // Tested before interning, so a refused name takes no arena room. The list is not searched for
  // repeats, and a name added twice fills two slots.
  if (table.predefined_count == kMaxPredefinedNames) return false;
  table.predefined[table.predefined_count++] = table.arena->Intern(name);
  return true;
}

uint32_t PredefinedNameCount() {
  return Table().predefined_count;
}

const char* PredefinedName(uint32_t index) {
  const WordTable& table = Table();
  return index < table.predefined_count ? table.predefined[index] : nullptr;
}

}  // namespace tsr::c_parser_words
