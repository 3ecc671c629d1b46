#pragma once
// The process-wide word table of the C-like lexer: its keywords and operators, one chain per
// first byte, interned in one arena so that a registered word's text pointer is its identity.
// The container text scanner shares it. Built once, not thread-safe: the first parser or
// reader builds it before others run.

#include <cstdint>

#include "formats/lexer/c_parser_arena.h"

namespace tsr {

// The registered words the preprocessor and the lexer act on, by identity.
struct CParserWordIds {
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
};

namespace c_parser_words {

// Builds the table with the script words; later calls do nothing.
void Build();
// Appends a copy of `word` to its chain; the copy is the word's identity.
const char* Register(const char* word);
// The arena word the text starts with (ending at an identifier boundary), or null. At most
// `limit` bytes of `text` are read.
const char* Match(const char* text, uint32_t limit, uint32_t* length);
IStaticBuffer* Arena();
const CParserWordIds& Ids();

// The process-wide list of predefined names (up to 32), interned in the arena; false when full.
bool AddPredefinedName(const char* name);
uint32_t PredefinedNameCount();
const char* PredefinedName(uint32_t index);

}  // namespace c_parser_words
}  // namespace tsr
