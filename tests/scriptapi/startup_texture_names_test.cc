#include <gtest/gtest.h>

#include "config/config_services.h"
#include "visual/materials/texture_name_resolver.h"

namespace tsr {
namespace {

// Start-up gives material texture texts the configuration rule, renderer names included.
TEST(StartupTextureNamesTest, MaterialTexturesResolveTheRendererTextureNames) {
  ResourceName& render_view = RendererTextureName(RendererTexture::kRenderView);
  ResourceNameCreate(render_view, 0x77, DynStringBase("$renderview"), -1);
  ResourceName name;
  ResolveMaterialTextureName(name, "$renderview", "albedo");
  EXPECT_EQ(name.Get(), render_view.Get());
  render_view = ResourceName();
}

}  // namespace
}  // namespace tsr
