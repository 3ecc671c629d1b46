#pragma once
// Gathers the files of a crash report, each named as it will appear in its
// archive: the memory dump on its own, and the game's logs, attached files and
// settings files together. The files are looked at here and read while they are
// packed.

#include <cstdint>

#include "crashreporter/files/file_group.h"
#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/memory/memory_buffer.h"
#include "system/strings/string_view.h"

namespace tsr {

// The archive format holds 32-bit sizes; a larger file cannot be sent.
inline constexpr uint64_t kMaxReportFileSize = 0xFFFFFFFFu;

// True, with the file's size, for a plain file that can be opened, is not empty
// and is small enough to send; a file too large to send is logged.
bool SizeOfFileToSend(StringView path, uint32_t* size);

// The whole file, or empty when it is missing, is not a plain file, is empty,
// cannot be read whole, or is too large to send (which is logged).
ByteBuffer ReadWholeFile(StringView path);

// One blob named with the record's dump file name, standing for the mini-dump;
// the blob is there, empty, even when the dump cannot be sent.
FileGroup CollectDumpFile(ReportInputRecord record);

// A blob for every listed file that can be sent, in list order, then the engine
// and game settings files. Full paths are taken as given and named by their file
// name; other names are found in the logs folder and keep their name.
FileGroup CollectReportFiles(ReportInputRecord record, GenericArray<StringView> names);

}  // namespace tsr
