/*
 * Scans a path backwards for its last dot: "a.b.c" returns "c" and leaves "a.b".
 */
#include "system/strings/file_extension.h"

namespace tsr {

DynStringBase CutFileExtension(DynStringBase& path) {
  const char* text = path.c_str();
  const uint32_t length = path.Length();
  for (uint32_t dot = length; dot-- > 0;) {
    if (text[dot] != '.') continue;
    // Copied before the cut, because assigning to a shared path drops its reference to the block
    // `text` points into.
    DynStringBase extension(StringView(text + dot + 1, length - dot - 1));
    path.Assign(text, dot);
    return extension;
  }
  return DynStringBase();
}

}  // namespace tsr
