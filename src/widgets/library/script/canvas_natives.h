#pragma once
// The natives of "CanvasWidgetBase" (PixelPerUnit, ScaleByZoom, GetZoom, SetZoom, PosToPixels,
// SizeToPixels, ZoomAt, GetOffsetPx, SetOffsetPx, GetSizeInUnits, SetSizeInUnits; none touches
// the layout) and of "CanvasWidget" (SetDrawCommands, and LoadTexture, which takes the resource
// name as its first argument).

#include <span>

#include "widgets/library/script/library_kind_registrator.h"

namespace tsr {

extern const std::span<const LibraryNative> kCanvasWidgetBaseNatives;
extern const std::span<const LibraryNative> kCanvasWidgetNatives;

}  // namespace tsr
