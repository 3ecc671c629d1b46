#pragma once
// The script class "FileIO": static natives that open, test, create, copy, delete and list files
// of the engine's file system, and tokenize a text file. Every path is first put to the script
// file-access rule (CheckScriptFilePath) with the native's name; a refused path, or a process
// without a file system, makes the native fail quietly (false or null).

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace FileIO {
// OpenFile(string path, FileMode mode) -> FileHandle
void OpenFile(ScriptArgs* args, Funct* funct);
// BeginParse(string path) -> ParseHandle
void BeginParse(ScriptArgs* args, Funct* funct);
// FileExists(string path) -> bool
void FileExists(ScriptArgs* args, Funct* funct);
// MakeDirectory(string path) -> bool
void MakeDirectory(ScriptArgs* args, Funct* funct);
// DeleteFile(string path) -> bool
void DeleteFile(ScriptArgs* args, Funct* funct);
// CopyFile(string source, string destination) -> bool
void CopyFile(ScriptArgs* args, Funct* funct);
// FindFiles refuses a longer pattern with the VM's error and answers false: each name found is
// matched against all of it, and file names are at most 255 bytes.
inline constexpr uint32_t kMaxFindFilesPatternLength = 1024;
// FindFiles(callback, string path, string pattern) -> bool: calls the script function for each
// entry of the folder `path` whose name matches, with the name, then (when the function takes
// them) the attribute bits and the name of the entry's file system.
void FindFiles(ScriptArgs* args, Funct* funct);
}  // namespace FileIO

namespace API {

class FileIOAPI final : public APIRegistrator {
 public:
  FileIOAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern FileIOAPI FileIORegistrator;

}  // namespace API
}  // namespace tsr
