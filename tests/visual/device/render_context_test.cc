// The render device's cached context state: when a binding counts as a change (and its
// resource hears of it), viewports, targets, the output format, and material sort keys.

#include "visual/device/render_context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/files/resource_names.h"
#include "visual/device/texture.h"

namespace tsr {
namespace {

class CountingResource : public RenderResource {
 public:
  void OnBind(uint32_t context, uint32_t stage, uint32_t slot) override {
    ++binds;
    last_slot = slot;
  }
  int binds = 0;
  uint32_t last_slot = 0;
};

TEST(RenderContextTest, ABindingChangesOnlyWhenResourceOrComparedFlagsDiffer) {
  RenderContext device;
  CountingResource material;
  ASSERT_TRUE(device.SetStageResource(3, 1, 63, &material, 0x21));
  EXPECT_EQ(material.binds, 1);
  EXPECT_EQ(device.GetDirty(3), kRenderDirtyStageResources);
  EXPECT_EQ(device.GetChangedSlots(3, 1), uint64_t{1} << 63);
  device.ClearDirty(3);

  const struct {
    uint32_t flags;
    bool changes;
  } binds[] = {
      {0x01, false},    // the stored flags without bit 0x20
      {0x21, true},     // bit 0x20 itself always binds again
      {0x01, false},    // (stored: 0x21)
      {0x10001, true},  // any upper bit too
      {0x10001, true},  // and again: the upper bits never compare equal
      {0x02, true},
  };
  int notified = 1;
  for (const auto& bind : binds) {
    SCOPED_TRACE(bind.flags);
    device.ClearDirty(3);
    EXPECT_EQ(device.SetStageResource(3, 1, 63, &material, bind.flags), bind.changes);
    if (bind.changes) ++notified;
    EXPECT_EQ(material.binds, notified);
    EXPECT_EQ(device.GetDirty(3), bind.changes ? kRenderDirtyStageResources : 0u);
    EXPECT_EQ(device.GetChangedSlots(3, 1), bind.changes ? uint64_t{1} << 63 : 0u);
  }

  // Unbinding is a change, and null hears nothing; other contexts are untouched.
  device.ClearDirty(3);
  EXPECT_TRUE(device.SetStageResource(3, 1, 63, static_cast<RenderResource*>(nullptr), 0));
  EXPECT_EQ(device.GetStageResource(3, 1, 63), RenderContext::Binding{});
  EXPECT_EQ(device.GetDirty(3), kRenderDirtyStageResources);
  EXPECT_EQ(device.GetDirty(2), 0u);
  EXPECT_EQ(material.binds, notified);

  // Contexts, stages and slots that do not exist are refused.
  EXPECT_FALSE(device.SetStageResource(RenderContext::kContextCount, 0, 0, &material, 0));
  EXPECT_FALSE(device.SetStageResource(0, RenderContext::kStageCount, 0, &material, 0));
  EXPECT_FALSE(device.SetStageResource(0, 0, RenderContext::kSlotCount, &material, 0));
  EXPECT_EQ(material.binds, notified);
}

TEST(RenderContextTest, ViewportsMarkTheContextOnlyWhenTheyChange) {
  RenderContext device;
  RenderViewport view{0, 0, 640, 480, 0.0f, 1.0f};
  device.SetViewport(1, view);
  EXPECT_EQ(device.GetDirty(1), kRenderDirtyViewport);
  device.ClearDirty(1);
  device.SetViewport(1, view);
  EXPECT_EQ(device.GetDirty(1), 0u);
  view.min_depth = 0.5f;  // the minimum depth alone
  device.SetViewport(1, view);
  EXPECT_EQ(device.GetDirty(1), kRenderDirtyViewport);
  device.ClearDirty(1);
  view.max_depth = std::nanf("");
  device.SetViewport(1, view);
  device.ClearDirty(1);
  device.SetViewport(1, view);  // NaN equals NaN
  EXPECT_EQ(device.GetDirty(1), 0u);

  // A separate store takes the values, and the context is still marked.
  RenderViewport store;
  device.SetViewport(1, RenderViewport{1, 2, 3, 4, 0.0f, 1.0f}, &store);
  EXPECT_EQ(store.height, 4);
  EXPECT_EQ(device.GetViewport(1).width, 640);
  EXPECT_EQ(device.GetDirty(1), kRenderDirtyViewport);
}

TEST(RenderContextTest, TargetsAndTheOutputFormat) {
  RenderContext device;
  const int depth_view = 0;
  Texture plain(ResourceName(), 0, 0);
  Texture colour(ResourceName(), 0, 0);
  colour.SetRenderTarget(kTextureRenderTarget, nullptr);
  Texture depth(ResourceName(), 0, 0);
  depth.SetRenderTarget(kTextureRenderTarget, &depth_view);
  device.SetColorTarget(2, 7, &colour);
  device.SetColorTarget(2, 0, &plain);
  EXPECT_TRUE(device.IsNotBoundAsTarget(2, nullptr));
  EXPECT_TRUE(device.IsNotBoundAsTarget(2, &plain));  // bound, but no render target
  EXPECT_FALSE(device.IsNotBoundAsTarget(2, &colour));
  EXPECT_TRUE(device.IsNotBoundAsTarget(1, &colour));
  EXPECT_TRUE(device.IsNotBoundAsTarget(2, &depth));
  device.SetDepthTarget(2, &depth_view);
  EXPECT_FALSE(device.IsNotBoundAsTarget(2, &depth));

  EXPECT_EQ(device.GetTargetFormat(), kRenderFormatUnknown);
  device.SetDefaultTargetFormat(0, 28);
  device.SetDefaultTargetFormat(1, 87);
  EXPECT_EQ(device.GetTargetFormat(), 28);
  device.SetOutputMode(1);
  EXPECT_EQ(device.GetTargetFormat(), 87);
  device.SetOutputMode(5);  // counts as 0
  EXPECT_EQ(device.GetTargetFormat(), 28);
  device.SetTargetFormat(10);
  EXPECT_EQ(device.GetTargetFormat(), 10);
}

TEST(RenderContextTest, TheProcessWideDeviceIsOneObject) {
  RenderContext& device = GetRenderContext();
  EXPECT_EQ(&device, &GetRenderContext());
  const int material = 0;
  device.Reset();
  EXPECT_TRUE(device.SetStageResource(0, 0, 0, &material, 0));
  EXPECT_EQ(GetRenderContext().GetStageResource(0, 0, 0).resource, &material);
  device.Reset();
}

}  // namespace
}  // namespace tsr
