/*
 * Renders a run's blocks into a WAV file, or keeps a HostAudioOutput alive for the run's seconds.
 * On the file and recorder paths this thread drives the rendering, one Pump(1) after each
 * before_block call. With a device it only sleeps and calls while_playing, and before_block is not
 * used.
 */
#include "host/audio_program_run.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/host_audio_output.h"
#include "platform/audio/audio_output_recording.h"
#include "platform/audio/audio_output_wav_file.h"

namespace tsr {
namespace {

int WriteWav(const AudioProgramRun& run, uint32_t blocks) {
  WavFileAudioOutput wav(run.wav_path);
  if (!wav.Open(run.format, run.render) || !wav.Start()) {
    std::fprintf(stderr, "%s: cannot write %s\n", run.program, run.wav_path.c_str());
    return 1;
  }
  for (uint32_t block = 0; block < blocks; ++block) {
    if (run.before_block) run.before_block(block);
    if (!wav.Pump(1)) {
      std::fprintf(stderr, "%s: writing %s failed\n", run.program, run.wav_path.c_str());
      return 1;
    }
  }
  wav.Close();
  std::printf("wrote %s: %u blocks of %u frames\n", run.wav_path.c_str(), blocks,
              run.format.block_frames);
  return 0;
}

}  // namespace

uint32_t AudioBlocksIn(double seconds, const AudioOutputFormat& format) {
  const double per_second = static_cast<double>(format.sample_rate) / format.block_frames;
  // Adding 0.5 before the truncating cast rounds to nearest: 1 s at 48000 Hz in blocks of 1024
  // gives 46.875, so 47 blocks.
  return static_cast<uint32_t>(seconds * per_second + 0.5);
}

int RunAudioProgram(const AudioProgramRun& run) {
  const uint32_t blocks = AudioBlocksIn(run.seconds, run.format);
  if (!run.device) return WriteWav(run, blocks);
  HostAudioOutput output(run.format, run.render);
  std::printf("playing on %s for %.2f s\n", output.has_device() ? "the sound device" : "a recorder",
              run.seconds);
  if (!output.has_device()) {
    // Nothing pulls the recorder: render the blocks here.
    auto* recorder = static_cast<RecordingAudioOutput*>(output.output());
    for (uint32_t block = 0; block < blocks; ++block) {
      if (run.before_block) run.before_block(block);
      recorder->Pump(1);
    }
    return 0;
  }
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // Tested before the callback, so zero seconds returns without calling while_playing; returning
    // destroys `output`, which closes the device.
    if (elapsed.count() >= run.seconds) return 0;
    if (run.while_playing) run.while_playing(elapsed.count());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tsr
