// libFuzzer target: the wildcard match of file names and the script path rule.
//
// The input is split at its first NUL: a name and a pattern, each at most 512 bytes (the
// matcher's time grows with both). The match must agree with a plain table of every prefix
// pair. The whole input, up to its first NUL, is then put to the path rule in read and write
// mode; whatever passes (no debugger hook grants anything here) must contain no "..", name no
// absolute place and, after a writable root, stay inside it.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/files/script_file_policy.h"
#include "system/strings/wildcard.h"

namespace {

constexpr size_t kMaxPart = 512;

char Fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// matches[i][j]: the first i bytes of the name against the first j of the pattern.
bool ReferenceMatch(const std::string& name, const std::string& pattern) {
  const size_t n = name.size();
  const size_t m = pattern.size();
  std::vector<std::vector<char>> matches(n + 1, std::vector<char>(m + 1, 0));
  matches[0][0] = 1;
  for (size_t j = 1; j <= m && pattern[j - 1] == '*'; ++j) matches[0][j] = 1;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const char p = pattern[j - 1];
      const char c = name[i - 1];
      if (p == '*') {
        matches[i][j] = matches[i - 1][j] || matches[i][j - 1];
      } else if (p == '?') {
        matches[i][j] = c != '.' && matches[i - 1][j - 1];
      } else {
        matches[i][j] = Fold(p) == Fold(c) && matches[i - 1][j - 1];
      }
    }
  }
  return matches[n][m] != 0;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// What the rule must never let through, whatever else it decides.
bool MayPass(const std::string& path) {
  if (path.find("..") != std::string::npos) return false;
  if (tsr::IsAbsoluteScriptPath(path.c_str())) return false;
  for (const char* root : {"$profile:", "$saves:", "$logs:"}) {
    if (path.rfind(root, 0) != 0) continue;
    const std::string rest = path.substr(std::strlen(root));
    if (!rest.empty() && IsSeparator(rest[0])) return false;
    const size_t colon = rest.find(':');
    if (colon == 1 && std::isalpha(static_cast<unsigned char>(rest[0])) != 0) return false;
    if (colon != std::string::npos && colon + 1 < rest.size() && IsSeparator(rest[colon + 1])) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = input.substr(0, input.find('\0'));
  const size_t split = input.find('\0');
  const std::string name = input.substr(0, split == std::string::npos ? size : split);
  const std::string pattern = split == std::string::npos ? std::string() : input.substr(split + 1);
  if (name.size() <= kMaxPart && pattern.size() <= kMaxPart &&
      pattern.find('\0') == std::string::npos) {
    if (tsr::WildcardMatch(name.c_str(), pattern.c_str()) != ReferenceMatch(name, pattern)) {
      __builtin_trap();
    }
  }
  for (int32_t mode : {1, 4}) {
    if (tsr::CheckScriptFilePath(path.c_str(), mode, "Fuzz") && !MayPass(path)) __builtin_trap();
  }
  return 0;
}
