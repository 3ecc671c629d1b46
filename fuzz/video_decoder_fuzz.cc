// A video file of any content, as the video widget's file stream hands it to the decoder: it is
// opened, its frames decoded, rewound and decoded again. Frames must have the size they claim,
// within the decoder's bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/video_decoder.h"

namespace {

// Inputs above this are cut; frames past these counts only repeat the same decoding.
constexpr size_t kMaxInputBytes = 1 << 20;
constexpr int kMaxFrames = 64;

void DecodeSome(tsr::VideoDecoder& video, int count) {
  tsr::VideoFrame frame;
  std::string error;
  for (int i = 0; i < count; ++i) {
    const tsr::VideoDecoder::Result result = video.DecodeNext(frame, &error);
    if (result != tsr::VideoDecoder::Result::kFrame) return;
    if (frame.width == 0 || frame.height == 0 || frame.width > tsr::VideoDecoder::kMaxSide ||
        frame.height > tsr::VideoDecoder::kMaxSide ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) size = kMaxInputBytes;
  std::string error;
  std::unique_ptr<tsr::VideoDecoder> video = tsr::VideoDecoder::Open(
      tsr::MakeMemoryVideoSource(std::vector<uint8_t>(data, data + size)), &error);
  if (video == nullptr) return 0;
  DecodeSome(*video, kMaxFrames);
  if (video->Rewind(&error)) DecodeSome(*video, 4);
  return 0;
}
