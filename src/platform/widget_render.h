#pragma once
// The renderer behind the widgets' 2D draw context: the vertex the context batches, the
// rectangle and matrix forms it hands over, and the calls it makes. The draw context only calls
// this interface; a renderer (the software one in platform/render, or a recording stand-in in
// tests) implements it.

#include <cstdint>

namespace tsr {

// One batched vertex, 32 bytes. Quads write x, y, colour, u and v only.
struct WidgetVertex {
  float x;
  float y;
  uint32_t color;  // packed 0xAARRGGBB
  float u;
  float v;
  float extra1;
  float extra2;
  // +half width on one side of a thick line and -half width on the other; the largest finite
  // float for meshes and polygons (no anti-aliased edge).
  float edge_distance;
};
static_assert(sizeof(WidgetVertex) == 32);

struct WidgetRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const WidgetRect&, const WidgetRect&) = default;
};

// Three rows of four floats: rotation terms, then the translation in column 3.
using WidgetMatrix = float[3][4];

// A texture the renderer can bind. Software textures hold their pixels (see
// platform/render/software_texture.h); the interface itself carries nothing.
class WidgetTexture {
 public:
  virtual ~WidgetTexture() = default;
  virtual uint32_t GetWidth() const = 0;
  virtual uint32_t GetHeight() const = 0;
};

// Image widget flags the renderer honours in DrawImage (the widget flag values).
inline constexpr uint32_t kWidgetImageBlend = 0x100000;
inline constexpr uint32_t kWidgetImageAdditive = 0x200000;
inline constexpr uint32_t kWidgetImageNoWrap = 0x800000;
inline constexpr uint32_t kWidgetImageNoFilter = 0x1000000;
inline constexpr uint32_t kWidgetImageFlipU = 0x4000000;
inline constexpr uint32_t kWidgetImageFlipV = 0x8000000;

// The alpha mask of an image: the mask's red channel over (u_min, v_min)-(u_max, v_max),
// compared with `progress` with a soft edge `transition_width` wide (within `range` of it for
// the range modes, range -1 otherwise), inverted when `invert` is set; `saturation` 0 draws the
// image grey.
struct WidgetMaskParameters {
  const WidgetTexture* mask = nullptr;
  float u_min = 0.0f;
  float v_min = 0.0f;
  float u_max = 1.0f;
  float v_max = 1.0f;
  float progress = 1.0f;
  float transition_width = 0.0f;
  float range = -1.0f;
  uint8_t invert = 0;
  float saturation = 1.0f;
};

// The blur widget's parameters: what is drawn under `rect` is blurred by `strength` (0 to 1),
// tinted by `colour` (multiplied, or added when `tint_add` is set), faded in over the soft
// `border` widths (left, top, right, bottom) and masked by the red channel of `mask`.
// `state` and `values` belong to the renderer's effect, which may keep what it likes there.
struct WidgetEffectParameters {
  WidgetRect rect{};
  float strength = 0.0f;
  uint32_t kind = 0;
  void** state = nullptr;
  float* values[2] = {nullptr, nullptr};
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  bool tint_add = false;
  float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const WidgetTexture* mask = nullptr;
};

class WidgetRenderInterface {
 public:
  virtual ~WidgetRenderInterface() = default;

  virtual void SetSampler(uint32_t context_id, uint32_t stage, bool filter, bool wrap) = 0;
  virtual void SetTexture(uint32_t context_id, uint32_t stage, const WidgetTexture* texture) = 0;
  virtual void SetPipeline(uint32_t context_id, bool textured, bool textured_again, int32_t kind,
                           bool flag_a, bool flag_b) = 0;
  virtual void SetTopology(uint32_t context_id, int32_t topology) = 0;
  virtual void SetScissor(WidgetRect& previous, uint32_t context_id, const WidgetRect& rect) = 0;
  virtual void GetTransform(WidgetMatrix& out) = 0;
  virtual void SetTransform(uint32_t context_id, const WidgetMatrix& matrix) = 0;
  virtual void ResetState(uint32_t context_id) = 0;
  virtual void GetLineOutline(float (&colour)[4], float& width) = 0;
  virtual void SetLineOutline(const float (&colour)[4], float width) = 0;
  virtual void DrawVertices(uint32_t context_id, uint32_t count, const WidgetVertex* vertices) = 0;
  virtual void DrawMeshVertices(uint32_t context_id, uint32_t count,
                                const WidgetVertex* vertices) = 0;
  // `uv` is four (u, v) corners (top-left, top-right, bottom-right, bottom-left) or null for the
  // whole texture; `colour` four floats 0..1.
  virtual void DrawImage(uint32_t context_id, const WidgetTexture* texture, const float* uv,
                         const float* colour, uint32_t flags, const WidgetRect& rect,
                         const WidgetMaskParameters* mask, bool snap) = 0;
  virtual void DrawEffect(uint32_t context_id, const WidgetEffectParameters& parameters) = 0;
  virtual void ApplyScissor(uint32_t context_id) = 0;
  // The scissor in force, in the bound target's pixels; false when none is. Fonts that draw
  // past the renderer ask for it.
  virtual bool GetScissor(WidgetRect& out) { return false; }
};

}  // namespace tsr
