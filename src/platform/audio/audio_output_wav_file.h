#pragma once
// An output into a 16-bit PCM WAV file. Blocks are rendered offline by Pump (as fast as the
// caller likes) or, after StartPaced, by a thread of its own at the pace of the clock. The RIFF
// and data sizes are written when the file is closed.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_output.h"

namespace tsr {

class WavFileAudioOutput : public AudioOutput {
 public:
  explicit WavFileAudioOutput(std::string path);
  ~WavFileAudioOutput() override;

  bool Open(const AudioOutputFormat& format, AudioRenderCallback render) override;
  // Starts offline rendering: nothing happens until Pump.
  bool Start() override;
  void Stop() override;
  // Patches the sizes and closes the file.
  void Close() override;
  const AudioOutputFormat& format() const override { return format_; }

  // Starts a thread that renders one block per block duration until Stop.
  bool StartPaced();
  // Renders and writes `blocks` blocks while started offline; false on a write failure.
  bool Pump(uint32_t blocks);

  uint64_t frames_written() const { return frames_written_; }

 private:
  bool WriteBlock();
  void StopThread();

  std::string path_;
  AudioOutputFormat format_;
  AudioRenderCallback render_;
  std::FILE* file_ = nullptr;
  bool started_ = false;
  bool failed_ = false;
  uint64_t frames_written_ = 0;
  // One block as rendered and as written, kept between blocks (one writer at a time: the
  // pacer or Pump).
  std::vector<float> block_;
  std::vector<uint8_t> pcm_;
  std::thread pacer_;
  std::atomic<bool> pacing_{false};
};

}  // namespace tsr
