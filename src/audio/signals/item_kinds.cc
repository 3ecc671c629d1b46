/*
 * Turns kind numbers into display names through fixed tables and builds the audio range text once.
 * The returned strings live until the program ends, so callers must not free them.
 */
#include "audio/signals/item_kinds.h"

#include <cstdio>

namespace tsr::iop {
namespace {

// The position is the kind value, so the order matters. "Bus" stands at both 3 and 28, so a name
// does not always lead back to one kind.
constexpr const char* kItemKindNames[kItemKindCount] = {
    "Bank",        "Generator", "Selector",   "Bus",        "Dummy",  "Sound",       "Splitter",
    "OutputState", "Constant",  "Signal",     "Category",   "DSP",    "File",        "Stream",
    "Shader",      "Amplitude", "Curve",      "Frequency",  "Filter", "FilterChain", "Playlist",
    "Replacer",    "Ducker",    "BankShared", "Spatiality", "AuxOut", "Variable",    "Output",
    "Bus",         "Last",      "Unknown"};

constexpr const char* kInputKindNames[kInputKindCount] = {"Signal", "Constant", "Function",
                                                          "Unknown"};

constexpr int kRangeMinDb = -60;
constexpr int kRangeMaxDb = 60;
constexpr int kRangeStepDb = 3;

}  // namespace

const char* GetItemKindName(uint8_t kind) {
  return kind < kItemKindCount ? kItemKindNames[kind] : "unknown";
}

const char* GetInputKindName(uint8_t kind) {
  return kind < kInputKindCount ? kInputKindNames[kind] : "unknown";
}

const char* GetAudioRangeText() {
  static const char* const text = [] {
    // Static as well, because the pointer outlives the lambda. The text reads "-60 60 3".
    static char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d %d %d", kRangeMinDb, kRangeMaxDb, kRangeStepDb);
    return buffer;
  }();
  return text;
}

}  // namespace tsr::iop
