/*
 * Gives camera numbers their lens flare sets: SetEntry stores a type and a name, then ResolveEntry
 * finds the id from the set names or copies a type default. The set names and type defaults have
 * to be filled first, because an id is worked out only at that moment. After a later change to
 * them, entries already stored keep their old id until ResolveEntry runs on them again.
 */
#include "config/weather/camera_lens_flare_sets.h"

#include <algorithm>
#include <string>

namespace tsr {

namespace {

// ASCII letters only: the C library's tolower would take bytes from 0x80 as negative values
// (undefined) and would fold by the current locale.
char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void CameraLensFlareSetTable::SetEntry(uint32_t camera, int32_t type, const DynStringBase& name) {
  if (camera >= entries.Count()) {
    const uint32_t count = std::max(kMinEntryCount, camera + 1);
    entries.Reserve(count);
    while (entries.Count() < count) entries.Emplace();
  }
  CameraLensFlareEntry& entry = entries[camera];
  // The unsigned cast turns a negative type into a large number, so one comparison covers both
  // ends: -1 and 4 both become 0.
  entry.type = static_cast<uint32_t>(type) <= 3 ? type : 0;
  entry.name = name;
  ResolveEntry(entry);
}

void CameraLensFlareSetTable::ResolveEntry(CameraLensFlareEntry& entry) const {
  if (entry.type == static_cast<int32_t>(CameraLensFlareSetType::kUser)) {
    entry.id = FindSetByName(entry.name.data() != nullptr ? entry.name.data() : "");
  } else if (static_cast<uint32_t>(entry.type) < std::min<uint32_t>(typeDefaultCount, 4)) {
    const CameraLensFlareEntry& preset = typeDefaults[entry.type];
    entry.id = preset.id;
    entry.name = preset.name;
    entry.type = preset.type;
  } else {
    entry.id = -1;
  }
}

int32_t CameraLensFlareSetTable::FindSetByName(const char* text) const {
  if (setNames.IsEmpty() || text == nullptr || *text == 0) return -1;
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), FoldAscii);
  // HashName keeps case and the stored hashes are of lower-case names, so the text is folded
  // first.
  const uint32_t hash = HashName(lowered.c_str());
  for (uint32_t i = 0; i < setNames.Count(); ++i) {
    const SetName& set = setNames[i];
    const char* stored = set.name.data() != nullptr ? set.name.data() : "";
    if (set.hash == hash && lowered == stored) return static_cast<int32_t>(i);
  }
  return -1;
}

uint32_t CameraLensFlareSetTable::HashName(const char* text) {
  uint32_t hash = 0;
  if (text == nullptr) return hash;
  for (const char* c = text; *c != 0; ++c) {
    // Going through signed char gives the same hash whether plain char is signed or not; "ab"
    // gives 97 * 37 + 98 = 3687.
    hash = hash * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
  }
  return hash;
}

}  // namespace tsr
