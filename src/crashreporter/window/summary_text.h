#pragma once
// The text of the summary window: which files a crash report carries and
// which facts about the machine go with them.

#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

// The publisher's privacy-policy page, set when the program is built.
extern const char* const kPrivacyPolicyUrl;

// The path under which a report file is listed: a full path as given, any
// other name inside the logs folder; backslashes shown as '/'.
DynStringBase ShownReportFilePath(StringView logs_path, StringView name);

// The settings files as they are read: the engine settings file under the
// profile's ".save/settings/" folder, the game settings file in the engine
// settings file's folder. Empty names give empty paths.
DynStringBase ShownEngineSettingsPath(const ReportInputRecord& record);
DynStringBase ShownGameSettingsPath(const ReportInputRecord& record);

// The whole summary, as valid UTF-8 without NUL bytes (see SummaryForWindow).
// `record.miniDumpPath` is expected in its '/' form; `file_list` is the list the
// logs archive is made from.
DynStringBase BuildSummaryText(const ReportInputRecord& record,
                               const GenericArray<StringView>& file_list, StringView user_name,
                               StringView computer_name);

// The summary as the window must show it: whole, every character kept (also
// beyond the Basic Multilingual Plane), each invalid byte sequence and each NUL
// shown as U+FFFD. The game hands over names in any encoding (a Latin-1 folder
// name), and the window must not hide what Send sends.
DynStringBase SummaryForWindow(StringView summary);

}  // namespace tsr
