/*
 * Defines a search that returns at once, leaving the record unchanged.
 */
#include "crashreporter/amd_dump_search.h"

namespace tsr {

void FindAmdDumpFiles(StringView sourceFolder, StringView targetFolder, ReportInputRecord& record) {
}

}  // namespace tsr
