#pragma once
// Reads back the 16-bit PCM WAV files the WAV output writes, for assertions on what was played.
//
//   test::WavData wav;
//   ASSERT_TRUE(test::ReadWav(path, wav));
//   wav.At(frame, channel);

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/files/temp_dir.h"

namespace tsr::test {

struct WavData {
  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  uint32_t riff_size = 0;
  uint32_t data_size = 0;
  std::vector<float> samples;  // interleaved, scaled to [-1, 1]

  uint32_t frames() const {
    return channels ? static_cast<uint32_t>(samples.size() / channels) : 0;
  }
  float At(uint32_t frame, uint32_t channel) const {
    return samples[size_t{frame} * channels + channel];
  }
};

// False unless the file is a 44-byte-header PCM WAV of 16-bit samples whose sizes match it.
inline bool ReadWav(const std::string& path, WavData& wav) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(36, 4, "data") != 0) {
    return false;
  }
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  if (u16(20) != 1 || u16(34) != 16) return false;
  wav.riff_size = u32(4);
  wav.channels = u16(22);
  wav.sample_rate = u32(24);
  wav.data_size = u32(40);
  if (wav.data_size != bytes.size() - 44 || wav.riff_size != bytes.size() - 8) return false;
  wav.samples.resize(wav.data_size / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 2 * i, 2);
    wav.samples[i] = static_cast<float>(v) / 32767.0f;
  }
  return true;
}

}  // namespace tsr::test
