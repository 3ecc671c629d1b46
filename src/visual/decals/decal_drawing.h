#pragma once
// Decal drawing: culling a decal against the view, the fades that thin decals out by screen
// size, distance and lifetime, the vertices a decal's drawing copy holds, and the submission of
// a decal list as renderer commands (DrawDecalList). The list is walked under the world's decal
// lock, so nothing detaches or frees a decal while it is drawn.
//
//   DrawDecalList(view, kDecalPassMain, owner_transform, list, 0, world_decals.GetLock());

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class CriticalSection;
class Decal;
class RenderView;
struct DecalList;

// Decals farther than this are not drawn; from 80% of it they fade out.
inline constexpr float kDecalDrawDistance = 100.0f;
// Decals this many pixels across or fewer are not drawn; they fade in over the next 5.
inline constexpr float kDecalMinPixels = 10.0f;
// Track texture coordinates are stored at 1/100 scale.
inline constexpr float kTrackUvScale = 100.0f;

// The sphere test of a static or dynamic decal (see StaticDecal::Cull).
bool CullDecalSphere(const Decal& decal, const RenderView& view, const Vector3& camera,
                     float max_distance, const Matrix34& transform, float& out_radius,
                     float& out_distance);

// What is left of a decal of screen radius `radius` at `distance` for a maximum distance `m`:
// 0 at 10 pixels or fewer, fading in over the next 5, times a fade from 80% of m to m.
float DecalFade(const RenderView& view, float max_distance, float distance, float radius);

// 1 for a kept decal or while lifetime is at least fade time, else lifetime / fade time.
float DecalLifeFade(const Decal& decal);

// A signed 16-bit texture coordinate of t in [0, 1]: round(t x 65534 - 32767), held to
// +-32767 (NaN to 0).
int16_t QuantiseDecalUv(float t);

// Queues one command per drawable decal of `list` into `pass` of the view's decal renderer,
// copying missing geometry into its pools first; `transform` places the owner in the world and
// `sort_base` goes into the sort key. Nothing without a decal renderer or a list.
void DrawDecalList(RenderView& view, uint32_t pass, const Matrix34& transform, DecalList* list,
                   uint32_t sort_base, CriticalSection& decal_lock);

}  // namespace tsr
