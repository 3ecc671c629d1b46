/*
 * Keeps render targets, per-context bindings and a log of calls, and on top of that clears, copies
 * and upscales pixels in memory. The software clear, copy and upscale first call the recording
 * version, which writes the log line; for clears and copies its result also decides whether pixels
 * are touched. Pixels are made by the InitTargetPixels hook when MakeTarget builds a target, so
 * plain recording targets have none. A clear works on the target bound to its context, which must
 * be bound first, while a copy names both targets in its record.
 */
#include "visual/device/render_target_device.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/numbers/saturating_cast.h"

namespace tsr {
namespace {

// A plain pointer that is never deleted here: whoever installs a device keeps it alive until
// another, or null, takes its place.
RenderTargetDevice* g_render_target_device = nullptr;

std::string TargetText(const RenderTarget* target) {
  return target != nullptr ? target->GetName() : std::string("none");
}

std::string RectText(const RenderRect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

// The rectangle cut to a target of that size; may come out empty.
RenderRect Clip(const RenderRect& rect, const RenderTarget& target) {
  // A rectangle beyond the target comes out inverted, not zero-sized: left 70, right 90 on a
  // target 64 wide gives 70 to 64, a width of -6. Callers must test for that before using the
  // result as a range.
  return {std::max(rect.left, 0), std::max(rect.top, 0),
          std::min(rect.right, static_cast<int32_t>(target.GetWidth())),
          std::min(rect.bottom, static_cast<int32_t>(target.GetHeight()))};
}

bool IsEmpty(const RenderRect& rect) {
  // Less than or equal, so that the inverted rectangles Clip can return count as empty too.
  return rect.Width() <= 0 || rect.Height() <= 0;
}

float Unit(float value) {
  // NaN fails the comparison and becomes 0, which std::min or std::max alone would not ensure.
  return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

uint32_t ChannelOf(uint32_t pixel, int shift) {
  return (pixel >> shift) & 0xFF;
}

uint32_t Blend(uint32_t source, uint32_t destination, RenderBlend blend, float opacity) {
  // Example for kAlpha at opacity 1: 0x80FF0000 over 0xFF0000FF has alpha 128/255, so red becomes
  // 128, blue 255 * 127/255 = 127 and the alpha 1, giving 0xFF80007F.
  const float alpha = static_cast<float>(ChannelOf(source, 24)) / 255.0f * opacity;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float s = static_cast<float>(ChannelOf(source, shift));
    const float d = static_cast<float>(ChannelOf(destination, shift));
    // kOpaque keeps the source colour as it is. Opacity then shows only in the stored alpha, which
    // is the source alpha times the opacity.
    float value = s;
    if (blend == RenderBlend::kAlpha) value = s * alpha + d * (1.0f - alpha);
    // Only the source is weighted by alpha; the destination stays whole and the sum stops at 255.
    if (blend == RenderBlend::kAdditive) value = std::min(255.0f, d + s * alpha);
    out |= uint32_t{SaturatingRound<uint8_t>(value)} << shift;
  }
  const float d_alpha = static_cast<float>(ChannelOf(destination, 24)) / 255.0f;
  float out_alpha = alpha;
  if (blend == RenderBlend::kAlpha) out_alpha = alpha + d_alpha * (1.0f - alpha);
  if (blend == RenderBlend::kAdditive) out_alpha = std::min(1.0f, d_alpha + alpha);
  return uint32_t{SaturatingRound<uint8_t>(out_alpha * 255.0f)} << 24 | out;
}

// The source pixel under destination pixel (x, y) of the copy, nearest, read from `pixels` (the
// source's, `width` wide); false outside the source.
bool NearestSource(const RenderTargetCopyRecord& copy, const uint32_t* pixels, int32_t x, int32_t y,
                   uint32_t& out) {
  const RenderRect& from = copy.source_region;
  const RenderRect& to = copy.destination_rect;
  // The offset into the destination is scaled to the region, with the product formed in 64 bits. A
  // region 4 wide drawn 8 wide reads column 5 * 4 / 8 = 2 for offset 5. The divisions need a
  // destination rectangle that is not empty, which CopyTarget has checked by then.
  const int64_t sx = from.left + (int64_t{x - to.left} * from.Width()) / to.Width();
  const int64_t sy = from.top + (int64_t{y - to.top} * from.Height()) / to.Height();
  // The region may reach past the source, so both limits are tested before `pixels` is indexed,
  // which has no bounds check of its own.
  if (sx < std::max(from.left, 0) || sy < std::max(from.top, 0) || sx >= from.right ||
      sy >= from.bottom || sx >= copy.source->GetWidth() || sy >= copy.source->GetHeight()) {
    return false;
  }
  out = pixels[sy * copy.source->GetWidth() + sx];
  return true;
}

// Bilinear: the four source pixels around the destination pixel's centre, edges repeated.
uint32_t FilteredSource(const RenderTargetCopyRecord& copy, int32_t x, int32_t y) {
  const RenderRect from = Clip(copy.source_region, *copy.source);
  const RenderRect& to = copy.destination_rect;
  // Maps pixel centres, hence the 0.5 added before scaling and taken off after. With a region 4
  // wide drawn 8 wide, x = 3 gives 3.5 * 4 / 8 - 0.5 = 1.25: columns 1 and 2, the second weighing
  // 0.25. The scale comes from the uncut region, so cutting it to the source does not shift the
  // picture.
  const float fx = (static_cast<float>(x - to.left) + 0.5f) * copy.source_region.Width() /
                       static_cast<float>(to.Width()) +
                   static_cast<float>(copy.source_region.left) - 0.5f;
  const float fy = (static_cast<float>(y - to.top) + 0.5f) * copy.source_region.Height() /
                       static_cast<float>(to.Height()) +
                   static_cast<float>(copy.source_region.top) - 0.5f;
  const auto clamp_x = [&](float v) {
    // Repeats the edge pixels: x = 0 in the same example gives -0.25, whose floor of -1 is moved
    // to column 0. std::clamp needs its lower bound not above the upper, so `from` must not be
    // empty; UpscaleTarget checks this before it calls.
    return std::clamp(SaturatingCast<int32_t>(std::floor(v)), from.left, from.right - 1);
  };
  const auto clamp_y = [&](float v) {
    return std::clamp(SaturatingCast<int32_t>(std::floor(v)), from.top, from.bottom - 1);
  };
  const int32_t x0 = clamp_x(fx), x1 = clamp_x(fx + 1.0f);
  const int32_t y0 = clamp_y(fy), y1 = clamp_y(fy + 1.0f);
  const float tx = Unit(fx - std::floor(fx)), ty = Unit(fy - std::floor(fy));
  const uint32_t p00 = copy.source->GetPixel(x0, y0), p10 = copy.source->GetPixel(x1, y0);
  const uint32_t p01 = copy.source->GetPixel(x0, y1), p11 = copy.source->GetPixel(x1, y1);
  uint32_t out = 0;
  // Alpha is filtered like the colours, each channel on its own: first along x in both rows, then
  // between the rows.
  for (int shift = 0; shift < 32; shift += 8) {
    const float top = ChannelOf(p00, shift) * (1.0f - tx) + ChannelOf(p10, shift) * tx;
    const float bottom = ChannelOf(p01, shift) * (1.0f - tx) + ChannelOf(p11, shift) * tx;
    out |= uint32_t{SaturatingRound<uint8_t>(top * (1.0f - ty) + bottom * ty)} << shift;
  }
  return out;
}

}  // namespace

RenderTargetDevice* SetRenderTargetDevice(RenderTargetDevice* device) {
  return std::exchange(g_render_target_device, device);
}

RenderTargetDevice* GetRenderTargetDevice() {
  return g_render_target_device;
}

// --- RecordingRenderTargetDevice ---------------------------------------------------------------

RecordingRenderTargetDevice::RecordingRenderTargetDevice() = default;
RecordingRenderTargetDevice::~RecordingRenderTargetDevice() = default;

RefPtr<RenderTarget> RecordingRenderTargetDevice::MakeTarget(uint32_t width, uint32_t height,
                                                             int32_t color_format,
                                                             int32_t depth_format,
                                                             int32_t second_setting, uint32_t flags,
                                                             const std::string& name,
                                                             const RenderClearValues& clear) {
  // Must come before the casts to 16 bits below, where a width of 65600 would turn into 64.
  if (width == 0 || height == 0 || width > kMaxRenderTargetSide || height > kMaxRenderTargetSide) {
    return nullptr;
  }
  RefPtr<RenderTarget> target(new RenderTarget(static_cast<uint16_t>(width),
                                               static_cast<uint16_t>(height), color_format,
                                               depth_format, second_setting, flags, name, clear));
  // Virtual: the software device fills the pixels here, the recording device leaves them empty.
  InitTargetPixels(*target);
  return target;
}

RefPtr<RenderTarget> RecordingRenderTargetDevice::CreateRenderTarget(
    uint32_t width, uint32_t height, int32_t color_format, int32_t depth_format,
    int32_t second_setting, uint32_t flags, const std::string& name,
    const RenderClearValues& clear) {
  // Logged before the size check, so a refused request still leaves its line.
  Record("CreateRenderTarget " + name + " " + std::to_string(width) + "x" + std::to_string(height) +
         " format " + std::to_string(color_format) + " depth " + std::to_string(depth_format) +
         " flags " + std::to_string(flags));
  return MakeTarget(width, height, color_format, depth_format, second_setting, flags, name, clear);
}

RefPtr<RenderTarget> RecordingRenderTargetDevice::CreateTemporaryRenderTarget(
    uint32_t width, uint32_t height, int32_t color_format, int32_t depth_format, uint32_t flags,
    const std::string& name, const RenderClearValues& clear) {
  Record("CreateTemporaryRenderTarget " + name + " " + std::to_string(width) + "x" +
         std::to_string(height) + " format " + std::to_string(color_format) + " depth " +
         std::to_string(depth_format) + " flags " + std::to_string(flags));
  for (auto it = free_temporaries_.begin(); it != free_temporaries_.end(); ++it) {
    const RenderTarget& free = **it;
    // Name and clear values take no part in the match. A reused target comes back as it was given
    // back, with its earlier name, clear values and pixels.
    if (free.GetWidth() == width && free.GetHeight() == height &&
        free.GetColorFormat() == color_format && free.GetDepthFormat() == depth_format &&
        free.GetFlags() == flags) {
      // Taken out of the pool before the erase, so that the target stays held and cannot be handed
      // out twice.
      RefPtr<RenderTarget> reused = std::move(*it);
      free_temporaries_.erase(it);
      return reused;
    }
  }
  RefPtr<RenderTarget> target =
      MakeTarget(width, height, color_format, depth_format, 0, flags, name, clear);
  // The mark is what ReleaseTemporaryRenderTarget looks for before it pools a target. A refused
  // size gives null here and has nothing to mark.
  if (target != nullptr) target->SetTemporary(true);
  return target;
}

void RecordingRenderTargetDevice::ReleaseTemporaryRenderTarget(RefPtr<RenderTarget>& target) {
  if (target == nullptr) return;
  Record("ReleaseTemporaryRenderTarget " + target->GetName());
  // Only temporaries go back to the pool, and each once.
  if (target->IsTemporary() && std::find(free_temporaries_.begin(), free_temporaries_.end(),
                                         target) == free_temporaries_.end()) {
    // Targets are added at the back, so the front one has waited longest. With 16 kept, giving
    // back another drops that one first and the pool stays at 16.
    if (free_temporaries_.size() >= kMaxFreeTemporaryTargets) {
      free_temporaries_.erase(free_temporaries_.begin());
    }
    free_temporaries_.push_back(target);
  }
  // The caller's handle lets go whether or not the target was pooled; a pooled target lives on
  // through the pool's own hold.
  target.Release();
}

bool RecordingRenderTargetDevice::BindRenderTarget(uint32_t context, RenderTarget* target) {
  Record("BindRenderTarget " + std::to_string(context) + " " + TargetText(target));
  if (!IsContext(context)) return false;
  // The context keeps a counted hold on the target until it is unbound or replaced. Only the
  // context number decides the result, so binding null to a valid context returns true and leaves
  // nothing bound.
  contexts_[context].bound = RefPtr<RenderTarget>(target);
  return true;
}

void RecordingRenderTargetDevice::UnbindRenderTarget(uint32_t context) {
  Record("UnbindRenderTarget " + std::to_string(context));
  if (IsContext(context)) contexts_[context].bound.Release();
}

RenderTarget* RecordingRenderTargetDevice::GetBoundTarget(uint32_t context) const {
  // A context number out of range reads as nothing bound, which lets Clear rely on this one test.
  return IsContext(context) ? contexts_[context].bound.Get() : nullptr;
}

RenderTarget* RecordingRenderTargetDevice::GetOutputTarget(uint32_t context) const {
  return IsContext(context) ? contexts_[context].output.Get() : nullptr;
}

void RecordingRenderTargetDevice::SetOutputTarget(uint32_t context, RefPtr<RenderTarget> target) {
  if (IsContext(context)) contexts_[context].output = std::move(target);
}

void RecordingRenderTargetDevice::SetMainColourTarget(uint32_t context, RenderTarget* target) {
  Record("SetMainColourTarget " + std::to_string(context) + " " + TargetText(target));
  if (IsContext(context)) contexts_[context].main_colour = RefPtr<RenderTarget>(target);
}

bool RecordingRenderTargetDevice::CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) {
  Record("CopyTarget " + std::to_string(context) + " " + TargetText(copy.source) + " " +
         RectText(copy.source_region) + " -> " + TargetText(copy.destination) + " " +
         RectText(copy.destination_rect) + " blend " +
         std::to_string(static_cast<uint32_t>(copy.blend)));
  // Moves no pixels. The software copy relies on this result before it dereferences either target
  // or divides by the destination's size.
  return IsContext(context) && copy.source != nullptr && copy.destination != nullptr &&
         !IsEmpty(copy.source_region) && !IsEmpty(copy.destination_rect);
}

bool RecordingRenderTargetDevice::UpscaleTarget(uint32_t context,
                                                const RenderTargetCopyRecord& copy, float sharpness,
                                                float scale) {
  Record("UpscaleTarget " + std::to_string(context) + " " + TargetText(copy.source) + " -> " +
         TargetText(copy.destination));
  // Declines every request, so callers fall back to CopyTarget.
  return false;
}

bool RecordingRenderTargetDevice::Clear(uint32_t context, uint32_t what, const RenderRect* rect,
                                        const RenderClearValues* clear) {
  Record("Clear " + std::to_string(context) + " " + std::to_string(what) +
         (rect != nullptr ? " " + RectText(*rect) : std::string()));
  // True promises a bound target, which the software override dereferences without another test.
  return GetBoundTarget(context) != nullptr;
}

void RecordingRenderTargetDevice::BeginView(const SceneView& view) {
  Record("BeginView " + std::to_string(view.x) + "," + std::to_string(view.y) + " " +
         std::to_string(view.width) + "x" + std::to_string(view.height));
  // Stays readable through GetLastView after the view has ended.
  last_view_ = view;
  ++open_views_;
}

void RecordingRenderTargetDevice::EndView() {
  Record("EndView");
  // An EndView without a BeginView leaves the count at 0; the unsigned value would otherwise wrap
  // to 4294967295.
  if (open_views_ > 0) --open_views_;
}

// --- SoftwareRenderTargetDevice ----------------------------------------------------------------

void SoftwareRenderTargetDevice::InitTargetPixels(RenderTarget& target) {
  // One word per pixel, row after row: 64x32 makes 2048 words. The cast makes the product size_t,
  // the type the pixel index uses too.
  target.Pixels().assign(static_cast<size_t>(target.GetWidth()) * target.GetHeight(),
                         PackClearColor(target.GetClearValues()));
}

bool SoftwareRenderTargetDevice::Clear(uint32_t context, uint32_t what, const RenderRect* rect,
                                       const RenderClearValues* clear) {
  if (!RecordingRenderTargetDevice::Clear(context, what, rect, clear)) return false;
  RenderTarget& target = *GetBoundTarget(context);
  // Pixels hold colour only, so a clear without the colour bit succeeds and changes nothing here.
  if ((what & kClearTargetColor) == 0 || target.Pixels().empty()) return true;
  const RenderRect whole{0, 0, target.GetWidth(), target.GetHeight()};
  const RenderRect area = Clip(rect != nullptr ? *rect : whole, target);
  const uint32_t color = PackClearColor(clear != nullptr ? *clear : target.GetClearValues());
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint32_t* row = target.Pixels().data() + static_cast<size_t>(y) * target.GetWidth();
    // The clipped area can have its right side left of its left side. Taking the larger of the two
    // makes the range empty, where std::fill would otherwise run past its end.
    std::fill(row + area.left, row + std::max(area.left, area.right), color);
  }
  return true;
}

bool SoftwareRenderTargetDevice::CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) {
  if (!RecordingRenderTargetDevice::CopyTarget(context, copy)) return false;
  RenderTarget& to = *copy.destination;
  const RenderRect area = Clip(copy.destination_rect, to);
  if (IsEmpty(area) || to.Pixels().empty() || copy.source->Pixels().empty()) return false;
  const float opacity = Unit(copy.opacity);
  // Copying a target onto itself reads what it is about to write: read a snapshot.
  std::vector<uint32_t> snapshot;
  const uint32_t* pixels = copy.source->Pixels().data();
  // Other copies read the source in place and skip the duplicate. Without it, moving a picture one
  // pixel right would read back the column just written and smear column 0 along the row.
  if (copy.source == copy.destination) {
    snapshot = copy.source->Pixels();
    pixels = snapshot.data();
  }
  // Walks only the part inside the target, while NearestSource measures from the uncut rectangle.
  // An unscaled copy 8 wide placed at -4 therefore starts at source column 4 for x = 0.
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint32_t* row = to.Pixels().data() + static_cast<size_t>(y) * to.GetWidth();
    for (int32_t x = area.left; x < area.right; ++x) {
      uint32_t source = 0;
      if (NearestSource(copy, pixels, x, y, source)) {
        // Where the source has no pixel, the destination keeps its own.
        row[x] = Blend(source, row[x], copy.blend, opacity);
      }
    }
  }
  return true;
}

bool SoftwareRenderTargetDevice::UpscaleTarget(uint32_t context, const RenderTargetCopyRecord& copy,
                                               float sharpness, float scale) {
  // Called for its log line only; the recording version returns false in any case, so the result
  // is ignored.
  RecordingRenderTargetDevice::UpscaleTarget(context, copy, sharpness, scale);
  // Source and destination must differ because FilteredSource reads the live source while rows are
  // written, with no snapshot.
  if (!UpscaleSupported() || copy.source == nullptr || copy.destination == nullptr ||
      copy.source == copy.destination || copy.blend != RenderBlend::kOpaque ||
      copy.source->Pixels().empty() || copy.destination->Pixels().empty()) {
    return false;
  }
  const RenderRect from = Clip(copy.source_region, *copy.source);
  const RenderRect& to_rect = copy.destination_rect;
  // Both sides must grow: 64x32 to 128x32 is declined because the height stays the same.
  if (IsEmpty(from) || to_rect.Width() <= copy.source_region.Width() ||
      to_rect.Height() <= copy.source_region.Height()) {
    return false;
  }
  RenderTarget& to = *copy.destination;
  const RenderRect area = Clip(to_rect, to);
  const float opacity = Unit(copy.opacity);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint32_t* row = to.Pixels().data() + static_cast<size_t>(y) * to.GetWidth();
    for (int32_t x = area.left; x < area.right; ++x) {
      // `sharpness` and `scale` do not affect the filter. With kOpaque the old pixel has no
      // influence on the result, and opacity scales only the alpha.
      row[x] = Blend(FilteredSource(copy, x, y), row[x], RenderBlend::kOpaque, opacity);
    }
  }
  return true;
}

}  // namespace tsr
