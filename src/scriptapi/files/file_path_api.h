#pragma once
// The script class "FilePath": static natives that treat engine paths ("$profile:a/b.txt",
// "scripts/x.c") as plain text. Both '/' and '\' separate folders; ':' ends a file-system name.
// Every text argument is read as a copy (a null text is empty) and left unchanged; only
// StripExtension writes into its out argument.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace FilePathNatives {

// IsDelimiter(c) -> bool: c is exactly one '/' or '\'.
void IsDelimiter(ScriptArgs* args, Funct* funct);
// IsSystemDelimiter(c) -> bool: c is exactly one '\'.
void IsSystemDelimiter(ScriptArgs* args, Funct* funct);
// ToSystemDelimiter(c) -> string: "\" for a single '/' or '\'; c otherwise.
void ToSystemDelimiter(ScriptArgs* args, Funct* funct);
// StripExtension(path, out ext) -> string: the text before the last '.' (wherever it is), and
// the text after it into ext; the whole path and "" without a dot. ext is written only into a
// text parameter with storage.
void StripExtension(ScriptArgs* args, Funct* funct);
// Concat(a, b) -> string: a + b, with a '/' between them when both are non-empty and a does not
// end in '/', '\' or ':'.
void Concat(ScriptArgs* args, Funct* funct);
// StripFileName(path) -> string: up to and including the last '/', '\' or ':'; "" without one.
void StripFileName(ScriptArgs* args, Funct* funct);
// StripPath(path) -> string: the text after the last '/', '\' or ':'; the path without one.
void StripPath(ScriptArgs* args, Funct* funct);
// ToSystemFormat(path) -> string: every '/' and '\' made '\'.
void ToSystemFormat(ScriptArgs* args, Funct* funct);
// ToInternalFormat(path) -> string: every '/' and '\' made '/'.
void ToInternalFormat(ScriptArgs* args, Funct* funct);
// ReplaceExtension(path, ext) -> string: the path up to and including its last '.' followed by
// ext, or path + "." + ext without a dot; ext is taken as given (a leading dot stays).
void ReplaceExtension(ScriptArgs* args, Funct* funct);
// AppendExtension(path, ext) -> string: path + "." + ext, always.
void AppendExtension(ScriptArgs* args, Funct* funct);
// IsAbsolutePath(path) -> bool: the file-access rule's absolute test (IsAbsoluteScriptPath).
void IsAbsolutePath(ScriptArgs* args, Funct* funct);
// MatchesPattern refuses a longer name or pattern with the VM's error and answers false: a match
// takes time that grows with the product of the lengths, and no path is longer than 4096 bytes.
inline constexpr uint32_t kMaxMatchedLength = 4096;
// MatchesPattern(name, pattern) -> bool: WildcardMatch (case-insensitive, '?' never a '.').
void MatchesPattern(ScriptArgs* args, Funct* funct);
// FileSystemNameFromFileName(path) -> string: for a path of 3 or more characters that starts
// with '$' and holds a ':', the text between the '$' and the first ':'; "" otherwise.
void FileSystemNameFromFileName(ScriptArgs* args, Funct* funct);

}  // namespace FilePathNatives

namespace API {

class FilePathAPI final : public APIRegistrator {
 public:
  FilePathAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern FilePathAPI FilePathAPIRegistrator;

}  // namespace API

}  // namespace tsr
