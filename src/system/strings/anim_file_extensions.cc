/*
 * Looks up file extensions by kind number in a fixed table.
 */
#include "system/strings/anim_file_extensions.h"

#include <iterator>

namespace tsr {

namespace {

// The position is the kind, so inserting an entry in the middle renumbers those after it.
constexpr const char* kAnimFileExtensions[] = {
    nullptr, "aw", "ast", "asi", "agr", "agf", "asy", "aex", "ae", "anm", "txa", "adbg", "apr",
};

}  // namespace

const char* GetNameTableEntry(int32_t kind) {
  if (kind < 0 || kind >= static_cast<int32_t>(std::size(kAnimFileExtensions))) return nullptr;
  return kAnimFileExtensions[kind];
}

const char* GetAudioProjectExtension() {
  return "acp";
}

}  // namespace tsr
