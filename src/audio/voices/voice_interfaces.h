#pragma once
// What the voice engine calls but does not implement: effects on a voice, callbacks of a voice's
// client, and listeners of the engine's notifications; and where a voice sends its own
// notifications (the engine, which stands above the voices).

#include <cstdint>

#include "audio/commands/voice_commands.h"
#include "system/core/ref_count.h"

namespace tsr {

// An effect runs over a voice's block before gains and sends. Each entry of a voice's effect
// list holds one reference.
class VoiceEffect : public RefCountObject {
 public:
  virtual void Initialize(uint8_t channels, uint32_t sample_rate, uint32_t flags) = 0;
  virtual float GetTailSeconds() const = 0;
  // `block` holds `channels` rows of `frames` samples.
  virtual void Process(float* block, uint32_t channels, uint32_t frames) = 0;
};

class VoiceCallback {
 public:
  virtual ~VoiceCallback() = default;
  // A buffer was used up or flushed.
  virtual void OnBufferEnd(const BufferDescriptor* buffer) = 0;
  // The voice is being destroyed: the callback must forget it.
  virtual void OnVoiceDestroyed() = 0;
};

// Notification codes.
inline constexpr int32_t kNotifySendExists = 1000;   // {voice id, destination id}
inline constexpr int32_t kNotifySendCycle = 1001;    // {voice id, id closing the loop}
inline constexpr int32_t kNotifySendRateMix = 1002;  // {voice, destination, rate, other rate}

// Where a voice reports what it refused (the engine, which passes it on to its listeners).
class VoiceNotifier {
 public:
  virtual ~VoiceNotifier() = default;
  virtual void Notify(int32_t code, const void* payload) = 0;
};

class VoiceEngineListener {
 public:
  virtual ~VoiceEngineListener() = default;
  virtual void Notify(int32_t code, const void* payload) = 0;
  virtual void OnUnregistered() = 0;
};

}  // namespace tsr
