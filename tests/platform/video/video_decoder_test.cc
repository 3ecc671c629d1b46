/*
 * Runs the video decoder on clips held in memory. A generated clip of solid colours is decoded to
 * its end, rewound and decoded again; shortened and altered copies of it must stop instead of
 * giving frames forever; and inputs of the wrong kind or size must be refused.
 */
#include "platform/video/video_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/media/solid_video.h"

namespace tsr {
namespace {

using test::SolidVideo;
constexpr const auto& kColours = test::kSolidVideoColours;

// Each channel within `tolerance` of the wanted colour's (the codec is lossy).
bool Near(uint32_t got, uint32_t want, int tolerance = 40) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF);
    const int b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

TEST(VideoDecoderTest, AnEncodedVideoDecodesFrameByFrameAndRewinds) {
  std::string error;
  std::unique_ptr<VideoDecoder> video =
      VideoDecoder::Open(MakeMemoryVideoSource(SolidVideo()), &error);
  ASSERT_NE(video, nullptr) << error;
  EXPECT_EQ(video->GetWidth(), 64u);
  EXPECT_EQ(video->GetHeight(), 48u);
  // The second pass repeats the checks after a rewind, so Rewind must work from the end state and
  // restart both the pictures and their times.
  for (int pass = 0; pass < 2; ++pass) {
    VideoFrame frame;
    for (size_t i = 0; i < std::size(kColours); ++i) {
      ASSERT_EQ(video->DecodeNext(frame, &error), VideoDecoder::Result::kFrame) << i << error;
      EXPECT_EQ(frame.width, 64u);
      ASSERT_EQ(frame.pixels.size(), 64u * 48u);
      // Index 24 * 64 + 32 is the pixel at x 32, y 24, the middle of the 64x48 frame.
      EXPECT_TRUE(Near(frame.pixels[24 * 64 + 32], kColours[i]))
          << std::hex << frame.pixels[24 * 64 + 32] << " frame " << i;
      EXPECT_DOUBLE_EQ(frame.time, 0.1 * static_cast<double>(i));
    }
    EXPECT_EQ(video->DecodeNext(frame, &error), VideoDecoder::Result::kEnd);
    ASSERT_TRUE(video->Rewind(&error)) << error;
  }
}

// Damaged files open or not, but never read out of bounds (the sanitizers watch) and end with
// an end or an error.
TEST(VideoDecoderTest, DamagedFilesStopCleanly) {
  const std::vector<uint8_t> good = SolidVideo();
  std::vector<std::vector<uint8_t>> damaged;
  // The prefixes run from an empty file to one that lacks only its last 7 bytes.
  for (size_t keep : {size_t{0}, size_t{16}, good.size() / 3, good.size() / 2, good.size() - 7}) {
    damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  for (size_t step : {size_t{13}, size_t{61}, size_t{157}}) {
    std::vector<uint8_t> flipped = good;
    // Inverts all bits of every step-th byte. It starts at byte 0, so the start of the file is
    // damaged in each copy.
    for (size_t i = 0; i < flipped.size(); i += step) flipped[i] ^= 0xFF;
    damaged.push_back(flipped);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::string error;
    std::unique_ptr<VideoDecoder> video =
        VideoDecoder::Open(MakeMemoryVideoSource(damaged[i]), &error);
    if (video == nullptr) {
      EXPECT_FALSE(error.empty()) << i;
      continue;
    }
    VideoFrame frame;
    VideoDecoder::Result result = VideoDecoder::Result::kFrame;
    // The limit of 100 keeps a decoder that never stops from hanging the test; result is then
    // still kFrame and the check below fails.
    for (int n = 0; n < 100 && result == VideoDecoder::Result::kFrame; ++n) {
      result = video->DecodeNext(frame, &error);
    }
    EXPECT_NE(result, VideoDecoder::Result::kFrame) << i;
    // An error is final: another call has to report it again, not carry on with a later frame.
    if (result == VideoDecoder::Result::kError) {
      EXPECT_EQ(video->DecodeNext(frame, &error), VideoDecoder::Result::kError) << "stays stopped";
    }
  }
}

TEST(VideoDecoderTest, OtherContainersAndSizesAreRefused) {
  std::string error;
  // The four zeros are digit characters, not zero bytes, so the literal is not cut short when the
  // string is built.
  const std::string png = "\x89PNG\r\n\x1a\n0000IHDR";
  EXPECT_EQ(VideoDecoder::Open(MakeMemoryVideoSource({png.begin(), png.end()}), &error), nullptr);
  EXPECT_EQ(error, "not an asf file");
  EXPECT_EQ(VideoDecoder::Open(nullptr, &error), nullptr);
  std::vector<uint8_t> bytes;
  // The pixel buffer matches 4097 * 2, so a short buffer cannot be the reason for the refusal,
  // which here comes from the encoder.
  const VideoFrame too_wide{4097, 2, std::vector<uint32_t>(4097 * 2), 0.0};
  EXPECT_FALSE(EncodeVideo({too_wide}, 10, bytes, &error));
}

}  // namespace
}  // namespace tsr
