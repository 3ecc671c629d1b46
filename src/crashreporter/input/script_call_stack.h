#pragma once
// Turns the error text of an input record into the crash report's content: every line
// number and code address becomes a named placeholder in braces, so that the backend
// groups reports of the same fault together, and the replaced values go to variables.

#include "crashreporter/input/input_record.h"

namespace tsr {

// Appends to `content` (normally the record's own crashContent) what the record's error
// text yields. VME texts first get a pass over the script machine's call-stack lines;
// every error type then gets the general pass over what is left. Variable values are
// views into the error text.
void ParseScriptCallStack(CrashContent* content, const ReportInputRecord& record);

}  // namespace tsr
