#pragma once
// The output half of the audio sample programs: render a number of blocks into a WAV file, or
// play them on the sound device for as long (a recorder renders them when there is none).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio_output.h"

namespace tsr {

struct AudioProgramRun {
  const char* program = "";  // the name errors start with
  std::string wav_path;      // written unless `device`
  bool device = false;
  double seconds = 0.0;
  AudioOutputFormat format;
  AudioRenderCallback render;
  // Runs before block `index` is rendered into a file or the recorder.
  std::function<void(uint32_t index)> before_block;
  // Runs about every 10 ms while the device plays, with the seconds since it started.
  std::function<void(double elapsed)> while_playing;
};

// The number of blocks of `format` in `seconds`, rounded.
uint32_t AudioBlocksIn(double seconds, const AudioOutputFormat& format);

// Renders or plays as `run` says; the process exit status (0 when done, 1 when the file
// could not be written).
int RunAudioProgram(const AudioProgramRun& run);

}  // namespace tsr
