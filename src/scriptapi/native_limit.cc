/*
 * Turns a native's refusal into a script error: each entry point formats its message in a local
 * buffer, and a shared helper picks the VM that gets it. With neither a running nor a main VM, the
 * message is dropped.
 */
#include "scriptapi/native_limit.h"

#include <cinttypes>
#include <cstdio>

#include "script/context/script_context.h"

namespace tsr {
namespace {

void Raise(const char* text) {
  ScriptContext* vm = CurrentScriptVM != nullptr ? CurrentScriptVM : MainScriptVM.Get();
  if (vm != nullptr) vm->Error(text, 1);
}

}  // namespace

void RaiseNativeLimit(const char* native, const char* what, int64_t value, int64_t limit) {
  char text[256];
  // snprintf cuts long text to 255 characters and still terminates it; only a negative return
  // leaves the buffer unreliable, so it is emptied.
  if (std::snprintf(text, sizeof(text), "%s: %s %" PRId64 " is above the limit %" PRId64, native,
                    what, value, limit) < 0) {
    text[0] = '\0';
  }
  Raise(text);
}

void RaiseNativeBudget(const char* native, const char* what, int64_t limit) {
  char text[256];
  if (std::snprintf(text, sizeof(text), "%s: %s would pass the limit %" PRId64, native, what,
                    limit) < 0) {
    text[0] = '\0';
  }
  Raise(text);
}

}  // namespace tsr
