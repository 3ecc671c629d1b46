/*
 * Hands text to and from the platform clipboard; a read is copied inside the platform's callback
 * into a static string, which is what the returned pointer refers to.
 */
#include "system/info/clipboard_text.h"

#include <cstring>

#include "platform/clipboard.h"
#include "system/strings/dyn_string.h"

namespace tsr {

int32_t SetClipboardText(const char* text) {
  if (text == nullptr) text = "";
  return platform::PutClipboardText(text, std::strlen(text)) ? 1 : 0;
}

const char* GetClipboardText() {
  // One caller at a time: the answer lives here until the next call.
  static DynStringBase result;
  struct Taking {
    DynStringBase* result;
    bool assigned;
  } taking{&result, false};
  platform::ReadClipboardText(
      [](const char* text, size_t length, void* context) {
        auto* taking = static_cast<Taking*>(context);
        // The limit counts the NUL: 1048574 bytes are taken, 1048575 are refused. It also keeps
        // the cast to 32 bits lossless.
        taking->assigned = uint64_t{length} + 1 < kClipboardBlockLimit &&
                           taking->result->Assign(StringView(text, static_cast<uint32_t>(length)));
      },
      &taking);
  if (taking.assigned) return result.c_str();
  result.Release();
  return "";
}

}  // namespace tsr
