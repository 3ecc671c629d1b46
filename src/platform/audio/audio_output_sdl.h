#pragma once
// An output on SDL2's audio device. SDL pulls in blocks of its own size; a ring of one rendered
// block adapts them to the block size the engine mixes in (10 ms), so the render callback always
// sees whole blocks. Under SDL's dummy driver (SDL_AUDIODRIVER=dummy) the device opens and pulls
// without a sound card.

#include <cstdint>
#include <vector>

#include "platform/audio_output.h"

namespace tsr {

class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput() = default;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  ~SdlAudioOutput() override;

  bool Open(const AudioOutputFormat& format, AudioRenderCallback render) override;
  bool Start() override;
  void Stop() override;
  void Close() override;
  const AudioOutputFormat& format() const override { return format_; }

  // The name of SDL's audio driver in use, or "" when none is open.
  const char* driver_name() const;

 private:
  static void Pull(void* self, uint8_t* stream, int length);
  void Fill(float* out, uint32_t samples);

  AudioOutputFormat format_;
  AudioRenderCallback render_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
  std::vector<float> block_;
  uint32_t block_read_ = 0;
};

}  // namespace tsr
