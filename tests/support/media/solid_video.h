#pragma once
// A short video the tests write themselves: four solid frames of 64 x 48 (red, green, blue,
// white) at 10 frames a second, as the WMV 8 encoder writes them into an "asf" file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/video_decoder.h"

namespace tsr::test {

inline constexpr uint32_t kSolidVideoColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                  0xFFFFFFFFu};

inline std::vector<uint8_t> SolidVideo() {
  std::vector<VideoFrame> frames;
  for (uint32_t colour : kSolidVideoColours) {
    frames.push_back({64, 48, std::vector<uint32_t>(64 * 48, colour), 0.0});
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(EncodeVideo(frames, 10, bytes, &error)) << error;
  return bytes;
}

}  // namespace tsr::test
