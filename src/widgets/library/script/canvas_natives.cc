/*
 * Gives scripts access to a canvas widget's zoom, offset, sizes and draw commands, and to texture
 * loading. Points cross the boundary as three-component vectors whose z is ignored on the way in
 * and 0 on the way out. Setters that store numbers check them for finite values before they look
 * for the canvas, so a bad number stops the call whatever the widget is. On a wrong widget,
 * getters return zeros and setters do nothing.
 */
#include "widgets/library/script/canvas_natives.h"

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/library/canvas/canvas_textures.h"
#include "widgets/library/canvas/canvas_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

// Accepts any widget derived from the canvas base, so the natives built on it serve every canvas
// kind.
CanvasWidgetBase* CanvasArg(const ScriptArgs* args) {
  return ItemCast<CanvasWidgetBase>(WidgetArg(args, 0));
}

// Does no finite check, unlike the helper below; it is used by the conversions, which only return
// a result to the script.
Vector2 Vector2Arg(const ScriptArgs* args, uint32_t index) {
  const Vector3* v = GetVectorArg(args->values[index]);
  return {v->x, v->y};
}

// For the setters: false (script error raised) when x or y is not finite.
bool FiniteVector2Arg(const ScriptArgs* args, uint32_t index, const char* native, Vector2* out) {
  return GetFiniteVector2Arg(args, index, native, &out->x, &out->y);
}

void SetVector2Result(Variable* result, const Vector2& value) {
  const float components[3] = {value.x, value.y, 0.0f};
  SetVectorResult(result, components);
}

void PixelPerUnit(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  SetFloatResult(funct->result, canvas != nullptr ? canvas->PixelPerUnit() : 0.0f);
}
void ScaleByZoom(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  // Multiplies by the zoom alone; PixelPerUnit plays no part. With zoom 2 a value of 1.5 gives 3.
  SetFloatResult(funct->result,
                 canvas != nullptr ? GetFloatArg(args, 1) * canvas->GetZoom() : 0.0f);
}
void GetZoom(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  SetFloatResult(funct->result, canvas != nullptr ? canvas->GetZoom() : 0.0f);
}
void SetZoom(ScriptArgs* args, Funct* funct) {
  float zoom = 0.0f;
  // A zoom that is not finite must not reach the canvas, where it would be kept and spoil later
  // conversions.
  if (!GetFiniteFloatArg(args, 1, "CanvasWidgetBase.SetZoom", &zoom)) return;
  if (CanvasWidgetBase* canvas = CanvasArg(args)) canvas->SetZoom(zoom);
}
void PosToPixels(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  // Converts a position, while SizeToPixels below converts an extent; scripts have to choose the
  // one that fits their value.
  SetVector2Result(funct->result, canvas != nullptr ? canvas->PosToPixels(Vector2Arg(args, 1))
                                                    : Vector2{0.0f, 0.0f});
}
void SizeToPixels(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  SetVector2Result(funct->result, canvas != nullptr ? canvas->SizeToPixels(Vector2Arg(args, 1))
                                                    : Vector2{0.0f, 0.0f});
}
void ZoomAt(ScriptArgs* args, Funct* funct) {
  Vector2 at;
  float zoom = 0.0f;
  // Both arguments are checked before the canvas is touched, so a bad zoom cannot leave the call
  // half applied. The first failure ends the checks.
  if (!FiniteVector2Arg(args, 1, "CanvasWidgetBase.ZoomAt", &at) ||
      !GetFiniteFloatArg(args, 2, "CanvasWidgetBase.ZoomAt", &zoom)) {
    return;
  }
  if (CanvasWidgetBase* canvas = CanvasArg(args)) canvas->ZoomAt(at, zoom);
}
void GetOffsetPx(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  SetVector2Result(funct->result, canvas != nullptr ? canvas->GetOffsetPx() : Vector2{0.0f, 0.0f});
}
void SetOffsetPx(ScriptArgs* args, Funct* funct) {
  Vector2 offset;
  if (!FiniteVector2Arg(args, 1, "CanvasWidgetBase.SetOffsetPx", &offset)) return;
  if (CanvasWidgetBase* canvas = CanvasArg(args)) canvas->SetOffsetPx(offset);
}
void GetSizeInUnits(ScriptArgs* args, Funct* funct) {
  CanvasWidgetBase* canvas = CanvasArg(args);
  SetVector2Result(funct->result,
                   canvas != nullptr ? canvas->GetSizeInUnits() : Vector2{0.0f, 0.0f});
}
void SetSizeInUnits(ScriptArgs* args, Funct* funct) {
  Vector2 size;
  if (!FiniteVector2Arg(args, 1, "CanvasWidgetBase.SetSizeInUnits", &size)) return;
  if (CanvasWidgetBase* canvas = CanvasArg(args)) canvas->SetSizeInUnits(size);
}

void SetDrawCommands(ScriptArgs* args, Funct* funct) {
  // Casts to CanvasWidget rather than the base, so other canvas kinds ignore the call. The
  // instance is passed on even when it is null.
  if (auto* canvas = ItemCast<CanvasWidget>(WidgetArg(args, 0))) {
    canvas->SetDrawCommands(GetInstanceArg(args, 1));
  }
}
void LoadTexture(ScriptArgs* args, Funct* funct) {
  // Takes no widget: argument 0 is already the texture name.
  const char* name = GetTextArgOrEmpty(args, 0);
  const CanvasTextureHooks& hooks = GetCanvasTextureHooks();
  // An empty name or an unset hook gives the script a null object instead of a call.
  Instance* reference = name[0] != '\0' && hooks.load != nullptr ? hooks.load(name) : nullptr;
  SetObjectResult(funct->result, reference);
}

// Names for the methods shared by all canvas kinds; those that need a CanvasWidget, or no widget
// at all, are in the second table.
constexpr LibraryNative kBaseTable[] = {
    {"PixelPerUnit", PixelPerUnit},
    {"ScaleByZoom", ScaleByZoom},
    {"GetZoom", GetZoom},
    {"SetZoom", SetZoom},
    {"PosToPixels", PosToPixels},
    {"SizeToPixels", SizeToPixels},
    {"ZoomAt", ZoomAt},
    {"GetOffsetPx", GetOffsetPx},
    {"SetOffsetPx", SetOffsetPx},
    {"GetSizeInUnits", GetSizeInUnits},
    {"SetSizeInUnits", SetSizeInUnits},
};
constexpr LibraryNative kCanvasTable[] = {
    {"SetDrawCommands", SetDrawCommands},
    {"LoadTexture", LoadTexture},
};

}  // namespace

// The spans refer to the tables without copying them, so a native added to a table is published
// without a change here.
const std::span<const LibraryNative> kCanvasWidgetBaseNatives(kBaseTable);
const std::span<const LibraryNative> kCanvasWidgetNatives(kCanvasTable);

}  // namespace tsr
