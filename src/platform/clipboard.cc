/*
 * Holds one heap-allocated text behind a mutex: PutClipboardText replaces it, and
 * ReadClipboardText lends it to a callback under the same lock.
 */
#include "platform/clipboard.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tsr::platform {
namespace {

struct LocalClipboard {
  std::mutex lock;
  char* text = nullptr;  // malloc'd, NUL-terminated; null when it holds no text
  size_t length = 0;
};

LocalClipboard& GetLocalClipboard() {
  static LocalClipboard clipboard;
  return clipboard;
}

}  // namespace

bool PutClipboardText(const char* text, size_t length) {
  // The extra byte holds the terminator and gives an empty text a real allocation, distinct from
  // the null that means no text.
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) {
    if (length != 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
  }
  LocalClipboard& clipboard = GetLocalClipboard();
  std::lock_guard<std::mutex> guard(clipboard.lock);
  std::free(clipboard.text);
  clipboard.text = copy;
  clipboard.length = copy != nullptr ? length : 0;
  return copy != nullptr;
}

bool ReadClipboardText(ClipboardReader read, void* context) {
  LocalClipboard& clipboard = GetLocalClipboard();
  std::lock_guard<std::mutex> guard(clipboard.lock);
  if (clipboard.text == nullptr) return false;
  // The callback must not call back into this clipboard: the mutex is held and is not recursive.
  read(clipboard.text, clipboard.length, context);
  return true;
}

}  // namespace tsr::platform
