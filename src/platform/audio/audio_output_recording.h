#pragma once
// An output without a device: every Pump renders blocks into memory, where tests and hosts
// without a sound card read them back.

#include <cstdint>
#include <vector>

#include "platform/audio_output.h"

namespace tsr {

class RecordingAudioOutput : public AudioOutput {
 public:
  bool Open(const AudioOutputFormat& format, AudioRenderCallback render) override;
  bool Start() override;
  void Stop() override;
  void Close() override;
  const AudioOutputFormat& format() const override { return format_; }

  // Renders `blocks` blocks while started; returns the blocks rendered.
  uint32_t Pump(uint32_t blocks);

  // Every frame rendered so far, interleaved.
  const std::vector<float>& samples() const { return samples_; }
  void ClearSamples() { samples_.clear(); }

 private:
  AudioOutputFormat format_;
  AudioRenderCallback render_;
  bool open_ = false;
  bool started_ = false;
  std::vector<float> samples_;
};

}  // namespace tsr
