/*
 * Renders audio into a growing vector on the caller's thread: Open checks and stores the format
 * and callback, Start arms Pump, and the recorded samples outlive Close.
 */
#include "platform/audio/audio_output_recording.h"

#include <utility>

namespace tsr {

bool RecordingAudioOutput::Open(const AudioOutputFormat& format, AudioRenderCallback render) {
  if (format.channels == 0 || format.block_frames == 0 || format.sample_rate == 0 || !render) {
    return false;
  }
  format_ = format;
  render_ = std::move(render);
  open_ = true;
  return true;
}

bool RecordingAudioOutput::Start() {
  started_ = open_;
  return started_;
}

void RecordingAudioOutput::Stop() {
  started_ = false;
}

void RecordingAudioOutput::Close() {
  Stop();
  open_ = false;
  render_ = nullptr;
}

uint32_t RecordingAudioOutput::Pump(uint32_t blocks) {
  if (!started_) return 0;
  const size_t block_samples = size_t{format_.block_frames} * format_.channels;
  for (uint32_t i = 0; i < blocks; ++i) {
    // The offset is taken before growing and the pointer after it, since resize may move the
    // buffer; 480 stereo frames add 960 floats.
    const size_t at = samples_.size();
    samples_.resize(at + block_samples, 0.0f);
    render_(samples_.data() + at, format_.block_frames);
  }
  return blocks;
}

}  // namespace tsr
