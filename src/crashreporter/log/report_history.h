#pragma once
// The report history "CrashReports.log" in the game's log folder: one line telling how the
// last crash report ended, for the game to show to the player.

#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

struct StringViewList {
  // True when one of the views has the same length and the same bytes as `text`.
  static bool Contains(const GenericArray<StringView>& list, StringView text);
};

// Cuts `path` after its last '/', '\\' or ':', keeping that character; a text without any
// of them becomes empty.
void StripFileName(DynStringBase* path);

// Writes the history line for `text` ("DISABLED", "CANCELED by user" or the send result)
// when the record is a CRASH with a profile path and "console.log" among its attached
// files. A "Server" run appends; any other mode replaces the file, so it holds only the
// last result. A file that cannot be opened is skipped silently. Control characters in
// `text` are written as spaces, so each call writes exactly one line.
void AppendCrashReportsLog(ReportInputRecord record, DynStringBase text);

}  // namespace tsr
