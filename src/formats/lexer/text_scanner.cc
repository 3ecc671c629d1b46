/*
 * Turns a writable character buffer into tokens and values by moving one shared pointer,
 * position_, forward. PeekKind skips blanks and comments and classifies what follows; ReadToken
 * dispatches on that kind to the code that consumes the token. Strings, identifiers and number
 * tokens get a NUL written into the buffer, so the text changes as it is read, while the integer
 * and float parsers leave it as it is. ReadInt and ReadBool go through PeekKind, whereas ReadFloat
 * and ReadFloats skip blanks themselves and share ScanFloat.
 */
#include "formats/lexer/text_scanner.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "formats/lexer/c_parser.h"

namespace tsr {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr double kFractionPowers[] = {1e-1, 1e-2, 1e-3, 1e-4,  1e-5, 1e-6,
                                      1e-7, 1e-8, 1e-9, 1e-10, 1e-11};
constexpr int32_t kExponentBound = 100000;  // far beyond any float, and no int overflow

double FractionPower(uint32_t k) {
  // `k` counts fraction digits from 1, so the table covers eleven digits and pow takes over from
  // the twelfth; a `k` of 0 would index outside the table.
  if (k <= std::size(kFractionPowers)) return kFractionPowers[k - 1];
  return std::pow(10.0f, -static_cast<float>(k));
}

float ToFloat(double value) {
  // Converting a double beyond float's range is undefined in C++, so such values become infinities
  // before the cast.
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

}  // namespace

bool TextScanner::EndedCleanly(bool stopped, char stop) const {
  return !stopped || stop == '\0' || IsBlank(stop);
}

void TextScanner::SkipBlanksAndComments() {
  while (!AtEnd()) {
    if (IsBlank(*position_)) {
      ++position_;
    } else if (*position_ == '/' && position_ + 1 < end_ && position_[1] == '/') {
      // The line end is left unread here; the blank branch takes it on the next round.
      position_ += 2;
      while (!AtEnd() && *position_ != '\r' && *position_ != '\n') ++position_;
    } else {
      break;
    }
  }
}

uint16_t TextScanner::PeekKind(const char** word, uint32_t* length) {
  SkipBlanksAndComments();
  if (AtEnd()) return kTokenNone;
  const char c = *position_;
  if (IsAsciiDigit(c) || c == '-' || c == '.') return kTokenNumber;
  if (c == '{') return kTokenOpenBrace;
  if (c == '}') return kTokenCloseBrace;
  if (c == '#') return kTokenHashWord;
  if (c == '$') return kTokenDollarWord;
  if (c == '"') return kTokenString;
  // Only a first character that none of the checks above claims gets here, and a registered word
  // wins over a plain identifier.
  uint32_t word_length = 0;
  if (const char* registered =
          CParser::MatchWord(position_, static_cast<uint32_t>(end_ - position_), &word_length)) {
    if (word != nullptr) *word = registered;
    if (length != nullptr) *length = word_length;
    return kTokenWord;
  }
  if (IsWordStart(c)) return kTokenIdentifier;
  return kTokenNone;
}

uint16_t TextScanner::ReadToken(const char** text, uint16_t kind) {
  SkipBlanksAndComments();
  if (AtEnd()) return kTokenNone;
  // A caller that passes a kind skips the classification, so the kind must fit the character at
  // position_: ReadString, for one, steps over the opening quote without looking at it.
  if (kind == kTokenNone) kind = PeekKind();
  switch (kind) {
    case kTokenNumber:
      *text = position_;
      return ReadDelimited();
    case kTokenWord: {
      uint32_t length = 0;
      const char* word =
          CParser::MatchWord(position_, static_cast<uint32_t>(end_ - position_), &length);
      if (word == nullptr) return kTokenNone;
      *text = word;
      position_ += length;
      return kTokenWord;
    }
    case kTokenString:
      return ReadString(text);
    case kTokenIdentifier:
      return ReadIdentifier(text);
    case kTokenHashWord:
      return ReadHashWord(text);
    case kTokenDollarWord:
      ++position_;
      ReadToken(text, kTokenIdentifier);
      return kTokenDollarWord;
    case kTokenOpenBrace:
    case kTokenCloseBrace:
      *text = CParser::MatchWord(position_, 1, nullptr);
      ++position_;
      return kind;
    default:
      return kTokenNone;
  }
}

// '#' and an identifier. A run of '#' reads as nested hash words would (only the innermost can
// be one, so the whole is none), but in a loop: a long run must not exhaust the stack.
uint16_t TextScanner::ReadHashWord(const char** text) {
  uint32_t hashes = 0;
  uint16_t kind = kTokenHashWord;
  while (kind == kTokenHashWord) {
    ++position_;
    ++hashes;
    // PeekKind skips blanks, so "# name" reads like "#name".
    kind = PeekKind();
  }
  if (kind == kTokenNone) return kTokenNone;
  // The token after a run of several '#' is read and consumed too, although the result is then
  // kTokenNone.
  const uint16_t inner = ReadToken(text, kind);
  return hashes == 1 && inner == kTokenIdentifier ? kTokenHashWord : kTokenNone;
}

// A number token runs to the next blank, which becomes its terminator.
uint16_t TextScanner::ReadDelimited() {
  while (!AtEnd() && !IsBlank(*position_)) ++position_;
  // At the end of the text nothing is written, since the NUL at end_ already terminates the token.
  if (!AtEnd()) *position_++ = '\0';
  return kTokenNumber;
}

uint16_t TextScanner::ReadString(const char** text) {
  char* const start = position_ + 1;
  char* out = start;
  char* in = start;
  bool after_backslash = false;
  // The text is compacted in place: `out` never passes `in`, so no unread character is
  // overwritten. For a\"b the backslash is copied first and the quote then steps back over it,
  // which leaves a"b. Without a closing quote the string ends at the newline or at the end of the
  // text.
  while (in < end_ && *in != '\n') {
    const char c = *in;
    if (c == '"' && !after_backslash) break;
    if (c == '"') --out;  // an escaped quote loses its backslash
    after_backslash = (c == '\\');
    *out++ = c;
    ++in;
  }
  position_ = in < end_ ? in + 1 : in;
  *out = '\0';
  *text = start;
  return kTokenString;
}

uint16_t TextScanner::ReadIdentifier(const char** text) {
  *text = position_;
  while (!AtEnd() && (IsWordStart(*position_) || IsAsciiDigit(*position_))) ++position_;
  // The terminator overwrites the character after the identifier, so that character is consumed as
  // well and the next read starts behind it.
  if (!AtEnd()) *position_++ = '\0';
  return kTokenIdentifier;
}

bool TextScanner::ReadIntRaw(int32_t* value) {
  SkipBlanksAndComments();
  if (AtEnd()) return false;
  const bool negative = *position_ == '-';
  if (negative) ++position_;
  // Unsigned arithmetic wraps without undefined behaviour: "4294967297" gives 1, and "-2147483648"
  // reaches the lowest int32_t through 0u - magnitude.
  uint32_t magnitude = 0;
  while (!AtEnd() && IsAsciiDigit(*position_)) {
    magnitude = magnitude * 10 + static_cast<uint32_t>(*position_ - '0');
    ++position_;
  }
  const bool stopped = !AtEnd();
  const char stop = stopped ? *position_++ : '\0';
  *value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return EndedCleanly(stopped, stop);
}

bool TextScanner::ReadInt(int32_t* value) {
  if (PeekKind() != kTokenNumber) return false;
  // The result is dropped, so how the number ended does not matter here: "12abc" gives 12 and
  // true, with the 'a' consumed.
  ReadIntRaw(value);
  return true;
}

bool TextScanner::ReadBool(bool* value) {
  if (PeekKind() == kTokenNumber) {
    int32_t number = 0;
    ReadIntRaw(&number);
    *value = number != 0;
    return true;
  }
  const size_t left = static_cast<size_t>(end_ - position_);
  // PeekKind has left position_ on the first character of the token, and the length tests keep
  // memcmp within the text.
  if (left >= 4 && std::memcmp(position_, "true", 4) == 0) {
    *value = true;
    position_ += 4;
    return true;
  }
  if (left >= 5 && std::memcmp(position_, "false", 5) == 0) {
    *value = false;
    position_ += 5;
    return true;
  }
  return false;
}

// Goes character by character, with flags for the part of the number it is in. "-1.5e-3" builds 1,
// then 1.5, then an exponent of 3 with its sign flag, and ends as -0.0015. The caller must make
// sure that text is left, since the first character is read unchecked.
bool TextScanner::ScanFloat(float* value) {
  const bool negative = *position_ == '-';
  if (negative) ++position_;
  double mantissa = 0;
  uint32_t fraction_digits = 0;
  int32_t exponent = 0;
  bool fraction = false, has_exponent = false, exponent_negative = false, exponent_digits = false;
  bool stopped = false;
  char stop = '\0';
  while (!AtEnd()) {
    const char c = *position_++;
    if (IsAsciiDigit(c)) {
      const int32_t digit = c - '0';
      if (has_exponent) {
        exponent = std::min(exponent * 10 + digit, kExponentBound);
        exponent_digits = true;
      } else if (fraction) {
        mantissa += digit * FractionPower(++fraction_digits);
      } else {
        mantissa = mantissa * 10 + digit;
      }
    } else if (c == '.' && !fraction && !has_exponent) {
      fraction = true;
    } else if (c == 'e' && !has_exponent) {
      has_exponent = true;
    } else if (c == '-' && has_exponent && !exponent_negative && !exponent_digits) {
      exponent_negative = true;
    } else {
      // The character that ended the number is already consumed, so it is kept for EndedCleanly.
      stopped = true;
      stop = c;
      break;
    }
  }
  if (negative) mantissa = -mantissa;
  // An exponent scales the mantissa by its power of ten, as in C's own number texts.
  if (has_exponent && mantissa != 0) {
    // A zero mantissa must not get here: for "0e999" pow gives infinity, and zero times infinity
    // is NaN.
    mantissa *= std::pow(10.0, exponent_negative ? -exponent : exponent);
  }
  *value = ToFloat(mantissa);
  return EndedCleanly(stopped, stop);
}

bool TextScanner::ReadFloat(float* value) {
  SkipBlanksAndComments();
  if (AtEnd()) return false;
  return ScanFloat(value);
}

uint32_t TextScanner::ReadFloats(uint32_t count, float* values) {
  for (uint32_t i = 0; i < count; ++i) {
    SkipBlanksAndComments();
    // With "1 2 3}" and a `count` of 4 this returns 2: the 3 is stored in values[2], but the '}'
    // behind it ends the run and is consumed.
    if (AtEnd() || !ScanFloat(&values[i])) return i;
  }
  return count;
}

void TextScanner::SkipToLineEnd() {
  // Braces between quotes do not stop the scan: in the line a "{" { it stops at the second brace.
  bool quoted = false;
  while (!AtEnd() && *position_ != '\r' && *position_ != '\n' && (quoted || *position_ != '{')) {
    if (*position_ == '"') quoted = !quoted;
    ++position_;
  }
}

}  // namespace tsr
