#pragma once
// The sound device as the audio engine sees it: a pull stream of interleaved float frames. The
// output's own thread (or whoever pumps it) calls the render callback for every block; the
// callback fills exactly the frames asked for. Implementations live in platform/audio: SDL2's
// audio device, a 16-bit WAV file and a recorder that keeps the blocks (for CI, which has no
// sound card). GetAudioOutput answers null until a host or a test installs one.
//
//   RecordingAudioOutput recorder;
//   recorder.Open({48000, 2, 480}, [&](float* frames, uint32_t count) { engine.Render(...); });
//   recorder.Start();
//   recorder.Pump(100);  // one second

#include <cstdint>
#include <functional>

namespace tsr {

struct AudioOutputFormat {
  uint32_t sample_rate = 48000;
  uint32_t channels = 2;
  // Frames the render callback is asked for at a time (10 ms at the rate by default).
  uint32_t block_frames = 480;
};

// Fills `frame_count` interleaved frames of the opened channel count.
using AudioRenderCallback = std::function<void(float* frames, uint32_t frame_count)>;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Opens the device for the format; false when it cannot be opened (nothing is held then).
  virtual bool Open(const AudioOutputFormat& format, AudioRenderCallback render) = 0;
  // Starts and stops pulling blocks; the callback never runs after Stop returns.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Stops and releases the device; Open may be called again afterwards.
  virtual void Close() = 0;
  // The format the device runs at (the opened one; a device may change the rate it was asked).
  virtual const AudioOutputFormat& format() const = 0;
};

// The installed output, or null.
AudioOutput* GetAudioOutput();
// Installs `output` (null removes it) and returns the one it replaces. The caller keeps
// ownership and keeps it alive while installed.
AudioOutput* SetAudioOutput(AudioOutput* output);

}  // namespace tsr
