/*
 * Builds the plain text that lists what a crash report carries: a privacy notice, the file paths
 * on tab-indented lines, the machine facts, then the exception and an optional error text. The
 * Append helpers add to one string handed down by reference, so a helper that rewrites text must
 * first note where its own part starts. The single-path functions use the same helpers as
 * BuildSummaryText, so both join paths by the same rules. Only BuildSummaryText passes its result
 * through SummaryForWindow; a single path keeps its bytes as given, apart from the slashes.
 */
#include "crashreporter/window/summary_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "crashreporter/input/report_path.h"
#include "system/strings/utf.h"

namespace tsr {

#ifndef TSR_PRIVACY_POLICY_URL
#define TSR_PRIVACY_POLICY_URL "https://privacy.example.com/"
#endif
const char* const kPrivacyPolicyUrl = TSR_PRIVACY_POLICY_URL;

namespace {

// The summary is built in a std::string, which grows geometrically: thousands
// of attached names must not turn each append into a copy of the whole text.
using SummaryBuilder = std::string;

// False for an empty folder, so joining "" and "a.log" gives "/a.log".
bool EndsWithSlash(StringView folder) {
  return !folder.empty() && IsSlash(folder.text[folder.length - 1]);
}

// Only names that look like a path are tested: "./x", "/x", "\\x", or one
// whose first ':' starts a drive path ("C:\\x").
bool LooksLikePath(StringView name) {
  // Reads the first byte unchecked: the name must not be empty, which IsAbsolute tests before it
  // calls.
  const char first = name.text[0];
  if (first == '.' || IsSlash(first)) return true;
  const uint32_t colon = name.FindChar(':');
  // The length tests keep the read after the colon inside the view: "C:" stops at the length,
  // "a:b" fails because 'b' is no slash.
  return name.length >= 3 && colon != StringView::kNotFound && colon + 1 < name.length &&
         IsSlash(name.text[colon + 1]);
}

// Decides whether a name is listed as given. "/x", "C:\\x" and "./x" pass, the last because its
// second character is a slash. "../x" looks like a path but has '.' in second place, so it is
// joined to the logs folder, as is "ab:/x", whose colon comes too late.
bool IsAbsolute(StringView name) {
  if (name.empty() || !LooksLikePath(name)) return false;
  if (IsSlash(name.text[0])) return true;
  return name.length > 1 && (IsSlash(name.text[1]) || name.text[1] == ':');
}

// Converts only the part appended here, from `start` on. Working on bytes is fine for UTF-8, where
// a backslash byte never occurs inside a longer sequence.
void AppendWithSlashes(SummaryBuilder& out, StringView text) {
  const size_t start = out.size();
  out.append(text.sv());
  for (size_t i = start; i < out.size(); ++i) {
    if (out[i] == '\\') out[i] = '/';
  }
}

void AppendJoinedShown(SummaryBuilder& out, StringView folder, StringView name) {
  AppendWithSlashes(out, folder);
  if (!EndsWithSlash(folder)) out.push_back('/');
  AppendWithSlashes(out, name);
}

void AppendShownFilePath(SummaryBuilder& out, StringView logs_path, StringView name) {
  if (IsAbsolute(name)) {
    AppendWithSlashes(out, name);
  } else {
    AppendJoinedShown(out, logs_path, name);
  }
}

// No slash is added between kSettingsFolder and the file name, so the constant has to end in one.
// Profile "/p" and name "engine.cfg" give "/p/.save/settings/engine.cfg".
void AppendEngineSettingsPath(SummaryBuilder& out, const ReportInputRecord& record) {
  AppendJoinedShown(out, record.profilePath, kSettingsFolder);
  AppendWithSlashes(out, record.engineSettingsPath);
}

// The game settings file sits beside the engine settings file, so a folder in
// the engine settings name carries over.
void AppendGameSettingsPath(SummaryBuilder& out, const ReportInputRecord& record) {
  // Marks where this path begins, because `out` may already hold earlier lines that the cut below
  // must not reach.
  const size_t start = out.size();
  AppendEngineSettingsPath(out, record);
  // Walks back to just after the last '/' or ':' and cuts there. With engine name "sub/engine.cfg"
  // and game name "game.cfg", the text ends in "sub/" after the cut and in "sub/game.cfg" at the
  // end. An empty engine name leaves the settings folder whole.
  size_t keep = out.size();
  while (keep > start && out[keep - 1] != '/' && out[keep - 1] != ':') --keep;
  out.resize(keep);
  AppendWithSlashes(out, record.gameSettingsPath);
}

void AppendLine(SummaryBuilder& out, StringView label, StringView value) {
  out.append(label.sv());
  out.append(value.sv());
  out.push_back('\n');
}

// For short numeric pieces only; strings of free length are appended directly. snprintf returns
// the length it wanted, not what it wrote, so the count is capped at 63 to stay inside `line`. A
// negative result appends nothing.
template <typename... Args>
void AppendFormat(SummaryBuilder& out, const char* format, Args... args) {
  char line[64];
  const int length = std::snprintf(line, sizeof(line), format, args...);
  if (length > 0) out.append(line, std::min<size_t>(length, sizeof(line) - 1));
}

// Output devices count here although they are not printed: a record that has only them still gets
// the GPU lines, with empty values.
bool HasRenderInfo(const RenderInfo& render) {
  return !render.gpu.empty() || render.vram != 0 || !render.driverVersion.empty() ||
         !render.driverVersionDate.empty() || !render.outputDevices.IsEmpty();
}

void AppendFileLines(SummaryBuilder& out, const ReportInputRecord& record,
                     const GenericArray<StringView>& file_list) {
  for (const StringView& name : file_list) {
    out.push_back('\t');
    AppendShownFilePath(out, record.logsPath, name);
    out.push_back('\n');
  }
  if (!record.engineSettingsPath.empty()) {
    out.push_back('\t');
    AppendEngineSettingsPath(out, record);
    out.push_back('\n');
  }
  if (!record.gameSettingsPath.empty()) {
    out.push_back('\t');
    AppendGameSettingsPath(out, record);
    out.push_back('\n');
  }
  // Unlike the settings files, the dump is listed without a test for an empty name, and its
  // slashes are not converted.
  AppendLine(out, "\t", record.miniDumpPath);
}

void AppendMachineLines(SummaryBuilder& out, const ReportInputRecord& record, StringView user_name,
                        StringView computer_name) {
  AppendLine(out, "User: ", user_name);
  AppendLine(out, "Computer: ", computer_name);
  AppendLine(out, "Mode: ", record.mode);
  // The build number becomes the last part of the version: text "1.2" and build 345 give "Version:
  // 1.2.345".
  out.append("Version: ");
  out.append(record.versionText.sv());
  AppendFormat(out, ".%u\n", static_cast<uint32_t>(record.build));
  AppendLine(out, "Command line: ", record.commandLine);
  out.append("\nOS: Linux\n");
  AppendLine(out, "CPU: ", record.systemInfo.cpu);
  AppendFormat(out, "RAM: %llu MB\n", static_cast<unsigned long long>(record.systemInfo.memory));
  const RenderInfo& render = record.systemInfo.renderInfo;
  if (!HasRenderInfo(render)) return;
  AppendLine(out, "GPU: ", render.gpu);
  AppendFormat(out, "VRAM: %lluMB \n", static_cast<unsigned long long>(render.vram));
  out.append("GPU Driver: ");
  out.append(render.driverVersion.sv());
  out.append(" [ ");
  out.append(render.driverVersionDate.sv());
  out.append(" ]\n");
}

DynStringBase ToDynString(const std::string& text) {
  return DynStringBase(StringView(std::string_view(text)));
}

}  // namespace

DynStringBase ShownReportFilePath(StringView logs_path, StringView name) {
  SummaryBuilder path;
  AppendShownFilePath(path, logs_path, name);
  return ToDynString(path);
}

DynStringBase ShownEngineSettingsPath(const ReportInputRecord& record) {
  // Without this test an empty name would give the bare settings folder instead of an empty path.
  if (record.engineSettingsPath.empty()) return DynStringBase();
  SummaryBuilder path;
  AppendEngineSettingsPath(path, record);
  return ToDynString(path);
}

DynStringBase ShownGameSettingsPath(const ReportInputRecord& record) {
  if (record.gameSettingsPath.empty()) return DynStringBase();
  SummaryBuilder path;
  AppendGameSettingsPath(path, record);
  return ToDynString(path);
}

DynStringBase BuildSummaryText(const ReportInputRecord& record,
                               const GenericArray<StringView>& file_list, StringView user_name,
                               StringView computer_name) {
  SummaryBuilder text =
      "This report includes files that may contain personal information. For more information "
      "about how we process your personal data, please visit\n ";
  text.append(kPrivacyPolicyUrl);
  text.append(".\n\nFollowing files will be included in the report (if they exist):\n");
  AppendFileLines(text, record, file_list);
  text.append(
      "\nIn addition, following summary information will also be included in the report.\n\n");
  AppendMachineLines(text, record, user_name, computer_name);
  text.append("\n\nException: ");
  text.append(record.exceptionType.sv());
  text.push_back('\n');
  // The crash content can suppress the error text through noTextLines; the exception line above is
  // written either way.
  if (!record.errorText.empty() && !record.crashContent.noTextLines) {
    text.push_back('\n');
    text.append(record.errorText.sv());
  }
  return SummaryForWindow(StringView(std::string_view(text)));
}

DynStringBase SummaryForWindow(StringView summary) {
  return ToDynString(Utf8Replacing(summary.sv(), Utf8Nul::kReplace));
}

}  // namespace tsr
