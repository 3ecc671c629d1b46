#pragma once
// LocalizeText: the translation every shown text passes through. "#id" becomes the id's text in
// the current language, "##" a literal '#', and "%1" to "%9" the translated parameters; texts
// looked up from the table get their own "%N" filled in a second pass. The result is UTF-16.
//
//   const char* params[] = {"12"};
//   LocalizeText(out, "#title: %1", &table, params, 1);  // "Score: 12"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/strings/unicode_string.h"

namespace tsr {

class LocalizationTable;

// Translates the UTF-8 `text` (null counts as empty) into `out`, which is emptied first. A
// missing id is logged ("Missing string ID = %s", WARNING, GUI) and kept as '#' and the id. A
// null table finds no id. A parameter met again inside its own expansion, or more than nine
// expansions deep, is inserted as it is written.
void LocalizeText(UnicodeString& out, const char* text, const LocalizationTable* table,
                  const char* const* params, int32_t count);

// Units [begin, end) of a translated text.
struct TextSpan {
  size_t begin;
  size_t end;
};

// LocalizeText for texts where what parameters insert is text, never anything the text means
// (rich-text markup): each insertion is recorded in `inserted`, in order; a parameter's ids are
// translated but its own "%1" to "%9" stay as written, and nothing inserted is expanded again.
void LocalizeTextMarkingParameters(UnicodeString& out, const char* text,
                                   const LocalizationTable* table, const char* const* params,
                                   int32_t count, std::vector<TextSpan>& inserted);

}  // namespace tsr
