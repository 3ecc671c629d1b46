#pragma once
// Reads the files of a crash report into memory, each named as it will appear in
// its archive: the memory dump on its own, and the game's logs, attached files
// and settings files together.

#include <cstdint>

#include "crashreporter/file_group.h"
#include "crashreporter/input_record.h"
#include "system/containers/generic_array.h"
#include "system/memory/memory_buffer.h"
#include "system/strings/string_view.h"

namespace tsr {

// The archive format holds 32-bit sizes; a larger file cannot be sent.
inline constexpr uint64_t kMaxReportFileSize = 0xFFFFFFFFu;

// The whole file, or empty when it is missing, is not a plain file, is empty,
// cannot be read whole, or is too large to send (which is logged).
ByteBuffer ReadWholeFile(StringView path);

// One blob named with the record's dump file name, holding the mini-dump's bytes;
// the blob is there even when the dump could not be read.
FileGroup CollectDumpFile(ReportInputRecord record);

// A blob for every listed file that gave bytes, in list order, then the engine
// and game settings files. Full paths are read as given and named by their file
// name; other names are read from the logs folder and keep their name.
FileGroup CollectReportFiles(ReportInputRecord record, GenericArray<StringView> names);

}  // namespace tsr
