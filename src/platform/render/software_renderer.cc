/*
 * Renders into cairo image surfaces in memory: back buffers sit in a list by output index, created
 * targets in a map by id. Drawing, clearing and copying out work on the surface bound by
 * SetRenderTarget, a raw pointer to a surface those containers own, so whatever replaces or
 * destroys a surface must also mend that pointer. Triangles and lines are written straight into
 * pixel memory with a depth buffer kept beside each surface, while fills and target-to-target
 * copies go through cairo. Pixels are stored premultiplied and turned back to straight alpha when
 * read out.
 */
#include "platform/render/software_renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/render/software_rasterizer.h"

namespace tsr {
namespace {

// The largest side cairo gives an image surface.
constexpr uint32_t kMaxTargetSide = 32767;

uint8_t Channel(uint32_t packed, int shift) {
  return static_cast<uint8_t>(packed >> shift);
}

// A premultiplied channel back to straight alpha, rounded.
uint8_t Unpremultiply(uint32_t channel, uint32_t alpha) {
  if (alpha == 0) return 0;
  // Half of alpha is added to round: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A channel
  // above its alpha would pass 255, hence the cap below.
  const uint32_t value = (channel * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

// One image surface in cairo's native-endian premultiplied ARGB32.
struct SoftwareRenderer::Surface {
  // Owned: the destructor drops this reference, so a pointer handed out elsewhere dies with the
  // Surface unless its holder took a reference of its own.
  cairo_surface_t* surface = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<float> depth;  // made on the first draw or depth clear

  ~Surface() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  // Null when the size is refused or cairo cannot make the surface.
  static std::unique_ptr<Surface> Make(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > kMaxTargetSide || height > kMaxTargetSide) {
      return nullptr;
    }
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                       static_cast<int>(height));
    // cairo reports failure through an error surface rather than null, so the status has to be
    // asked; the error surface is released like any other.
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(made);
      return nullptr;
    }
    auto result = std::make_unique<Surface>();
    result->surface = made;
    result->width = width;
    result->height = height;
    return result;
  }

  // The whole surface replaced by the packed 0xAARRGGBB colour.
  void Fill(uint32_t color) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // cairo takes straight colour here and premultiplies it while painting; the source operator
    // replaces what was there, alpha included.
    cairo_set_source_rgba(cr, Channel(color, 16) / 255.0, Channel(color, 8) / 255.0,
                          Channel(color, 0) / 255.0, Channel(color, 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
};

SoftwareRenderer::SoftwareRenderer() = default;
SoftwareRenderer::~SoftwareRenderer() = default;

bool SoftwareRenderer::AddOutput(uint32_t width, uint32_t height, uint32_t* index) {
  std::unique_ptr<Surface> back_buffer = Surface::Make(width, height);
  if (back_buffer == nullptr) return false;
  // Taken before the push, so it is the new output's position. Growing the list moves the owning
  // pointers, not the surfaces, and bound_ stays valid.
  if (index != nullptr) *index = static_cast<uint32_t>(outputs_.size());
  outputs_.push_back(std::move(back_buffer));
  return true;
}

RenderOutputSize SoftwareRenderer::GetOutputSize(uint32_t output) const {
  if (output >= outputs_.size()) return {};
  return {outputs_[output]->width, outputs_[output]->height};
}

bool SoftwareRenderer::ResizeOutput(uint32_t output, uint32_t width, uint32_t height) {
  if (output >= outputs_.size()) return false;
  // Made first, so a refused size leaves the old surface in place and bound. The old picture is
  // not carried over, and the new depth buffer starts empty.
  std::unique_ptr<Surface> back_buffer = Surface::Make(width, height);
  if (back_buffer == nullptr) return false;
  back_buffer->Fill(clear_color_);
  // Has to come before the move below, which destroys the old surface and would leave bound_
  // dangling.
  if (bound_ == outputs_[output].get()) bound_ = back_buffer.get();
  outputs_[output] = std::move(back_buffer);
  return true;
}

RenderTargetId SoftwareRenderer::CreateRenderTarget(uint32_t width, uint32_t height) {
  // Ids are never reused, so a stale id names nothing rather than a stranger's target.
  if (next_target_ == 0) return 0;
  std::unique_ptr<Surface> target = Surface::Make(width, height);
  if (target == nullptr) return 0;
  const RenderTargetId id = next_target_++;
  targets_.emplace(id, std::move(target));
  return id;
}

bool SoftwareRenderer::DestroyRenderTarget(RenderTargetId target) {
  auto found = targets_.find(target);
  if (found == targets_.end()) return false;
  // With its target gone nothing is bound, and draws and clears fail until the next
  // SetRenderTarget.
  if (bound_ == found->second.get()) bound_ = nullptr;
  targets_.erase(found);
  return true;
}

SoftwareRenderer::Surface* SoftwareRenderer::FindTarget(RenderTargetId target) const {
  if (target == kBackBufferTarget) {
    // The back buffer is looked up through currentOutput at the moment of the call; changing
    // currentOutput later does not move an existing binding.
    return currentOutput < outputs_.size() ? outputs_[currentOutput].get() : nullptr;
  }
  auto found = targets_.find(target);
  return found != targets_.end() ? found->second.get() : nullptr;
}

bool SoftwareRenderer::SetRenderTarget(uint32_t index, RenderTargetId target,
                                       const void* depth_target, uint32_t depth_slice,
                                       uint32_t flags) {
  // Only slot 0 without a separate depth target is accepted; depth_slice and flags are ignored. On
  // failure the earlier binding stays.
  if (index != 0 || depth_target != nullptr) return false;
  Surface* surface = FindTarget(target);
  if (surface == nullptr) return false;
  bound_ = surface;
  return true;
}

bool SoftwareRenderer::Clear(uint32_t index, uint32_t flags, const uint32_t* color,
                             const float* depth) {
  if (index != 0 || bound_ == nullptr || (flags & (kClearColor | kClearDepth)) == 0) return false;
  if (flags & kClearColor) bound_->Fill(color != nullptr ? *color : clear_color_);
  if (flags & kClearDepth) {
    bound_->depth.assign(static_cast<size_t>(bound_->width) * bound_->height,
                         depth != nullptr ? *depth : 1.0f);
  }
  return true;
}

namespace {

// Hands `draw` a RasterTarget over the surface's own pixel memory. The flush comes first so that
// pending cairo drawing has reached that memory, and mark_dirty last so that cairo knows the
// pixels changed behind its back.
template <class Draw>
bool DrawInto(cairo_surface_t* surface, std::vector<float>& depth, uint32_t width, uint32_t height,
              Draw draw) {
  // A surface not drawn to yet has an empty depth buffer, which is filled with 1 here. As the
  // depth test is strict, a triangle at depth exactly 1 does not show on it.
  if (depth.size() != static_cast<size_t>(width) * height) {
    depth.assign(static_cast<size_t>(width) * height, 1.0f);
  }
  cairo_surface_flush(surface);
  auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface);
  if (pixels == nullptr || stride <= 0) return false;
  // cairo's stride is in bytes and the rasteriser counts 32-bit words, hence the division by 4.
  RasterTarget target{pixels, static_cast<uint32_t>(stride) / 4, width, height, depth.data()};
  draw(target);
  cairo_surface_mark_dirty(surface);
  return true;
}

}  // namespace

bool SoftwareRenderer::DrawTriangles(const RasterVertex* vertices, uint32_t count) {
  if (bound_ == nullptr || vertices == nullptr) return false;
  return DrawInto(bound_->surface, bound_->depth, bound_->width, bound_->height,
                  [&](RasterTarget& target) {
                    // Leftover vertices are ignored: 7 make two triangles.
                    for (uint32_t i = 0; i + 2 < count; i += 3) {
                      RasterizeTriangle(target, vertices[i], vertices[i + 1], vertices[i + 2]);
                    }
                  });
}

bool SoftwareRenderer::DrawBlendedTriangles(const RasterVertex* vertices, uint32_t count) {
  if (bound_ == nullptr || vertices == nullptr) return false;
  return DrawInto(
      bound_->surface, bound_->depth, bound_->width, bound_->height, [&](RasterTarget& target) {
        for (uint32_t i = 0; i + 2 < count; i += 3) {
          RasterizeBlendedTriangle(target, vertices[i], vertices[i + 1], vertices[i + 2]);
        }
      });
}

bool SoftwareRenderer::DrawLines(const RasterVertex* vertices, uint32_t count) {
  if (bound_ == nullptr || vertices == nullptr) return false;
  return DrawInto(bound_->surface, bound_->depth, bound_->width, bound_->height,
                  [&](RasterTarget& target) {
                    for (uint32_t i = 0; i + 1 < count; i += 2) {
                      RasterizeLine(target, vertices[i], vertices[i + 1]);
                    }
                  });
}

// Copies the bound surface into rows of blue, green, red and alpha bytes with straight alpha. It
// goes pixel by pixel because cairo's row stride is its own and its colours are premultiplied;
// `resolve` has no effect.
std::unique_ptr<RenderTargetCopy> SoftwareRenderer::CopyRenderTarget(bool resolve) {
  if (bound_ == nullptr) return nullptr;
  cairo_surface_flush(bound_->surface);
  const uint8_t* data = cairo_image_surface_get_data(bound_->surface);
  const int source_stride = cairo_image_surface_get_stride(bound_->surface);
  if (data == nullptr || source_stride <= 0) return nullptr;

  auto copy = std::unique_ptr<RenderTargetCopy>(new (std::nothrow) RenderTargetCopy);
  if (copy == nullptr) return nullptr;
  copy->width = bound_->width;
  copy->height = bound_->height;
  copy->stride = bound_->width * RenderTargetCopy::kBytesPerPixel;
  try {
    copy->pixels.resize(static_cast<size_t>(copy->stride) * copy->height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (uint32_t y = 0; y < copy->height; ++y) {
    const uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(source_stride);
    uint8_t* out = copy->pixels.data() + static_cast<size_t>(y) * copy->stride;
    for (uint32_t x = 0; x < copy->width; ++x) {
      uint32_t argb;  // cairo keeps pixels as native-endian 32-bit words
      std::memcpy(&argb, row + static_cast<size_t>(x) * 4, sizeof(argb));
      const uint32_t alpha = argb >> 24;
      out[x * 4 + 0] = Unpremultiply(argb & 0xFF, alpha);
      out[x * 4 + 1] = Unpremultiply((argb >> 8) & 0xFF, alpha);
      out[x * 4 + 2] = Unpremultiply((argb >> 16) & 0xFF, alpha);
      out[x * 4 + 3] = static_cast<uint8_t>(alpha);
    }
  }
  return copy;
}

uint32_t SoftwareRenderer::ReadPixel(RenderTargetId target, int32_t x, int32_t y) const {
  const Surface* surface = FindTarget(target);
  // A missing target and a point outside it both read 0, the same as a fully transparent pixel.
  if (surface == nullptr || x < 0 || y < 0 || static_cast<uint32_t>(x) >= surface->width ||
      static_cast<uint32_t>(y) >= surface->height) {
    return 0;
  }
  cairo_surface_flush(surface->surface);
  const uint8_t* data = cairo_image_surface_get_data(surface->surface);
  const int stride = cairo_image_surface_get_stride(surface->surface);
  uint32_t argb;
  std::memcpy(&argb, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
  const uint32_t alpha = argb >> 24;
  return alpha << 24 | uint32_t{Unpremultiply((argb >> 16) & 0xFF, alpha)} << 16 |
         uint32_t{Unpremultiply((argb >> 8) & 0xFF, alpha)} << 8 |
         Unpremultiply(argb & 0xFF, alpha);
}

RenderOutputSize SoftwareRenderer::GetTargetSize(RenderTargetId target) const {
  // Searches the created targets only; unlike FindTarget, it does not turn to the current output.
  auto found = targets_.find(target);
  if (found == targets_.end()) return {};
  return {found->second->width, found->second->height};
}

namespace {

bool IsEmpty(const TargetRect& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

// A rect wholly outside comes back inverted: 120 to 150 cut to width 100 gives left 120 and right
// 100, which IsEmpty catches.
TargetRect CutTo(const TargetRect& rect, uint32_t width, uint32_t height) {
  return {std::max(rect.left, 0), std::max(rect.top, 0),
          std::min(rect.right, static_cast<int32_t>(width)),
          std::min(rect.bottom, static_cast<int32_t>(height))};
}

cairo_operator_t OperatorOf(TargetBlend blend) {
  switch (blend) {
    case TargetBlend::kAlpha:
      return CAIRO_OPERATOR_OVER;
    case TargetBlend::kAdditive:
      return CAIRO_OPERATOR_ADD;
    case TargetBlend::kOpaque:
      break;
  }
  return CAIRO_OPERATOR_SOURCE;
}

}  // namespace

// Draws from_rect of one target stretched over to_rect of another. False when a target is missing,
// a rect is empty or to_rect misses the destination.
bool SoftwareRenderer::CopyTarget(RenderTargetId from, const TargetRect& from_rect,
                                  RenderTargetId to, const TargetRect& to_rect, TargetBlend blend,
                                  float opacity) {
  Surface* source = FindTarget(from);
  Surface* destination = FindTarget(to);
  if (source == nullptr || destination == nullptr || IsEmpty(from_rect) || IsEmpty(to_rect)) {
    return false;
  }
  const TargetRect area = CutTo(to_rect, destination->width, destination->height);
  if (IsEmpty(area)) return false;
  // A copy onto its own surface reads what it writes: read a snapshot instead.
  cairo_surface_t* read = source->surface;
  if (source == destination) {
    read = cairo_surface_create_similar_image(source->surface, CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(source->width),
                                              static_cast<int>(source->height));
    cairo_t* snap = cairo_create(read);
    cairo_set_source_surface(snap, source->surface, 0, 0);
    cairo_set_operator(snap, CAIRO_OPERATOR_SOURCE);
    cairo_paint(snap);
    cairo_destroy(snap);
  }
  // Taken from the uncut rects, so a to_rect hanging over the destination's edge is cropped
  // instead of squeezed.
  const double scale_x = static_cast<double>(to_rect.right - to_rect.left) /
                         static_cast<double>(from_rect.right - from_rect.left);
  const double scale_y = static_cast<double>(to_rect.bottom - to_rect.top) /
                         static_cast<double>(from_rect.bottom - from_rect.top);
  cairo_t* cr = cairo_create(destination->surface);
  cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
  cairo_clip(cr);
  // From here user space counts source pixels from from_rect's corner. With from_rect 10 to 60 and
  // to_rect 100 to 200 the scale is 2, so source column 30 sits at user 20 and lands on 140.
  cairo_translate(cr, to_rect.left, to_rect.top);
  cairo_scale(cr, scale_x, scale_y);
  // Only the source region is read: outside it (and outside the source) nothing is painted.
  const TargetRect region = CutTo(from_rect, source->width, source->height);
  cairo_rectangle(cr, region.left - from_rect.left, region.top - from_rect.top,
                  region.right - region.left, region.bottom - region.top);
  cairo_clip(cr);
  cairo_set_source_surface(cr, read, -from_rect.left, -from_rect.top);
  // An unscaled copy takes pixels exactly; a stretched one is interpolated.
  cairo_pattern_set_filter(cairo_get_source(cr), scale_x == 1.0 && scale_y == 1.0
                                                     ? CAIRO_FILTER_NEAREST
                                                     : CAIRO_FILTER_BILINEAR);
  // Repeats the surface's edge pixels, so interpolation at its border does not mix in transparent
  // black.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, OperatorOf(blend));
  cairo_paint_with_alpha(cr, std::clamp(static_cast<double>(opacity), 0.0, 1.0));
  cairo_destroy(cr);
  if (read != source->surface) cairo_surface_destroy(read);
  return true;
}

namespace {

void FillRect(cairo_surface_t* surface, const TargetRect& area, uint32_t color) {
  // cairo fills a rectangle of negative width or height as well, so an inverted result of CutTo
  // has to stop here.
  if (IsEmpty(area)) return;
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, Channel(color, 16) / 255.0, Channel(color, 8) / 255.0,
                        Channel(color, 0) / 255.0, Channel(color, 24) / 255.0);
  cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
  cairo_fill(cr);
  cairo_destroy(cr);
}

}  // namespace

bool SoftwareRenderer::ClearRect(const TargetRect& rect, uint32_t color) {
  if (bound_ == nullptr) return false;
  // Depth stays as it was, unlike a Clear with kClearDepth. A rect off the surface paints nothing,
  // yet the call returns true.
  FillRect(bound_->surface, CutTo(rect, bound_->width, bound_->height), color);
  return true;
}

bool SoftwareRenderer::FillTarget(RenderTargetId target, const TargetRect& rect, uint32_t color) {
  Surface* surface = FindTarget(target);
  if (surface == nullptr) return false;
  FillRect(surface->surface, CutTo(rect, surface->width, surface->height), color);
  return true;
}

// Returns a borrowed cairo_surface_t*, good until DestroyRenderTarget; null for an id not in the
// map.
void* SoftwareRenderer::GetTargetSurface(RenderTargetId target) const {
  auto found = targets_.find(target);
  return found != targets_.end() ? found->second->surface : nullptr;
}

// Goes stale once ResizeOutput or DestroyRenderTarget frees the bound surface, so ask again after
// either.
void* SoftwareRenderer::GetBoundSurface() const {
  return bound_ != nullptr ? bound_->surface : nullptr;
}

}  // namespace tsr
