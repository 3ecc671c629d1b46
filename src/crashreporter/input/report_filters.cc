/*
 * Two independent tests on an event: one looks only at the record's error type and token, the
 * other searches an exception text for each entry of a list filled during static initialization.
 */
#include "crashreporter/input/report_filters.h"

#include "system/strings/text.h"

namespace tsr {
namespace {

GenericArray<const char*> MakeIgnoredExceptionTexts() {
  GenericArray<const char*> texts;
  texts.Push("Breakpoint");
  return texts;
}

}  // namespace

GenericArray<const char*> IgnoredExceptionTexts = MakeIgnoredExceptionTexts();

bool PassesReportGate(const ReportInputRecord& record) {
  return record.errorType != ReportErrorType::NONE && !record.backendToken.empty();
}

bool ContainsIgnoredText(StringView exception_text) {
  for (const char* ignored : IgnoredExceptionTexts) {
    const SearchView haystack{exception_text.text, exception_text.length};
    const SearchView needle{ignored, StrLen(ignored)};
    // FindSubstring reports a miss by returning the haystack's length.
    if (FindSubstring(haystack, needle) != haystack.length) return true;
  }
  return false;
}

}  // namespace tsr
