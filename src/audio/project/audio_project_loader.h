#pragma once
// Reads signal projects ("acp" files). A project file is text, one record a line, holding the
// compiled form directly; '#' starts a comment:
//
//   acp 1
//   output 7 inputs 3                       # a new output record and its instance
//   binding 3 30:0 | 13:7 |                 # input id, then up to 3 link lists (reference:slot)
//   input 3 Signal 0 links 0x0400           # input id, input function, value, link words
//   op Db2Gain args 0x0000 links 0x0400     # operation function, argument and link words
//   outslot 7                               # an output slot and the output id it carries
//   program 0x0001 0x0003 0x0002            # op words
//   poll inputs 0 | ops                     # polled input and operation slots
//   signal Volume 0:3                       # a name and its targets (instance:input id)
//   variable Intensity 30 0.5 curve 0 0 1 1 10 1 1 1   # name, id, value, points x y shape mod
//   item Bus 40 channels 2 group 0 gain 0 7 # kind name, id, options
//   sound Tone                              # a sound; its entries follow
//   entry Generator hertz 440 volume 1 fade 100 curve 1 bus 40
//
// Files in any other form are refused. Every count and length is capped, every word checked
// against its tables; a malformed file gives an ERROR (AUDIO) and no project.

#include <cstdint>
#include <string>
#include <string_view>

#include "audio/project/audio_output_state_res.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_manager.h"

namespace tsr {

struct AudioProjectLimits {
  static constexpr uint32_t kMaxFileBytes = 1u << 20;
  static constexpr uint32_t kMaxLineBytes = 8192;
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
