/*
 * Both draw calls feed one running total, and the setters discard their arguments. The getters and
 * SetScissor still fill their outputs with fixed values, so code that saves state and restores it
 * later reads defined data. ResetState does not clear the total, so a benchmark that reuses one
 * renderer divides it by its iterations.
 */
#pragma once
// A widget renderer that takes every call, keeps nothing and counts the vertices it was given:
// the draw-list side of the user-interface benchmarks.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/widget_render.h"

namespace tsr {

class CountingWidgetRenderer : public WidgetRenderInterface {
 public:
  void SetSampler(uint32_t, uint32_t, bool, bool) override {}
  void SetTexture(uint32_t, uint32_t, const WidgetTexture*) override {}
  void SetPipeline(uint32_t, bool, bool, int32_t, bool, bool) override {}
  void SetTopology(uint32_t, int32_t) override {}
  void SetScissor(WidgetRect& previous, uint32_t, const WidgetRect&) override {
    previous = WidgetRect{};
  }
  void GetTransform(WidgetMatrix& out) override {
    // Identity in three rows of four: ones at [0][0], [1][1] and [2][2], with column 3 left at
    // zero.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) out[r][c] = r == c ? 1.0f : 0.0f;
    }
  }
  void SetTransform(uint32_t, const WidgetMatrix&) override {}
  void ResetState(uint32_t) override {}
  void GetLineOutline(float (&colour)[4], float& width) override {
    for (float& c : colour) c = 0.0f;
    width = 0.0f;
  }
  void SetLineOutline(const float (&)[4], float) override {}
  void DrawVertices(uint32_t, uint32_t count, const WidgetVertex* vertices) override {
    vertex_count += count;
    benchmark::DoNotOptimize(vertices);
  }
  void DrawMeshVertices(uint32_t, uint32_t count, const WidgetVertex* vertices) override {
    vertex_count += count;
    benchmark::DoNotOptimize(vertices);
  }
  void DrawImage(uint32_t, const WidgetTexture*, const float*, const float*, uint32_t,
                 const WidgetRect&, const WidgetMaskParameters*, bool) override {}
  void DrawEffect(uint32_t, const WidgetEffectParameters&) override {}
  void ApplyScissor(uint32_t) override {}

  // 64 bits, because it sums over all rounds: at 600,000 vertices a round, 32 bits would wrap in
  // round 7,159.
  uint64_t vertex_count = 0;
};

}  // namespace tsr
