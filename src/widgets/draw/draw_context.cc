#include "widgets/draw/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "system/geometry/polygon.h"
#include "system/log/log.h"
#include "system/math/transform_math.h"
#include "visual/render/render_context.h"
#include "widgets/imageset/image_set.h"

namespace tsr {
namespace {

// Shared by every context; the draw pass runs on one thread.
WidgetVertex g_batch[kWidgetBatchVertices];
uint32_t g_batch_count = 0;
const ImageSet* g_bound_texture = nullptr;
int32_t g_topology = 0;

constexpr int32_t kQuadTopology = 3;
constexpr float kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

const WidgetMatrix kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

bool UsesVertexBatch(int32_t mode) {
  return mode == 1 || mode == 2 || mode == 5 || mode == 6;
}
bool UsesMeshBatch(int32_t mode) {
  return mode == 7 || mode == 8;
}

// Whole pixels, as layout snaps them when pixel-perfect: values outside the 32-bit range pass.
float FloorInRange(float value) {
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return value;
  return std::floor(value);
}

WidgetRect SnapToPixels(const WidgetRect& r) {
  const float left = FloorInRange(r.x);
  const float top = FloorInRange(r.y);
  const float right = FloorInRange(r.x + r.width + 0.001f);
  const float bottom = FloorInRange(r.y + r.height + 0.001f);
  return {left, top, right - left, bottom - top};
}

Vector2 Place(const Vector2& p, float scale, const Vector2& offset) {
  return {p.x * scale + offset.x, p.y * scale + offset.y};
}

// Two lanes divided by one instruction: each lane is the IEEE quotient, as two scalar
// divisions would give it, at half the cost in the line writer's hot loop.
typedef double Double2 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The helpers below divide by 1 where nothing is to be divided: exact, and no branch in the
// line writer's loops.
Vector2 NormalisedOrZero(Vector2 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  const float divisor = length > 0.0f ? length : 1.0f;
  const Float4 q = Float4{v.x, v.y, 1.0f, 1.0f} / Float4{divisor, divisor, 1.0f, 1.0f};
  return {q[0], q[1]};
}

// The right-hand normal of the unit direction from a to b; zero for a zero-length segment.
Vector2 SegmentNormal(const Vector2& a, const Vector2& b) {
  Double2 d = {b.x - a.x, b.y - a.y};
  const double length_sq = d[0] * d[0] + d[1] * d[1];
  const double divisor = length_sq > 0.0 ? std::sqrt(length_sq) : 1.0;
  d = d / Double2{divisor, divisor};
  return {static_cast<float>(d[1]), static_cast<float>(-d[0])};
}

// The square root of 0 and of 1 is exact, so squared lengths of 0 and 1 come out as they are.
float SegmentLength(const Vector2& a, const Vector2& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

void SetQuadVertex(WidgetVertex& v, float x, float y, uint32_t colour, float u, float tv) {
  v.x = x;
  v.y = y;
  v.color = colour;
  v.u = u;
  v.v = tv;
}

// True when the outline is strictly convex: every corner turns the same way, finitely, and the
// edges go round once. Each corner turns by less than half a circle, so the edge direction
// enters the half-plane "x > 0" once per time round: twice for a convex outline, twice more for
// every extra winding of a star. Repeated points, straight corners and NaN say false and are
// left to ear clipping. Counted without branches, corner by corner: corner k lies between edge
// k - 1 and edge k, edge k runs into point k, and indices wrap.
bool IsStrictlyConvex(const Vector2* p, uint64_t n) {
  uint64_t left = 0;
  uint64_t right = 0;
  uint64_t crossings = 0;
  bool finite = true;
  auto corner = [&](uint64_t k) {
    const Vector2& at = p[k];
    const Vector2& before = p[(k + n - 1) % n];
    const Vector2& first = p[(k + n - 2) % n];
    const Vector2 previous{before.x - first.x, before.y - first.y};
    const Vector2 edge{at.x - before.x, at.y - before.y};
    const float turn = previous.x * edge.y - previous.y * edge.x;
    left += turn > 0.0f;
    right += turn < 0.0f;
    finite &= std::fabs(turn) <= std::numeric_limits<float>::max();
    crossings += (edge.x > 0.0f) != (previous.x > 0.0f);
  };
  corner(0);
  corner(1);
  // Two corners a step: lanes 0-1 and 2-3 each hold one edge or point; the sums are taken
  // from lanes 0 and 2.
  constexpr float kMax = std::numeric_limits<float>::max();
  Int4 left4 = {0, 0, 0, 0};
  Int4 right4 = {0, 0, 0, 0};
  Int4 crossings4 = {0, 0, 0, 0};
  Int4 finite4 = {-1, -1, -1, -1};
  uint64_t k = 2;
  for (; k + 1 < n; k += 2) {
    Float4 a, b, c;
    std::memcpy(&a, &p[k - 2], sizeof a);
    std::memcpy(&b, &p[k - 1], sizeof b);
    std::memcpy(&c, &p[k], sizeof c);
    const Float4 previous = b - a;
    const Float4 edge = c - b;
    const Float4 products = previous * __builtin_shufflevector(edge, edge, 1, 0, 3, 2);
    const Float4 turn = products - __builtin_shufflevector(products, products, 1, 0, 3, 2);
    left4 -= turn > 0.0f;
    right4 -= turn < 0.0f;
    finite4 &= (turn <= kMax) & (turn >= -kMax);
    crossings4 -= (edge > 0.0f) != (previous > 0.0f);
  }
  for (; k < n; ++k) corner(k);
  left += static_cast<uint64_t>(left4[0] + left4[2]);
  right += static_cast<uint64_t>(right4[0] + right4[2]);
  crossings += static_cast<uint64_t>(crossings4[0] + crossings4[2]);
  finite = finite && finite4[0] != 0 && finite4[2] != 0;
  return finite && (left == n || right == n) && crossings <= 2;
}

// A vertex as two 16-byte halves, stored with two wide writes: built field by field in memory
// it would be read back through partial stores, which stalls the writers' loops.
typedef uint32_t Bits4 __attribute__((vector_size(16)));
struct VertexBits {
  Bits4 low;
  Bits4 high;
};
static_assert(sizeof(VertexBits) == sizeof(WidgetVertex));

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

VertexBits MakeVertex(float x, float y, uint32_t colour, float u, float tv, float edge) {
  return {Bits4{Bits(x), Bits(y), colour, Bits(u)}, Bits4{Bits(tv), 0u, 0u, Bits(edge)}};
}

void StoreVertex(WidgetVertex* to, const VertexBits& vertex) {
  std::memcpy(static_cast<void*>(to), &vertex, sizeof vertex);
}

void StoreHalves(WidgetVertex* to, const Float4& low, const Float4& high) {
  auto* bytes = reinterpret_cast<unsigned char*>(to);
  std::memcpy(bytes, &low, sizeof low);
  std::memcpy(bytes + sizeof low, &high, sizeof high);
}

PolygonTriangulator& SharedTriangulator() {
  static PolygonTriangulator triangulator;
  return triangulator;
}

}  // namespace

uint32_t PackWidgetColour(const float (&colour)[4]) {
  auto channel = [](float value) -> uint32_t {
    const float clamped = std::clamp(value, 0.0f, 1.0f);  // NaN stays NaN: treat it as 0
    return clamped == clamped ? static_cast<uint32_t>(std::lround(clamped * 255.0f)) : 0u;
  };
  return channel(colour[3]) << 24 | channel(colour[0]) << 16 | channel(colour[1]) << 8 |
         channel(colour[2]);
}

void SetIdentity(WidgetMatrix& matrix) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) matrix[r][c] = kIdentity[r][c];
  }
}

bool MatricesDiffer(const WidgetMatrix& a, const WidgetMatrix& b) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (a[r][c] < b[r][c] || a[r][c] > b[r][c]) return true;
    }
  }
  return false;
}

void BuildRotatedRectTransform(WidgetMatrix& out, const Vector2& size, float angle,
                               const PivotRect& rect) {
  const double theta = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(theta));
  const float s = static_cast<float>(std::sin(theta));
  const float cx = rect.x + size.x * rect.pivot_x;
  const float cy = rect.y + size.y * rect.pivot_y;
  WidgetMatrix to_centre = {{1, 0, 0, cx}, {0, 1, 0, cy}, {0, 0, 1, 0}};
  WidgetMatrix rotation = {{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}};
  WidgetMatrix from_centre = {{1, 0, 0, -cx}, {0, 1, 0, -cy}, {0, 0, 1, 0}};
  Matrix3x4Multiply(out, to_centre, rotation);
  Matrix3x4Multiply(out, out, from_centre);
}

WidgetDrawContext::WidgetDrawContext() {
  SetIdentity(base_transform);
  SetIdentity(transform);
}

// ---- State and batch -------------------------------------------------------------------------

void WidgetDrawContext::ApplyTransform(const WidgetMatrix& requested) {
  if (!MatricesDiffer(requested, transform)) return;
  WidgetMatrix combined;
  Matrix3x4Multiply(combined, base_transform, requested);
  renderer->SetTransform(context_id, combined);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) transform[r][c] = requested[r][c];
  }
}

void WidgetDrawContext::BindTexture(const ImageSet* image_set) {
  renderer->SetPipeline(context_id, true, true, 1, false, false);
  renderer->SetTexture(context_id, 0, image_set->GetRenderTexture());
  renderer->SetSampler(context_id, 0, true, false);
  g_bound_texture = image_set;
}

void WidgetDrawContext::BeginPrimitive(int32_t mode, const ImageSet* new_texture,
                                       const WidgetMatrix& requested) {
  if (in_begin) return;
  in_begin = true;
  if (LastDrawMode == 0) renderer->ResetState(context_id);
  const bool same_transform = !MatricesDiffer(requested, transform);
  if (LastDrawMode == mode && new_texture == texture && new_texture == g_bound_texture &&
      same_transform) {
    in_begin = false;
    return;
  }
  const bool keep = LastDrawMode == mode && new_texture == g_bound_texture && same_transform &&
                    (mode != 5 || new_texture == texture);
  if (!keep) EndPrimitive();
  ApplyTransform(requested);
  switch (mode) {
    case 1:
      renderer->SetPipeline(context_id, false, false, 1, false, false);
      g_batch_count = 0;
      break;
    case 2:
      renderer->SetPipeline(context_id, true, true, 1, false, false);
      g_batch_count = 0;
      break;
    case 4:
    case 9:
    case 10:
      break;
    case 5:
    case 6:
      BeginQuadBatch();
      break;
    case 7:
      renderer->SetPipeline(context_id, false, false, 1, false, false);
      break;
    case 8:
      renderer->SetPipeline(context_id, true, true, 1, false, false);
      break;
    default:
      LogPrintf(WARNING, GUI, "Beginning unsupported LastDrawMode: %d", mode);
      break;
  }
  if (new_texture != nullptr && (new_texture != texture || new_texture != g_bound_texture)) {
    BindTexture(new_texture);
  }
  in_begin = false;
  SetPrimitiveState(mode, nullptr, new_texture);
}

void WidgetDrawContext::OpenPlainMode(int32_t mode, const WidgetMatrix& requested,
                                      const void* new_material) {
  in_begin = true;
  if (LastDrawMode == 0) renderer->ResetState(context_id);
  bool material_changed = false;
  if (mode == 8 && new_material != material) {
    EndPrimitive();
    material = new_material;
    material_changed = true;
  }
  const bool same_transform = !MatricesDiffer(requested, transform);
  const bool same_mode = LastDrawMode == mode && g_bound_texture == nullptr && same_transform;
  if (same_mode && texture == nullptr && !material_changed) {
    in_begin = false;
    return;
  }
  // With a texture still recorded (none bound) the set-up is redone without an end; a changed
  // material has ended the primitive already, and the renderer's state was reset with it.
  if (!same_mode) EndPrimitive();
  ApplyTransform(requested);
  if (mode == 7) renderer->SetPipeline(context_id, false, false, 1, false, false);
  if (mode == 8) renderer->SetPipeline(context_id, true, true, 1, false, false);
  in_begin = false;
  SetPrimitiveState(mode, nullptr, nullptr);
}

void WidgetDrawContext::EndPrimitive() {
  switch (LastDrawMode) {
    case 1:
    case 2:
      FlushIfPending();
      renderer->SetLineOutline(kNoColour, 0.0f);
      SetPrimitiveState(0);
      break;
    case 3:
      if (font_state.font != nullptr) font_state.font->EndText(context_id);
      SetPrimitiveState(0);
      renderer->ResetState(context_id);
      break;
    case 5:
      EndAndFlush();
      renderer->SetPipeline(context_id, false, false, 1, false, false);
      break;
    case 6:
      EndAndFlush();
      break;
    case 7:
    case 8:
      FlushIfPending();
      SetPrimitiveState(0);
      renderer->ResetState(context_id);
      break;
    case 9:
    case 10:
      SetPrimitiveState(0);
      renderer->ResetState(context_id);
      break;
    case 0:
    case 4:
      break;
    default:
      LogPrintf(WARNING, GUI, "Ending unsupported LastDrawMode: %d", LastDrawMode);
      break;
  }
  if (g_bound_texture != nullptr) {
    SetPrimitiveState(0);
    g_bound_texture = nullptr;
  }
  WidgetMatrix current;
  renderer->GetTransform(current);
  if (MatricesDiffer(current, base_transform)) {
    renderer->SetTransform(context_id, base_transform);
    SetIdentity(transform);
  }
}

void WidgetDrawContext::FlushDrawVerts() {
  if (UsesVertexBatch(LastDrawMode)) {
    renderer->DrawVertices(context_id, g_batch_count, g_batch);
  } else if (UsesMeshBatch(LastDrawMode)) {
    renderer->DrawMeshVertices(context_id, g_batch_count, g_batch);
  } else {
    LogPrintf(WARNING, GUI, "FlushDrawVerts for unsupported LastDrawMode: %d", LastDrawMode);
  }
  g_batch_count = 0;
}

void WidgetDrawContext::FlushIfPending() {
  if (g_batch_count != 0) FlushDrawVerts();
}

void WidgetDrawContext::EndAndFlush() {
  FlushIfPending();
  SetPrimitiveState(0);
}

void WidgetDrawContext::SetPrimitiveState(int32_t mode, WidgetFont* font,
                                          const ImageSet* new_texture) {
  if (in_begin) return;
  LastDrawMode = mode;
  font_state.Release();
  font_state.style = WidgetTextStyle{};
  font_state.SetFont(font);
  texture = new_texture;
}

void WidgetDrawContext::SetFontState(int32_t mode, const FontProperties& properties,
                                     const ImageSet* new_texture) {
  if (in_begin) return;
  LastDrawMode = mode;
  font_state = properties;
  texture = new_texture;
}

void WidgetDrawContext::SetTopology(int32_t topology) {
  if (topology == g_topology) return;
  g_topology = topology;
  FlushIfPending();
  renderer->SetTopology(context_id, topology);
}

bool WidgetDrawContext::BeginTextured(const ImageSet* image_set, uint32_t flags) {
  SetPrimitiveState(5, nullptr, image_set);
  renderer->SetTexture(context_id, 0, image_set ? image_set->GetRenderTexture() : nullptr);
  renderer->SetSampler(context_id, 0, (flags & kDrawFlagNoFilter) == 0,
                       (flags & kDrawFlagNoWrap) == 0);
  g_bound_texture = image_set;
  return true;
}

bool WidgetDrawContext::BeginQuadBatch() {
  g_batch_count = 0;
  g_topology = -1;
  SetPrimitiveState(6);
  return true;
}

bool WidgetDrawContext::BeginMode1() {
  SetPrimitiveState(1);
  g_batch_count = 0;
  return true;
}

void WidgetDrawContext::ResetTexture() {
  SetPrimitiveState(0);
  g_bound_texture = nullptr;
}

void WidgetDrawContext::EndLineBatch() {
  FlushIfPending();
  renderer->SetLineOutline(kNoColour, 0.0f);
  SetPrimitiveState(0);
}

void WidgetDrawContext::EndAndReleaseFont() {
  EndPrimitive();
  font_state.Release();
}

WidgetVertex* WidgetDrawContext::TakeVertices(uint32_t count) {
  if (g_batch_count + count >= kWidgetBatchVertices) FlushDrawVerts();
  WidgetVertex* vertices = g_batch + g_batch_count;
  g_batch_count += count;
  return vertices;
}

// ---- Image sets ------------------------------------------------------------------------------

void WidgetDrawContext::WriteQuad(float x0, float y0, float x1, float y1,
                                  const ImageSetEntry& entry, uint32_t c, bool rotate) {
  WidgetVertex* v = TakeVertices(6);
  const float u0 = entry.u_min, v0 = entry.v_min, u1 = entry.u_max, v1 = entry.v_max;
  SetQuadVertex(v[0], x0, y0, c, u0, v0);
  SetQuadVertex(v[3], x0, y0, c, u0, v0);
  SetQuadVertex(v[2], x1, y1, c, u1, v1);
  SetQuadVertex(v[4], x1, y1, c, u1, v1);
  if (rotate) {
    SetQuadVertex(v[1], x1, y0, c, u0, v1);
    SetQuadVertex(v[5], x0, y1, c, u1, v0);
  } else {
    SetQuadVertex(v[1], x1, y0, c, u1, v0);
    SetQuadVertex(v[5], x0, y1, c, u0, v1);
  }
}

// True when an entry's natural size placed at `position` touches the clip rectangle; images
// wholly outside it are skipped.
bool WidgetDrawContext::EntryMeetsClip(const Vector2& position, const ImageSetEntry& entry) const {
  const WidgetRect& clip = clip_rect;
  return position.y <= clip.y + clip.height && clip.y <= position.y + entry.height &&
         position.x <= clip.x + clip.width && clip.x <= position.x + entry.width;
}

void WidgetDrawContext::DrawImageSetImage(const Vector2& position, int32_t image_index, uint32_t c,
                                          bool rotate) {
  if (image_index == 0 || g_bound_texture == nullptr) return;
  const ImageSetEntry* entry = g_bound_texture->GetEntry(image_index);
  if (entry == nullptr) return;
  if (!EntryMeetsClip(position, *entry)) return;
  const float w = rotate ? entry->height : entry->width;
  const float h = rotate ? entry->width : entry->height;
  SetTopology(kQuadTopology);
  WriteQuad(position.x, position.y, position.x + w, position.y + h, *entry, c, rotate);
}

void WidgetDrawContext::DrawImageSetImageSized(const Vector2& position, const Vector2& size,
                                               int32_t image_index, uint32_t c) {
  if (image_index == 0 || g_bound_texture == nullptr) return;
  const ImageSetEntry* entry = g_bound_texture->GetEntry(image_index);
  if (entry == nullptr) return;
  if (!EntryMeetsClip(position, *entry)) return;
  SetTopology(kQuadTopology);
  WriteQuad(position.x, position.y, position.x + size.x, position.y + size.y, *entry, c, false);
}

void WidgetDrawContext::DrawImageSetImageTiled(const WidgetRect& rect, int32_t image_index,
                                               uint32_t c, bool rotate) {
  if (image_index == 0 || !(rect.width > 0.0f) || !(rect.height > 0.0f)) return;
  if (g_bound_texture == nullptr) return;
  const ImageSetEntry* entry = g_bound_texture->GetEntry(image_index);
  if (entry == nullptr) return;
  float tile_w = rotate ? entry->height : entry->width;
  float tile_h = rotate ? entry->width : entry->height;
  // A tile size not above 0 would never advance: such a direction is drawn untiled.
  if ((entry->flags & ISHorizontalTile) == 0 || !(tile_w > 0.0f)) tile_w = rect.width;
  if ((entry->flags & ISVerticalTile) == 0 || !(tile_h > 0.0f)) tile_h = rect.height;
  SetTopology(kQuadTopology);
  const WidgetRect& clip = clip_rect;
  for (float ty = 0.0f; ty < rect.height; ty += tile_h) {
    const float y = rect.y + ty;
    if (y > clip.y + clip.height) break;
    if (y + tile_h < clip.y) continue;
    const float y1 = y + std::min(tile_h, rect.height - ty);
    for (float tx = 0.0f; tx < rect.width; tx += tile_w) {
      const float x = rect.x + tx;
      if (x > clip.x + clip.width) break;
      if (x + tile_w < clip.x) continue;
      WriteQuad(x, y, x + std::min(tile_w, rect.width - tx), y1, *entry, c, rotate);
    }
  }
}

void WidgetDrawContext::DrawImageSetFrame(const ImageSet* image_set, const WidgetRect& rect,
                                          const FrameStyleImages& style, int32_t state, uint32_t c,
                                          const int32_t (&parts)[9]) {
  if (!in_begin) {
    in_begin = true;
    if (LastDrawMode == 0) renderer->ResetState(context_id);
    const bool keep = LastDrawMode == 5 && image_set == texture && image_set == g_bound_texture &&
                      !MatricesDiffer(kIdentity, transform);
    if (!keep) {
      EndPrimitive();
      ApplyTransform(kIdentity);
      BeginQuadBatch();
      if (image_set != nullptr && (image_set != texture || image_set != g_bound_texture)) {
        BindTexture(image_set);
      }
    }
    in_begin = false;
    SetPrimitiveState(5, nullptr, image_set);
  }
  if (style.image_set == nullptr) return;
  int32_t image[9];
  float w[9];
  float h[9];
  for (int k = 0; k < 9; ++k) {
    const int64_t at = static_cast<int64_t>(state) * style.parts_per_state + parts[k];
    image[k] = at >= 0 && at < style.image_count ? style.image_indices[at] : 0;
    const ImageSetEntry* entry = style.image_set->GetEntry(image[k]);
    w[k] = entry ? entry->width : 0.0f;
    h[k] = entry ? entry->height : 0.0f;
  }
  const float x = rect.x, y = rect.y, W = rect.width, H = rect.height;
  DrawImageSetImage({x, y}, image[0], c, false);
  DrawImageSetImage({x + W - w[2], y}, image[2], c, false);
  DrawImageSetImage({x, y + H - h[6]}, image[6], c, false);
  DrawImageSetImage({x + W - w[8], y + H - h[6]}, image[8], c, false);
  DrawImageSetImageTiled({x + w[0], y, W - w[0] - w[2], h[0]}, image[1], c, false);
  DrawImageSetImageTiled({x + w[6], y + H - h[6], W - w[6] - w[8], h[6]}, image[7], c, false);
  DrawImageSetImageTiled({x, y + h[0], w[3], H - h[0] - h[6]}, image[3], c, false);
  DrawImageSetImageTiled({x + W - w[5], y + h[0], w[5], H - h[0] - h[6]}, image[5], c, false);
  DrawImageSetImageTiled({x + w[3], y + h[0], W - w[3] - w[5], H - h[0] - h[6]}, image[4], c,
                         false);
}

// ---- Lines, polygons, meshes -----------------------------------------------------------------

void WidgetDrawContext::BindMaterial(const void* line_material) {
  if (line_material == nullptr) return;
  GetRenderContext().SetStageResource(context_id, 0, 0, line_material, 0);
  renderer->SetSampler(context_id, 0, true, true);
}

void WidgetDrawContext::DrawLine(PointArrayView points, uint32_t c, float width,
                                 const Vector2& offset, float scale, bool closed,
                                 const void* line_material, const float (&uv)[2]) {
  const uint64_t n = points.count;
  if (n < 2) return;
  const uint64_t request = closed ? 6 * n : 6 * (n - 1);
  if (request >= kWidgetBatchVertices) {
    LogPrintf(ERROR, GUI,
              "Line with %d vertices (%zd points) is too long, %d is max verts per primitive",
              static_cast<int>(request), static_cast<size_t>(n), kWidgetBatchVertices);
    return;
  }
  WidgetVertex* out = TakeVertices(static_cast<uint32_t>(request));
  BindMaterial(line_material);
  const Vector2* p = points.data;
  const uint32_t last = static_cast<uint32_t>(n - 1);
  // At most 400 points fit the batch, so the normals and placed points live on the stack.
  constexpr uint32_t kMaxPoints = kWidgetBatchVertices / 6 + 1;
  Vector2 s[kMaxPoints];
  Vector2 m[kMaxPoints + 1];
  Vector2 placed[kMaxPoints + 1];
  float length[kMaxPoints];
  for (uint32_t i = 0; i < last; ++i) {
    s[i] = SegmentNormal(p[i], p[i + 1]);
    length[i] = SegmentLength(p[i], p[i + 1]);
  }
  if (closed) {
    s[last] = SegmentNormal(p[last], p[0]);
    length[last] = SegmentLength(p[last], p[0]);
  }
  for (uint32_t i = 1; i < last; ++i) {
    m[i] = NormalisedOrZero({s[i - 1].x + s[i].x, s[i - 1].y + s[i].y});
  }
  if (closed) {
    m[0] = NormalisedOrZero({s[last].x + s[0].x, s[last].y + s[0].y});
    m[last] = NormalisedOrZero({s[last - 1].x + s[last].x, s[last - 1].y + s[last].y});
  } else {
    m[0] = s[0];
    m[last] = s[last - 1];
  }
  for (uint32_t i = 0; i <= last; ++i) placed[i] = Place(p[i], scale, offset);
  // The closing segment ends at the first point: one more entry spares a branch per segment.
  const uint32_t segments = closed ? last + 1 : last;
  if (closed) {
    placed[segments] = placed[0];
    m[segments] = m[0];
  }
  const float h = width * scale * 0.5f;
  // A vertex is written as two 16-byte halves, {x, y, colour, u} and {v, 0, 0, edge}. The
  // corners of a side are worked out in pairs: lanes 0-1 the outer one, 2-3 the inner one
  // (p + t and p + -t, which is p - t to the bit); shuffles then put them into the halves. The
  // colour only travels through shuffles, so its bits are kept.
  float colour_bits;
  std::memcpy(&colour_bits, &c, sizeof colour_bits);
  const Float4 outer_tail = {0.0f, 0.0f, colour_bits, uv[0]};
  const Float4 inner_tail = {0.0f, 0.0f, colour_bits, 0.0f};
  const Float4 sides = {1.0f, 1.0f, -1.0f, -1.0f};
  float distance = 0.0f;
  for (uint32_t i = 0; i < segments; ++i) {
    const uint32_t j = i + 1;
    const Vector2& sn = s[i];
    const float dot_i = m[i].x * sn.x + m[i].y * sn.y;
    const float dot_j = m[j].x * sn.x + m[j].y * sn.y;
    const Float4 k = Float4{h, h, 1.0f, 1.0f} /
                     Float4{dot_i < 0.1f ? 0.1f : dot_i, dot_j < 0.1f ? 0.1f : dot_j, 1.0f, 1.0f};
    const Float4 at_i = Float4{placed[i].x, placed[i].y, placed[i].x, placed[i].y} +
                        Float4{m[i].x, m[i].y, m[i].x, m[i].y} * k[0] * sides;
    const Float4 at_j = Float4{placed[j].x, placed[j].y, placed[j].x, placed[j].y} +
                        Float4{m[j].x, m[j].y, m[j].x, m[j].y} * k[1] * sides;
    const float v_start = distance;
    const float v_end = v_start + length[i] * uv[1];
    const Float4 a_low = __builtin_shufflevector(at_i, outer_tail, 0, 1, 6, 7);
    const Float4 d_low = __builtin_shufflevector(at_i, inner_tail, 2, 3, 6, 7);
    const Float4 b_low = __builtin_shufflevector(at_j, outer_tail, 0, 1, 6, 7);
    const Float4 c_low = __builtin_shufflevector(at_j, inner_tail, 2, 3, 6, 7);
    const Float4 start_outer = {v_start, 0.0f, 0.0f, h};
    const Float4 end_outer = {v_end, 0.0f, 0.0f, h};
    const Float4 end_inner = {v_end, 0.0f, 0.0f, -h};
    const Float4 start_inner = {v_start, 0.0f, 0.0f, -h};
    WidgetVertex* v = out + 6 * i;
    StoreHalves(v, a_low, start_outer);
    StoreHalves(v + 1, b_low, end_outer);
    StoreHalves(v + 2, c_low, end_inner);
    StoreHalves(v + 3, a_low, start_outer);
    StoreHalves(v + 4, c_low, end_inner);
    StoreHalves(v + 5, d_low, start_inner);
    distance = v_end;
  }
}

void WidgetDrawContext::WriteMesh(PointArrayView points, const uint32_t* indices,
                                  uint64_t index_count, uint32_t c, const Vector2& offset,
                                  float scale, const void* mesh_material, float uv_scale) {
  // The whole count is compared: cutting it to 32 bits first would let a huge list through.
  if (index_count >= kWidgetBatchVertices) {
    LogPrintf(ERROR, GUI,
              "TriMesh/Polygon with %zd indices (%zd points) is too big, %d is max verts "
              "(indices) per primitive",
              static_cast<size_t>(index_count), static_cast<size_t>(points.count),
              kWidgetBatchVertices);
    return;
  }
  for (uint64_t k = 0; k < index_count; ++k) {
    if (indices[k] >= points.count) {
      LogPrintf(ERROR, GUI, "TriMesh index %u is out of range (%zd points), nothing drawn",
                indices[k], static_cast<size_t>(points.count));
      return;
    }
  }
  if (index_count == 0) return;
  WidgetVertex* out = TakeVertices(static_cast<uint32_t>(index_count));
  BindMaterial(mesh_material);
  const Vector2* p = points.data;
  for (uint64_t k = 0; k < index_count; ++k) {
    const Vector2& point = p[indices[k]];
    const Vector2 placed = Place(point, scale, offset);
    out[k] = WidgetVertex{placed.x,
                          placed.y,
                          c,
                          (point.x - p[0].x) * uv_scale,
                          (point.y - p[0].y) * uv_scale,
                          0.0f,
                          0.0f,
                          kMeshEdgeDistance};
  }
}

void WidgetDrawContext::WriteFan(PointArrayView points, uint32_t c, const Vector2& offset,
                                 float scale, const void* mesh_material, float uv_scale) {
  const uint64_t n = points.count;
  WidgetVertex* out = TakeVertices(static_cast<uint32_t>(3 * (n - 2)));
  BindMaterial(mesh_material);
  const Vector2* p = points.data;
  auto corner = [&](uint64_t k) {
    return MakeVertex(p[k].x * scale + offset.x, p[k].y * scale + offset.y, c,
                      (p[k].x - p[0].x) * uv_scale, (p[k].y - p[0].y) * uv_scale,
                      kMeshEdgeDistance);
  };
  // Triangle t is (0, t + 1, t + 2); each point is made once and carried to the next triangle.
  const VertexBits first = corner(0);
  VertexBits second = corner(1);
  for (uint64_t t = 0; t + 2 < n; ++t) {
    const VertexBits third = corner(t + 2);
    StoreVertex(out + 3 * t, first);
    StoreVertex(out + 3 * t + 1, second);
    StoreVertex(out + 3 * t + 2, third);
    second = third;
  }
}

void WidgetDrawContext::DrawPolygon(PointArrayView points, uint32_t c, const Vector2& offset,
                                    float scale, const void* polygon_material, float uv_scale) {
  if (points.count < 3) return;
  // A polygon too big for the batch is refused before its triangulation costs anything.
  const uint64_t index_count = 3 * (points.count - 2);
  if (index_count >= kWidgetBatchVertices) {
    WriteMesh(points, nullptr, index_count, c, offset, scale, polygon_material, uv_scale);
    return;
  }
  // A convex outline needs no ear search: its fan covers the same area.
  if (IsStrictlyConvex(points.data, points.count)) {
    WriteFan(points, c, offset, scale, polygon_material, uv_scale);
    return;
  }
  uint32_t indices[3 * (kWidgetBatchVertices / 3 + 2)];
  TriangleIndexList list{indices, 0};
  if (!SharedTriangulator().Triangulate(Polygon2D{points.data, points.count}, list)) {
    LogPrintf(ERROR, GUI, "DrawPolygon triangulation failed, is the polygon degenerated?");
    return;
  }
  WriteMesh(points, indices, list.count, c, offset, scale, polygon_material, uv_scale);
}

void WidgetDrawContext::FillPolygon(PointArrayView points, uint32_t c, const Vector2& offset,
                                    float scale) {
  if (!in_begin) OpenPlainMode(7, kIdentity, nullptr);
  DrawPolygon(points, c, offset, scale, nullptr, 1.0f);
}

void WidgetDrawContext::FillPolygonTextured(PointArrayView points, uint32_t c,
                                            const Vector2& offset, float scale,
                                            const void* polygon_material, float uv_scale) {
  if (!in_begin) OpenPlainMode(8, kIdentity, polygon_material);
  DrawPolygon(points, c, offset, scale, polygon_material, uv_scale);
}

void WidgetDrawContext::DrawTriMesh(PointArrayView points, IndexArrayView indices, uint32_t c,
                                    const Vector2& offset, float scale) {
  if (!in_begin) OpenPlainMode(7, kIdentity, nullptr);
  WriteMesh(points, indices.data, indices.count, c, offset, scale, nullptr, 1.0f);
}

void WidgetDrawContext::DrawTriMeshTextured(PointArrayView points, IndexArrayView indices,
                                            uint32_t c, const Vector2& offset, float scale,
                                            const void* mesh_material, float uv_scale) {
  if (!in_begin) OpenPlainMode(8, kIdentity, mesh_material);
  WriteMesh(points, indices.data, indices.count, c, offset, scale, mesh_material, uv_scale);
}

// ---- Images and effects ----------------------------------------------------------------------

void WidgetDrawContext::DrawImage(const WidgetTexture* image, const float* uv,
                                  const WidgetRect& rect, const float* image_colour, uint32_t flags,
                                  const WidgetMaskParameters* mask,
                                  const WidgetMatrix& image_transform, bool snap) {
  const WidgetRect drawn = snap ? SnapToPixels(rect) : rect;
  if (!in_begin) OpenPlainMode(10, image_transform, nullptr);
  renderer->DrawImage(context_id, image, uv, image_colour, flags, drawn, mask, snap);
}

void WidgetDrawContext::DrawEffect(const WidgetEffectParameters& parameters) {
  if (!in_begin) OpenPlainMode(9, kIdentity, nullptr);
  renderer->DrawEffect(context_id, parameters);
}

// ---- Text ------------------------------------------------------------------------------------

void WidgetDrawContext::BeginTextPrimitive(const FontProperties& properties, int32_t clip_mode,
                                           const WidgetRect* clip,
                                           const WidgetMatrix& text_transform) {
  if (in_begin) return;
  in_begin = true;
  if (LastDrawMode == 0) renderer->ResetState(context_id);
  if (LastDrawMode == 3 && !MatricesDiffer(text_transform, transform) &&
      SameTextStyle(properties, font_state)) {
    in_begin = false;
    return;
  }
  EndPrimitive();
  ApplyTransform(text_transform);
  if (properties.font != nullptr) {
    properties.font->BeginText(context_id, clip_mode, clip, 0, text_parameter, &properties.style);
  }
  in_begin = false;
  SetFontState(3, properties, nullptr);
}

namespace {
float TextScale(const WidgetFont& font, float size) {
  return size >= 0.0001f ? size / font.GetNativeHeight() : 0.0f;
}
}  // namespace

void WidgetDrawContext::DrawText(const FontProperties& properties, const Vector2& position,
                                 float size, const char16_t* text, int32_t length, uint32_t c,
                                 float extra) {
  WidgetFont* font = properties.font;
  if (font == nullptr) return;
  const float scale = TextScale(*font, size);
  font->DrawTextWide(context_id, position.x, position.y, text, length, c, extra, scale, scale);
}

void WidgetDrawContext::DrawTextVariant(const FontProperties& properties, const Vector2& position,
                                        float size, const char* text, int32_t length, uint32_t c,
                                        float extra) {
  WidgetFont* font = properties.font;
  if (font == nullptr) return;
  const float scale = TextScale(*font, size);
  font->DrawText(context_id, position.x, position.y, text, length, c, extra, scale, scale);
}

void WidgetDrawContext::EndTextPrimitive(const FontProperties& properties) {
  if (properties.font != nullptr) properties.font->EndText(context_id);
  SetPrimitiveState(0);
  renderer->ResetState(context_id);
}

void WidgetDrawContext::DrawTextWithFont(WidgetFont* font, const Vector2& position, float size,
                                         const char* text, int32_t length, uint32_t c,
                                         float extra) {
  FontProperties properties;
  properties.SetFont(font);
  BeginTextPrimitive(properties, 2, &clip_rect, kIdentity);
  DrawTextVariant(font_state, position, size, text, length, c, extra);
}

WidgetTextSize* MeasureTextSize(WidgetTextSize* out, const FontProperties& properties,
                                const char16_t* text, int32_t length, float size) {
  WidgetFont* font = properties.font;
  if (font == nullptr) {
    *out = WidgetTextSize{0.0f, 0.0f};
    return out;
  }
  font->MeasureTextWide(text, length, *out, size / font->GetNativeHeight(), &properties.style);
  return out;
}

WidgetTextSize* MeasureTextSizeWithFont(WidgetTextSize* out, WidgetFont* font, const char* text,
                                        int32_t length, float size) {
  if (font == nullptr) {
    *out = WidgetTextSize{0.0f, 0.0f};
    return out;
  }
  font->MeasureText(text, length, *out, size / font->GetNativeHeight(), nullptr);
  return out;
}

const WidgetVertex* GetWidgetBatch() {
  return g_batch;
}
uint32_t GetWidgetBatchCount() {
  return g_batch_count;
}
const ImageSet* GetBoundImageSet() {
  return g_bound_texture;
}
int32_t GetCurrentWidgetTopology() {
  return g_topology;
}

void ResetWidgetDrawState() {
  g_batch_count = 0;
  g_bound_texture = nullptr;
  g_topology = 0;
}

}  // namespace tsr
