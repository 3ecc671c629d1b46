/*
 * Lets scripts read and change a rich text. Each native casts argument 0 to the widget, reads the
 * remaining arguments and forwards them, and the getters write what comes back to funct->result.
 * When the cast gives null, getters answer 0 and setters do nothing.
 */
#include "widgets/text/script/rich_text_widget_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/script/widget_natives.h"
#include "widgets/text/rich_text_widget.h"

namespace tsr {
namespace {

RichTextWidget* RichArgWidget(const ScriptArgs* args) {
  return ItemCast<RichTextWidget>(WidgetArg(args, 0));
}

void GetContentHeight(ScriptArgs* args, Funct* funct) {
  const RichTextWidget* rich = RichArgWidget(args);
  SetFloatResult(funct->result, rich != nullptr ? rich->GetContentHeight() : 0.0f);
}

void GetLineWidth(ScriptArgs* args, Funct* funct) {
  const RichTextWidget* rich = RichArgWidget(args);
  SetFloatResult(funct->result, rich != nullptr ? rich->GetLineWidth(GetIntArg(args, 1)) : 0.0f);
}

// The count is cast because script integers are signed.
void GetNumLines(ScriptArgs* args, Funct* funct) {
  const RichTextWidget* rich = RichArgWidget(args);
  SetIntResult(funct->result, rich != nullptr ? static_cast<int32_t>(rich->GetLineCount()) : 0);
}

void SetLinesVisibility(ScriptArgs* args, Funct*) {
  if (RichTextWidget* rich = RichArgWidget(args)) {
    rich->SetLinesVisibility(GetIntArg(args, 1), GetIntArg(args, 2), GetBoolArg(args, 3));
  }
}

void ElideText(ScriptArgs* args, Funct*) {
  float fraction = 0.0f;
  // Read before the widget is looked up, so a rejected fraction leaves the text as it was.
  if (!GetFiniteFloatArg(args, 2, "RichTextWidget.ElideText", &fraction)) return;
  if (RichTextWidget* rich = RichArgWidget(args)) {
    rich->ElideText(GetIntArg(args, 1), fraction, GetTextArgOrEmpty(args, 3));
  }
}

constexpr LibraryNative kRichTextWidgetTable[] = {
    {"GetContentHeight", GetContentHeight},
    {"GetLineWidth", GetLineWidth},
    {"GetNumLines", GetNumLines},
    {"SetLinesVisibility", SetLinesVisibility},
    {"ElideText", ElideText},
};

}  // namespace

// Constant-initialised, so the span is ready before the static registrator that takes it is
// constructed, whatever the order of the source files.
constinit const std::span<const LibraryNative> kRichTextWidgetNatives = kRichTextWidgetTable;

}  // namespace tsr
