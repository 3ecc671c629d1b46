/*
 * Draws widgets with cairo into whichever target SoftwareRenderer has bound: triangle lists,
 * masked images and blur effects. The setters only record state, and the draw calls read it when
 * they run, so texture, sampler, transform and scissor must be set before the draw they are meant
 * for. Cairo wants premultiplied pixels, so SurfaceOf keeps a converted copy of each in-memory
 * texture, while a texture backed by a render target is read in place. DrawTriangles also turns
 * runs of equal tiles into one repeating fill, through patterns that TilePattern caches. With
 * nothing bound, the draw calls do nothing.
 */
#include "platform/render/software_widget_renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/numbers/saturating_cast.h"
#include "platform/render/software_blur.h"

namespace tsr {
namespace {

// The colour bits alone, without alpha, so the same value serves as the mask and as the result to
// compare with.
constexpr uint32_t kWhite = 0x00FFFFFF;

// Shift 24 gives alpha, 16 red, 8 green and 0 blue: 0x80FF0000 has alpha 128/255, about 0.502, and
// red 1.0.
double ChannelFraction(uint32_t colour, int shift) {
  return ((colour >> shift) & 0xFF) / 255.0;
}

// Keeps the flat part of the matrix, x' = m00*x + m01*y + m03 and likewise for y. Cairo takes its
// arguments column by column, hence the swapped-looking indices; the third column and the lower
// rows are dropped.
cairo_matrix_t ToCairo(const WidgetMatrix& m) {
  cairo_matrix_t out;
  cairo_matrix_init(&out, m[0][0], m[1][0], m[0][1], m[1][1], m[0][3], m[1][3]);
  return out;
}

// A cairo context on the target with the scissor (in device space) and the transform applied.
cairo_t* OpenContext(cairo_surface_t* surface, bool scissor_on, const WidgetRect& scissor,
                     const WidgetMatrix& transform) {
  cairo_t* cr = cairo_create(surface);
  if (scissor_on) {
    // Clipped before the transform is set: a new context has the identity matrix, so the rectangle
    // stays in device space. After cairo_set_matrix it would move with the widget.
    cairo_rectangle(cr, scissor.x, scissor.y, scissor.width, scissor.height);
    cairo_clip(cr);
  }
  const cairo_matrix_t matrix = ToCairo(transform);
  cairo_set_matrix(cr, &matrix);
  // A pixel is either inside a shape or not, so triangles that share an edge leave no half-covered
  // seam between them.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

// Texture pixel space to user space through three vertices; false when they are collinear in
// texture space.
bool TextureToUser(const WidgetVertex* v, double width, double height, cairo_matrix_t& out) {
  // Works on the two edges from v[0]. A 64x64 texture shown whole on a quad from (10, 20) to (138,
  // 148) has edges (64, 0) and (64, 64) in texels, (128, 0) and (128, 128) in units; det is 4096,
  // xx and yy come out as 2, xy and yx as 0, and the offset as (10, 20).
  const double u0 = v[0].u * width, t0 = v[0].v * height;
  const double du1 = v[1].u * width - u0, dv1 = v[1].v * height - t0;
  const double du2 = v[2].u * width - u0, dv2 = v[2].v * height - t0;
  const double det = du1 * dv2 - du2 * dv1;
  if (det == 0.0) return false;
  const double dx1 = v[1].x - v[0].x, dy1 = v[1].y - v[0].y;
  const double dx2 = v[2].x - v[0].x, dy2 = v[2].y - v[0].y;
  // Solve [xx xy; yx yy] * [du dv] = [dx dy] for both edges.
  const double xx = (dx1 * dv2 - dx2 * dv1) / det;
  const double xy = (dx2 * du1 - dx1 * du2) / det;
  const double yx = (dy1 * dv2 - dy2 * dv1) / det;
  const double yy = (dy2 * du1 - dy1 * du2) / det;
  // The offset is chosen so that v[0]'s texel lands exactly on v[0]'s position.
  cairo_matrix_init(&out, xx, yx, xy, yy, v[0].x - xx * u0 - xy * t0, v[0].y - yx * u0 - yy * t0);
  return true;
}

// The six vertices of an axis-aligned quad as the draw context writes it.
bool IsAlignedQuad(const WidgetVertex* v) {
  // The order expected is a corner, its horizontal neighbour, the opposite corner, then the first
  // and third again, then the last corner. Comparisons are exact, so a NaN position fails and the
  // vertices are drawn as separate triangles.
  auto same = [](const WidgetVertex& a, const WidgetVertex& b) {
    return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.color == b.color;
  };
  return same(v[0], v[3]) && same(v[2], v[4]) && v[1].y == v[0].y && v[1].x == v[2].x &&
         v[5].x == v[0].x && v[5].y == v[2].y;
}

// The texel rectangle an upright quad (the first six of a run) shows at one texel per unit,
// placed at whole units; false for anything scaled, flipped, rotated or off the texel grid,
// which the general path draws.
struct TexelTile {
  // Position in the texture, in texels; the size below holds for texels and user units alike,
  // since the two are equal for a tile.
  int x;
  int y;
  int width;
  int height;
};

// The bound also keeps accepted values within int, which the casts in UprightTexelTile depend on.
bool IsWhole(double value) {
  // The range first: NaN and far-off values never reach the conversion.
  return std::fabs(value) < 1e9 && value == static_cast<double>(static_cast<int64_t>(value));
}

bool UprightTexelTile(const WidgetVertex* v, double texture_width, double texture_height,
                      TexelTile& out) {
  const WidgetVertex& a = v[0];
  const WidgetVertex& c = v[2];
  // Written as a negated test so that NaN fails too, along with flipped and empty quads.
  if (!(a.x < c.x && a.y < c.y && a.u < c.u && a.v < c.v)) return false;
  // The two remaining corners must carry the matching texture coordinates; otherwise the picture
  // is turned or sheared although the quad itself is upright.
  if (v[1].u != c.u || v[1].v != a.v || v[5].u != a.u || v[5].v != c.v) return false;
  const double u0 = a.u * texture_width, t0 = a.v * texture_height;
  const double u1 = c.u * texture_width, t1 = c.v * texture_height;
  const double width = static_cast<double>(c.x) - a.x, height = static_cast<double>(c.y) - a.y;
  if (!IsWhole(u0) || !IsWhole(t0) || !IsWhole(a.x) || !IsWhole(a.y)) return false;
  // One texel per unit: in a 256-wide texture, u from 0.25 to 0.5 covers texels 64 to 128, so the
  // quad must be exactly 64 units wide.
  if (u1 - u0 != width || t1 - t0 != height || !IsWhole(width) || !IsWhole(height)) return false;
  // TilePattern copies these texels straight from the surface's memory, so a region reaching past
  // the texture must not be accepted here.
  if (u0 < 0 || t0 < 0 || u1 > texture_width || t1 > texture_height) return false;
  out = {static_cast<int>(u0), static_cast<int>(t0), static_cast<int>(width),
         static_cast<int>(height)};
  return true;
}

// A transform that moves by whole units only keeps texel tiles on the pixel grid.
bool IsWholeTranslation(const WidgetMatrix& m) {
  // Exact comparison is intended: even a slight scale would take the tiles off the one texel per
  // unit they are copied at.
  return m[0][0] == 1.0f && m[0][1] == 0.0f && m[1][0] == 0.0f && m[1][1] == 1.0f &&
         IsWhole(m[0][3]) && IsWhole(m[1][3]);
}

// The number of quads from `v` on (at least one, at most `quads`) that continue the first one's
// tiling: the same texels and colour, each the first one's size further along one axis.
uint32_t TileRunLength(const WidgetVertex* v, uint32_t quads) {
  // Expects `v` to start with a quad UprightTexelTile accepted, so width and height are above zero
  // and a run can only go right or down.
  const float width = v[2].x - v[0].x, height = v[2].y - v[0].y;
  auto same_tile = [&](const WidgetVertex* q) {
    return IsAlignedQuad(q) && q[0].u == v[0].u && q[0].v == v[0].v && q[2].u == v[2].u &&
           q[2].v == v[2].v && q[1].u == v[1].u && q[1].v == v[1].v && q[5].u == v[5].u &&
           q[5].v == v[5].v && q[0].color == v[0].color && q[2].x - q[0].x == width &&
           q[2].y - q[0].y == height;
  };
  // The count is tested first, so no vertex past the last whole quad is read.
  if (quads < 2 || !same_tile(v + 6)) return 1;
  // The second quad fixes the direction for the whole run, and each later one must touch the one
  // before it. Tiles 32 wide at x 0, 32, 64 and 128 give a run of 3, because the fourth would have
  // to start at 96.
  const bool across = v[6].y == v[0].y && v[6].x == v[2].x;
  const bool down = v[6].x == v[0].x && v[6].y == v[2].y;
  if (!across && !down) return 1;
  uint32_t run = 1;
  for (const WidgetVertex* q = v; run < quads && same_tile(q + 6); q += 6, ++run) {
    const WidgetVertex* next = q + 6;
    if (across ? !(next[0].y == q[0].y && next[0].x == q[2].x)
               : !(next[0].x == q[0].x && next[0].y == q[2].y)) {
      break;
    }
  }
  return run;
}

// Paints the current path with `source`, tinted by the RGB of `colour` and faded by its alpha.
void FillTinted(cairo_t* cr, cairo_pattern_t* source, uint32_t colour, cairo_operator_t op) {
  const double alpha = ChannelFraction(colour, 24);
  cairo_set_operator(cr, op);
  // A white tint changes no colour, so the intermediate group below is not needed.
  if ((colour & kWhite) == kWhite) {
    cairo_set_source(cr, source);
    if (alpha >= 1.0) {
      cairo_fill(cr);
    } else {
      // cairo_fill takes no opacity, so the path becomes a clip and the source is painted through
      // it with alpha; the restore lifts that clip again.
      cairo_save(cr);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, alpha);
      cairo_restore(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return;
  }
  cairo_save(cr);
  cairo_clip(cr);
  // Tinting happens in a group of its own, so the multiply meets the texture's pixels and not what
  // the target already shows.
  cairo_push_group(cr);
  cairo_set_source(cr, source);
  cairo_paint(cr);
  // Multiply the colours, then keep the texture's own coverage.
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  cairo_set_source_rgb(cr, ChannelFraction(colour, 16), ChannelFraction(colour, 8),
                       ChannelFraction(colour, 0));
  cairo_paint(cr);
  // Multiplying by an opaque colour leaves the group opaque even where the texture is clear. This
  // step scales the group by the source's alpha, so clear texels become clear again.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source(cr, source);
  cairo_paint(cr);
  cairo_pop_group_to_source(cr);
  // Only now does the result meet the target, so `op` decides how the finished group is laid down.
  cairo_set_operator(cr, op);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_new_path(cr);
  // The restore brought back `op`, which was set before the save, so the default has to be put
  // back by hand.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

}  // namespace

// Holds a reference to the renderer, so that renderer must outlive the drawing done here.
SoftwareWidgetRenderer::SoftwareWidgetRenderer(SoftwareRenderer& target) : target_(target) {}

// The caches hold cairo objects as plain void pointers, so nothing else would release them. The
// order of the loops is free: tile patterns own their own pixel copies, not the surfaces.
SoftwareWidgetRenderer::~SoftwareWidgetRenderer() {
  for (auto& [key, pattern] : tile_patterns_) {
    cairo_pattern_destroy(static_cast<cairo_pattern_t*>(pattern));
  }
  for (auto& [texture, copy] : surfaces_) {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(copy.surface));
  }
}

// The surface returned is borrowed: it belongs to the cache or to the target, and callers must not
// destroy it. A null texture, or one of a kind not handled here, gives null.
void* SoftwareWidgetRenderer::SurfaceOf(const WidgetTexture* texture) {
  // A target's pixels change from frame to frame: read them where they are, never cached.
  if (const auto* target = dynamic_cast<const SoftwareTargetTexture*>(texture)) {
    const RenderTargetId id = target->GetSoftwareTarget();
    // The bound target cannot be its own source, since the draw would read pixels it is writing.
    if (id == kBackBufferTarget || target_.GetTargetSurface(id) == target_.GetBoundSurface()) {
      return nullptr;
    }
    auto* surface = static_cast<cairo_surface_t*>(target_.GetTargetSurface(id));
    // Drawing cairo still holds back must reach memory first, because DrawImage reads mask bytes
    // directly.
    if (surface != nullptr) cairo_surface_flush(surface);
    return surface;
  }
  const auto* software = dynamic_cast<const SoftwareTexture*>(texture);
  if (software == nullptr) return nullptr;
  auto found = surfaces_.find(texture);
  if (found != surfaces_.end()) {
    // An equal stamp means the pixels have not been replaced since the copy was made.
    if (found->second.change_stamp == software->GetChangeStamp()) return found->second.surface;
    cairo_surface_destroy(static_cast<cairo_surface_t*>(found->second.surface));
    // Erased before the new copy is attempted, so a failure below leaves no entry pointing at a
    // destroyed surface.
    surfaces_.erase(found);
  }
  const int width = static_cast<int>(software->GetWidth());
  const int height = static_cast<int>(software->GetHeight());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface, not null. It is not cached, so the next draw
  // tries again.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint32_t* pixels = software->GetPixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      const uint32_t a = p >> 24;
      // Scales a channel by alpha, rounded to nearest: 0x80FF0000 becomes 0x80800000, as (255 *
      // 128 + 127) / 255 is 128. The result never exceeds alpha, which premultiplied pixels
      // require.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      const uint32_t out =
          a << 24 | pre((p >> 16) & 0xFF) << 16 | pre((p >> 8) & 0xFF) << 8 | pre(p & 0xFF);
      // Rows are placed by cairo's stride, which may be wider than width * 4 bytes.
      std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &out, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  // The map takes over the only reference; it is dropped when the stamp changes or in the
  // destructor.
  surfaces_.emplace(texture, TextureCopy{surface, software->GetChangeStamp()});
  return surface;
}

// Returns a borrowed, cached pattern that repeats one tile, or null, in which case the caller
// draws quad by quad. The rectangle must lie inside the texture. The pattern keeps the matrix of
// its last use, so callers set their own before each fill.
void* SoftwareWidgetRenderer::TilePattern(const WidgetTexture* texture, int x, int y, int width,
                                          int height) {
  const TexelTile tile{x, y, width, height};
  // Tiles are cached copies: a target's pixels, or a changing texture's, would go stale in them.
  if (dynamic_cast<const SoftwareTargetTexture*>(texture) != nullptr) return nullptr;
  // Tested before the lookup, so a tile cached while the stamp was still 0 is not used once the
  // texture has changed.
  if (const auto* software = dynamic_cast<const SoftwareTexture*>(texture);
      software != nullptr && software->GetChangeStamp() != 0) {
    return nullptr;
  }
  const TileKey key{texture, x, y, width, height};
  auto found = tile_patterns_.find(key);
  if (found != tile_patterns_.end()) return found->second;
  auto* source = static_cast<cairo_surface_t*>(SurfaceOf(texture));
  if (source == nullptr) return nullptr;
  // A copy of the texels of its own: an image repeats natively, a part of one does not.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tile.width, tile.height);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  cairo_surface_flush(copy);
  const uint8_t* from = cairo_image_surface_get_data(source);
  const int from_stride = cairo_image_surface_get_stride(source);
  uint8_t* to = cairo_image_surface_get_data(copy);
  const int to_stride = cairo_image_surface_get_stride(copy);
  for (int y = 0; y < tile.height; ++y) {
    // Copied row by row because the two strides differ; texels are 4 bytes each.
    std::memcpy(to + static_cast<size_t>(y) * to_stride,
                from + static_cast<size_t>(tile.y + y) * from_stride + tile.x * 4,
                static_cast<size_t>(tile.width) * 4);
  }
  cairo_surface_mark_dirty(copy);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
  cairo_surface_destroy(copy);  // the pattern holds it
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  // Tiles sit on whole pixels at one texel per unit, so no blending between texels is wanted,
  // least of all across the repeat.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  tile_patterns_.emplace(key, pattern);
  return pattern;
}

// Only stage 0 feeds the drawing. These settings serve DrawTriangles; DrawImage takes its filter
// and wrap from its flags.
void SoftwareWidgetRenderer::SetSampler(uint32_t, uint32_t stage, bool filter, bool wrap) {
  if (stage != 0) return;
  filter_ = filter;
  wrap_ = wrap;
}

// Keeps the pointer, not the pixels, so the texture must still exist when the triangles are drawn.
void SoftwareWidgetRenderer::SetTexture(uint32_t, uint32_t stage, const WidgetTexture* texture) {
  if (stage == 0) texture_ = texture;
}

// Of the pipeline only this choice matters: without it DrawTriangles ignores a texture that is
// still set and fills with the vertex colour.
void SoftwareWidgetRenderer::SetPipeline(uint32_t, bool textured, bool, int32_t, bool, bool) {
  textured_ = textured;
}

// Hands back the old rectangle so the caller can restore it later. Whether the scissor applies at
// all is a separate switch, left alone here.
void SoftwareWidgetRenderer::SetScissor(WidgetRect& previous, uint32_t, const WidgetRect& rect) {
  previous = scissor_;
  scissor_ = rect;
}

void SoftwareWidgetRenderer::GetTransform(WidgetMatrix& out) {
  std::memcpy(out, transform_, sizeof(WidgetMatrix));
}

void SoftwareWidgetRenderer::SetTransform(uint32_t, const WidgetMatrix& matrix) {
  std::memcpy(transform_, matrix, sizeof(WidgetMatrix));
}

// Back to no texture, smooth filtering and clamped edges. Transform, scissor and line outline keep
// their values.
void SoftwareWidgetRenderer::ResetState(uint32_t) {
  texture_ = nullptr;
  textured_ = false;
  filter_ = true;
  wrap_ = false;
}

void SoftwareWidgetRenderer::GetLineOutline(float (&colour)[4], float& width) {
  std::copy(outline_colour_, outline_colour_ + 4, colour);
  width = outline_width_;
}

void SoftwareWidgetRenderer::SetLineOutline(const float (&colour)[4], float width) {
  std::copy(colour, colour + 4, outline_colour_);
  outline_width_ = width;
}

// The vertices are a plain triangle list, drawn at once, so the context number plays no part.
void SoftwareWidgetRenderer::DrawVertices(uint32_t context_id, uint32_t count,
                                          const WidgetVertex* vertices) {
  DrawTriangles(count, vertices);
}

void SoftwareWidgetRenderer::DrawMeshVertices(uint32_t context_id, uint32_t count,
                                              const WidgetVertex* vertices) {
  DrawTriangles(count, vertices);
}

// Walks the list taking six vertices for an aligned quad and three for anything else; one or two
// left at the end are not drawn. Each shape is filled flat with its first vertex's colour, without
// blending between corners.
void SoftwareWidgetRenderer::DrawTriangles(uint32_t count, const WidgetVertex* v) {
  auto* surface = static_cast<cairo_surface_t*>(target_.GetBoundSurface());
  if (surface == nullptr || count < 3) return;
  const WidgetTexture* texture = textured_ ? texture_ : nullptr;
  auto* texture_surface = static_cast<cairo_surface_t*>(texture ? SurfaceOf(texture) : nullptr);
  cairo_pattern_t* pattern = nullptr;
  if (texture_surface != nullptr) {
    pattern = cairo_pattern_create_for_surface(texture_surface);
    cairo_pattern_set_filter(pattern, filter_ ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Without wrapping, the edge texels are extended outwards, so filtering at the border does not
    // mix in transparency.
    cairo_pattern_set_extend(pattern, wrap_ ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  }
  cairo_t* cr = OpenContext(surface, scissor_on_, scissor_, transform_);
  const bool whole_moves = IsWholeTranslation(transform_);
  for (uint32_t i = 0; i + 3 <= count;) {
    const bool quad = i + 6 <= count && IsAlignedQuad(v + i);
    TexelTile tile;
    if (quad && pattern != nullptr && whole_moves &&
        UprightTexelTile(v + i, cairo_image_surface_get_width(texture_surface),
                         cairo_image_surface_get_height(texture_surface), tile)) {
      // A row or column of whole tiles is one repeating fill instead of a fill per tile.
      const uint32_t run = TileRunLength(v + i, (count - i) / 6);
      // A single tile gains nothing from a cached copy and takes the general path below.
      if (run > 1) {
        const WidgetVertex& first = v[i];
        // Vertex 2 of a quad is its far corner: for a run of 3 this is v[i + 14], the bottom right
        // of the whole strip.
        const WidgetVertex& last = v[i + 6 * (run - 1) + 2];
        if (cairo_pattern_t* tiles = static_cast<cairo_pattern_t*>(
                TilePattern(texture, tile.x, tile.y, tile.width, tile.height))) {
          cairo_matrix_t user_to_tile;
          // Puts the tile's own (0, 0) on the first quad's corner, which every later repeat then
          // lines up with.
          cairo_matrix_init_translate(&user_to_tile, -first.x, -first.y);
          cairo_pattern_set_matrix(tiles, &user_to_tile);
          cairo_rectangle(cr, first.x, first.y, static_cast<double>(last.x) - first.x,
                          static_cast<double>(last.y) - first.y);
          FillTinted(cr, tiles, first.color, CAIRO_OPERATOR_OVER);
          i += 6 * run;
          continue;
        }
      }
    }
    if (quad) {
      // The quad may run right to left or bottom to top when flipped; the rectangle needs its
      // smaller corner first.
      const double x0 = std::min(v[i].x, v[i + 2].x), x1 = std::max(v[i].x, v[i + 2].x);
      const double y0 = std::min(v[i].y, v[i + 2].y), y1 = std::max(v[i].y, v[i + 2].y);
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    } else {
      cairo_move_to(cr, v[i].x, v[i].y);
      cairo_line_to(cr, v[i + 1].x, v[i + 1].y);
      cairo_line_to(cr, v[i + 2].x, v[i + 2].y);
      cairo_close_path(cr);
    }
    cairo_matrix_t texture_to_user;
    if (pattern != nullptr &&
        TextureToUser(v + i, cairo_image_surface_get_width(texture_surface),
                      cairo_image_surface_get_height(texture_surface), texture_to_user)) {
      // Cairo patterns want the opposite direction, from user space to texture space.
      cairo_matrix_invert(&texture_to_user);
      cairo_pattern_set_matrix(pattern, &texture_to_user);
      FillTinted(cr, pattern, v[i].color, CAIRO_OPERATOR_OVER);
    } else if (pattern == nullptr) {
      // Plain colours go in with straight alpha, as cairo premultiplies them itself.
      const uint32_t c = v[i].color;
      cairo_set_source_rgba(cr, ChannelFraction(c, 16), ChannelFraction(c, 8),
                            ChannelFraction(c, 0), ChannelFraction(c, 24));
      cairo_fill(cr);
    } else {
      // The path must still be dropped, or it would be filled together with the next shape.
      cairo_new_path(cr);  // a texture mapping without area covers nothing
    }
    i += quad ? 6 : 3;
  }
  cairo_destroy(cr);
  if (pattern != nullptr) cairo_pattern_destroy(pattern);
}

// Composes the picture in a group in three steps, image, saturation and mask, then lays it on the
// target once with the tint. That way opacity and additive blending apply to the finished picture.
void SoftwareWidgetRenderer::DrawImage(uint32_t, const WidgetTexture* texture, const float* uv,
                                       const float* colour, uint32_t flags, const WidgetRect& rect,
                                       const WidgetMaskParameters* mask, bool) {
  auto* surface = static_cast<cairo_surface_t*>(target_.GetBoundSurface());
  auto* image = static_cast<cairo_surface_t*>(texture ? SurfaceOf(texture) : nullptr);
  // The negated comparisons turn away NaN sizes as well as zero and negative ones.
  if (surface == nullptr || image == nullptr || !(rect.width > 0.0f) || !(rect.height > 0.0f)) {
    return;
  }
  const double width = cairo_image_surface_get_width(image);
  const double height = cairo_image_surface_get_height(image);
  // Top-left and bottom-right corners of the texture region; flips swap them.
  double u0 = uv ? uv[0] : 0.0, v0 = uv ? uv[1] : 0.0;
  // `uv` holds corner pairs: the first corner is at 0 and 1, the opposite one at 4 and 5. Null
  // shows the whole texture.
  double u1 = uv ? uv[4] : 1.0, v1 = uv ? uv[5] : 1.0;
  if (flags & kWidgetImageFlipU) std::swap(u0, u1);
  if (flags & kWidgetImageFlipV) std::swap(v0, v1);
  // Texels per user unit: a 64-wide texture across 128 units gives 0.5. Flipped it gives -0.5, and
  // with rect.x at 10 the offset is 64 + 5 = 69, so x 10 reads texel 64 and x 138 reads texel 0.
  const double su = (u1 - u0) * width / rect.width;
  const double sv = (v1 - v0) * height / rect.height;
  // A zero scale has no inverse, and cairo needs an invertible pattern matrix.
  if (su == 0.0 || sv == 0.0) return;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_matrix_t user_to_texture;
  cairo_matrix_init(&user_to_texture, su, 0, 0, sv, u0 * width - rect.x * su,
                    v0 * height - rect.y * sv);
  cairo_pattern_set_matrix(pattern, &user_to_texture);
  cairo_pattern_set_filter(
      pattern, (flags & kWidgetImageNoFilter) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern,
                           (flags & kWidgetImageNoWrap) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);

  cairo_t* cr = OpenContext(surface, scissor_on_, scissor_, transform_);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  // Limits the group, and the unbounded DEST_IN step below, to the image's rectangle.
  cairo_clip(cr);
  // The image with its saturation and mask, composed apart, then laid on the target.
  cairo_push_group(cr);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  if (mask != nullptr && mask->saturation < 1.0f) {
    cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    // The strength is what is missing from full saturation: 0.25 paints at 0.75, and negative
    // values count as 0.
    cairo_paint_with_alpha(cr, 1.0 - std::max(0.0f, mask->saturation));
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  auto* mask_image =
      static_cast<cairo_surface_t*>(mask && mask->mask ? SurfaceOf(mask->mask) : nullptr);
  if (mask_image != nullptr) {
    // Alpha from the mask's red channel against the progress, with a soft edge.
    const int mw = cairo_image_surface_get_width(mask_image);
    const int mh = cairo_image_surface_get_height(mask_image);
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
    cairo_surface_flush(mask_image);
    const uint8_t* source = cairo_image_surface_get_data(mask_image);
    const int source_stride = cairo_image_surface_get_stride(mask_image);
    uint8_t* out = cairo_image_surface_get_data(alpha);
    const int out_stride = cairo_image_surface_get_stride(alpha);
    // The floor avoids dividing by zero and makes a zero transition width a nearly hard edge.
    const float soft = std::max(mask->transition_width, 1e-4f);
    for (int y = 0; y < mh; ++y) {
      for (int x = 0; x < mw; ++x) {
        uint32_t p;
        std::memcpy(&p, source + static_cast<size_t>(y) * source_stride + x * 4, 4);
        const float a = static_cast<float>(p >> 24);
        // The surface is premultiplied, so dividing by alpha recovers the straight red from 0 to
        // 1; a clear texel counts as 0.
        const float red = a > 0.0f ? ((p >> 16) & 0xFF) / a : 0.0f;
        // With progress 0.5 and a soft edge of 0.2, red up to 0.4 is kept fully, 0.5 by half, and
        // 0.6 or more not at all.
        float keep = std::clamp((mask->progress - red) / soft + 0.5f, 0.0f, 1.0f);
        if (mask->range >= 0.0f) {
          // A range of zero or more replaces that with a band around the progress. At progress
          // 0.5, range 0.1 and soft edge 0.2, red 0.5 is kept fully, 0.6 by half and 0.7 not at
          // all.
          const float distance = std::abs(red - mask->progress) - mask->range;
          keep = std::clamp(0.5f - distance / soft, 0.0f, 1.0f);
        }
        if (mask->invert) keep = 1.0f - keep;
        out[static_cast<size_t>(y) * out_stride + x] =
            SaturatingCast<uint8_t>(keep * 255.0f + 0.5f);
      }
    }
    cairo_surface_mark_dirty(alpha);
    cairo_pattern_t* alpha_pattern = cairo_pattern_create_for_surface(alpha);
    cairo_matrix_t mask_matrix;
    // The mask's own region is stretched over the rectangle, independent of the image's texture
    // coordinates and flips.
    const double mu = (mask->u_max - mask->u_min) * mw / rect.width;
    const double mv = (mask->v_max - mask->v_min) * mh / rect.height;
    cairo_matrix_init(&mask_matrix, mu, 0, 0, mv, mask->u_min * mw - rect.x * mu,
                      mask->v_min * mh - rect.y * mv);
    cairo_pattern_set_matrix(alpha_pattern, &mask_matrix);
    cairo_pattern_set_extend(alpha_pattern, CAIRO_EXTEND_PAD);
    cairo_set_source_rgb(cr, 0, 0, 0);  // opaque: only the mask's alpha counts
    // Scales what the group already holds by the mask's alpha and adds no colour.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_mask(cr, alpha_pattern);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_pattern_destroy(alpha_pattern);
    cairo_surface_destroy(alpha);
  }
  // The caller of cairo_pop_group owns the pattern, hence the destroy below. The pattern is
  // already placed to land where the group was drawn.
  cairo_pattern_t* composed = cairo_pop_group(cr);
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (colour != nullptr) std::copy(colour, colour + 4, tint);
  auto byte = [](float c) {
    return SaturatingCast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  // The tint arrives as red, green, blue, alpha and is packed as 0xAARRGGBB, which FillTinted
  // expects.
  const uint32_t packed =
      byte(tint[3]) << 24 | byte(tint[0]) << 16 | byte(tint[1]) << 8 | byte(tint[2]);
  // Clipping used up the earlier path, so the rectangle is set again for FillTinted to fill.
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  FillTinted(cr, composed, packed,
             (flags & kWidgetImageAdditive) ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER);
  cairo_pattern_destroy(composed);
  cairo_destroy(cr);
  cairo_pattern_destroy(pattern);
}

// Works on the target's pixels directly: the rectangle is moved, cut to the scissor and the
// target, rounded to whole pixels and handed to BlurPixels.
void SoftwareWidgetRenderer::DrawEffect(uint32_t context_id,
                                        const WidgetEffectParameters& parameters) {
  auto* surface = static_cast<cairo_surface_t*>(target_.GetBoundSurface());
  if (surface == nullptr) return;
  // The rectangle under the transform's translation (effects are not rotated), in the scissor.
  const WidgetRect& r = parameters.rect;
  double x0 = r.x + transform_[0][3], y0 = r.y + transform_[1][3];
  double x1 = x0 + r.width, y1 = y0 + r.height;
  if (scissor_on_) {
    // The scissor is in device space, so it is applied after the translation.
    x0 = std::max<double>(x0, scissor_.x);
    y0 = std::max<double>(y0, scissor_.y);
    x1 = std::min<double>(x1, scissor_.x + scissor_.width);
    y1 = std::min<double>(y1, scissor_.y + scissor_.height);
  }
  // A rectangle that is not a number somewhere covers nothing (NaN passes every clamp).
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // Far-off rectangles end up empty here.
  const auto cut = [](double v, int limit) {
    // Rounds first, then clamps: on a 640-wide target -12.4 becomes 0 and 700.2 becomes 640. A
    // rectangle wholly to the right gets 640 for both sides and is dropped below.
    return std::clamp(SaturatingRound<int32_t>(v), 0, limit);
  };
  BlurArea area;
  area.left = cut(x0, width);
  area.top = cut(y0, height);
  area.right = cut(x1, width);
  area.bottom = cut(y1, height);
  if (area.right <= area.left || area.bottom <= area.top) return;
  area.strength = parameters.strength;
  std::copy(std::begin(parameters.colour), std::end(parameters.colour), area.tint);
  area.tint_add = parameters.tint_add;
  std::copy(std::begin(parameters.border), std::end(parameters.border), area.border);
  // The mask is read from the texture's own straight-alpha pixels, not the premultiplied copy.
  // Another kind of texture leaves the area without a mask.
  if (const auto* mask = dynamic_cast<const SoftwareTexture*>(parameters.mask)) {
    area.mask = mask->GetPixels();
    area.mask_width = mask->GetWidth();
    area.mask_height = mask->GetHeight();
  }
  // Cairo must finish its pending drawing before the pixels are touched, and be told afterwards
  // that they changed.
  cairo_surface_flush(surface);
  auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface);
  if (pixels == nullptr || stride <= 0) return;
  // The stride is passed in pixels, while cairo counts it in bytes.
  BlurPixels(pixels, static_cast<uint32_t>(stride) / 4, static_cast<uint32_t>(width),
             static_cast<uint32_t>(height), area);
  cairo_surface_mark_dirty(surface);
}

}  // namespace tsr
