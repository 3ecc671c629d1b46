#include "crashreporter/files/report_files.h"

#include <string>
#include <utility>

#include "crashreporter/input/report_path.h"
#include "crashreporter/log/reporter_log.h"
#include "platform/files/file_ops.h"
#include "platform/files/native_file.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// "/x", "\\x", "./x", ".\\x" and drive paths such as "C:\\x"; "$" names and
// everything else belong to the logs folder.
bool IsFullPath(StringView name) {
  if (name.empty()) return false;
  const char first = name.text[0];
  if (IsSlash(first)) return true;
  if (first == '.') return name.length > 1 && IsPathSeparator(name.text[1]);
  if (first == '$' || name.length <= 2) return false;
  const uint32_t colon = name.FindChar(':');
  if (colon == StringView::kNotFound || colon + 1 >= name.length) return false;
  return IsSlash(name.text[colon + 1]) && IsPathSeparator(name.text[1]);
}

DynStringBase JoinToFolder(StringView folder, StringView name) {
  DynStringBase path(folder);
  if (!name.empty() && !folder.empty() && !IsPathSeparator(folder.text[folder.length - 1])) {
    path.AppendChar('/');
  }
  path.Append(name);
  return path;
}

// The name a file joined to its folder is read and packed under: a plain name as
// given, any other resolved inside the folder. False for a name whose ".." parts
// climb out of the folder: the archive would carry files from elsewhere under
// names that unpack outside its folder. An empty result names the folder itself,
// which holds no file.
bool NameInsideFolder(StringView name, std::string* entry) {
  if (IsPlainRelativeName(name)) {
    entry->assign(name.sv());
    return true;
  }
  return ResolveInsideFolder(name, entry);
}

void AddBlob(FileGroup& group, FileBlob blob) {
  const uint64_t total = uint64_t{group.total_size} + blob.Size();
  // Only a hint for the archive's first allocation: it must not wrap to a small number.
  group.total_size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  group.blobs.Push(std::move(blob));
}

// The file is read when it is packed; here it is only looked at.
void AddIfSendable(FileGroup& group, DynStringBase name, StringView path) {
  uint32_t size = 0;
  if (SizeOfFileToSend(path, &size)) {
    AddBlob(group, FileBlob::OnDisk(std::move(name), DynStringBase(path), size));
  }
}

// A file of `folder` named `name`, packed under `entry` (the name resolved when
// empty). A refused name is logged as the game gave it, `given`.
void AddFromFolder(FileGroup& group, StringView folder, StringView name, StringView entry,
                   StringView given) {
  std::string inside;
  if (!NameInsideFolder(name, &inside)) {
    ReporterLog("File %.*s leaves its folder; it is not read", static_cast<int>(given.length),
                given.text);
    return;
  }
  if (inside.empty()) return;
  const DynStringBase path = JoinToFolder(folder, StringView(inside));
  AddIfSendable(group, DynStringBase(entry.empty() ? StringView(inside) : entry), path.view());
}

void AddListedFile(FileGroup& group, StringView logs_path, StringView name) {
  if (!IsFullPath(name)) {
    AddFromFolder(group, logs_path, name, StringView(), name);
    return;
  }
  DynStringBase file_name(name);
  StripToFileName(file_name);
  // "/x/.." and "/x/" end in no file name; they name folders, never files.
  if (!IsPlainRelativeName(file_name.view())) return;
  AddIfSendable(group, std::move(file_name), name);
}

// The game settings file is looked up in the folder of the engine settings file,
// and is packed under its own name when that is plain.
void AddSettingsFiles(FileGroup& group, const ReportInputRecord& record) {
  DynStringBase folder(record.profilePath);
  folder.AppendChar('/');
  folder.Append(kSettingsFolder);
  AddFromFolder(group, folder.view(), record.engineSettingsPath, StringView(),
                record.engineSettingsPath);

  const StringView engine = record.engineSettingsPath;
  uint32_t engine_folder = engine.length;
  while (engine_folder > 0 && !IsPathSeparator(engine.text[engine_folder - 1])) --engine_folder;
  std::string game(engine.text ? engine.text : "", engine_folder);
  game.append(record.gameSettingsPath.sv());
  const StringView game_name = record.gameSettingsPath;
  AddFromFolder(group, folder.view(), StringView(game),
                IsPlainRelativeName(game_name) ? game_name : StringView(), game_name);
}

}  // namespace

bool SizeOfFileToSend(StringView path, uint32_t* size) {
  // Looked at before opening: a pipe or a device in a file's place would block
  // the read or never end.
  platform::FileInfo info;
  if (path.empty() || !platform::GetFileInfo(path.sv(), &info) || !info.is_regular) return false;
  // Opened once, so that a file that cannot be read is left out now.
  platform::NativeFile file;
  if (!file.Open(path.sv(), platform::NativeFile::Mode::kRead)) return false;
  const int64_t file_size = file.Size();
  if (file_size <= 0) return false;
  if (static_cast<uint64_t>(file_size) > kMaxReportFileSize) {
    ReporterLog("File %.*s is too large to send (%llu bytes)", static_cast<int>(path.length),
                path.text, static_cast<unsigned long long>(file_size));
    return false;
  }
  *size = static_cast<uint32_t>(file_size);
  return true;
}

ByteBuffer ReadWholeFile(StringView path) {
  ByteBuffer bytes;
  uint32_t size = 0;
  if (!SizeOfFileToSend(path, &size)) return bytes;
  platform::NativeFile file;
  if (!file.Open(path.sv(), platform::NativeFile::Mode::kRead)) return bytes;
  bytes.Resize(size);
  // A file that changed size since it was looked at is not read whole.
  if (file.Read(bytes.Data(), size) != size || file.Size() != size) bytes.Free();
  return bytes;
}

FileGroup CollectDumpFile(ReportInputRecord record) {
  FileGroup group;
  uint32_t size = 0;
  if (SizeOfFileToSend(record.miniDumpPath, &size)) {
    AddBlob(group, FileBlob::OnDisk(DynStringBase(record.dumpFileName),
                                    DynStringBase(record.miniDumpPath), size));
  } else {
    AddBlob(group, FileBlob(DynStringBase(record.dumpFileName), ByteBuffer()));
  }
  return group;
}

FileGroup CollectReportFiles(ReportInputRecord record, GenericArray<StringView> names) {
  FileGroup group;
  for (const StringView& name : names) AddListedFile(group, record.logsPath, name);
  AddSettingsFiles(group, record);
  return group;
}

}  // namespace tsr
