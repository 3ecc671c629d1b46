/*
 * Puts the engine's render-target calls onto the software renderer. The overrides that take an
 * engine call pass it to the recording base, and most then repeat its effect on the renderer,
 * translating a target object to the renderer's id for it. A null target, or one of another kind,
 * translates to the back buffer. The renderer is driven through a single target slot, 0, whatever
 * context the caller names, so binding and unbinding decide where later clears land.
 */
#include "visual/device/software_renderer_device.h"

#include <utility>

#include "platform/render.h"
#include "visual/device/render_context.h"

namespace tsr {
namespace {

// A render target whose pixels are one of the software renderer's targets. The target is freed
// with it, unless the renderer is no longer the installed one (it may be gone already).
class SoftwareBackedTarget final : public RenderTarget {
 public:
  SoftwareBackedTarget(SoftwareRenderer& renderer, RenderTargetId id, bool owned, uint16_t width,
                       uint16_t height, int32_t color_format, int32_t depth_format,
                       int32_t second_setting, uint32_t flags, std::string name,
                       const RenderClearValues& clear)
      : RenderTarget(width, height, color_format, depth_format, second_setting, flags,
                     std::move(name), clear),
        renderer_(renderer),
        id_(id),
        owned_(owned) {}
  ~SoftwareBackedTarget() override {
    if (owned_ && GetRenderer() == &renderer_) renderer_.DestroyRenderTarget(id_);
  }

  // The back buffer's wrapper answers 0, because its surface belongs to the renderer and is not
  // one made for this target.
  uint32_t GetSoftwareTarget() const override { return owned_ ? id_ : 0; }
  uint32_t GetPixel(int32_t x, int32_t y) const override { return renderer_.ReadPixel(id_, x, y); }
  RenderTargetId GetId() const { return id_; }

 private:
  SoftwareRenderer& renderer_;
  RenderTargetId id_;
  bool owned_;
};

// The cast yields null both for a null target and for one not backed by the renderer, so both come
// out as the back buffer. Callers that must tell them apart ask IsBacked first.
RenderTargetId IdOf(const RenderTarget* target) {
  const auto* backed = dynamic_cast<const SoftwareBackedTarget*>(target);
  return backed != nullptr ? backed->GetId() : kBackBufferTarget;
}

bool IsBacked(const RenderTarget* target) {
  return dynamic_cast<const SoftwareBackedTarget*>(target) != nullptr;
}

TargetRect ToTargetRect(const RenderRect& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

SoftwareRendererDevice::SoftwareRendererDevice(SoftwareRenderer& renderer) : renderer_(renderer) {}

SoftwareRendererDevice::~SoftwareRendererDevice() = default;

RefPtr<RenderTarget> SoftwareRendererDevice::MakeTarget(uint32_t width, uint32_t height,
                                                        int32_t color_format, int32_t depth_format,
                                                        int32_t second_setting, uint32_t flags,
                                                        const std::string& name,
                                                        const RenderClearValues& clear) {
  // Refused before the renderer allocates anything. The sides are later narrowed to uint16_t, so
  // the limit has to stay within 65535.
  if (width == 0 || height == 0 || width > kMaxRenderTargetSide || height > kMaxRenderTargetSide) {
    return nullptr;
  }
  const RenderTargetId id = renderer_.CreateRenderTarget(width, height);
  if (id == 0) return nullptr;
  // Painted with the target's own clear colour at once, so sampling it before the first Clear
  // gives that colour.
  renderer_.FillTarget(id, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)},
                       PackClearColor(clear));
  return RefPtr<RenderTarget>(new SoftwareBackedTarget(
      renderer_, id, true, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
      color_format, depth_format, second_setting, flags, name, clear));
}

RefPtr<RenderTarget> SoftwareRendererDevice::CreateRenderTarget(
    uint32_t width, uint32_t height, int32_t color_format, int32_t depth_format,
    int32_t second_setting, uint32_t flags, const std::string& name,
    const RenderClearValues& clear) {
  // The recording base writes the call's line (its own target is dropped).
  RecordingRenderTargetDevice::CreateRenderTarget(width, height, color_format, depth_format,
                                                  second_setting, flags, name, clear);
  return MakeTarget(width, height, color_format, depth_format, second_setting, flags, name, clear);
}

RefPtr<RenderTarget> SoftwareRendererDevice::CreateTemporaryRenderTarget(
    uint32_t width, uint32_t height, int32_t color_format, int32_t depth_format, uint32_t flags,
    const std::string& name, const RenderClearValues& clear) {
  RecordingRenderTargetDevice::CreateTemporaryRenderTarget(width, height, color_format,
                                                           depth_format, flags, name, clear);
  RefPtr<RenderTarget> target =
      MakeTarget(width, height, color_format, depth_format, 0, flags, name, clear);
  // MakeTarget knows nothing of temporaries, so the mark is set here, and only when a target was
  // really made.
  if (target != nullptr) target->SetTemporary(true);
  return target;
}

void SoftwareRendererDevice::ReleaseTemporaryRenderTarget(RefPtr<RenderTarget>& target) {
  if (target == nullptr) return;
  // The name is read before the release, which empties the caller's pointer and may destroy the
  // target.
  Record("ReleaseTemporaryRenderTarget " + target->GetName());
  target.Release();
}

bool SoftwareRendererDevice::BindRenderTarget(uint32_t context, RenderTarget* target) {
  if (!RecordingRenderTargetDevice::BindRenderTarget(context, target)) return false;
  // On the output context a null or unbacked target selects the back buffer. On another context
  // such a target leaves the renderer's current binding alone, while a backed one replaces it.
  if (context == GetOutputContext() || IsBacked(target)) renderer_.SetRenderTarget(0, IdOf(target));
  return true;
}

void SoftwareRendererDevice::UnbindRenderTarget(uint32_t context) {
  RecordingRenderTargetDevice::UnbindRenderTarget(context);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
}

RenderTarget* SoftwareRendererDevice::GetOutputTarget(uint32_t context) const {
  if (context != GetOutputContext()) return nullptr;
  if (RenderTarget* given = RecordingRenderTargetDevice::GetOutputTarget(context)) return given;
  const RenderOutputSize size = renderer_.GetOutputSize(renderer_.currentOutput);
  if (size.width == 0 || size.height == 0) return nullptr;
  // The wrapper is cached and rebuilt when the output changes size, for example from 800x600 to
  // 1024x768. The raw pointer handed out earlier does not keep the old wrapper alive past that.
  if (back_buffer_ == nullptr || back_buffer_->GetWidth() != size.width ||
      back_buffer_->GetHeight() != size.height) {
    // Made with owned false, so dropping the wrapper on a resize does not destroy the renderer's
    // back buffer.
    back_buffer_ = RefPtr<RenderTarget>(new SoftwareBackedTarget(
        renderer_, kBackBufferTarget, false, static_cast<uint16_t>(size.width),
        static_cast<uint16_t>(size.height), GetRenderContext().GetTargetFormat(),
        GetDefaultDepthFormat(), GetSecondOutputSetting(), kRenderTargetOrdinary, "BackBuffer",
        {}));
  }
  return back_buffer_.Get();
}

bool SoftwareRendererDevice::CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) {
  if (!RecordingRenderTargetDevice::CopyTarget(context, copy)) return false;
  return renderer_.CopyTarget(IdOf(copy.source), ToTargetRect(copy.source_region),
                              IdOf(copy.destination), ToTargetRect(copy.destination_rect),
                              static_cast<TargetBlend>(copy.blend), copy.opacity);
}

bool SoftwareRendererDevice::UpscaleTarget(uint32_t context, const RenderTargetCopyRecord& copy,
                                           float sharpness, float scale) {
  RecordingRenderTargetDevice::UpscaleTarget(context, copy, sharpness, scale);
  // The request is recorded, then declined whatever the arguments, which sends the caller to
  // CopyTarget.
  return false;
}

bool SoftwareRendererDevice::Clear(uint32_t context, uint32_t what, const RenderRect* rect,
                                   const RenderClearValues* clear) {
  RecordingRenderTargetDevice::Clear(context, what, rect, clear);
  if (!renderer_.HasBoundTarget()) return false;
  // A clear without the colour bit, such as depth alone, touches no pixels here and still counts
  // as done.
  if ((what & kClearTargetColor) == 0) return true;
  const RenderTarget* bound = GetBoundTarget(context);
  // The colour comes from the caller's values first, then from those of the target bound to this
  // context, then from the renderer's own clear colour.
  const uint32_t color = clear != nullptr   ? PackClearColor(*clear)
                         : bound != nullptr ? PackClearColor(bound->GetClearValues())
                                            : renderer_.GetClearColor();
  if (rect == nullptr) return renderer_.Clear(0, kClearColor, &color, nullptr);
  return renderer_.ClearRect(ToTargetRect(*rect), color);
}

}  // namespace tsr
