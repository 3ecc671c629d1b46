#pragma once
// SoftwareRenderer: a renderer that draws into memory. Each output has a back buffer of its
// size, further render targets are made on request, and one colour target is bound at a time;
// clears fill the bound target and CopyRenderTarget hands out its pixels. Adapters and display
// modes are answered as the recording stand-in answers them.
//
//   SoftwareRenderer renderer;
//   renderer.AddOutput(640, 480);
//   renderer.SetRenderTarget(0, kBackBufferTarget);
//   const uint32_t red = 0xFFFF0000;
//   renderer.Clear(0, kClearColor, &red, nullptr);
//   std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/recording/recording_renderer.h"
#include "platform/render_target_copy.h"
#include "platform/widget_render.h"

namespace tsr {

// Render targets are named by number: 0 is the back buffer of the current output, others come
// from CreateRenderTarget. A number outlives its target harmlessly: it is never given again.
using RenderTargetId = uint32_t;
inline constexpr RenderTargetId kBackBufferTarget = 0;

// Clear flags: the colour target, and the depth buffer the rasteriser tests against.
inline constexpr uint32_t kClearColor = 4;
inline constexpr uint32_t kClearDepth = 2;

// How CopyTarget meets the destination's pixels: replace, blend by the source's alpha, or add.
enum class TargetBlend : uint32_t { kOpaque = 0, kAlpha = 1, kAdditive = 2 };

// Pixels from (left, top) up to, not including, (right, bottom).
struct TargetRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A texture whose pixels are those of one of the software renderer's targets, read as they are
// at the time of drawing (the widget renderer copies nothing of it).
class SoftwareTargetTexture : public WidgetTexture {
 public:
  // 0 (the back buffer, which is never shown as a texture) when it names none.
  virtual RenderTargetId GetSoftwareTarget() const = 0;
};

struct RasterVertex;

class SoftwareRenderer : public RecordingRenderer {
 public:
  SoftwareRenderer();
  ~SoftwareRenderer() override;
  SoftwareRenderer(const SoftwareRenderer&) = delete;
  SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

  // Adds an output of that size with its back buffer, its index into `index` when given; false
  // (and no output) when the size is zero or larger than a target may be. Outputs are numbered
  // like `currentOutput`.
  bool AddOutput(uint32_t width, uint32_t height, uint32_t* index = nullptr);
  uint32_t GetBackBufferCount() const { return static_cast<uint32_t>(outputs_.size()); }
  // The size of output `output`'s back buffer; zero when there is no such output.
  RenderOutputSize GetOutputSize(uint32_t output) const override;
  // Gives output `output` a new back buffer of that size, cleared to the clear colour; a bound
  // back buffer stays bound as the new one. False (nothing changed) for an unknown output or a
  // size AddOutput refuses.
  bool ResizeOutput(uint32_t output, uint32_t width, uint32_t height);

  // A new target of that size, cleared to transparent black; 0 when the size is zero or too
  // large for a target.
  RenderTargetId CreateRenderTarget(uint32_t width, uint32_t height);
  // Frees the target; when it was bound, nothing is bound afterwards. False for an unknown id.
  bool DestroyRenderTarget(RenderTargetId target);

  // Binds `target` as colour target `index` without a depth target. Only index 0 exists;
  // kBackBufferTarget binds the back buffer of `currentOutput`. False (binding unchanged) for
  // another index, a depth target, or a target that does not exist.
  bool SetRenderTarget(uint32_t index, RenderTargetId target, const void* depth_target = nullptr,
                       uint32_t depth_slice = 0, uint32_t flags = 0);
  // The bound target, or nothing.
  bool HasBoundTarget() const { return bound_ != nullptr; }
  // The straight 0xAARRGGBB pixel of a target (kBackBufferTarget: the current output's); 0
  // outside it or for an unknown target.
  uint32_t ReadPixel(RenderTargetId target, int32_t x, int32_t y) const;
  // The size of a made target; 0 x 0 for an unknown one.
  RenderOutputSize GetTargetSize(RenderTargetId target) const;

  // Copies `from_rect` of target `from` into `to_rect` of target `to` (kBackBufferTarget is the
  // current output's), scaled when the sizes differ, blended and faded by `opacity` (0 to 1).
  // Rectangles are cut to their targets. False when a target is missing or a rectangle empty.
  bool CopyTarget(RenderTargetId from, const TargetRect& from_rect, RenderTargetId to,
                  const TargetRect& to_rect, TargetBlend blend, float opacity);
  // Fills `rect` of the bound target (cut to it) with the packed colour; false when nothing is
  // bound.
  bool ClearRect(const TargetRect& rect, uint32_t color);
  // The same in a made target, bound or not; false for an unknown one.
  bool FillTarget(RenderTargetId target, const TargetRect& rect, uint32_t color);

  // Clears the bound target in what `flags` names: kClearColor to `color`, packed 0xAARRGGBB,
  // or to the clear colour when `color` is null; kClearDepth to `depth`, or to 1 (far). False
  // when nothing is bound or flags name nothing.
  bool Clear(uint32_t index, uint32_t flags, const uint32_t* color, const float* depth);
  void SetClearColor(uint32_t color) { clear_color_ = color; }
  uint32_t GetClearColor() const { return clear_color_; }

  // Opaque triangles (three vertices each) and lines (two each) in the bound target's pixels,
  // depth-tested against its depth buffer. False when nothing is bound.
  bool DrawTriangles(const RasterVertex* vertices, uint32_t count);
  bool DrawLines(const RasterVertex* vertices, uint32_t count);
  // Triangles laid over what is drawn by their colour's alpha: depth-tested, depth not written.
  bool DrawBlendedTriangles(const RasterVertex* vertices, uint32_t count);

  // An owned copy of the bound target's pixels (straight alpha, BGRA8); null when nothing is
  // bound or memory for the copy cannot be had. `resolve` is accepted for callers that ask for
  // a resolved copy: a software target is always resolved.
  std::unique_ptr<RenderTargetCopy> CopyRenderTarget(bool resolve) override;

  // Buffers live in memory; the frame counter alone says when one is idle.
  bool IsBufferIdle(const GpuBuffer& buffer) const override {
    return Renderer::IsBufferIdle(buffer);
  }

  // The bound target's cairo surface, for the widget renderer of this library (opaque to
  // everyone else); null when nothing is bound.
  void* GetBoundSurface() const;
  // The cairo surface of a made target (not the back buffer), likewise; null for an unknown one.
  void* GetTargetSurface(RenderTargetId target) const;

 private:
  struct Surface;

  Surface* FindTarget(RenderTargetId target) const;

  std::vector<std::unique_ptr<Surface>> outputs_;
  std::map<RenderTargetId, std::unique_ptr<Surface>> targets_;
  RenderTargetId next_target_ = 1;
  Surface* bound_ = nullptr;
  uint32_t clear_color_ = 0xFF000000;
};

}  // namespace tsr
