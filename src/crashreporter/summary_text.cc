/*
 * Builds the text that tells the user what a crash report will contain: the files by path, then
 * the machine, version and error details. BuildSummaryText puts it together from AppendFileLines
 * and AppendMachineLines, and the Shown functions make the paths. Those paths are for reading
 * only: they are composed from the record with forward slashes, and no file is opened or looked
 * up, so a listed file may not exist.
 */
#include "crashreporter/summary_text.h"

#include <cinttypes>

namespace tsr {

#ifndef TSR_PRIVACY_POLICY_URL
// A build can define its own address; this one is the fallback.
#define TSR_PRIVACY_POLICY_URL "https://privacy.example.com/"
#endif
const char* const kPrivacyPolicyUrl = TSR_PRIVACY_POLICY_URL;

namespace {

constexpr StringView kSettingsFolder = ".save/settings/";

bool IsSlash(char c) {
  return c == '/' || c == '\\';
}

bool EndsWithSlash(StringView folder) {
  return !folder.empty() && IsSlash(folder.text[folder.length - 1]);
}

// Only names that look like a path are tested: "./x", "/x", "\\x", or one
// whose first ':' starts a drive path ("C:\\x").
bool LooksLikePath(StringView name) {
  // Reads the first character unchecked, so the name must not be empty; IsAbsolute tests that
  // first.
  const char first = name.text[0];
  if (first == '.' || IsSlash(first)) return true;
  const uint32_t colon = name.FindChar(':');
  return name.length >= 3 && colon != StringView::kNotFound && colon + 1 < name.length &&
         IsSlash(name.text[colon + 1]);
}

// Decides whether a name is shown as given or below the logs folder. "C:\\x", "/x" and "./x" are
// shown as given. "ab:/x" looks like a path but has neither a slash nor a colon in second place,
// so it counts as a name in the folder.
bool IsAbsolute(StringView name) {
  if (name.empty() || !LooksLikePath(name)) return false;
  if (IsSlash(name.text[0])) return true;
  return name.length > 1 && (IsSlash(name.text[1]) || name.text[1] == ':');
}

void AppendWithSlashes(DynStringBase& out, StringView text) {
  for (uint32_t i = 0; i < text.length; ++i)
    out.AppendChar(text.text[i] == '\\' ? '/' : text.text[i]);
}

DynStringBase JoinShown(StringView folder, StringView name) {
  DynStringBase path;
  AppendWithSlashes(path, folder);
  // Adds a slash only where the folder lacks one: "D:\\p" and "a.log" give "D:/p/a.log", and so
  // does "D:\\p\\".
  if (!EndsWithSlash(folder)) path.AppendChar('/');
  AppendWithSlashes(path, name);
  return path;
}

void AppendLine(DynStringBase& out, StringView label, StringView value) {
  out.Append(label);
  out.Append(value);
  out.AppendChar('\n');
}

// One known field is enough to show the whole GPU block, so some of its lines can be blank.
bool HasRenderInfo(const RenderInfo& render) {
  return !render.gpu.empty() || render.vram != 0 || !render.driverVersion.empty() ||
         !render.driverVersionDate.empty() || !render.outputDevices.IsEmpty();
}

void AppendFileLines(DynStringBase& out, const ReportInputRecord& record,
                     const GenericArray<StringView>& fileList) {
  for (const StringView& name : fileList)
    AppendLine(out, "\t", ShownReportFilePath(record.logsPath, name).view());
  if (!record.engineSettingsPath.empty())
    AppendLine(out, "\t", ShownEngineSettingsPath(record).view());
  if (!record.gameSettingsPath.empty()) AppendLine(out, "\t", ShownGameSettingsPath(record).view());
  // The dump comes last and keeps its slashes as recorded, unlike the paths above.
  AppendLine(out, "\t", record.miniDumpPath);
}

void AppendMachineLines(DynStringBase& out, const ReportInputRecord& record, StringView userName,
                        StringView computerName) {
  AppendLine(out, "User: ", userName);
  AppendLine(out, "Computer: ", computerName);
  AppendLine(out, "Mode: ", record.mode);
  out.Append("Version: ");
  out.Append(record.versionText);
  // Continues the version line: version text 1.2 and build 345 give "Version: 1.2.345".
  out.AppendFormat(16, ".%u\n", static_cast<uint32_t>(record.build));
  AppendLine(out, "Command line: ", record.commandLine);
  out.Append("\nOS: Linux\n");
  AppendLine(out, "CPU: ", record.systemInfo.cpu);
  out.AppendFormat(32, "RAM: %llu MB\n", static_cast<unsigned long long>(record.systemInfo.memory));
  const RenderInfo& render = record.systemInfo.renderInfo;
  // Leaves the function, so a line that does not concern the GPU has to be added above this test.
  if (!HasRenderInfo(render)) return;
  AppendLine(out, "GPU: ", render.gpu);
  out.AppendFormat(32, "VRAM: %lluMB \n", static_cast<unsigned long long>(render.vram));
  out.Append("GPU Driver: ");
  out.Append(render.driverVersion);
  out.Append(" [ ");
  out.Append(render.driverVersionDate);
  out.Append(" ]\n");
}

}  // namespace

DynStringBase ShownReportFilePath(StringView logsPath, StringView name) {
  if (!IsAbsolute(name)) return JoinShown(logsPath, name);
  DynStringBase path;
  AppendWithSlashes(path, name);
  return path;
}

DynStringBase ShownEngineSettingsPath(const ReportInputRecord& record) {
  if (record.engineSettingsPath.empty()) return DynStringBase();
  // The settings folder ends in a slash, so the file name can follow directly.
  DynStringBase path = JoinShown(record.profilePath, kSettingsFolder);
  AppendWithSlashes(path, record.engineSettingsPath);
  return path;
}

// The game settings file sits beside the engine settings file, so a folder in
// the engine settings name carries over.
DynStringBase ShownGameSettingsPath(const ReportInputRecord& record) {
  if (record.gameSettingsPath.empty()) return DynStringBase();
  DynStringBase path = JoinShown(record.profilePath, kSettingsFolder);
  AppendWithSlashes(path, record.engineSettingsPath);
  // Looks into the path's own buffer and so must not be read after SetLength.
  const StringView text = path.view();
  // Cuts back to just after the last slash or colon. With "D:\\p", "sub\\engine.cfg" and
  // "game.cfg" the path ".../settings/sub/engine.cfg" becomes ".../settings/sub/", and the result
  // ends in "sub/game.cfg". With an empty engine name the path already ends in a slash and nothing
  // is cut.
  uint32_t keep = text.length;
  while (keep > 0 && text.text[keep - 1] != '/' && text.text[keep - 1] != ':') --keep;
  path.SetLength(keep);
  AppendWithSlashes(path, record.gameSettingsPath);
  return path;
}

DynStringBase BuildSummaryText(const ReportInputRecord& record,
                               const GenericArray<StringView>& fileList, StringView userName,
                               StringView computerName) {
  DynStringBase text(
      "This report includes files that may contain personal information. For more information "
      "about how we process your personal data, please visit\n ");
  text.Append(kPrivacyPolicyUrl);
  text.Append(".\n\nFollowing files will be included in the report (if they exist):\n");
  AppendFileLines(text, record, fileList);
  text.Append(
      "\nIn addition, following summary information will also be included in the report.\n\n");
  AppendMachineLines(text, record, userName, computerName);
  text.Append("\n\nException: ");
  text.Append(record.exceptionType);
  text.AppendChar('\n');
  // The error text is optional: it is left out when empty or when the crash content is flagged
  // noTextLines, and the summary then ends with the exception line.
  if (!record.errorText.empty() && !record.crashContent.noTextLines) {
    text.AppendChar('\n');
    text.Append(record.errorText);
  }
  return text;
}

}  // namespace tsr
