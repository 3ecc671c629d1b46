// Culling, fades, drawing vertices and list submission of decals. The vertex writers and Cull
// are the decal records' own operations; their bodies live here with the rest of the drawing.

#include "visual/decals/decal_drawing.h"
#include "platform/numbers/saturating_cast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "system/math/transform_math.h"
#include "system/threads/critical_section.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_list.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/materials/material.h"
#include "visual/render/decal_renderer.h"
#include "visual/render/render_view.h"

namespace tsr {
namespace {

// The smallest distance a decal is measured at, so a camera inside its radius does not divide
// by zero.
constexpr float kMinDecalDistance = 0.01f;
// Below this the decal is not worth a command.
constexpr float kMinDecalAlpha = 0.0001f;
// Fades start at this share of the maximum distance.
constexpr float kFadeStart = 0.8f;
// The size fade covers 5 pixels.
constexpr float kSizeFadeRate = 0.2f;
constexpr uint32_t kUvLimit = 32767;

// A transform's uniform scale: the length of its first axis.
float UniformScale(const Matrix34& m) {
  return std::sqrt(LengthSq(m.axes.right));
}

// Appends the bytes of `value` at any alignment and returns the place after them. The order of the
// calls and the type of each argument are therefore the vertex layout.
template <class T>
uint8_t* Put(uint8_t* out, const T& value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

int16_t HoldUv(float scaled) {
  const auto limit = static_cast<float>(kUvLimit);
  // NaN passes the clamp and converts to 0.
  return SaturatingCast<int16_t>(std::clamp(scaled, -limit, limit));
}

// A track's coordinates are stored at 1/100 scale and truncated.
int16_t QuantiseTrackUv(float t) {
  // 655.34 is 65534 / 100, so t from 0 to 100 fills the range, and the command's uv_scale of
  // kTrackUvScale makes up for it. 50 is stored as 0, and anything past 100 is held to 32767.
  return HoldUv(std::trunc(t * 655.34f - 32767.0f));
}

GpuPoolHandle ToPool(const DecalGpuHandle& handle) {
  return {handle.address, handle.offset, handle.slot};
}

DecalGpuHandle FromPool(const GpuPoolHandle& handle) {
  DecalGpuHandle out;
  out.address = handle.address;
  out.offset = handle.offset;
  out.slot = handle.slot;
  return out;
}

// Makes the decal's drawing copies in `pool` when they are missing or gone from it; false when
// no room could be had.
bool EnsureCopies(StaticDecal& decal, GpuBufferPool& pool) {
  const uint32_t vertex_count = decal.GetVertexCount();
  const uint32_t index_count = decal.GetIndexCount();
  if (!pool.IsValid(ToPool(decal.index_buffer))) {
    GpuPoolHandle handle;
    // Indices are already in drawing form, two bytes each. Each handle is stored as soon as its
    // own copy succeeds, so a failure on the vertices does not lose the index copy.
    if (!pool.Copy(decal.indices.Data(), index_count * 2, handle)) return false;
    decal.index_buffer = FromPool(handle);
  }
  if (!pool.IsValid(ToPool(decal.vertex_buffer))) {
    GpuPoolHandle handle;
    // WriteVertices is virtual, so a track fills in its own vertices here. The room asked for has
    // to cover the 32 bytes per vertex that both writers produce.
    if (!pool.Fill(vertex_count * kDecalVertexBytes, handle,
                   [&](uint8_t* out) { decal.WriteVertices(out); })) {
      return false;
    }
    decal.vertex_buffer = FromPool(handle);
  }
  return true;
}

// One decal of a list; false when it draws nothing.
bool DrawDecal(RenderView& view, DecalRenderer& renderer, uint32_t pass, const Matrix34& transform,
               StaticDecal& decal, uint32_t sort_base) {
  float radius = 0.0f;
  float distance = 0.0f;
  if (decal.Cull(view, view.camera_position, kDecalDrawDistance, transform, radius, distance)) {
    return false;
  }
  const float fade = DecalFade(view, kDecalDrawDistance, distance, radius);
  if (!(fade >= kMinDecalAlpha)) return false;
  Material* material = decal.material.Get();
  if (material == nullptr || !material->HasTechnique()) return false;
  const float uv_scale = decal.uv_world_scale;
  if (!material->RequestDetail(&uv_scale, 1, 1.0f, distance * distance, view.pixel_size_factor)) {
    return false;
  }
  const uint32_t index_count = decal.GetIndexCount();
  const uint32_t vertex_count = decal.GetVertexCount();
  // The counts come from virtual calls and need not equal the array sizes. A count above its array
  // would make the copies in EnsureCopies read past the end.
  if (index_count < 3 || vertex_count == 0 || index_count > decal.indices.Count() ||
      vertex_count > decal.vertices.Count()) {
    return false;
  }

  const bool track = decal.IsTrack();
  const bool built = decal.HasFlag(kDecalBuilt);
  // A track still growing changes every frame: its copy lasts one frame.
  const bool dynamic = track && !built;
  GpuBufferPool& pool = dynamic ? renderer.DynamicPool() : renderer.StaticPool();
  if (!EnsureCopies(decal, pool)) return false;

  // Allocated only once the copies exist: from here on nothing fails, so a command that was handed
  // out is always filled in and queued.
  DecalDrawCommand* command = renderer.AllocateCommand(pass);
  if (command == nullptr) return false;
  command->kind = kDecalCommandKind;
  command->uv_scale.fill(track ? kTrackUvScale : 1.0f);
  command->triangle_count = index_count / 3;
  command->vertex_count = vertex_count;
  command->vertices = ToPool(decal.vertex_buffer);
  command->indices = ToPool(decal.index_buffer);
  command->dynamic_pool = dynamic;
  command->flags = kDecalCommandFlags | (track ? kDecalCommandTrack : 0u);
  command->alpha = DecalLifeFade(decal) * fade;
  command->draw_param = decal.draw_param;
  command->material = decal.material;
  command->transform = transform;

  DecalDrawStatistics& stats = renderer.Statistics();
  // Counted before queueing, so a decal that also goes into the secondary pass still counts once.
  stats.decals.fetch_add(1);
  (built ? stats.static_bytes : stats.dynamic_bytes)
      .fetch_add(uint64_t{vertex_count} * kDecalVertexBytes);

  const auto key = static_cast<uint64_t>(material->GetSortKey(sort_base));
  renderer.QueueCommand(pass, key, command);
  if (decal.HasFlag(kDecalSecondaryPass) && view.secondary_pass &&
      distance < view.secondary_distance) {
    renderer.QueueCommand(kDecalPassSecondary, key, command);
  }
  return true;
}

}  // namespace

int16_t QuantiseDecalUv(float t) {
  // 0, 0.5 and 1 become -32767, 0 and 32767. Halves round away from zero: 0.25 gives -16383.5 and
  // is stored as -16384.
  return HoldUv(std::round(t * 65534.0f - 32767.0f));
}

bool CullDecalSphere(const Decal& decal, const RenderView& view, const Vector3& camera,
                     float max_distance, const Matrix34& transform, float& out_radius,
                     float& out_distance) {
  const Vector3 centre = TransformPoint(transform, decal.center);
  const float radius = std::max(UniformScale(transform), 0.01f) * decal.radius;
  // Measured to the sphere's surface, not its centre: a decal of radius 2 centred 101 units away
  // is at 99 and still within a limit of 100. The negated test below also culls a NaN distance.
  const float distance = std::max(std::sqrt(LengthSq(centre - camera)) - radius, kMinDecalDistance);
  out_distance = distance;
  if (!(distance <= max_distance)) return true;
  for (uint32_t i = 0; i < kViewPlaneCount; ++i) {
    if ((view.plane_mask >> i & 1) == 0) continue;
    const Plane& plane = view.planes[i];
    // Plane normals point into the view and must have unit length. With radius 2, a centre 3
    // behind the plane is culled, while one 1 behind it still reaches across and stays.
    if (Dot(plane.normal, centre) + plane.distance < -radius) return true;
  }
  out_radius = radius;
  return false;
}

float DecalFade(const RenderView& view, float max_distance, float distance, float radius) {
  // The floor matters for tracks, whose Cull answers distance 0 when the camera is inside the box.
  const float pixels = view.pixel_size_factor * radius / std::max(distance, kMinDecalDistance);
  if (!(pixels >= kDecalMinPixels)) return 0.0f;
  const float start = kFadeStart * max_distance;
  // With a maximum of 100 the fade starts at 80, so distance 90 leaves 1 - 10 / 20 = 0.5. At 12
  // pixels the size fade is 2 * 0.2 = 0.4, and the two multiply to 0.2. A maximum of 0 would
  // divide by zero.
  const float by_distance =
      std::clamp(1.0f - (distance - start) / (max_distance - start), 0.0f, 1.0f);
  const float by_size = std::clamp((pixels - kDecalMinPixels) * kSizeFadeRate, 0.0f, 1.0f);
  return by_distance * by_size;
}

float DecalLifeFade(const Decal& decal) {
  if (decal.HasFlag(kDecalKept) || decal.lifetime >= decal.fade_time) return 1.0f;
  // Lifetime is below fade_time here, so a fade_time of 0 means a negative lifetime, and the
  // answer is 0 without dividing. A lifetime of 0.5 with the default fade time of 2 gives 0.25.
  return decal.fade_time > 0.0f ? std::max(decal.lifetime, 0.0f) / decal.fade_time : 0.0f;
}

bool StaticDecal::Cull(const RenderView& view, const Vector3& camera, float max_distance,
                       const Matrix34& transform, float& out_radius, float& out_distance) const {
  return CullDecalSphere(*this, view, camera, max_distance, transform, out_radius, out_distance);
}

// Two streams, one after the other: position, normal, colour and coordinates take 12 + 4 + 4 + 2 +
// 2 = 24 bytes, tangent and bitangent 8. For 4 vertices the second stream starts at byte 96 and
// the end is 128. The vectors were packed earlier and go out unchanged.
uint8_t* StaticDecal::WriteVertices(uint8_t* out) const {
  const uint32_t count = GetVertexCount();
  for (uint32_t i = 0; i < count; ++i) {
    const StaticDecalVertex& v = vertices[i];
    out = Put(out, v.position);
    out = Put(out, v.normal);
    out = Put(out, v.colour);
    out = Put(out, QuantiseDecalUv(v.u));
    out = Put(out, QuantiseDecalUv(v.v));
  }
  for (uint32_t i = 0; i < count; ++i) {
    out = Put(out, vertices[i].tangent);
    out = Put(out, vertices[i].bitangent);
  }
  return out;
}

bool TrackDecal::Cull(const RenderView& view, const Vector3& camera, float max_distance,
                      const Matrix34& transform, float& out_radius, float& out_distance) const {
  Aabb world;
  Aabb::Transform(transform, box, world);
  // The point of the box closest to the camera. Inside the box it is the camera itself, which
  // makes the distance 0.
  const Vector3 nearest{std::clamp(camera.x, world.min.x, world.max.x),
                        std::clamp(camera.y, world.min.y, world.max.y),
                        std::clamp(camera.z, world.min.z, world.max.z)};
  const float distance_sq = LengthSq(nearest - camera);
  out_distance = std::sqrt(distance_sq);
  if (!(distance_sq <= max_distance * max_distance)) return true;
  const Vector3 extent = world.max - world.min;
  const Vector3 middle = world.max + world.min;
  for (uint32_t i = 0; i < kViewPlaneCount; ++i) {
    if ((view.plane_mask >> i & 1) == 0) continue;
    const Vector3& n = view.planes[i].normal;
    // Twice the box's reach towards the plane, plus twice its centre's side of it.
    const float reach =
        std::fabs(extent.x * n.x) + std::fabs(extent.y * n.y) + std::fabs(extent.z * n.z);
    // Everything is doubled to avoid halving the extent and the centre. A box from 0 to 2 on x
    // against the plane x >= 3 (normal 1, distance -3) gives 2 + 2 - 6 = -2, so it lies wholly
    // behind and is culled.
    if (reach + Dot(middle, n) + 2.0f * view.planes[i].distance < 0.0f) return true;
  }
  out_radius = 0.5f * std::sqrt(LengthSq(extent));
  return false;
}

uint8_t* TrackDecal::WriteVertices(uint8_t* out) const {
  const uint32_t count = GetVertexCount();
  const TrackVertexExtra none{};
  for (uint32_t i = 0; i < count; ++i) {
    const StaticDecalVertex& v = vertices[i];
    // Normal, tangent, bitangent and alpha come from `extras`, not from the vertex, and are packed
    // here into the same layout as a static decal's. A vertex without an entry takes the default
    // one. The colour is white with alpha on top: 128 gives 0x80FFFFFF.
    const TrackVertexExtra& extra = i < extras.Count() ? extras[i] : none;
    out = Put(out, v.position);
    out = Put(out, PackDecalVector(extra.normal));
    out = Put(out, 0x00FFFFFFu | uint32_t{extra.alpha} << 24);
    out = Put(out, QuantiseTrackUv(v.u));
    out = Put(out, QuantiseTrackUv(v.v));
  }
  for (uint32_t i = 0; i < count; ++i) {
    const TrackVertexExtra& extra = i < extras.Count() ? extras[i] : none;
    out = Put(out, PackDecalVector(extra.tangent));
    out = Put(out, PackDecalVector(extra.bitangent));
  }
  return out;
}

void DrawDecalList(RenderView& view, uint32_t pass, const Matrix34& transform, DecalList* list,
                   uint32_t sort_base, CriticalSection& decal_lock) {
  DecalRenderer* renderer = view.decal_renderer;
  if (renderer == nullptr || list == nullptr) return;
  CriticalSectionGuard guard(decal_lock);
  for (Decal& decal : list->decals) {
    // Flagged decals wait for the world to free them; dynamic decals need their mesh's
    // vertices and are drawn with it.
    if (decal.IsFlagged() || decal.kind == DecalKind::kDynamic) continue;
    // The cast holds because the dynamic kind was skipped above, and both other kinds derive from
    // StaticDecal. A decal that draws nothing does not stop the rest.
    DrawDecal(view, *renderer, pass, transform, static_cast<StaticDecal&>(decal), sort_base);
  }
}

}  // namespace tsr
