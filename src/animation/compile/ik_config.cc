/*
 * Turns the text settings of IK nodes into compact values: an axis index, or bone names as 32-bit
 * hashes. ParseIkChainConfig cuts its list at commas and passes each trimmed item to
 * HashNameNoCase, storing the hashes in list order. Failure is a false return, and a null context
 * only silences the error text.
 */
#include "animation/compile/ik_config.h"

#include <cctype>
#include <string>

#include "animation/compile/anim_compile_context.h"
#include "system/strings/text.h"

namespace tsr {

bool ParseIkAxis(const char* text, uint8_t& axis, AnimCompileContext* context) {
  static const char* const kAxes[] = {"+x", "+y", "+z", "-x", "-y", "-z"};
  for (uint8_t i = 0; i < 6; ++i) {
    if (text != nullptr && StrICmp(text, kAxes[i]) == 0) {
      axis = i;
      return true;
    }
  }
  if (context != nullptr) context->ErrorF("config:: undefined axis %s", text ? text : "");
  return false;
}

bool HashNameNoCase(const char* text, AnimCompileContext* context, uint32_t& hash) {
  if (text == nullptr || text[0] == '\0') return false;
  // Setting bit 0x20 removes letter case: "A" and "a" both give 5381 * 33 + 97 = 177670.
  hash = 5381;
  for (const char* c = text; *c != '\0'; ++c) {
    hash = hash * 33 + (static_cast<uint8_t>(*c) | 0x20u);
  }
  return true;
}

bool ParseIkChainConfig(const char* text, AnimCompileContext* context, uint32_t* hashes,
                        uint8_t& count, uint32_t max_count) {
  count = 0;
  const std::string copy = text ? text : "";
  size_t begin = 0;
  while (true) {
    size_t end = copy.find(',', begin);
    const bool last = end == std::string::npos;
    if (last) end = copy.size();
    size_t first = begin;
    size_t stop = end;
    while (first < stop && std::isspace(static_cast<unsigned char>(copy[first]))) ++first;
    while (stop > first && std::isspace(static_cast<unsigned char>(copy[stop - 1]))) --stop;
    // Tested before hashing, so nothing is written at `hashes[max_count]`.
    if (count >= max_count) {
      if (context != nullptr) context->ErrorF("config:: max chain bone count is 5");
      return false;
    }
    // One empty item, such as a trailing comma leaves, fails the whole list.
    if (!HashNameNoCase(copy.substr(first, stop - first).c_str(), context, hashes[count])) {
      return false;
    }
    ++count;
    if (last) return true;
    begin = end + 1;
  }
}

}  // namespace tsr
