/*
 * Test doubles that turn drawing and text calls into short strings, in the order they arrive. The
 * renderer owns its list of strings, while the font appends to a list it is given, so passing it
 * the renderer's list yields one interleaved sequence. Queries such as GetTransform and
 * MeasureText answer the caller without adding a string. Vertices and narrow text colours are kept
 * in separate vectors, as the strings leave them out.
 */
#pragma once
// A WidgetRenderInterface and a WidgetFont that write every call as one line of text, so tests
// compare call sequences as tables.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/widget_font.h"
#include "platform/widget_render.h"

namespace tsr::test {

class RecordingWidgetRenderer : public WidgetRenderInterface {
 public:
  RecordingWidgetRenderer() {
    for (int r = 0; r < 3; ++r) {
      // Starts as the identity, so GetTransform has a defined answer before the first
      // SetTransform.
      for (int c = 0; c < 4; ++c) current_[r][c] = r == c ? 1.0f : 0.0f;
    }
  }

  void SetSampler(uint32_t, uint32_t stage, bool filter, bool wrap) override {
    Add("SetSampler " + std::to_string(stage) + " " + std::to_string(filter) + " " +
        std::to_string(wrap));
  }
  void SetTexture(uint32_t, uint32_t stage, const WidgetTexture*) override {
    Add("SetTexture " + std::to_string(stage));
  }
  // The digits run together: textured, not again, kind 2, a set and b clear reads "SetPipeline
  // 10210".
  void SetPipeline(uint32_t, bool textured, bool again, int32_t kind, bool a, bool b) override {
    Add("SetPipeline " + std::to_string(textured) + std::to_string(again) + std::to_string(kind) +
        std::to_string(a) + std::to_string(b));
  }
  void SetTopology(uint32_t, int32_t topology) override {
    Add("SetTopology " + std::to_string(topology));
  }
  // Neither rectangle is recorded, and the caller gets a default one as the previous scissor,
  // whatever was set before.
  void SetScissor(WidgetRect& previous, uint32_t, const WidgetRect&) override {
    previous = WidgetRect{};
    Add("SetScissor");
  }
  void GetTransform(WidgetMatrix& out) override {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) out[r][c] = current_[r][c];
    }
  }
  void SetTransform(uint32_t, const WidgetMatrix& matrix) override {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) current_[r][c] = matrix[r][c];
    }
    // Only the translation column's x and y are written, so transforms that differ elsewhere give
    // the same string; the full matrix is still returned by GetTransform.
    char text[64];
    std::snprintf(text, sizeof text, "SetTransform %g %g", matrix[0][3], matrix[1][3]);
    Add(text);
  }
  void ResetState(uint32_t) override { Add("ResetState"); }
  // Reports zeros even after SetLineOutline, which stores nothing.
  void GetLineOutline(float (&colour)[4], float& width) override {
    for (float& c : colour) c = 0.0f;
    width = 0.0f;
  }
  // The cast drops the fraction, so a width of 1.5 is recorded as 1.
  void SetLineOutline(const float (&)[4], float width) override {
    Add("SetLineOutline " + std::to_string(static_cast<int>(width)));
  }
  // Both vertex calls append to drawn, so the recorded counts locate each batch: after
  // "DrawVertices 6" and "DrawMeshVertices 3", the mesh is drawn[6] to drawn[8].
  void DrawVertices(uint32_t, uint32_t count, const WidgetVertex* vertices) override {
    drawn.insert(drawn.end(), vertices, vertices + count);
    Add("DrawVertices " + std::to_string(count));
  }
  void DrawMeshVertices(uint32_t, uint32_t count, const WidgetVertex* vertices) override {
    drawn.insert(drawn.end(), vertices, vertices + count);
    Add("DrawMeshVertices " + std::to_string(count));
  }
  void DrawImage(uint32_t, const WidgetTexture*, const float*, const float*, uint32_t flags,
                 const WidgetRect& rect, const WidgetMaskParameters*, bool snap) override {
    // Flags are in hex without a prefix: an 8 by 8 image at the origin with flags 0x12 and snap
    // set reads "DrawImage 0 0 8 8 12 1".
    char text[96];
    std::snprintf(text, sizeof text, "DrawImage %g %g %g %g %x %d", rect.x, rect.y, rect.width,
                  rect.height, flags, snap);
    Add(text);
  }
  void DrawEffect(uint32_t, const WidgetEffectParameters&) override { Add("DrawEffect"); }
  void ApplyScissor(uint32_t) override { Add("ApplyScissor"); }

  std::vector<std::string> calls;
  std::vector<WidgetVertex> drawn;

 private:
  void Add(std::string call) { calls.push_back(std::move(call)); }

  WidgetMatrix current_;
};

// The list passed in is not owned and must outlive the font.
class RecordingFont : public WidgetFont {
 public:
  RecordingFont(std::vector<std::string>* calls, float native_height)
      : WidgetFont(native_height), calls_(calls) {}
  // Does nothing, so the object and its recorded colours survive the call.
  void Delete() override {}

  void BeginText(uint32_t, int32_t clip_mode, const WidgetRect*, int32_t, float,
                 const WidgetTextStyle*) override {
    calls_->push_back("BeginText " + std::to_string(clip_mode));
  }
  // The explicit length means characters need no terminator, but it must not be negative.
  void DrawText(uint32_t, float, float, const char* characters, int32_t length, uint32_t colour,
                float, float scale, float) override {
    colours.push_back(colour);
    calls_->push_back("DrawText " + std::string(characters, length) + " " + Scale(scale));
  }
  // Records the length in place of the text, and drops the colour.
  void DrawTextWide(uint32_t, float, float, const char16_t*, int32_t length, uint32_t, float,
                    float scale, float) override {
    calls_->push_back("DrawTextWide " + std::to_string(length) + " " + Scale(scale));
  }
  void EndText(uint32_t) override { calls_->push_back("EndText"); }
  // The colour of each DrawText, in order.
  std::vector<uint32_t> colours;
  // Each character counts as scale wide, whatever it is: five characters at scale 2 give {10, 2}.
  void MeasureText(const char*, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle*) override {
    out = {static_cast<float>(length) * scale, scale};
  }
  void MeasureTextWide(const char16_t*, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle*) override {
    out = {static_cast<float>(length) * scale, scale};
  }

 private:
  // Uses %g because std::to_string would write 1.5 as "1.500000".
  static std::string Scale(float scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", scale);
    return text;
  }

  std::vector<std::string>* calls_;
};

}  // namespace tsr::test
