/*
 * Tries SDL first and falls back to a recorder, then installs whichever was kept; destruction
 * reinstalls the previous output before closing this one.
 */
#include "host/host_audio_output.h"

#include <utility>

#include "platform/audio/audio_output_recording.h"
#include "platform/audio/audio_output_sdl.h"

namespace tsr {

HostAudioOutput::HostAudioOutput(const AudioOutputFormat& format, AudioRenderCallback render) {
  auto sdl = std::make_unique<SdlAudioOutput>();
  // `render` is not moved here, because the recorder still needs it if either call fails.
  if (sdl->Open(format, render) && sdl->Start()) {
    output_ = std::move(sdl);
    has_device_ = true;
  } else {
    auto recorder = std::make_unique<RecordingAudioOutput>();
    recorder->Open(format, std::move(render));
    recorder->Start();
    output_ = std::move(recorder);
  }
  previous_ = SetAudioOutput(output_.get());
}

HostAudioOutput::~HostAudioOutput() {
  SetAudioOutput(previous_);
  output_->Close();
}

}  // namespace tsr
