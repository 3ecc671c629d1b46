#pragma once
// RenderTargetDevice: the operations on colour targets that the render widgets call: making
// targets and temporary targets, binding them as a context's output, the output's own target,
// copies between targets with a blend mode, upscaling copies, clears and the scene views drawn
// in between. Nothing is installed by default; hosts and tests install a device.
//
// RecordingRenderTargetDevice keeps the device's state (targets, bindings, outputs, views) and
// one text line per call; SoftwareRenderTargetDevice also keeps every target's pixels in memory
// and clears, copies and upscales them.
//
//   SoftwareRenderTargetDevice device;
//   SetRenderTargetDevice(&device);
//   RefPtr<RenderTarget> target = device.CreateRenderTarget(64, 32, -49, 0, 0, 0x80, "RT", {});
//   device.BindRenderTarget(0, target.Get());
//   device.Clear(0, kClearTargetColor, nullptr, nullptr);

#include <cstdint>
#include <string>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/device/render_target.h"

namespace tsr {

// What Clear clears.
inline constexpr uint32_t kClearTargetColor = 4;
inline constexpr uint32_t kClearTargetDepth = 2;

// How a copy meets the destination's pixels.
enum class RenderBlend : uint32_t { kOpaque = 0, kAlpha = 1, kAdditive = 2 };

// One copy: the source region into the destination rectangle (scaled when the sizes differ).
struct RenderTargetCopyRecord {
  RenderTarget* source = nullptr;
  RenderRect source_region;
  RenderTarget* destination = nullptr;
  RenderRect destination_rect;
  RenderBlend blend = RenderBlend::kOpaque;
  float opacity = 1.0f;
};

// The view a scene is drawn in between BeginView and EndView.
struct SceneView {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  Matrix44 view_projection{};
  float camera_values[2] = {0.0f, 0.0f};
};

class RenderTargetDevice {
 public:
  static constexpr uint32_t kContextCount = 16;
  // Temporary targets kept for reuse; beyond them the oldest given back is freed.
  static constexpr uint32_t kMaxFreeTemporaryTargets = 16;

  // The depth format of the device's output unless a device says otherwise.
  static constexpr int32_t kDefaultDepthFormat = 75;

  virtual ~RenderTargetDevice() = default;

  // The output settings render widgets compare their targets with: the context whose target is
  // the screen, the default depth format and the second output setting.
  virtual uint32_t GetOutputContext() const { return 0; }
  virtual int32_t GetDefaultDepthFormat() const { return kDefaultDepthFormat; }
  virtual int32_t GetSecondOutputSetting() const { return 0; }
  // The engine's resolution scale for views that follow it, and whether the engine's upscaler
  // may enlarge their pictures.
  virtual float GetResolutionScale() const { return 1.0f; }
  virtual bool AllowsUpscaling() const { return false; }

  // A target of that size and formats, cleared to its clear values; null when a side is 0 or
  // above kMaxRenderTargetSide.
  virtual RefPtr<RenderTarget> CreateRenderTarget(uint32_t width, uint32_t height,
                                                  int32_t color_format, int32_t depth_format,
                                                  int32_t second_setting, uint32_t flags,
                                                  const std::string& name,
                                                  const RenderClearValues& clear) = 0;
  // A target for one use, given back with ReleaseTemporaryRenderTarget (and reused by later
  // requests of the same size and formats, up to kMaxFreeTemporaryTargets kept).
  virtual RefPtr<RenderTarget> CreateTemporaryRenderTarget(uint32_t width, uint32_t height,
                                                           int32_t color_format,
                                                           int32_t depth_format, uint32_t flags,
                                                           const std::string& name,
                                                           const RenderClearValues& clear) = 0;
  virtual void ReleaseTemporaryRenderTarget(RefPtr<RenderTarget>& target) = 0;

  // The context draws into `target` from now on; false for a context that does not exist.
  virtual bool BindRenderTarget(uint32_t context, RenderTarget* target) = 0;
  virtual void UnbindRenderTarget(uint32_t context) = 0;
  virtual RenderTarget* GetBoundTarget(uint32_t context) const = 0;
  // The target of output context `context`, or null.
  virtual RenderTarget* GetOutputTarget(uint32_t context) const = 0;
  virtual void SetMainColourTarget(uint32_t context, RenderTarget* target) = 0;

  // Copies with the copy's blend mode and opacity; rectangles are cut to both targets. False
  // when a target is missing or nothing is left to copy.
  virtual bool CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) = 0;
  // An enlarging copy with filtering; false when the device declines it (the caller copies).
  virtual bool UpscaleTarget(uint32_t context, const RenderTargetCopyRecord& copy, float sharpness,
                             float scale) = 0;
  // Clears `what` of the context's bound target, within `rect` when given, to `clear` or the
  // target's own clear values; false when nothing is bound.
  virtual bool Clear(uint32_t context, uint32_t what, const RenderRect* rect,
                     const RenderClearValues* clear) = 0;

  virtual void BeginView(const SceneView& view) = 0;
  virtual void EndView() = 0;
};

class RecordingRenderTargetDevice : public RenderTargetDevice {
 public:
  RecordingRenderTargetDevice();
  ~RecordingRenderTargetDevice() override;

  RefPtr<RenderTarget> CreateRenderTarget(uint32_t width, uint32_t height, int32_t color_format,
                                          int32_t depth_format, int32_t second_setting,
                                          uint32_t flags, const std::string& name,
                                          const RenderClearValues& clear) override;
  RefPtr<RenderTarget> CreateTemporaryRenderTarget(uint32_t width, uint32_t height,
                                                   int32_t color_format, int32_t depth_format,
                                                   uint32_t flags, const std::string& name,
                                                   const RenderClearValues& clear) override;
  void ReleaseTemporaryRenderTarget(RefPtr<RenderTarget>& target) override;
  bool BindRenderTarget(uint32_t context, RenderTarget* target) override;
  void UnbindRenderTarget(uint32_t context) override;
  RenderTarget* GetBoundTarget(uint32_t context) const override;
  RenderTarget* GetOutputTarget(uint32_t context) const override;
  void SetMainColourTarget(uint32_t context, RenderTarget* target) override;
  bool CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) override;
  bool UpscaleTarget(uint32_t context, const RenderTargetCopyRecord& copy, float sharpness,
                     float scale) override;
  bool Clear(uint32_t context, uint32_t what, const RenderRect* rect,
             const RenderClearValues* clear) override;
  void BeginView(const SceneView& view) override;
  void EndView() override;

  // Makes `target` the output of context `context` (the back buffer the widgets draw into).
  void SetOutputTarget(uint32_t context, RefPtr<RenderTarget> target);
  // Whether UpscaleTarget takes enlarging copies (the software device does the work).
  void SetUpscaleSupported(bool supported) { upscale_supported_ = supported; }
  // The views begun and not yet ended.
  uint32_t GetOpenViewCount() const { return open_views_; }
  const SceneView& GetLastView() const { return last_view_; }
  // One line per call, in order.
  const std::vector<std::string>& GetCalls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 protected:
  // Gives a new target its contents; nothing here.
  virtual void InitTargetPixels(RenderTarget& target) {}
  void Record(std::string line) { calls_.push_back(std::move(line)); }
  bool UpscaleSupported() const { return upscale_supported_; }

 private:
  struct Context {
    RefPtr<RenderTarget> bound;
    RefPtr<RenderTarget> output;
    RefPtr<RenderTarget> main_colour;
  };
  bool IsContext(uint32_t context) const { return context < kContextCount; }
  RefPtr<RenderTarget> MakeTarget(uint32_t width, uint32_t height, int32_t color_format,
                                  int32_t depth_format, int32_t second_setting, uint32_t flags,
                                  const std::string& name, const RenderClearValues& clear);

  Context contexts_[kContextCount];
  std::vector<RefPtr<RenderTarget>> free_temporaries_;
  std::vector<std::string> calls_;
  SceneView last_view_;
  uint32_t open_views_ = 0;
  bool upscale_supported_ = false;
};

class SoftwareRenderTargetDevice : public RecordingRenderTargetDevice {
 public:
  SoftwareRenderTargetDevice() { SetUpscaleSupported(true); }

  bool CopyTarget(uint32_t context, const RenderTargetCopyRecord& copy) override;
  // Enlarging opaque copies, bilinear; others are declined.
  bool UpscaleTarget(uint32_t context, const RenderTargetCopyRecord& copy, float sharpness,
                     float scale) override;
  bool Clear(uint32_t context, uint32_t what, const RenderRect* rect,
             const RenderClearValues* clear) override;

 protected:
  void InitTargetPixels(RenderTarget& target) override;
};

// The installed device, or null. Returns the one installed before.
RenderTargetDevice* SetRenderTargetDevice(RenderTargetDevice* device);
RenderTargetDevice* GetRenderTargetDevice();

}  // namespace tsr
