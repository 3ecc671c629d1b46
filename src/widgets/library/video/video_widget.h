#pragma once
// VideoWidget: plays a video file into its rectangle. Scripts load a file (LoadVideo) and drive
// playback with the VideoCommand values (Play); while playing, each draw shows the frame due on
// the engine's clock, and with repeat set the video starts again after its last frame. The
// picture is drawn with the widget's display flags (blend, additive, no filter, no wrap,
// stretch, flips). A file that fails to decode stops playback with one logged error.
//
//   video->LoadVideo("videos/intro");         // plays "videos/intro.wmv"
//   video->Play(VideoWidget::kCommandPlay);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"

namespace tsr {

class SoftwareTexture;
class VideoDecoder;

class VideoWidget : public Widget {
  TSR_TYPED_ITEM(VideoWidget, Widget);

 public:
  // The VideoCommand values.
  enum Command : int32_t {
    kCommandPlay = 0,
    kCommandStop = 1,
    kCommandRewind = 2,
    kCommandPosition = 3,
    kCommandRepeat = 4,
    kCommandIsPlaying = 5,
  };
  // Milliseconds on the engine's clock; tests put their own in.
  using Clock = double (*)();
  // Frames decoded in one draw at most, when the clock ran ahead.
  static constexpr int kMaxFramesPerDraw = 16;

  VideoWidget();
  ~VideoWidget() override;

  // The display flags of "mode", "filter", "no wrap", "stretch", "flip u" and "flip v", then
  // LoadVideo with "video" when it is set.
  void LoadFromSource(BaseContainer* source) override;
  void Draw(WidgetDrawContext* context) override;

  // Drops the frames and the player and stops; opens the name's ".wmv" file through the engine's
  // file system. A refused name or a file that does not open is logged and leaves no player.
  // Answers 1 as scripts expect.
  int32_t LoadVideo(std::string_view name);
  int32_t Play(int32_t command);

  void SetClock(Clock clock) { clock_ = clock; }
  bool IsPlaying() const { return playing_; }
  bool HasPlayer() const { return player_ != nullptr; }
  const std::string& GetPath() const { return path_; }
  // The frame shown, or null before the first.
  const SoftwareTexture* GetFrameTexture() const { return frame_.get(); }

 private:
  // Decodes up to the frame due now; at the end restarts (repeat) or stops. A pass that ends
  // without a picture stops with an error instead of restarting: it would read the file again
  // in every draw.
  void Advance();
  void StopOnError(const std::string& reason);

  std::unique_ptr<VideoDecoder> player_;
  std::unique_ptr<SoftwareTexture> frame_;
  std::string path_;
  Clock clock_;
  int32_t start_time_ = 0;
  // The clock when the video's time 0 was, and the time of the next frame to show (seconds).
  double play_origin_ms_ = 0.0;
  double next_frame_time_ = 0.0;
  bool repeat_ = false;
  bool playing_ = false;
  // Whether the pass since the file was opened or rewound has given a picture.
  bool pass_has_frame_ = false;
};

class VideoWidgetClass : public WidgetClassOf<VideoWidget> {
  TSR_TYPED_ITEM(VideoWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Special"; }

  inline static uint32_t video_index = BaseClass::kNotFound;
  inline static uint32_t mode_index = BaseClass::kNotFound;
  inline static uint32_t src_alpha_index = BaseClass::kNotFound;
  inline static uint32_t no_wrap_index = BaseClass::kNotFound;
  inline static uint32_t stretch_index = BaseClass::kNotFound;
  inline static uint32_t flip_u_index = BaseClass::kNotFound;
  inline static uint32_t flip_v_index = BaseClass::kNotFound;
  inline static uint32_t filter_index = BaseClass::kNotFound;
};

}  // namespace tsr
