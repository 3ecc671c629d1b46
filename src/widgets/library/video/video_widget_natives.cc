/*
 * Binds the script calls LoadVideo and Play to VideoWidget: each casts script argument 0 to the
 * widget, passes argument 1 on and writes an integer result.
 */
#include "widgets/library/video/video_widget_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/library/video/video_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

VideoWidget* VideoArg(const ScriptArgs* args) {
  return ItemCast<VideoWidget>(WidgetArg(args, 0));
}

void LoadVideo(ScriptArgs* args, Funct* funct) {
  VideoWidget* video = VideoArg(args);
  // When the cast gives null the result is 0, distinct from LoadVideo's constant 1, though Play
  // can also answer 0 for a real widget.
  SetIntResult(funct->result, video != nullptr ? video->LoadVideo(GetTextArgOrEmpty(args, 1)) : 0);
}
void Play(ScriptArgs* args, Funct* funct) {
  VideoWidget* video = VideoArg(args);
  SetIntResult(funct->result, video != nullptr ? video->Play(GetIntArg(args, 1)) : 0);
}

constexpr LibraryNative kVideoTable[] = {
    {"LoadVideo", LoadVideo},
    {"Play", Play},
};

}  // namespace

constinit const std::span<const LibraryNative> kVideoNatives = kVideoTable;

}  // namespace tsr
