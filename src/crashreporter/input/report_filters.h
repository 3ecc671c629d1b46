#pragma once
// The tests that decide whether an event is reported at all.

#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/strings/string_view.h"

namespace tsr {

// Exception texts that mark events nobody wants reported; set at start-up.
extern GenericArray<const char*> IgnoredExceptionTexts;

// Only events with a known error type and a backend token are reported.
bool PassesReportGate(const ReportInputRecord& record);

// True when `exception_text` contains an entry of IgnoredExceptionTexts
// (case-sensitive). The whole text is searched, however long it is.
bool ContainsIgnoredText(StringView exception_text);

}  // namespace tsr
