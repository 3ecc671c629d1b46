#include "crashreporter/report_files.h"

#include <utility>

#include "crashreporter/report_history.h"
#include "crashreporter/reporter_log.h"
#include "platform/file_ops.h"
#include "platform/native_file.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

constexpr StringView kSettingsFolder = "\\.save\\settings\\";

bool IsSeparator(char c) {
  return c == '/' || c == '\\' || c == ':';
}

bool IsSlash(char c) {
  return c == '/' || c == '\\';
}

// "/x", "\\x", "./x", ".\\x" and drive paths such as "C:\\x"; "$" names and
// everything else belong to the logs folder.
bool IsFullPath(StringView name) {
  if (name.empty()) return false;
  const char first = name.text[0];
  if (IsSlash(first)) return true;
  if (first == '.') return name.length > 1 && IsSeparator(name.text[1]);
  if (first == '$' || name.length <= 2) return false;
  const uint32_t colon = name.FindChar(':');
  if (colon == StringView::kNotFound || colon + 1 >= name.length) return false;
  return IsSlash(name.text[colon + 1]) && IsSeparator(name.text[1]);
}

DynStringBase PathInLogsFolder(StringView logs_path, StringView name) {
  DynStringBase path(logs_path);
  if (!name.empty() && !logs_path.empty() && !IsSeparator(logs_path.text[logs_path.length - 1])) {
    path.AppendChar('/');
  }
  path.Append(name);
  return path;
}

void AddBlob(FileGroup& group, DynStringBase name, ByteBuffer bytes) {
  const uint64_t total = uint64_t{group.total_size} + bytes.Size();
  // Only a hint for the archive's first allocation: it must not wrap to a small number.
  group.total_size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  FileBlob& blob = group.blobs.Push(FileBlob{});
  blob.name = std::move(name);
  blob.bytes = std::move(bytes);
}

void AddIfRead(FileGroup& group, DynStringBase name, StringView path) {
  ByteBuffer bytes = ReadWholeFile(path);
  if (!bytes.Empty()) AddBlob(group, std::move(name), std::move(bytes));
}

void AddListedFile(FileGroup& group, StringView logs_path, StringView name) {
  if (IsFullPath(name)) {
    DynStringBase file_name(name);
    StripToFileName(file_name);
    AddIfRead(group, std::move(file_name), name);
    return;
  }
  const DynStringBase path = PathInLogsFolder(logs_path, name);
  AddIfRead(group, DynStringBase(name), path.view());
}

// The game settings file is looked up in the folder of the engine settings file.
void AddSettingsFiles(FileGroup& group, const ReportInputRecord& record) {
  DynStringBase path(record.profilePath);
  path.Append(kSettingsFolder);
  path.Append(record.engineSettingsPath);
  AddIfRead(group, DynStringBase(record.engineSettingsPath), path.view());
  StripFileName(&path);
  path.Append(record.gameSettingsPath);
  AddIfRead(group, DynStringBase(record.gameSettingsPath), path.view());
}

}  // namespace

ByteBuffer ReadWholeFile(StringView path) {
  ByteBuffer bytes;
  // Looked at before opening: a pipe or a device in a file's place would block
  // the read or never end.
  platform::FileInfo info;
  if (path.empty() || !platform::GetFileInfo(path.sv(), &info) || !info.is_regular) return bytes;
  platform::NativeFile file;
  if (!file.Open(path.sv(), platform::NativeFile::Mode::kRead)) return bytes;
  const int64_t size = file.Size();
  if (size <= 0) return bytes;
  if (static_cast<uint64_t>(size) > kMaxReportFileSize) {
    ReporterLog("File %.*s is too large to send (%llu bytes)", static_cast<int>(path.length),
                path.text, static_cast<unsigned long long>(size));
    return bytes;
  }
  bytes.Resize(static_cast<uint32_t>(size));
  if (file.Read(bytes.Data(), bytes.Size()) != bytes.Size()) bytes.Free();
  return bytes;
}

FileGroup CollectDumpFile(ReportInputRecord record) {
  FileGroup group;
  AddBlob(group, DynStringBase(record.dumpFileName), ReadWholeFile(record.miniDumpPath));
  return group;
}

FileGroup CollectReportFiles(ReportInputRecord record, GenericArray<StringView> names) {
  FileGroup group;
  for (const StringView& name : names) AddListedFile(group, record.logsPath, name);
  AddSettingsFiles(group, record);
  return group;
}

}  // namespace tsr
