#pragma once
// VideoDecoder: decodes the video of an "asf" file with WMV 7, 8, 9 or VC-1 pictures into
// straight 0xAARRGGBB frames, one after another. It reads only through a VideoSource that the
// caller opens (the engine's file stream): no names reach FFmpeg, so no URL, protocol or other
// file can be opened through it, and no other container or codec is accepted; pictures are at
// most kMaxSide on each side. FFmpeg stays inside this library.
//
//   std::unique_ptr<VideoDecoder> video = VideoDecoder::Open(std::move(source), &error);
//   VideoFrame frame;
//   while (video->DecodeNext(frame, &error) == VideoDecoder::Result::kFrame) Show(frame);
//
// EncodeVideo writes frames as such a file (WMV 8 in "asf") for samples and tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tsr {

// Bytes of a video, read from the start on; seeks stay inside [0, Size()].
class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // The bytes read, 0 at the end, negative on a read error.
  virtual int64_t Read(void* destination, int64_t count) = 0;
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Size() = 0;
};

// A video source over bytes in memory (kept by the source).
std::unique_ptr<VideoSource> MakeMemoryVideoSource(std::vector<uint8_t> bytes);

struct VideoFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  // Rows of straight 0xAARRGGBB pixels, width apart.
  std::vector<uint32_t> pixels;
  // When the frame is shown, in seconds from the start.
  double time = 0.0;
};

class VideoDecoder {
 public:
  static constexpr uint32_t kMaxSide = 4096;

  enum class Result { kFrame, kEnd, kError };

  // Null, with the reason in `error` when given, for a source that is no such video.
  static std::unique_ptr<VideoDecoder> Open(std::unique_ptr<VideoSource> source,
                                            std::string* error);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  // How long each frame shows, in seconds (from the file's frame rate; 1/25 without one).
  double GetFrameDuration() const;
  // The next frame into `frame`; kEnd after the last, kError (with the reason) when the file
  // is damaged: the decoder gives no frame after an error.
  Result DecodeNext(VideoFrame& frame, std::string* error);
  // Starts again at the first frame; false when the source no longer opens as a video.
  bool Rewind(std::string* error);

 private:
  struct State;
  explicit VideoDecoder(std::unique_ptr<VideoSource> source);
  bool Start(std::string* error);

  std::unique_ptr<VideoSource> source_;
  std::unique_ptr<State> state_;
  bool failed_ = false;
};

// The frames (all of the first frame's size, at most kMaxSide) as WMV 8 pictures in an "asf"
// file, `fps` frames a second; false with the reason for frames it cannot encode.
bool EncodeVideo(const std::vector<VideoFrame>& frames, int fps, std::vector<uint8_t>& out,
                 std::string* error);

}  // namespace tsr
