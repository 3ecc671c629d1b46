#pragma once
// Reads signal projects ("acp" files): container text files of the project classes
// (audio_project_classes.h lists them with an example), holding the compiled form directly.
// Files in any other form (the binary container format included) are refused. Every count and
// length is capped, every word checked against its tables; a malformed file gives an ERROR
// (AUDIO) and no project.

#include <cstdint>
#include <string>
#include <string_view>

#include "audio/project/audio_output_state_res.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_manager.h"

namespace tsr {

struct AudioProjectLimits {
  static constexpr uint32_t kMaxFileBytes = 1u << 20;
  static constexpr uint32_t kMaxNameBytes = 128;
  static constexpr uint32_t kMaxOutputs = 256;
  static constexpr uint32_t kMaxSlots = 512;   // slot indices have 9 bits
  static constexpr uint32_t kMaxWords = 1024;  // per list of words
  static constexpr uint32_t kMaxBindings = 64;
  static constexpr uint32_t kMaxSignals = 256;
  static constexpr uint32_t kMaxTargets = 64;
  static constexpr uint32_t kMaxVariables = 256;
  static constexpr uint32_t kMaxCurvePoints = 64;
  static constexpr uint32_t kMaxItems = 64;
  static constexpr uint32_t kMaxSounds = 64;
  static constexpr uint32_t kMaxSoundEntries = 63;
  static constexpr uint32_t kMaxLinks = 64;  // per binding
};

// The project in `text`; null (with the reason in `error`) when it is malformed.
RefPtr<AudioOutputStateRes> ParseAudioProject(std::string_view text, const ResourceName& name,
                                              std::string* error);

// Reads the project named by an engine path ("$root:rest") through the engine file system and
// registers its variables. Null, with an ERROR line, for anything else.
RefPtr<AudioOutputStateRes> LoadAudioProject(const ResourceName& name);

// A resource manager that loads signal projects by name, for hosts that have no other.
class AudioProjectResourceManager : public ResourceManager {
 public:
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t flags) override;
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
};

}  // namespace tsr
