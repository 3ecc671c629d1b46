#pragma once
// The lens flare set each camera of a world shows: the known set names (a set's id is its
// position among them) and one entry per camera number, chosen by a type: none, a set the user
// names, or the first- or third-person set, whose entries the world keeps as type defaults.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// The values of the script enumeration of set types.
enum class CameraLensFlareSetType : int32_t {
  kNone = 0,
  kUser = 1,
  kFirstPerson = 2,
  kThirdPerson = 3,
};

struct CameraLensFlareEntry {
  int32_t id = -1;  // -1: no set
  int32_t type = 0;
  DynStringBase name;
};

class CameraLensFlareSetTable {
 public:
  // Entries for camera numbers below this exist once any camera was set.
  static constexpr uint32_t kMinEntryCount = 32;

  struct SetName {
    DynStringBase name;  // stored in lower case
    uint32_t hash = 0;   // HashName of the name
  };

  // Sets the type and name of camera `camera`'s entry and resolves its set. A type outside 0 to
  // 3 is stored as 0. The entries grow to cover the camera, to at least kMinEntryCount.
  void SetEntry(uint32_t camera, int32_t type, const DynStringBase& name);
  // Sets `entry`'s id: the named set for a user entry, else the type default of its type (id,
  // type and name) when there is one (never beyond the four records), else -1.
  void ResolveEntry(CameraLensFlareEntry& entry) const;
  // The id of the set named `text` (ASCII letters in either case), or -1; null or empty gives -1.
  int32_t FindSetByName(const char* text) const;

  // The set names' hash: h = h * 37 + c from 0 over the bytes taken as signed.
  static uint32_t HashName(const char* text);

  GenericArray<SetName> setNames;
  GenericArray<CameraLensFlareEntry> entries;
  CameraLensFlareEntry typeDefaults[4];
  uint32_t typeDefaultCount = 0;
};

}  // namespace tsr
