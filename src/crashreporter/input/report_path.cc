/*
 * Splits names at either kind of slash and judges the parts purely as text, without consulting the
 * file system. Both name checks share one splitter, so leading, doubled and trailing slashes reach
 * them alike, as empty parts.
 */
#include "crashreporter/input/report_path.h"

#include <vector>

namespace tsr {
namespace {

// Calls `visit` with each part between slashes, empty parts included.
template <typename Visit>
void ForEachPart(StringView name, Visit visit) {
  uint32_t start = 0;
  // The extra round at i == length hands out the last part: "a/" yields "a" and "".
  for (uint32_t i = 0; i <= name.length; ++i) {
    if (i < name.length && !IsSlash(name.text[i])) continue;
    visit(std::string_view(name.text + start, i - start));
    start = i + 1;
  }
}

}  // namespace

uint32_t FindLastChar(StringView text, char c) {
  for (uint32_t i = text.length; i > 0; --i) {
    if (text.text[i - 1] == c) return i - 1;
  }
  return StringView::kNotFound;
}

bool ResolveInsideFolder(StringView name, std::string* resolved) {
  std::vector<std::string_view> parts;
  bool inside = true;
  ForEachPart(name, [&](std::string_view part) {
    if (part.empty() || part == ".") return;
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      // The verdict sticks: "../a" resolves to "a" but still returns false.
      inside = false;
    } else {
      parts.pop_back();
    }
  });
  // The parts are views into `name`, so `name` must not point into `*resolved`.
  resolved->clear();
  for (std::string_view part : parts) {
    if (!resolved->empty()) resolved->push_back('/');
    resolved->append(part);
  }
  return inside;
}

bool IsPlainRelativeName(StringView name) {
  if (name.empty()) return false;
  bool plain = true;
  ForEachPart(name, [&](std::string_view part) {
    plain = plain && !part.empty() && part != "." && part != "..";
  });
  return plain;
}

}  // namespace tsr
