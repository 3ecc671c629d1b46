#pragma once
// An in-place scanner over a writable text buffer: skips blanks and "//" comments, classifies
// the next token by its first character and reads words, strings, numbers, booleans and runs
// of floats. Words and strings are returned as pointers into the buffer, where the scanner
// writes their terminators; the buffer must hold a NUL at `end`.
//
// Registered words come from CParser's word table, which must be built first
// (CParser::RegisterScriptKeywords).

#include <cstdint>

namespace tsr {

class TextScanner {
 public:
  TextScanner(char* text, char* end) : position_(text), end_(end) {}

  char* position() const { return position_; }
  void set_position(char* position) { position_ = position; }
  char* end() const { return end_; }

  // Skips blanks and comments, then gives the next token's TokenKind without consuming it;
  // for a registered word also its arena text and length. 0 at the end of the text.
  uint16_t PeekKind(const char** word = nullptr, uint32_t* length = nullptr);
  // Reads the next token of `kind` (0: as PeekKind decides) and gives its kind, or 0.
  uint16_t ReadToken(const char** text, uint16_t kind = 0);
  // Decimal integer with an optional '-' (wrapping in 32 bits). The character after the digits
  // is consumed; true when that was a blank, a NUL or the end of the text.
  bool ReadIntRaw(int32_t* value);
  bool ReadInt(int32_t* value);
  // A number (non-zero is true), "true" or "false".
  bool ReadBool(bool* value);
  bool ReadFloat(float* value);
  // Up to `count` floats; the number read. A float not followed by a blank is stored but not
  // counted, and ends the run.
  uint32_t ReadFloats(uint32_t count, float* values);
  // To the next line end or unquoted '{', without consuming it.
  void SkipToLineEnd();

 private:
  bool AtEnd() const { return position_ >= end_; }
  void SkipBlanksAndComments();
  // The character that ended a scan (consumed) allows a value to be taken.
  bool EndedCleanly(bool stopped, char stop) const;
  bool ScanFloat(float* value);
  uint16_t ReadHashWord(const char** text);
  uint16_t ReadDelimited();
  uint16_t ReadString(const char** text);
  uint16_t ReadIdentifier(const char** text);

  char* position_;
  char* end_;
};

}  // namespace tsr
