#pragma once
// The host's sound output: SDL2's device when one opens, else a recorder that keeps the blocks
// (a machine without a sound card still runs the engine's audio). The output is installed
// (SetAudioOutput) while the object lives.

#include <memory>

#include "platform/audio_output.h"

namespace tsr {

class HostAudioOutput {
 public:
  // Opens and starts the device for `format`, pulling blocks from `render`.
  HostAudioOutput(const AudioOutputFormat& format, AudioRenderCallback render);
  ~HostAudioOutput();
  HostAudioOutput(const HostAudioOutput&) = delete;
  HostAudioOutput& operator=(const HostAudioOutput&) = delete;

  AudioOutput* output() const { return output_.get(); }
  // Whether a real device plays (false: the recorder stands in).
  bool has_device() const { return has_device_; }

 private:
  std::unique_ptr<AudioOutput> output_;
  AudioOutput* previous_ = nullptr;
  bool has_device_ = false;
};

}  // namespace tsr
