#pragma once
// SoftwareWidgetRenderer: the widgets' 2D renderer over the software renderer's bound target.
// Triangle batches are filled in their packed colours (textured ones sample the bound texture
// by uv with the sampler's filter and wrap, tinted by the vertex colour), under the 3x4
// transform and the scissor; images are painted with flips, blend or additive mode, colour,
// saturation and the alpha mask. Edges are not anti-aliased: two triangles of a quad meet
// without a seam.
//
//   SoftwareWidgetRenderer widgets(renderer);  // renderer has a bound target
//   context.renderer = &widgets;

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/render/software_renderer.h"
#include "platform/render/software_texture.h"
#include "platform/widget_render.h"

namespace tsr {

class SoftwareWidgetRenderer : public WidgetRenderInterface {
 public:
  explicit SoftwareWidgetRenderer(SoftwareRenderer& target);
  ~SoftwareWidgetRenderer() override;
  SoftwareWidgetRenderer(const SoftwareWidgetRenderer&) = delete;
  SoftwareWidgetRenderer& operator=(const SoftwareWidgetRenderer&) = delete;

  void SetSampler(uint32_t context_id, uint32_t stage, bool filter, bool wrap) override;
  void SetTexture(uint32_t context_id, uint32_t stage, const WidgetTexture* texture) override;
  void SetPipeline(uint32_t context_id, bool textured, bool textured_again, int32_t kind,
                   bool flag_a, bool flag_b) override;
  void SetTopology(uint32_t context_id, int32_t topology) override {}
  void SetScissor(WidgetRect& previous, uint32_t context_id, const WidgetRect& rect) override;
  void GetTransform(WidgetMatrix& out) override;
  void SetTransform(uint32_t context_id, const WidgetMatrix& matrix) override;
  void ResetState(uint32_t context_id) override;
  void GetLineOutline(float (&colour)[4], float& width) override;
  void SetLineOutline(const float (&colour)[4], float width) override;
  void DrawVertices(uint32_t context_id, uint32_t count, const WidgetVertex* vertices) override;
  void DrawMeshVertices(uint32_t context_id, uint32_t count, const WidgetVertex* vertices) override;
  void DrawImage(uint32_t context_id, const WidgetTexture* texture, const float* uv,
                 const float* colour, uint32_t flags, const WidgetRect& rect,
                 const WidgetMaskParameters* mask, bool snap) override;
  // Blurs the bound target under the rectangle (see software_blur.h), inside the scissor.
  void DrawEffect(uint32_t context_id, const WidgetEffectParameters& parameters) override;
  void ApplyScissor(uint32_t context_id) override { scissor_on_ = true; }
  bool GetScissor(WidgetRect& out) override {
    out = scissor_;
    return scissor_on_;
  }

 private:
  struct CairoState;

  void DrawTriangles(uint32_t count, const WidgetVertex* vertices);
  // A repeating pattern of a texel rectangle of a texture, made once per rectangle.
  void* TilePattern(const WidgetTexture* texture, int x, int y, int width, int height);
  // A premultiplied cairo copy of a software texture, made once per texture and again after
  // its pixels changed.
  void* SurfaceOf(const WidgetTexture* texture);

  struct TextureCopy {
    void* surface;
    uint64_t change_stamp;
  };

  SoftwareRenderer& target_;
  std::unordered_map<const WidgetTexture*, TextureCopy> surfaces_;
  using TileKey = std::tuple<const WidgetTexture*, int, int, int, int>;
  std::map<TileKey, void*> tile_patterns_;
  const WidgetTexture* texture_ = nullptr;
  bool textured_ = false;
  bool filter_ = true;
  bool wrap_ = false;
  WidgetMatrix transform_ = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  WidgetRect scissor_{0.0f, 0.0f, 0.0f, 0.0f};
  bool scissor_on_ = false;
  float outline_colour_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float outline_width_ = 0.0f;
};

}  // namespace tsr
