/*
 * Turns "asf" video into BGRA pictures through FFmpeg, and packs pictures back into such a file
 * held in memory. For decoding, Start builds the whole chain of I/O context, demuxer, codec and
 * frame over the source, and DecodeNext pulls packets through it until one picture comes out,
 * which the scaler converts. Encoding runs the other way inside a single call: scaler, codec,
 * muxer, then a growing byte vector. In both directions FFmpeg reaches bytes only through
 * callbacks, whose opaque pointer must outlive the I/O context. Each chain is owned by a struct
 * whose destructor frees it, so an early return at a failed step needs no cleanup of its own.
 */
#include "platform/video/video_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tsr {
namespace {

constexpr int kIoBufferSize = 32 * 1024;
// A frame rate is believed from one picture a minute up to 1000 a second; outside that State keeps
// its 0.04.
constexpr double kMinFrameSeconds = 1.0 / 1000.0;
constexpr double kMaxFrameSeconds = 60.0;
// Only these pictures are decoded, in this one container.
constexpr const char* kContainer = "asf";
// The same four codecs as kCodecs: this text goes to FFmpeg as a whitelist, while the array is
// checked against the stream found. A codec added to only one of them is still refused.
constexpr const char* kCodecList = "wmv1,wmv2,wmv3,vc1";
constexpr AVCodecID kCodecs[] = {AV_CODEC_ID_WMV1, AV_CODEC_ID_WMV2, AV_CODEC_ID_WMV3,
                                 AV_CODEC_ID_VC1};

void SetError(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
}

// FFmpeg's own messages would go to the standard error; the caller reports what failed.
void QuietFfmpegLog() {
  // A function-local static, so the level is set once, on the first call, even when several
  // threads arrive together. The level belongs to the whole process, not to one decoder.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
}

bool IsAcceptedCodec(AVCodecID id) {
  return std::find(std::begin(kCodecs), std::end(kCodecs), id) != std::end(kCodecs);
}

// The sign is tested before the casts, so a zero or negative side never reaches the unsigned
// comparison.
bool IsAcceptedSize(int width, int height) {
  return width > 0 && height > 0 && static_cast<uint32_t>(width) <= VideoDecoder::kMaxSide &&
         static_cast<uint32_t>(height) <= VideoDecoder::kMaxSide;
}

// Where the seek of an I/O callback lands, or -1 outside [0, size].
int64_t SeekTarget(int64_t offset, int whence, int64_t position, int64_t size) {
  int64_t target = -1;
  // AVSEEK_FORCE is only a hint bit and is masked off before the case is chosen. With size 100,
  // SEEK_END and -10 give 90; from there SEEK_CUR and 20 give 110, which is refused.
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = position + offset;
      break;
    case SEEK_END:
      target = size + offset;
      break;
    default:
      return -1;
  }
  // The end itself is a valid place: a read there reports the end, and a write there appends.
  return target >= 0 && target <= size ? target : -1;
}

// FFmpeg's read callback must not answer 0 at the end, so the source's 0 becomes AVERROR_EOF and
// its negative results become an I/O error.
int ReadSource(void* opaque, uint8_t* buffer, int size) {
  auto* source = static_cast<VideoSource*>(opaque);
  const int64_t got = source->Read(buffer, size);
  if (got < 0) return AVERROR(EIO);
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<VideoSource*>(opaque);
  const int64_t size = source->Size();
  // With AVSEEK_SIZE FFmpeg asks for the length only; this is answered first, so the position
  // stays where it was.
  if ((whence & AVSEEK_SIZE) != 0) return size;
  const int64_t target = SeekTarget(offset, whence, source->Position(), size);
  if (target < 0 || !source->Seek(target)) return AVERROR(EINVAL);
  return target;
}

class MemoryVideoSource final : public VideoSource {
 public:
  explicit MemoryVideoSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(void* destination, int64_t count) override {
    const int64_t left = Size() - position_;
    // Cut to what is left: at position 90 of 100 a request for 32 gives 10 bytes and the next one
    // 0. A negative count also gives 0.
    const int64_t n = std::max<int64_t>(0, std::min(count, left));
    if (n > 0) std::memcpy(destination, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  bool Seek(int64_t position) override {
    // Refusing positions past the end keeps position_ within [0, Size()], on which Read's pointer
    // arithmetic relies.
    if (position < 0 || position > Size()) return false;
    position_ = position;
    return true;
  }
  int64_t Position() override { return position_; }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// An I/O context over a callback owner; frees its buffer with it.
void FreeIoContext(AVIOContext*& io) {
  if (io == nullptr) return;
  // The buffer is taken from the context, not from the pointer first allocated, because FFmpeg may
  // have replaced it meanwhile. Freeing the context does not free it.
  av_freep(&io->buffer);
  avio_context_free(&io);
}

// The buffer must come from av_malloc, since the context takes it over and may reallocate it. On
// success the caller owns both and releases them with FreeIoContext; `opaque` stays the caller's.
AVIOContext* MakeIoContext(void* opaque, bool write, int (*read)(void*, uint8_t*, int),
                           int (*write_packet)(void*, uint8_t*, int),
                           int64_t (*seek)(void*, int64_t, int)) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return nullptr;
  AVIOContext* io =
      avio_alloc_context(buffer, kIoBufferSize, write ? 1 : 0, opaque, read, write_packet, seek);
  if (io == nullptr) av_free(buffer);
  return io;
}

}  // namespace

std::unique_ptr<VideoSource> MakeMemoryVideoSource(std::vector<uint8_t> bytes) {
  return std::make_unique<MemoryVideoSource>(std::move(bytes));
}

// The FFmpeg objects of one pass through the file. The destructor accepts a half-built state, as
// these free functions ignore null. The demuxer is closed before the I/O context it reads through;
// having been given a custom one, it leaves that to be freed here.
struct VideoDecoder::State {
  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    FreeIoContext(io);
  }

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  // Set once the file has no more packets and the codec was told so; from then on DecodeNext only
  // collects what the codec still holds.
  bool draining = false;
  int64_t frames = 0;
  double frame_seconds = 0.04;
};

VideoDecoder::VideoDecoder(std::unique_ptr<VideoSource> source) : source_(std::move(source)) {}

// Defined here, where State is complete. Members go in reverse order, so state_ is destroyed while
// source_, the target of its I/O callbacks, still exists.
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(std::unique_ptr<VideoSource> source,
                                                 std::string* error) {
  if (source == nullptr) {
    SetError(error, "no video source");
    return nullptr;
  }
  QuietFfmpegLog();
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(std::move(source)));
  if (!decoder->Start(error)) return nullptr;
  return decoder;
}

// Builds a fresh chain in a local State and hands it to state_ only when every step has worked.
// After a failure state_ is null, so the sizes read as 0 and DecodeNext answers kError.
bool VideoDecoder::Start(std::string* error) {
  state_.reset();
  if (!source_->Seek(0)) {
    SetError(error, "the video source does not seek to its start");
    return false;
  }
  auto state = std::make_unique<State>();
  state->io = MakeIoContext(source_.get(), false, ReadSource, nullptr, SeekSource);
  state->format = avformat_alloc_context();
  if (state->io == nullptr || state->format == nullptr) {
    SetError(error, "out of memory");
    return false;
  }
  // With the I/O context in place before opening, FFmpeg needs no file name and null is passed for
  // it.
  state->format->pb = state->io;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kContainer, 0);
  av_dict_set(&options, "codec_whitelist", kCodecList, 0);
  av_dict_set(&options, "protocol_whitelist", "", 0);
  const AVInputFormat* container = av_find_input_format(kContainer);
  const int opened = container != nullptr
                         ? avformat_open_input(&state->format, nullptr, container, &options)
                         : AVERROR_DEMUXER_NOT_FOUND;
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
  // whether or not opening worked.
  av_dict_free(&options);
  if (opened < 0) {
    // avformat_open_input frees the context on failure.
    state->format = nullptr;
    SetError(error, "not an asf file");
    return false;
  }
  if (avformat_find_stream_info(state->format, nullptr) < 0) {
    SetError(error, "the asf file's streams cannot be read");
    return false;
  }
  state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (state->stream < 0) {
    SetError(error, "the file holds no video");
    return false;
  }
  const AVStream* stream = state->format->streams[state->stream];
  const AVCodecParameters* parameters = stream->codecpar;
  if (!IsAcceptedCodec(parameters->codec_id)) {
    SetError(error, "the video is not WMV or VC-1");
    return false;
  }
  // This checks what the header claims, before a decoder is set up for it; DecodeNext checks each
  // decoded picture again.
  if (!IsAcceptedSize(parameters->width, parameters->height)) {
    SetError(error, "the video's size is out of range");
    return false;
  }
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  state->codec = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
  if (state->codec == nullptr || avcodec_parameters_to_context(state->codec, parameters) < 0) {
    SetError(error, "no decoder for the video");
    return false;
  }
  state->codec->thread_count = 1;
  if (avcodec_open2(state->codec, decoder, nullptr) < 0) {
    SetError(error, "the video's decoder does not open");
    return false;
  }
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (state->packet == nullptr || state->frame == nullptr) {
    SetError(error, "out of memory");
    return false;
  }
  const AVRational rate =
      av_guess_frame_rate(state->format, state->format->streams[state->stream], nullptr);
  // A damaged header may claim any rate: outside a sane range the default holds.
  if (rate.num > 0 && rate.den > 0) {
    // The rate is turned over into a duration: 25/1 gives 0.04 seconds, 30000/1001 about 0.0334.
    const double seconds = av_q2d(av_inv_q(rate));
    if (seconds >= kMinFrameSeconds && seconds <= kMaxFrameSeconds) state->frame_seconds = seconds;
  }
  state_ = std::move(state);
  failed_ = false;
  return true;
}

uint32_t VideoDecoder::GetWidth() const {
  return state_ != nullptr ? static_cast<uint32_t>(state_->codec->width) : 0;
}

uint32_t VideoDecoder::GetHeight() const {
  return state_ != nullptr ? static_cast<uint32_t>(state_->codec->height) : 0;
}

double VideoDecoder::GetFrameDuration() const {
  return state_ != nullptr ? state_->frame_seconds : 0.04;
}

// Reopens the file from byte 0 instead of seeking in the stream, so the frame count, the draining
// flag and an earlier failure are all cleared. If reopening fails, the old state is already gone.
bool VideoDecoder::Rewind(std::string* error) {
  return Start(error);
}

VideoDecoder::Result VideoDecoder::DecodeNext(VideoFrame& out, std::string* error) {
  if (failed_ || state_ == nullptr) {
    SetError(error, "the video stopped after an error");
    return Result::kError;
  }
  State& s = *state_;
  // Makes the error lasting: failed_ blocks further calls until a Start succeeds.
  const auto fail = [&](const char* text) {
    failed_ = true;
    SetError(error, text);
    return Result::kError;
  };
  while (true) {
    // The codec is asked for a picture before it is fed, because a packet need not give exactly
    // one. AVERROR(EAGAIN) means it wants more input, and the loop reads another packet.
    const int received = avcodec_receive_frame(s.codec, s.frame);
    if (received == AVERROR_EOF) return Result::kEnd;
    if (received == 0) break;
    if (received != AVERROR(EAGAIN)) return fail("a picture of the video does not decode");
    if (s.draining) return Result::kEnd;
    const int read = av_read_frame(s.format, s.packet);
    if (read == AVERROR_EOF) {
      s.draining = true;
      // A null packet starts the flush: the codec then gives out the pictures it held back, and
      // AVERROR_EOF after the last.
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (read < 0) return fail("the video file is damaged");
    // Packets of other streams, such as sound, are released unsent and the loop goes on.
    const bool ours = s.packet->stream_index == s.stream;
    const int sent = ours ? avcodec_send_packet(s.codec, s.packet) : 0;
    av_packet_unref(s.packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return fail("a picture of the video does not decode");
  }
  const AVFrame& frame = *s.frame;
  // A picture can differ in size from the header, so the limit is applied again before memory is
  // sized from it.
  if (!IsAcceptedSize(frame.width, frame.height) || frame.format < 0) {
    av_frame_unref(s.frame);
    return fail("a picture of the video has a size out of range");
  }
  // The scaler is kept between pictures and replaced only when the size or pixel format changes.
  // Source and target have the same size, so only the format is converted.
  s.scaler = sws_getCachedContext(
      s.scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
      frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) {
    av_frame_unref(s.frame);
    return fail("a picture of the video cannot be converted");
  }
  out.width = static_cast<uint32_t>(frame.width);
  out.height = static_cast<uint32_t>(frame.height);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  uint8_t* rows[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
  // Strides count bytes, four a pixel: a row 640 wide takes 2560.
  const int strides[4] = {frame.width * 4, 0, 0, 0};
  sws_scale(s.scaler, frame.data, frame.linesize, 0, frame.height, rows, strides);
  // The time comes from counting pictures, not from the file's timestamps: with 0.04 a frame, the
  // picture after 50 others is at 2.0 seconds.
  out.time = static_cast<double>(s.frames) * s.frame_seconds;
  ++s.frames;
  av_frame_unref(s.frame);
  return Result::kFrame;
}

// ---- Encoding ----

namespace {

// The bytes a muxer writes, with the seeks it makes to fill in its header.
struct MemorySink {
  // Not owned: it points at the output vector of EncodeVideo's caller.
  std::vector<uint8_t>* bytes;
  int64_t position = 0;
};

int WriteSink(void* opaque, uint8_t* buffer, int size) {
  auto* sink = static_cast<MemorySink*>(opaque);
  // Writes overwrite first and grow the vector only past its end: with 100 bytes held, 20 at
  // position 10 leave 100, while 20 at position 90 make 110.
  const size_t end = static_cast<size_t>(sink->position) + static_cast<size_t>(size);
  if (sink->bytes->size() < end) sink->bytes->resize(end);
  std::memcpy(sink->bytes->data() + sink->position, buffer, static_cast<size_t>(size));
  sink->position = static_cast<int64_t>(end);
  return size;
}

int64_t SeekSink(void* opaque, int64_t offset, int whence) {
  auto* sink = static_cast<MemorySink*>(opaque);
  const auto size = static_cast<int64_t>(sink->bytes->size());
  if ((whence & AVSEEK_SIZE) != 0) return size;
  // Targets past the end are refused, so a later write cannot leave a gap.
  const int64_t target = SeekTarget(offset, whence, sink->position, size);
  if (target < 0) return AVERROR(EINVAL);
  sink->position = target;
  return target;
}

struct Encoder {
  ~Encoder() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) avformat_free_context(format);
    FreeIoContext(io);
  }

  // Hands every packet the codec has ready to the muxer.
  bool Drain() {
    while (true) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      // Times go from the codec's ticks to the muxer's: at 25 frames a second, tick 3 becomes 120
      // if the stream counts milliseconds.
      av_packet_rescale_ts(packet, codec->time_base, format->streams[0]->time_base);
      packet->stream_index = 0;
      // The muxer takes over the packet's reference and leaves the packet blank, ready for the
      // next receive without an unref.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
};

}  // namespace

// The first frame sets the size for all. `out` is emptied at once and written as encoding goes on,
// so after a failure it may hold part of a file.
bool EncodeVideo(const std::vector<VideoFrame>& frames, int fps, std::vector<uint8_t>& out,
                 std::string* error) {
  QuietFfmpegLog();
  out.clear();
  if (frames.empty() || fps <= 0 ||
      !IsAcceptedSize(static_cast<int>(frames[0].width), static_cast<int>(frames[0].height))) {
    SetError(error, "no frames of a size to encode");
    return false;
  }
  const int width = static_cast<int>(frames[0].width);
  const int height = static_cast<int>(frames[0].height);
  // Declared before the encoder so that it is destroyed after it: the encoder's I/O context points
  // at this sink.
  MemorySink sink{&out};
  Encoder e;
  const AVCodec* wmv2 = avcodec_find_encoder(AV_CODEC_ID_WMV2);
  if (wmv2 == nullptr ||
      avformat_alloc_output_context2(&e.format, nullptr, kContainer, nullptr) < 0) {
    SetError(error, "no WMV 8 encoder or asf writer");
    return false;
  }
  e.io = MakeIoContext(&sink, true, nullptr, WriteSink, SeekSink);
  e.codec = avcodec_alloc_context3(wmv2);
  AVStream* stream = avformat_new_stream(e.format, nullptr);
  e.packet = av_packet_alloc();
  e.frame = av_frame_alloc();
  if (e.io == nullptr || e.codec == nullptr || stream == nullptr || e.packet == nullptr ||
      e.frame == nullptr) {
    SetError(error, "out of memory");
    return false;
  }
  e.format->pb = e.io;
  e.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  e.codec->width = width;
  e.codec->height = height;
  // One tick is one frame, which lets the pts below be a plain frame count.
  e.codec->time_base = AVRational{1, fps};
  e.codec->framerate = AVRational{fps, 1};
  e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  e.codec->bit_rate = 400000;
  // Every picture is coded by itself, without reference to others.
  e.codec->gop_size = 1;
  // Some containers keep the codec's headers in their own header. The flag has to be set before
  // the codec opens, and the parameters are copied after that, so they carry what opening
  // produced.
  if ((e.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (avcodec_open2(e.codec, wmv2, nullptr) < 0 ||
      avcodec_parameters_from_context(stream->codecpar, e.codec) < 0) {
    SetError(error, "the WMV 8 encoder does not open");
    return false;
  }
  // Only a wish: writing the header may choose another time base, which is why Drain rescales.
  stream->time_base = e.codec->time_base;
  e.frame->format = AV_PIX_FMT_YUV420P;
  e.frame->width = width;
  e.frame->height = height;
  e.scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (e.scaler == nullptr || av_frame_get_buffer(e.frame, 0) < 0 ||
      avformat_write_header(e.format, nullptr) < 0) {
    SetError(error, "the asf file cannot be started");
    return false;
  }
  int64_t pts = 0;
  for (const VideoFrame& picture : frames) {
    // The pixel count is checked too, because sws_scale reads width * height pixels whatever the
    // vector holds. The encoder may still refer to the last frame's buffer; av_frame_make_writable
    // then gives a fresh one.
    if (picture.width != frames[0].width || picture.height != frames[0].height ||
        picture.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) ||
        av_frame_make_writable(e.frame) < 0) {
      SetError(error, "the frames differ in size");
      return false;
    }
    const uint8_t* rows[4] = {reinterpret_cast<const uint8_t*>(picture.pixels.data()), nullptr,
                              nullptr, nullptr};
    const int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(e.scaler, rows, strides, 0, height, e.frame->data, e.frame->linesize);
    e.frame->pts = pts++;
    if (avcodec_send_frame(e.codec, e.frame) < 0 || !e.Drain()) {
      SetError(error, "a frame does not encode");
      return false;
    }
  }
  // The order matters: the null frame makes the codec release what it holds, Drain passes that to
  // the muxer, and only then can the trailer close the file.
  if (avcodec_send_frame(e.codec, nullptr) < 0 || !e.Drain() || av_write_trailer(e.format) < 0) {
    SetError(error, "the asf file cannot be finished");
    return false;
  }
  // FreeIoContext drops the buffer without writing it, so bytes still waiting there must reach
  // `out` now.
  avio_flush(e.io);
  return true;
}

}  // namespace tsr
