// The services of the configuration classes: the container cast, the copy of vector runs and
// the resolution of texture property texts with the renderer's special names.

#include "config/support/container_cast.h"
#include "config/support/renderer_textures.h"
#include "config/support/vector_runs.h"

#include <gtest/gtest.h>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"

namespace tsr {
namespace {

class NotAContainer : public BaseItem {
  TSR_TYPED_ITEM(NotAContainer, BaseItem);
};

TEST(ConfigServicesTest, CastToBaseContainerAcceptsContainersOnly) {
  BaseClass source_class("Thing", nullptr);
  RefPtr<BaseSource> source = BaseSource::ConstructFromText(&source_class, "thing");
  BaseItem* as_item = source.Get();
  EXPECT_EQ(CastToBaseContainer(as_item), static_cast<BaseContainer*>(source.Get()));

  NotAContainer other;
  EXPECT_EQ(CastToBaseContainer(&other), nullptr);
  EXPECT_EQ(CastToBaseContainer(nullptr), nullptr);
}

TEST(ConfigServicesTest, CopyVector3ItemsCopiesExactlyTheCount) {
  const Vector3 source[2] = {{1, 2, 3}, {4, 5, 6}};
  Vector3 destination[3] = {{0, 0, 0}, {0, 0, 0}, {9, 9, 9}};
  CopyVector3Items(source, destination, 2);
  EXPECT_EQ(destination[1].z, 6.0f);
  EXPECT_EQ(destination[0].x, 1.0f);
  EXPECT_EQ(destination[2].x, 9.0f);  // past the count: untouched
}

class ResolveTextureNameTest : public ::testing::Test {
 protected:
  ~ResolveTextureNameTest() override {
    RendererTextureName(RendererTexture::kRenderView) = ResourceName();
    RendererTextureName(RendererTexture::kRenderTarget3) = ResourceName();
  }
};

TEST_F(ResolveTextureNameTest, SpecialNamesGiveTheRendererTextures) {
  ResourceName view;
  ResourceNameCreate(view, 0x11, "view", -1);
  RendererTextureName(RendererTexture::kRenderView) = view;
  ResourceName target;
  ResourceNameCreate(target, 0x33, "target3", -1);
  RendererTextureName(RendererTexture::kRenderTarget3) = target;

  ResourceName out;
  EXPECT_EQ(ResolveTextureName(out, "$renderview", "Diffuse").Get(), view.Get());
  EXPECT_EQ(ResolveTextureName(out, "$rendertarget3", "Diffuse").Get(), target.Get());
  // A target the renderer has not set gives the empty name, even over a previous value.
  EXPECT_EQ(ResolveTextureName(out, "$rendertarget", "Diffuse").Get(), nullptr);
}

TEST_F(ResolveTextureNameTest, OtherTextsBecomeResourceNames) {
  struct Case {
    const char* text;
    uint64_t guid;
    const char* path;
  };
  const Case cases[] = {
      // Special names match in exact case only; other "$" names are plain paths.
      {"$RenderView", 0, "$RenderView"},
      {"$rendertarget5", 0, "$rendertarget5"},
      {"{00000000000000AB}textures/a.edds", 0xAB, "textures/a.edds"},
      {"textures/b.edds", 0, "textures/b.edds"},
  };
  for (const Case& c : cases) {
    ResourceName out;
    ResolveTextureName(out, c.text, "Diffuse");
    ASSERT_NE(out.Get(), nullptr) << c.text;
    EXPECT_EQ(out->guid, c.guid) << c.text;
    EXPECT_STREQ(out->path.c_str(), c.path) << c.text;
  }
  ResourceName empty;
  EXPECT_EQ(ResolveTextureName(empty, "", "Diffuse").Get(), nullptr);
}

}  // namespace
}  // namespace tsr
