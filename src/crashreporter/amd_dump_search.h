#pragma once
// The search for a fresh AMD GPU crash dump and its text companion, copied into
// the game's log folder and attached to the report.

#include "crashreporter/input_record.h"
#include "system/string_view.h"

namespace tsr {

void FindAmdDumpFiles(StringView sourceFolder, StringView targetFolder, ReportInputRecord& record);

}  // namespace tsr
