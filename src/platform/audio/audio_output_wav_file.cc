/*
 * Turns rendered float blocks into a 16-bit PCM WAV file. Open writes a header with zero sizes,
 * WriteBlock renders, converts and appends one block, and Close goes back to the start to store
 * the real sizes. WriteBlock runs on the caller's thread through Pump or on the pacer thread, and
 * Pump refuses while a pacer is joinable. Close joins that thread through Stop before it touches
 * the file.
 */
#include "platform/audio/audio_output_wav_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace tsr {
namespace {

constexpr uint32_t kWavHeaderBytes = 44;
// The RIFF size field is 32 bits; the file stops growing before it would overflow.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kWavHeaderBytes;

// Stores the low byte first whatever the host's byte order, as WAV requires.
void PutU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

void BuildHeader(uint8_t* header, const AudioOutputFormat& format, uint32_t data_bytes) {
  const uint32_t block_align = format.channels * 2;
  std::copy_n("RIFF", 4, header);
  // The RIFF size leaves out its own 8-byte chunk head: 1920 data bytes give 1956.
  PutU32(header + 4, data_bytes + kWavHeaderBytes - 8);
  std::copy_n("WAVEfmt ", 8, header + 8);
  PutU32(header + 16, 16);
  PutU16(header + 20, 1);  // PCM
  PutU16(header + 22, format.channels);
  PutU32(header + 24, format.sample_rate);
  PutU32(header + 28, format.sample_rate * block_align);
  PutU16(header + 32, block_align);
  PutU16(header + 34, 16);
  std::copy_n("data", 4, header + 36);
  PutU32(header + 40, data_bytes);
}

int16_t ToPcm16(float sample) {
  // NaN would make lrint undefined: it becomes silence.
  if (!(sample == sample)) return 0;
  const float clamped = std::clamp(sample, -1.0f, 1.0f);
  // Scaling by 32767 keeps both ends symmetric: -1.0 becomes -32767, and 1.0 still fits in 16
  // bits.
  return static_cast<int16_t>(std::lrint(clamped * 32767.0f));
}

}  // namespace

WavFileAudioOutput::WavFileAudioOutput(std::string path) : path_(std::move(path)) {}

WavFileAudioOutput::~WavFileAudioOutput() {
  Close();
}

bool WavFileAudioOutput::Open(const AudioOutputFormat& format, AudioRenderCallback render) {
  Close();
  if (format.channels == 0 || format.channels > 255 || format.block_frames == 0 ||
      format.sample_rate == 0 || !render) {
    return false;
  }
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) return false;
  format_ = format;
  render_ = std::move(render);
  frames_written_ = 0;
  failed_ = false;
  uint8_t header[kWavHeaderBytes];
  BuildHeader(header, format_, 0);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) failed_ = true;
  return !failed_;
}

bool WavFileAudioOutput::Start() {
  started_ = file_ != nullptr;
  return started_;
}

void WavFileAudioOutput::StopThread() {
  // A pacer whose loop ended on its own stays joinable, so it is joined here too; destroying a
  // joinable std::thread would terminate the process.
  if (pacer_.joinable()) {
    pacing_.store(false, std::memory_order_release);
    pacer_.join();
  }
}

void WavFileAudioOutput::Stop() {
  StopThread();
  started_ = false;
}

bool WavFileAudioOutput::StartPaced() {
  if (file_ == nullptr || pacer_.joinable()) return false;
  started_ = true;
  pacing_.store(true, std::memory_order_release);
  pacer_ = std::thread([this] {
    // 480 frames at 48000 Hz give 10000 microseconds; the division drops fractions, so 512 frames
    // give 10666.
    const auto block =
        std::chrono::microseconds(uint64_t{format_.block_frames} * 1000000 / format_.sample_rate);
    auto next = std::chrono::steady_clock::now();
    while (pacing_.load(std::memory_order_acquire) && WriteBlock()) {
      // Each deadline builds on the previous one, not on the time the write ended, so a slow block
      // is caught up instead of delaying the later ones.
      next += block;
      std::this_thread::sleep_until(next);
    }
  });
  return true;
}

bool WavFileAudioOutput::WriteBlock() {
  if (file_ == nullptr || failed_) return false;
  const uint64_t block_bytes = uint64_t{format_.block_frames} * format_.channels * 2;
  // Tested before rendering, so a full file neither calls the callback nor receives part of a
  // block.
  if (frames_written_ * format_.channels * 2 + block_bytes > kMaxDataBytes) return false;
  block_.assign(size_t{format_.block_frames} * format_.channels, 0.0f);
  render_(block_.data(), format_.block_frames);
  pcm_.resize(block_.size() * 2);
  for (size_t i = 0; i < block_.size(); ++i) {
    PutU16(pcm_.data() + 2 * i, static_cast<uint16_t>(ToPcm16(block_[i])));
  }
  if (std::fwrite(pcm_.data(), 1, pcm_.size(), file_) != pcm_.size()) {
    // Stays set until the next Open: after a short write the file's end no longer matches
    // frames_written_.
    failed_ = true;
    return false;
  }
  frames_written_ += format_.block_frames;
  return true;
}

bool WavFileAudioOutput::Pump(uint32_t blocks) {
  if (!started_ || pacer_.joinable()) return false;
  for (uint32_t i = 0; i < blocks; ++i) {
    if (!WriteBlock()) return false;
  }
  return true;
}

void WavFileAudioOutput::Close() {
  Stop();
  if (file_ == nullptr) return;
  uint8_t header[kWavHeaderBytes];
  // The cast cannot truncate, because WriteBlock stops before the data passes kMaxDataBytes.
  BuildHeader(header, format_, static_cast<uint32_t>(frames_written_ * format_.channels * 2));
  if (std::fseek(file_, 0, SEEK_SET) == 0) std::fwrite(header, 1, sizeof header, file_);
  std::fclose(file_);
  file_ = nullptr;
  render_ = nullptr;
}

}  // namespace tsr
