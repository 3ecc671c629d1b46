#include "visual/render/render_context.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(RenderContextTest, RecordsAChangeOnlyWhenTheBindingChanges) {
  RenderContext context;
  const int material_a = 0, material_b = 0;

  EXPECT_TRUE(context.SetStageResource(3, 0, 0, &material_a, 0));
  // The same resource with the same flags, again and again: still one change.
  EXPECT_FALSE(context.SetStageResource(3, 0, 0, &material_a, 0));
  EXPECT_FALSE(context.SetStageResource(4, 0, 0, &material_a, 0));
  EXPECT_EQ(context.GetChangeCount(), 1u);
  EXPECT_EQ(context.GetLastContextId(), 3u);
  EXPECT_EQ(context.GetChangedSlots(0), 0x1u);

  // New flags, a new resource, another slot and another stage each count.
  EXPECT_TRUE(context.SetStageResource(5, 0, 0, &material_a, 2));
  EXPECT_TRUE(context.SetStageResource(5, 0, 0, &material_b, 2));
  EXPECT_TRUE(context.SetStageResource(5, 0, 31, &material_b, 2));
  EXPECT_TRUE(context.SetStageResource(5, 2, 1, &material_b, 0));
  EXPECT_EQ(context.GetChangeCount(), 5u);
  EXPECT_EQ(context.GetChangedSlots(0), 0x80000001u);
  EXPECT_EQ(context.GetChangedSlots(2), 0x2u);
  EXPECT_EQ(context.GetStageResource(0, 0), (RenderContext::Binding{&material_b, 2}));

  // Taking the changes keeps the bindings, so rebinding the same one is still no change.
  EXPECT_EQ(context.TakeChanges(), 5u);
  EXPECT_EQ(context.GetChangedSlots(0), 0u);
  EXPECT_FALSE(context.SetStageResource(5, 0, 0, &material_b, 2));
  EXPECT_EQ(context.GetChangeCount(), 0u);
  // Unbinding is a change too.
  EXPECT_TRUE(context.SetStageResource(5, 0, 0, nullptr, 0));
  EXPECT_EQ(context.GetStageResource(0, 0), RenderContext::Binding{});
}

TEST(RenderContextTest, RefusesStagesAndSlotsThatDoNotExist) {
  RenderContext context;
  const int material = 0;
  EXPECT_FALSE(context.SetStageResource(0, RenderContext::kStageCount, 0, &material, 0));
  EXPECT_FALSE(context.SetStageResource(0, 0, RenderContext::kSlotCount, &material, 0));
  EXPECT_EQ(context.GetChangeCount(), 0u);
  EXPECT_EQ(context.GetStageResource(0, RenderContext::kSlotCount), RenderContext::Binding{});
}

TEST(RenderContextTest, TheProcessWideContextIsOneObject) {
  RenderContext& context = GetRenderContext();
  EXPECT_EQ(&context, &GetRenderContext());
  const int material = 0;
  context.Reset();
  EXPECT_TRUE(context.SetStageResource(0, 0, 0, &material, 0));
  EXPECT_EQ(GetRenderContext().GetStageResource(0, 0).resource, &material);
  context.Reset();
}

}  // namespace
}  // namespace tsr
