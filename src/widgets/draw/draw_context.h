#pragma once
// WidgetDrawContext: the 2D draw context widgets draw themselves through. One kind of
// primitive is open at a time (LastDrawMode); requests of the same kind, texture and transform
// join it, anything else ends it first. Lines, quads and meshes go into one process-wide batch
// of kWidgetBatchVertices vertices that reaches the renderer when it is full or the primitive
// ends; images, effects and text go to the renderer or the font at once.
//
//   WidgetDrawContext context;  // the draw pass fills renderer, context_id, clip_rect, ...
//   context.BeginPrimitive(6, image_set, identity);
//   context.DrawImageSetImage({10, 10}, image_set->FindImage("button"), 0xFFFFFFFF, false);
//   context.EndAndReleaseFont();

#include <cstdint>

#include "platform/widget_font.h"
#include "platform/widget_render.h"
#include "system/math/math_types.h"
#include "widgets/draw/font_properties.h"

namespace tsr {

class ImageSet;

inline constexpr uint32_t kWidgetBatchVertices = 2400;
// The edge distance of mesh and polygon vertices: no anti-aliased edge.
inline constexpr float kMeshEdgeDistance = 3.4028235e38f;

// The widget flags the context reads.
inline constexpr uint32_t kDrawFlagDisabled = 0x20000;
inline constexpr uint32_t kDrawFlagNoPixelPerfect = 0x80000;
inline constexpr uint32_t kDrawFlagNoWrap = 0x800000;
inline constexpr uint32_t kDrawFlagNoFilter = 0x1000000;

struct PointArrayView {
  const Vector2* data;
  uint64_t count;
};

struct IndexArrayView {
  const uint32_t* data;
  uint64_t count;
};

// What a nine-part frame reads of a widget style: its image set, its image indices (state times
// parts per state plus part) and the number of parts per state.
struct FrameStyleImages {
  const ImageSet* image_set = nullptr;
  const int32_t* image_indices = nullptr;
  int32_t image_count = 0;
  int32_t parts_per_state = 0;
};

// A rectangle with a pivot (fractions of its size) for BuildRotatedRectTransform.
struct PivotRect {
  float x;
  float y;
  float pivot_x;
  float pivot_y;
};

// Packs four 0..1 floats as 0xAARRGGBB, each channel rounded to nearest of channel x 255.
uint32_t PackWidgetColour(const float (&colour)[4]);
void SetIdentity(WidgetMatrix& matrix);
// True when any of the twelve floats compare unequal (NaN compares equal).
bool MatricesDiffer(const WidgetMatrix& a, const WidgetMatrix& b);
// The transform that rotates by `angle` degrees about the pivot of a rectangle of `size` at
// (x, y); clockwise on a screen whose y axis points down.
void BuildRotatedRectTransform(WidgetMatrix& out, const Vector2& size, float angle,
                               const PivotRect& rect);

class WidgetDrawContext {
 public:
  WidgetDrawContext();

  // State and batch.
  void BeginPrimitive(int32_t mode, const ImageSet* texture, const WidgetMatrix& transform);
  void EndPrimitive();
  void FlushDrawVerts();
  void FlushIfPending();
  void EndAndFlush();
  void SetPrimitiveState(int32_t mode, WidgetFont* font = nullptr,
                         const ImageSet* texture = nullptr);
  void SetFontState(int32_t mode, const FontProperties& properties, const ImageSet* texture);
  void SetTopology(int32_t topology);
  bool BeginTextured(const ImageSet* image_set, uint32_t widget_flags);
  bool BeginQuadBatch();
  bool BeginMode1();
  void ResetTexture();
  void EndLineBatch();
  // Ends the open primitive and releases the font state: the end of a context's life.
  void EndAndReleaseFont();

  // Image sets (mode 5 or 6 open with the bound image set). Colours are packed.
  void DrawImageSetImage(const Vector2& position, int32_t image_index, uint32_t colour,
                         bool rotate);
  void DrawImageSetImageSized(const Vector2& position, const Vector2& size, int32_t image_index,
                              uint32_t colour);
  void DrawImageSetImageTiled(const WidgetRect& rect, int32_t image_index, uint32_t colour,
                              bool rotate);
  // `parts`: nine part indices (top-left, top, top-right, left, centre, right, bottom-left,
  // bottom, bottom-right).
  void DrawImageSetFrame(const ImageSet* image_set, const WidgetRect& rect,
                         const FrameStyleImages& style, int32_t state, uint32_t colour,
                         const int32_t (&parts)[9]);

  // Lines, polygons and meshes. A point p is drawn at p * scale + offset.
  void DrawLine(PointArrayView points, uint32_t colour, float width, const Vector2& offset,
                float scale, bool closed, const void* material, const float (&uv)[2]);
  void DrawPolygon(PointArrayView points, uint32_t colour, const Vector2& offset, float scale,
                   const void* material, float uv_scale);
  void FillPolygon(PointArrayView points, uint32_t colour, const Vector2& offset, float scale);
  void FillPolygonTextured(PointArrayView points, uint32_t colour, const Vector2& offset,
                           float scale, const void* material, float uv_scale);
  void DrawTriMesh(PointArrayView points, IndexArrayView indices, uint32_t colour,
                   const Vector2& offset, float scale);
  void DrawTriMeshTextured(PointArrayView points, IndexArrayView indices, uint32_t colour,
                           const Vector2& offset, float scale, const void* material,
                           float uv_scale);

  // Images and effects.
  void DrawImage(const WidgetTexture* image, const float* uv, const WidgetRect& rect,
                 const float* colour, uint32_t flags, const WidgetMaskParameters* mask,
                 const WidgetMatrix& image_transform, bool snap);
  void DrawEffect(const WidgetEffectParameters& parameters);

  // Text.
  void BeginTextPrimitive(const FontProperties& properties, int32_t clip_mode,
                          const WidgetRect* clip, const WidgetMatrix& text_transform);
  void DrawText(const FontProperties& properties, const Vector2& position, float size,
                const char16_t* text, int32_t length, uint32_t colour, float extra);
  void DrawTextVariant(const FontProperties& properties, const Vector2& position, float size,
                       const char* text, int32_t length, uint32_t colour, float extra);
  void EndTextPrimitive(const FontProperties& properties);
  void DrawTextWithFont(WidgetFont* font, const Vector2& position, float size, const char* text,
                        int32_t length, uint32_t colour, float extra);

  WidgetRenderInterface* renderer = nullptr;
  uint32_t context_id = 0;
  WidgetRect clip_rect{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t widget_flags = 0;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float text_parameter = 0.0f;
  WidgetMatrix base_transform;
  int32_t LastDrawMode = 0;
  FontProperties font_state;
  const ImageSet* texture = nullptr;
  const void* material = nullptr;
  WidgetMatrix transform;
  bool in_begin = false;

 private:
  void ApplyTransform(const WidgetMatrix& requested);
  // The opening of modes 7 to 10: `material` counts for mode 8 only.
  void OpenPlainMode(int32_t mode, const WidgetMatrix& requested, const void* new_material);
  void BindTexture(const ImageSet* image_set);
  bool EntryMeetsClip(const Vector2& position, const struct ImageSetEntry& entry) const;
  void WriteQuad(float x0, float y0, float x1, float y1, const struct ImageSetEntry& entry,
                 uint32_t colour, bool rotate);
  // Room for `count` vertices at the end of the batch, flushing first when they do not fit.
  WidgetVertex* TakeVertices(uint32_t count);
  void BindMaterial(const void* line_material);
  void WriteMesh(PointArrayView points, const uint32_t* indices, uint64_t index_count,
                 uint32_t colour, const Vector2& offset, float scale, const void* mesh_material,
                 float uv_scale);
};

// Both measure with scale size / the font's native height; both return `out`.
WidgetTextSize* MeasureTextSize(WidgetTextSize* out, const FontProperties& properties,
                                const char16_t* text, int32_t length, float size);
WidgetTextSize* MeasureTextSizeWithFont(WidgetTextSize* out, WidgetFont* font, const char* text,
                                        int32_t length, float size);

// The process-wide batch, for whoever inspects what is pending.
const WidgetVertex* GetWidgetBatch();
uint32_t GetWidgetBatchCount();
const ImageSet* GetBoundImageSet();
int32_t GetCurrentWidgetTopology();
// Empties the batch and forgets the bound texture and the topology (a fresh start).
void ResetWidgetDrawState();

}  // namespace tsr
