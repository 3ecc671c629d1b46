/*
 * Turns the raw text of a tag into a regular form that has one blank before each attribute. The
 * text is first cut at blanks, which also cuts quoted values apart. A work stack then glues such
 * pieces together until a value is closed, and cuts again where another attribute follows the
 * closing quote directly.
 */
#include "widgets/text/rich/markup_tokens.h"

#include <algorithm>
#include <cwctype>

namespace tsr {
namespace {

bool StartsWithAsciiLetter(const std::u16string& token) {
  if (token.empty()) return false;
  const auto low = static_cast<unsigned char>(token[0] & 0xFF);
  return (low >= 'A' && low <= 'Z') || (low >= 'a' && low <= 'z');
}

void QuotesToApostrophes(std::u16string& token) {
  std::replace(token.begin(), token.end(), u'"', u'\'');
}

// Counts apostrophes only, so QuotesToApostrophes must have run on the token first.
bool HasValue(const std::u16string& token) {
  return token.find(u'=') != std::u16string::npos &&
         std::count(token.begin(), token.end(), u'\'') >= 2;
}

}  // namespace

void TextSplitAtChar(std::u16string_view text, char16_t separator,
                     std::vector<std::u16string>& out) {
  if (text.empty()) return;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    out.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  out.emplace_back(text.substr(start));
}

std::u16string TrimWhiteSpace(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  // Text that is all white space leaves begin equal to end and gives an empty string.
  return std::u16string(text.substr(begin, end - begin));
}

std::u16string SplitTagTokens(std::u16string_view tag_text) {
  std::vector<std::u16string> tokens;
  TextSplitAtChar(tag_text, u' ', tokens);
  if (tokens.empty()) return std::u16string();
  std::u16string result = tokens[0];
  // Tokens are consumed front to back; a value's trailing remainder is put back in front.
  std::vector<std::u16string> pending(tokens.rbegin(), tokens.rend() - 1);
  while (!pending.empty()) {
    std::u16string token = std::move(pending.back());
    pending.pop_back();
    // Also drops the empty pieces that repeated blanks leave.
    if (!StartsWithAsciiLetter(token)) continue;
    QuotesToApostrophes(token);
    // The blank itself is not restored: src="a b" arrives as two pieces and becomes src='ab'.
    while (!HasValue(token) && !pending.empty()) {
      std::u16string next = std::move(pending.back());
      pending.pop_back();
      QuotesToApostrophes(next);
      token += next;
    }
    const size_t first = token.find(u'\'');
    const size_t second = first == std::u16string::npos ? first : token.find(u'\'', first + 1);
    // For src='ab'w='1' the token keeps src='ab' and w='1' goes back as the next one. The
    // remainder is always shorter than the token, so the loop ends.
    if (second != std::u16string::npos && second + 1 < token.size()) {
      pending.push_back(token.substr(second + 1));
      token.resize(second + 1);
    }
    result += u' ';
    result += token;
  }
  return result;
}

}  // namespace tsr
