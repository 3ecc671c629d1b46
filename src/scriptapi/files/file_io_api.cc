#include "scriptapi/files/file_io_api.h"

#include <cstring>
#include <memory>
#include <string>

#include "formats/lexer/c_parser.h"
#include "platform/files/file_status.h"
#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/files/script_file_policy.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/files/buffered_file.h"
#include "scriptapi/files/file_handle.h"
#include "scriptapi/files/parse_handle.h"
#include "scriptapi/native_limit.h"
#include "system/io/file_system.h"

namespace tsr {
namespace {

// Room for a resolved path; longer ones are compared as the scripts wrote them.
constexpr uint32_t kMaxNativePath = 4096;

// The file system, when the path may be used in the mode; null otherwise.
FileSystem* AllowedFileSystem(const char* path, int32_t mode, const char* operation) {
  if (!CheckScriptFilePath(path, mode, operation)) return nullptr;
  return path != nullptr ? GetFileSystem() : nullptr;
}

// Whether two script paths name one file: resolved, the same native file or text; a file
// system that resolves neither is asked no more than whether the texts are the same.
bool NameSameFile(FileSystem& files, const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  char native_a[kMaxNativePath];
  char native_b[kMaxNativePath];
  if (!files.ResolvePath(StringView(a), native_a, sizeof(native_a)) ||
      !files.ResolvePath(StringView(b), native_b, sizeof(native_b))) {
    return false;
  }
  return std::strcmp(native_a, native_b) == 0 || platform::IsSameFile(native_a, native_b);
}

// A parameter of the callback that can take a single value of the kind.
Variable* CallbackParam(const Funct* function, uint32_t index, uint32_t kind) {
  if (function->paramCount <= index || function->variables.Count() <= index) return nullptr;
  Variable* param = function->variables[index];
  return CanReceiveScalar(param, kind) ? param : nullptr;
}

}  // namespace

namespace FileIO {

void OpenFile(ScriptArgs* args, Funct* funct) {
  const char* path = GetTextArg(args, 0);
  const int32_t mode = GetIntArg(args, 1);
  API::FileHandle* handle = nullptr;
  if (FileSystem* files = AllowedFileSystem(path, mode, "FileIO.OpenFile")) {
    std::unique_ptr<FileSystemFile> file = files->OpenByPath(path, static_cast<uint32_t>(mode), 0);
    Class* type = API::LinkedFileHandleClass();
    if (file != nullptr && type != nullptr) {
      handle = new API::FileHandle(std::make_unique<API::BufferedFile>(std::move(file)));
      type->AttachInstance(handle);
    }
  }
  // A handle that no result counts would keep its file open with no owner: it goes at once.
  HandOutNewObject(funct->result, handle);
}

void BeginParse(ScriptArgs* args, Funct* funct) {
  const char* path = GetTextArg(args, 0);
  Variable* result = funct->result;
  SetNativeHandleResult(result, uint64_t{0});
  // A result that cannot hold the handle would leave the parser with no owner.
  if (result == nullptr || IsNullArg(result) || TypeWordKind(result->typeWord) != KIND_INT ||
      !result->IsStaticArray() || result->GetElementCount() != 0) {
    return;
  }
  if (AllowedFileSystem(path, kScriptFileModeRead, "FileIO.BeginParse") == nullptr) return;
  auto parser = std::make_unique<CParser>();
  if (parser->ParseFile(path, true) != 0) return;
  API::AdoptParser(parser.get());
  SetNativeHandleResult(result, parser.release());
}

void FileExists(ScriptArgs* args, Funct* funct) {
  const char* path = GetTextArg(args, 0);
  FileSystem* files = AllowedFileSystem(path, kScriptFileModeRead, "FileIO.FileExists");
  SetBoolResult(funct->result, files != nullptr && files->Exists(path, -1));
}

void MakeDirectory(ScriptArgs* args, Funct* funct) {
  const char* path = GetTextArg(args, 0);
  FileSystem* files = AllowedFileSystem(path, kFileModeWrite, "FileIO.MakeDirectory");
  SetBoolResult(funct->result, files != nullptr && files->MakeDirectory(path));
}

void DeleteFile(ScriptArgs* args, Funct* funct) {
  const char* path = GetTextArg(args, 0);
  FileSystem* files = AllowedFileSystem(path, kFileModeWrite, "FileIO.DeleteFile");
  SetBoolResult(funct->result, files != nullptr && files->Delete(path));
}

void CopyFile(ScriptArgs* args, Funct* funct) {
  const char* source = GetTextArg(args, 0);
  const char* destination = GetTextArg(args, 1);
  SetBoolResult(funct->result, false);
  FileSystem* files = AllowedFileSystem(source, kScriptFileModeRead, "FileIO.CopyFile");
  if (files == nullptr ||
      AllowedFileSystem(destination, kFileModeWrite, "FileIO.CopyFile") == nullptr) {
    return;
  }
  // The source opens first, so a missing source leaves the destination untouched.
  std::unique_ptr<FileSystemFile> from = files->OpenByPath(source, kFileModeRead, 0);
  if (from == nullptr) return;
  // Opening the destination for writing empties it: were it the source, nothing would be left
  // to copy.
  if (NameSameFile(*files, source, destination)) return;
  std::unique_ptr<FileSystemFile> to = files->OpenByPath(destination, kFileModeWrite, 0);
  if (to == nullptr) return;
  SetBoolResult(funct->result, FileSystem::Copy(*to, *from));
}

void FindFiles(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, false);
  const char* path_arg = GetTextArg(args, 1);
  FileSystem* files = AllowedFileSystem(path_arg, kScriptFileModeRead, "FileIO.FindFiles");
  if (files == nullptr) return;
  // The callback runs script, which may give the variables these texts live in new values and
  // so free them: the search works on copies of its own.
  const std::string path = path_arg;
  const std::string pattern = GetTextArgOrEmpty(args, 2);
  if (pattern.size() > kMaxFindFilesPatternLength) {
    return RaiseNativeLimit("FileIO.FindFiles", "pattern length",
                            static_cast<int64_t>(pattern.size()), kMaxFindFilesPatternLength);
  }
  const void* cell = args->values[0];
  const auto* value = IsNullArg(cell) ? nullptr : *static_cast<const FunctionRef* const*>(cell);
  ScriptCallback callback;
  callback.Set(value);
  const Funct* function = callback.function;
  if (function == nullptr) return;
  Variable* name_param = CallbackParam(function, 0, KIND_STRING);
  Variable* attributes_param = CallbackParam(function, 1, KIND_INT);
  Variable* system_param = CallbackParam(function, 2, KIND_STRING);
  const FileSystem::FindFilesCallback each = [&](CStr name, const SFileDescription& description,
                                                 uint32_t index) {
    // The parameters belong to the function's module: should an earlier call have let it go,
    // the search ends here.
    if (GetTrackedContext(callback.functionContext.Get()) == nullptr) return false;
    if (name_param != nullptr) SetStringValue(name.c_str(), name_param, name_param, false);
    if (attributes_param != nullptr) {
      attributes_param->value.i = static_cast<int32_t>(description.attributes);
    }
    if (system_param != nullptr) {
      const DynStringBase system_name =
          index != kNoFileSystemIndex ? files->GetFileSystemName(index) : DynStringBase();
      SetStringValue(system_name.data(), system_param, system_param, false);
    }
    ScriptContext* vm = CurrentScriptVM;
    ScriptResult result = callback.Invoke(vm != nullptr ? vm->currentThread : nullptr);
    return true;
  };
  files->FindFiles(path.c_str(), pattern.c_str(), each, 2147483647, -1);
  SetBoolResult(funct->result, true);
}

}  // namespace FileIO

namespace API {

FileIOAPI::FileIOAPI() : APIRegistrator("FileIO") {}

void FileIOAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"OpenFile", FileIO::OpenFile},     {"BeginParse", FileIO::BeginParse},
      {"FileExists", FileIO::FileExists}, {"MakeDirectory", FileIO::MakeDirectory},
      {"DeleteFile", FileIO::DeleteFile}, {"CopyFile", FileIO::CopyFile},
      {"FindFiles", FileIO::FindFiles},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

FileIOAPI FileIORegistrator;

}  // namespace API
}  // namespace tsr
