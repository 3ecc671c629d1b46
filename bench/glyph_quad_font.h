#pragma once
// A font that draws the way an atlas font does: per character an advance from a table and, for
// every glyph that is not a space and lies inside the clip, one quad of six vertices to the
// widget renderer, batched. The user-interface benchmarks that compare with Dear ImGui draw their
// texts with it, so that both sides emit glyph quads and the figures compare the widgets, not a
// rasteriser with an atlas.

#include <array>
#include <cstdint>

#include "platform/widget_font.h"
#include "platform/widget_render.h"
#include "widgets/draw/draw_context.h"

namespace tsr::bench {

class GlyphQuadFont : public WidgetFont {
 public:
  // Advances at the native height of the characters below 128; others take '?'.
  using Advances = std::array<float, 128>;

  GlyphQuadFont(float native_height, const Advances& advances, WidgetRenderInterface* renderer)
      : WidgetFont(native_height), advances_(advances), renderer_(renderer) {}
  void Delete() override {}

  void BeginText(uint32_t context_id, int32_t clip_mode, const WidgetRect* clip, int32_t, float,
                 const WidgetTextStyle*) override {
    context_id_ = context_id;
    clipped_ = clip_mode == 2 && clip != nullptr;
    if (clipped_) clip_ = *clip;
  }
  void DrawText(uint32_t, float x, float y, const char* characters, int32_t length, uint32_t colour,
                float, float scale_x, float scale_y) override {
    Draw(x, y, characters, length, colour, scale_x, scale_y);
  }
  void DrawTextWide(uint32_t, float x, float y, const char16_t* characters, int32_t length,
                    uint32_t colour, float, float scale_x, float scale_y) override {
    Draw(x, y, characters, length, colour, scale_x, scale_y);
  }
  void EndText(uint32_t) override { Flush(); }
  void MeasureText(const char* characters, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle*) override {
    out = {Width(characters, length) * scale, GetNativeHeight() * scale};
  }
  void MeasureTextWide(const char16_t* characters, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle*) override {
    out = {Width(characters, length) * scale, GetNativeHeight() * scale};
  }

  uint64_t glyphs_drawn = 0;

 private:
  static constexpr size_t kBatchVertices = 6 * 64;

  template <typename Char>
  float Advance(Char c) const {
    const auto code = static_cast<uint32_t>(c);
    return advances_[code < advances_.size() ? code : '?'];
  }
  template <typename Char>
  float Width(const Char* characters, int32_t length) const {
    float width = 0.0f;
    for (int32_t i = 0; characters != nullptr && i < length; ++i) width += Advance(characters[i]);
    return width;
  }

  template <typename Char>
  void Draw(float x, float y, const Char* characters, int32_t length, uint32_t colour,
            float scale_x, float scale_y) {
    const float height = GetNativeHeight() * scale_y;
    float left = -kMeshEdgeDistance;
    float right = kMeshEdgeDistance;
    if (clipped_) {
      if (y >= clip_.y + clip_.height || y + height <= clip_.y) return;
      left = clip_.x;
      right = clip_.x + clip_.width;
    }
    // Locals, not members, in the loop: the vertex stores could otherwise alias them.
    size_t count = count_;
    uint64_t glyphs = 0;
    float pen = x;
    for (int32_t i = 0; characters != nullptr && i < length && pen < right; ++i) {
      const float next = pen + Advance(characters[i]) * scale_x;
      if (characters[i] != ' ' && next > left) {
        if (count + 6 > kBatchVertices) {
          count_ = count;
          Flush();
          count = 0;
        }
        WriteQuad(batch_.data() + count, pen, y, next, y + height, colour);
        count += 6;
        ++glyphs;
      }
      pen = next;
    }
    count_ = count;
    glyphs_drawn += glyphs;
  }

  static void WriteQuad(WidgetVertex* v, float x0, float y0, float x1, float y1, uint32_t colour) {
    v[0] = {x0, y0, colour, 0.0f, 0.0f, 0.0f, 0.0f, kMeshEdgeDistance};
    v[1] = {x1, y0, colour, 1.0f, 0.0f, 0.0f, 0.0f, kMeshEdgeDistance};
    v[2] = {x1, y1, colour, 1.0f, 1.0f, 0.0f, 0.0f, kMeshEdgeDistance};
    // Written out, not copied: a copy would read back the stores just made, which the
    // processor cannot forward, and stall.
    v[3] = {x0, y0, colour, 0.0f, 0.0f, 0.0f, 0.0f, kMeshEdgeDistance};
    v[4] = {x1, y1, colour, 1.0f, 1.0f, 0.0f, 0.0f, kMeshEdgeDistance};
    v[5] = {x0, y1, colour, 0.0f, 1.0f, 0.0f, 0.0f, kMeshEdgeDistance};
  }

  void Flush() {
    if (count_ == 0) return;
    renderer_->DrawVertices(context_id_, static_cast<uint32_t>(count_), batch_.data());
    count_ = 0;
  }

  Advances advances_;
  WidgetRenderInterface* renderer_;
  alignas(64) std::array<WidgetVertex, kBatchVertices> batch_;
  size_t count_ = 0;
  uint32_t context_id_ = 0;
  bool clipped_ = false;
  WidgetRect clip_{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace tsr::bench
