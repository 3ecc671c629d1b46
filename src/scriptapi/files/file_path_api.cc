/*
 * Each native turns its text arguments into private copies with PathArg, works on those, and
 * writes its answer to the function's result variable, either as a bool or through TextResult.
 * Nothing here opens or looks up a file; the work is on characters alone. The natives keep no
 * state between calls and need no order among them. FilePathAPI binds them to the script class by
 * name.
 */
#include "scriptapi/files/file_path_api.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "script/context/script_context.h"
#include "script/files/script_file_policy.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/native_limit.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"
#include "system/strings/wildcard.h"

namespace tsr {
namespace {

// A text argument as a private copy; a null marker or a null text is the empty text.
std::string PathArg(const ScriptArgs* args, uint32_t index) {
  // The cell holds a pointer to the text, not the text itself, hence the second dereference. Both
  // levels can be null, and each is tested before it is followed.
  const void* cell = args->values[index];
  if (IsNullArg(cell)) return std::string();
  const char* text = *static_cast<const char* const*>(cell);
  return text != nullptr ? std::string(text) : std::string();
}

// A result variable that is not a string is left unwritten, so a native can call this without
// checking its result type.
void TextResult(Funct* funct, const std::string& text) {
  Variable* result = funct->result;
  if (Variable::IsString(result)) SetStringValue(text.c_str(), result, result, false);
}

bool IsDelimiterChar(char c) {
  return c == '/' || c == '\\';
}

// Where the file name starts: after the last '/', '\' or ':' (0 without one).
size_t FileNameStart(std::string_view path) {
  // For "$profile:a/b.txt" the last separator is the '/' at index 10, so the name starts at 11. A
  // path ending in a separator gives its own length, meaning an empty name.
  const size_t last = path.find_last_of("/\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

// `path` is taken by value, so the replacement edits this function's own string. The length never
// changes, since one character replaces one.
std::string WithDelimiters(std::string path, char delimiter) {
  std::replace_if(path.begin(), path.end(), IsDelimiterChar, delimiter);
  return path;
}

}  // namespace

namespace FilePathNatives {

void IsDelimiter(ScriptArgs* args, Funct* funct) {
  const std::string c = PathArg(args, 0);
  // An empty text or one of two or more characters is false, even when all of them are delimiters.
  SetBoolResult(funct->result, c.size() == 1 && IsDelimiterChar(c[0]));
}

void IsSystemDelimiter(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, PathArg(args, 0) == "\\");
}

void ToSystemDelimiter(ScriptArgs* args, Funct* funct) {
  const std::string c = PathArg(args, 0);
  TextResult(funct, c.size() == 1 && IsDelimiterChar(c[0]) ? std::string("\\") : c);
}

void StripExtension(ScriptArgs* args, Funct* funct) {
  const std::string path = PathArg(args, 0);
  const size_t dot = path.rfind('.');
  const bool has_dot = dot != std::string::npos;
  const Variable* ext_param = args->GetParam(1);
  // The out parameter is written before the result. `path` is a copy, so this write cannot change
  // the text the result is cut from.
  if (ext_param != nullptr && (ext_param->flags & VAR_NO_STORAGE) == 0) {
    // With "scripts/x.c" the dot is at index 9: ext gets "c" and the result is "scripts/x". A path
    // ending in its dot gives an empty ext, because dot + 1 is then the terminating NUL.
    args->SetString(1, has_dot ? path.c_str() + dot + 1 : "", false);
  }
  TextResult(funct, has_dot ? path.substr(0, dot) : path);
}

void Concat(ScriptArgs* args, Funct* funct) {
  std::string a = PathArg(args, 0);
  const std::string b = PathArg(args, 1);
  // The empty test on `a` must come before back(), which is undefined on an empty string. The ':'
  // case keeps "$profile:" and "a" as "$profile:a", with no '/' after the file-system name.
  if (!a.empty() && !b.empty() && !IsDelimiterChar(a.back()) && a.back() != ':') a += '/';
  TextResult(funct, a + b);
}

void StripFileName(ScriptArgs* args, Funct* funct) {
  const std::string path = PathArg(args, 0);
  // "$profile:a/b.txt" gives substr(0, 11), which is "$profile:a/"; the separator stays.
  TextResult(funct, path.substr(0, FileNameStart(path)));
}

void StripPath(ScriptArgs* args, Funct* funct) {
  DynStringBase path(PathArg(args, 0).c_str());
  StripToFileName(path);
  TextResult(funct, std::string(path.c_str()));
}

void ToSystemFormat(ScriptArgs* args, Funct* funct) {
  TextResult(funct, WithDelimiters(PathArg(args, 0), '\\'));
}

void ToInternalFormat(ScriptArgs* args, Funct* funct) {
  TextResult(funct, WithDelimiters(PathArg(args, 0), '/'));
}

void ReplaceExtension(ScriptArgs* args, Funct* funct) {
  std::string path = PathArg(args, 0);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) {
    path += '.';
  } else {
    // Keeps the dot itself: "a/b.txt" has it at index 3, is cut to 4 characters as "a/b.", and ext
    // "c" makes "a/b.c".
    path.resize(dot + 1);
  }
  TextResult(funct, path + PathArg(args, 1));
}

void AppendExtension(ScriptArgs* args, Funct* funct) {
  // An earlier extension stays: "b.tar" with "gz" gives "b.tar.gz", where ReplaceExtension gives
  // "b.gz".
  TextResult(funct, PathArg(args, 0) + "." + PathArg(args, 1));
}

void IsAbsolutePath(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, IsAbsoluteScriptPath(PathArg(args, 0).c_str()));
}

void MatchesPattern(ScriptArgs* args, Funct* funct) {
  const std::string name = PathArg(args, 0);
  const std::string pattern = PathArg(args, 1);
  if (name.size() > kMaxMatchedLength || pattern.size() > kMaxMatchedLength) {
    // The result is set before the error is raised, so it holds false on this path too. Lengths of
    // exactly 4096 still pass; when both texts are too long, the name is the one reported.
    SetBoolResult(funct->result, false);
    const bool name_over = name.size() > kMaxMatchedLength;
    return RaiseNativeLimit("FilePath.MatchesPattern", name_over ? "name length" : "pattern length",
                            static_cast<int64_t>(name_over ? name.size() : pattern.size()),
                            kMaxMatchedLength);
  }
  SetBoolResult(funct->result, WildcardMatch(name.c_str(), pattern.c_str()));
}

void FileSystemNameFromFileName(ScriptArgs* args, Funct* funct) {
  const std::string path = PathArg(args, 0);
  const size_t colon = path.find(':');
  const bool named = path.size() >= 3 && path[0] == '$' && colon != std::string::npos;
  // "$profile:a" has its colon at index 8, so substr(1, 7) gives "profile". As path[0] is '$', a
  // found colon is at index 1 or later and colon - 1 cannot wrap; "$:a" gives an empty name.
  TextResult(funct, named ? path.substr(1, colon - 1) : std::string());
}

}  // namespace FilePathNatives

namespace API {

FilePathAPI::FilePathAPI() : APIRegistrator("FilePath") {}

void FilePathAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // The strings are the names scripts call, so renaming one breaks the scripts that use it.
  static constexpr Native kNatives[] = {
      {"IsDelimiter", FilePathNatives::IsDelimiter},
      {"IsSystemDelimiter", FilePathNatives::IsSystemDelimiter},
      {"ToSystemDelimiter", FilePathNatives::ToSystemDelimiter},
      {"StripExtension", FilePathNatives::StripExtension},
      {"Concat", FilePathNatives::Concat},
      {"StripFileName", FilePathNatives::StripFileName},
      {"StripPath", FilePathNatives::StripPath},
      {"ToSystemFormat", FilePathNatives::ToSystemFormat},
      {"ToInternalFormat", FilePathNatives::ToInternalFormat},
      {"ReplaceExtension", FilePathNatives::ReplaceExtension},
      {"AppendExtension", FilePathNatives::AppendExtension},
      {"IsAbsolutePath", FilePathNatives::IsAbsolutePath},
      {"MatchesPattern", FilePathNatives::MatchesPattern},
      {"FileSystemNameFromFileName", FilePathNatives::FileSystemNameFromFileName},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

FilePathAPI FilePathAPIRegistrator;

}  // namespace API

}  // namespace tsr
