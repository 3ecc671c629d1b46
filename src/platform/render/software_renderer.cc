#include "platform/render/software_renderer.h"

#include <cairo.h>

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
  const uint32_t value = (channel * 255 + alpha / 2) / alpha;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

// One image surface in cairo's native-endian premultiplied ARGB32.
struct SoftwareRenderer::Surface {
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
  std::unique_ptr<Surface> back_buffer = Surface::Make(width, height);
  if (back_buffer == nullptr) return false;
  back_buffer->Fill(clear_color_);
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
  if (bound_ == found->second.get()) bound_ = nullptr;
  targets_.erase(found);
  return true;
}

SoftwareRenderer::Surface* SoftwareRenderer::FindTarget(RenderTargetId target) const {
  if (target == kBackBufferTarget) {
    return currentOutput < outputs_.size() ? outputs_[currentOutput].get() : nullptr;
  }
  auto found = targets_.find(target);
  return found != targets_.end() ? found->second.get() : nullptr;
}

bool SoftwareRenderer::SetRenderTarget(uint32_t index, RenderTargetId target,
                                       const void* depth_target, uint32_t depth_slice,
                                       uint32_t flags) {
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

template <class Draw>
bool DrawInto(cairo_surface_t* surface, std::vector<float>& depth, uint32_t width, uint32_t height,
              Draw draw) {
  if (depth.size() != static_cast<size_t>(width) * height) {
    depth.assign(static_cast<size_t>(width) * height, 1.0f);
  }
  cairo_surface_flush(surface);
  auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface);
  if (pixels == nullptr || stride <= 0) return false;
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
                    for (uint32_t i = 0; i + 2 < count; i += 3) {
                      RasterizeTriangle(target, vertices[i], vertices[i + 1], vertices[i + 2]);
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

void* SoftwareRenderer::GetBoundSurface() const {
  return bound_ != nullptr ? bound_->surface : nullptr;
}

}  // namespace tsr
