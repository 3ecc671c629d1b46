/*
 * Plays a video by decoding on demand inside Draw. LoadVideo derives the path, opens the file
 * through the engine and hands it to a decoder; Play starts or stops the clock reckoning; each
 * Draw while playing calls Advance, which decodes up to the frame due and puts the newest picture
 * into one reused texture. The timing rests on play_origin_ms_ (milliseconds) and next_frame_time_
 * (seconds), which have to change together. LoadVideo leaves playback stopped, so Play comes after
 * it.
 */
#include "widgets/library/video/video_widget.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "config/support/config_variable_table.h"
#include "platform/render/software_texture.h"
#include "platform/video/video_decoder.h"
#include "reflection/containers/base_container.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "system/time/timer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/library/video/video_path.h"

namespace tsr {
namespace {

double EngineMilliseconds() {
  return GetElapsedTime(1000);
}

// The decoder reads the engine's file object and nothing else.
class EngineFileVideoSource final : public VideoSource {
 public:
  explicit EngineFileVideoSource(std::unique_ptr<FileSystemFile> file) : file_(std::move(file)) {}

  int64_t Read(void* destination, int64_t count) override {
    // A negative count becomes a read of 0 bytes, and one above INT32_MAX is cut to it, so the
    // narrowing to 32 bits cannot wrap. The caller has to go by the returned count.
    const auto n = static_cast<uint32_t>(std::clamp<int64_t>(count, 0, INT32_MAX));
    return file_->Read(destination, n);
  }
  bool Seek(int64_t position) override {
    // Tested before the cast, which would turn -1 into a huge offset. Size() itself is allowed: it
    // is the end of the file.
    if (position < 0 || position > Size()) return false;
    return file_->Seek(static_cast<uint32_t>(position), kFileSeekFromStart);
  }
  int64_t Position() override { return file_->Position(); }
  int64_t Size() override { return file_->Size(); }

 private:
  std::unique_ptr<FileSystemFile> file_;
};

}  // namespace

VideoWidget::VideoWidget() : clock_(&EngineMilliseconds) {}

// Defined here because the header only forward-declares the decoder and texture types, and
// unique_ptr needs them complete to delete them.
VideoWidget::~VideoWidget() = default;

void VideoWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // The property indices used below belong to VideoWidgetClass, so a source of another class stops
  // here with only the base properties loaded.
  if (source_class == nullptr || !source_class->IsA(VideoWidgetClass::kClassHash)) return;
  using C = VideoWidgetClass;
  using VT = VariableType;
  uint32_t flags = 0;
  if (source->GetValue<VT::kBoolean>(C::stretch_index)) flags |= WidgetFlags::STRETCH;
  if (source->GetValue<VT::kBoolean>(C::flip_u_index)) flags |= WidgetFlags::FLIPU;
  if (source->GetValue<VT::kBoolean>(C::flip_v_index)) flags |= WidgetFlags::FLIPV;
  // The property is the inverse of the flag: a cleared "filter" sets NOFILTER.
  if (!source->GetValue<VT::kBoolean>(C::filter_index)) flags |= WidgetFlags::NOFILTER;
  if (source->GetValue<VT::kBoolean>(C::no_wrap_index)) flags |= WidgetFlags::NOWRAP;
  const int32_t mode = source->GetValue<VT::kInteger>(C::mode_index);
  // Additive needs both flags; mode 0 or an unknown number sets neither and draws opaque.
  if (mode == 1) flags |= WidgetFlags::BLEND;
  if (mode == 2) flags |= WidgetFlags::BLEND | WidgetFlags::ADDITIVE;
  SetFlags(flags);
  const char* video = source->GetValue<VT::kString>(C::video_index);
  if (video != nullptr && video[0] != '\0') LoadVideo(video);
}

int32_t VideoWidget::LoadVideo(std::string_view name) {
  // The old video is dropped before the new name is looked at, so a failed load shows nothing
  // rather than the previous picture. repeat_ and start_time_ carry over to the new video.
  frame_.reset();
  player_.reset();
  playing_ = false;
  next_frame_time_ = 0.0;
  pass_has_frame_ = false;
  const char* refusal = nullptr;
  if (!DeriveVideoPath(name, path_, &refusal)) {
    LogPrintf(ERROR, GUI, "VideoWidget: video name refused (%s)", refusal);
    return 1;
  }
  FileSystem* files = GetFileSystem();
  std::unique_ptr<FileSystemFile> file =
      files != nullptr ? files->OpenByPath(path_.c_str(), kFileModeRead, 0) : nullptr;
  if (file == nullptr) {
    LogPrintf(ERROR, GUI, "VideoWidget: cannot open video '%s'", path_.c_str());
    return 1;
  }
  std::string error;
  // The file passes to the source and the source to the decoder, so the widget keeps no handle of
  // its own. A failed Open leaves player_ null, and Draw then never calls Advance.
  player_ = VideoDecoder::Open(std::make_unique<EngineFileVideoSource>(std::move(file)), &error);
  if (player_ == nullptr) {
    LogPrintf(ERROR, GUI, "VideoWidget: '%s' does not play: %s", path_.c_str(), error.c_str());
  }
  return 1;
}

int32_t VideoWidget::Play(int32_t command) {
  const double now = clock_();
  switch (command) {
    // With the clock at 10000 ms and the next frame at 2.5 s the origin becomes 7500, so that
    // frame is due at once and a pause costs no frames. A second play command while playing keeps
    // the origin.
    case kCommandPlay:
      // The clock runs from where the video stands.
      if (!playing_) play_origin_ms_ = now - next_frame_time_ * 1000.0;
      playing_ = true;
      return 0;
    case kCommandStop:
      playing_ = false;
      return 0;
    // This and kCommandPosition form a stopwatch apart from the decoder: set at 5000 ms and asked
    // at 7200 ms, it answers 2200.
    case kCommandRewind:
      start_time_ = static_cast<int32_t>(now);
      return 0;
    case kCommandPosition:
      return static_cast<int32_t>(now) - start_time_;
    case kCommandRepeat:
      repeat_ = true;
      return 0;
    case kCommandIsPlaying:
      return playing_ ? 1 : 0;
    default:
      return 0;
  }
}

void VideoWidget::StopOnError(const std::string& reason) {
  // Logged once: the player goes, so nothing decodes (or logs) again until a new LoadVideo.
  LogPrintf(ERROR, GUI, "VideoWidget: playback of '%s' stopped: %s", path_.c_str(), reason.c_str());
  // frame_ is kept, so Draw goes on showing the last picture.
  player_.reset();
  playing_ = false;
}

void VideoWidget::Advance() {
  double elapsed = (clock_() - play_origin_ms_) / 1000.0;
  VideoFrame decoded;
  bool have = false;
  std::string error;
  // Late frames are decoded but only the last is shown. At 0.04 s a frame and 0.10 s elapsed,
  // frames 0, 0.04 and 0.08 are decoded and the next, due at 0.12, waits. Past the cap the rest is
  // caught up in later draws. The 1e-9 absorbs rounding when a frame is due exactly now.
  for (int i = 0; i < kMaxFramesPerDraw && next_frame_time_ <= elapsed + 1e-9; ++i) {
    const VideoDecoder::Result result = player_->DecodeNext(decoded, &error);
    if (result == VideoDecoder::Result::kError) {
      StopOnError(error);
      break;
    }
    if (result == VideoDecoder::Result::kEnd) {
      if (!repeat_) {
        playing_ = false;
        break;
      }
      if (!pass_has_frame_) {
        StopOnError("the video holds no picture to repeat");
        break;
      }
      pass_has_frame_ = false;
      if (!player_->Rewind(&error)) {
        StopOnError(error);
        break;
      }
      // The next pass starts where this one ended.
      play_origin_ms_ += next_frame_time_ * 1000.0;
      // Zeroed only after the origin has taken it. A pass of 4 s begun at 1000 ms moves the origin
      // to 5000; at clock 5020 the new pass is already 0.02 s in, so lateness does not add up over
      // repeats.
      next_frame_time_ = 0.0;
      elapsed = (clock_() - play_origin_ms_) / 1000.0;
      continue;
    }
    have = true;
    pass_has_frame_ = true;
    next_frame_time_ = decoded.time + player_->GetFrameDuration();
  }
  // An end or error after a picture in the same draw leaves `have` true, so the texture is still
  // updated.
  if (!have) return;
  // Every picture, the first too, takes a change stamp of its own: a renderer's copy of another
  // texture that lived at the same address is never taken for it.
  if (frame_ == nullptr) frame_ = std::make_unique<SoftwareTexture>(0, 0, std::vector<uint32_t>());
  frame_->SetPixels(decoded.width, decoded.height, std::move(decoded.pixels));
}

void VideoWidget::Draw(WidgetDrawContext* context) {
  // Runs before the context is checked, so the video keeps time even in a draw without a renderer.
  if (playing_ && player_ != nullptr) Advance();
  if (context == nullptr || context->renderer == nullptr || frame_ == nullptr) return;
  WidgetMatrix identity;
  SetIdentity(identity);
  const bool snap = (context->widget_flags & WidgetFlags::NO_PIXEL_PERFECT) == 0;
  context->DrawImage(frame_.get(), nullptr, GetScreenRect(), context->colour, GetFlags(), nullptr,
                     identity, snap);
}

void VideoWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // LoadFromSource compares these numbers, so the two have to stay in step.
  static const ParmEnumInteger kModes[] = {{"opaque", 0}, {"blend", 1}, {"additive", 2}, {}};
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "video",
       .default_text = "",
       .editor_kind = "editbox",
       .description = "Video file",
       .category = "Video",
       .index = &video_index},
      {.type = VariableType::kInteger,
       .name = "mode",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Render mode",
       .options = kModes,
       .category = "Video",
       .index = &mode_index},
      {.type = VariableType::kBoolean,
       .name = "src alpha",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Alpha from texture",
       .category = "Video",
       .index = &src_alpha_index},
      {.type = VariableType::kBoolean,
       .name = "no wrap",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "No UV wrap",
       .category = "Video",
       .index = &no_wrap_index},
      {.type = VariableType::kBoolean,
       .name = "stretch",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "",
       .category = "Video",
       .index = &stretch_index},
      {.type = VariableType::kBoolean,
       .name = "flip u",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "",
       .category = "Video",
       .index = &flip_u_index},
      {.type = VariableType::kBoolean,
       .name = "flip v",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "",
       .category = "Video",
       .index = &flip_v_index},
      {.type = VariableType::kBoolean,
       .name = "filter",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "",
       .category = "Video",
       .index = &filter_index},
  };
  // Registration fills the static indices the rows point to; LoadFromSource reads the properties
  // through them.
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
