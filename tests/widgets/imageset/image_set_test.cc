/*
 * Checks how an ImageSet picks a texture variant for the width an image is drawn at, and how it
 * turns pixel rectangles into entries with texture coordinates. The fixture swaps in a resource
 * manager that makes each texture as wide as the number in its path, so the width of a selected
 * texture tells which variant was taken. Variants go in first, then the loaded texture is set by
 * variant index, and selection reads both. The last test bypasses the manager and builds a texture
 * resource straight from file bytes.
 */
#include "widgets/imageset/image_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/files/resource_names.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

class SizedTexture : public WidgetTexture {
 public:
  explicit SizedTexture(uint32_t width) : width_(width) {}
  uint32_t GetWidth() const override { return width_; }
  uint32_t GetHeight() const override { return width_; }

 private:
  uint32_t width_;
};

// Hands out a texture as wide as the number its path names, and records the load flags.
class TextureManager : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t flags) override {
    last_flags = flags;
    // The path must start with decimal digits, since stoul throws otherwise: "512" gives a texture
    // 512 wide.
    const uint32_t width = std::stoul(ResourceName::GetPath(name).c_str());
    return RefPtr<SharedItem>(new TextureResource(std::make_unique<SizedTexture>(width)));
  }
  uint32_t last_flags = 0;
};

class ImageSetTest : public testing::Test {
 protected:
  // The current manager is read into saved_ before the body installs the test's own, so the
  // destructor can put it back before manager_ is destroyed.
  ImageSetTest() : saved_(GetResourceManager()) { SetResourceManager(&manager_); }
  ~ImageSetTest() override { SetResourceManager(saved_); }

  // An empty pointer reads as width 0, so a missing texture shows up as a failed comparison
  // instead of a null dereference.
  static uint32_t WidthOf(const RefPtr<TextureResource>& texture) {
    return texture ? texture->GetTexture()->GetWidth() : 0;
  }

  TextureManager manager_;
  ResourceManager* saved_;
};

TEST_F(ImageSetTest, SelectTextureByOnScreenWidth) {
  ImageSet set;
  // Added out of order on purpose: the set keeps its variants sorted by width, so 256 ends up at
  // index 0 and 1024 at index 2.
  for (const char* path : {"1024", "256", "512"}) {
    set.AddVariant(test::MakeName(0, path), static_cast<float>(std::stoul(path)));
  }
  EXPECT_EQ(set.GetVariant(0).width, 256.0f);
  EXPECT_EQ(set.GetVariant(2).width, 1024.0f);
  // The loaded variant is handed out with a reference, the others are loaded.
  set.SetLoadedTexture(
      0, RefPtr<TextureResource>(new TextureResource(std::make_unique<SizedTexture>(256))));
  // The entry spans a quarter of the texture's width, so it covers 64 pixels of the 256 variant,
  // 128 of the 512 and 256 of the 1024.
  const ImageSetEntry quarter{0, 0.25f, 0.0f, 0.5f, 1.0f, 64.0f, 64.0f};
  struct Case {
    float width;
    uint32_t texture_width;
  };
  // The narrowest variant that covers the drawn width wins. 100 is more than 64 but fits in 128,
  // so 512 is taken; 64 fits the 256 variant exactly; 1000 is more than even 256, so the widest
  // one has to do.
  const Case cases[] = {{100.0f, 512}, {1000.0f, 1024}, {64.0f, 256}};
  for (const Case& c : cases) {
    RefPtr<TextureResource> texture;
    set.SelectTexture(texture, quarter, c.width);
    EXPECT_EQ(WidthOf(texture), c.texture_width) << c.width;
  }
  // The last case is served by the loaded variant, so these flags come from the load of the 1024
  // one.
  EXPECT_EQ(manager_.last_flags, 0x8080u);
}

TEST_F(ImageSetTest, SingleOrNoVariant) {
  ImageSet set;
  const ImageSetEntry whole{0, 0.0f, 0.0f, 1.0f, 1.0f, 8.0f, 8.0f};
  RefPtr<TextureResource> texture;
  // No variants: no texture (rather than the variant at index -1).
  set.SelectTexture(texture, whole, 10.0f);
  EXPECT_FALSE(texture);
  set.AddVariant(test::MakeName(0, "32"), 32.0f);
  // The one variant is the loaded one: nothing loaded yet gives nothing.
  set.SelectTexture(texture, whole, 10.0f);
  EXPECT_FALSE(texture);
  set.SetLoadedTexture(
      0, RefPtr<TextureResource>(new TextureResource(std::make_unique<SizedTexture>(32))));
  // With a single variant the drawn width plays no part: far below or far above 32, the answer is
  // the same texture.
  for (float width : {1.0f, 10000.0f}) {
    set.SelectTexture(texture, whole, width);
    EXPECT_EQ(WidthOf(texture), 32u);
  }
}

TEST_F(ImageSetTest, ImagesFromPixelsAndNames) {
  ImageSet set;
  const float ref_size[2] = {200.0f, 100.0f};
  // The second pair is a size, not a far corner. Over the 200 x 100 reference, u runs from 50/200
  // = 0.25 to (50 + 100)/200 = 0.75, and v from 25/100 = 0.25 to (25 + 50)/100 = 0.75.
  const int32_t button = set.AddImageFromPixels({"button", {50, 25}, {100, 50}, 3 | 4}, ref_size);
  const int32_t border = set.AddImageFromPixels({"border", {0, 0}, {10, 10}, 1}, ref_size);
  EXPECT_EQ(button, 1);
  EXPECT_EQ(set.FindImage("button"), 1);
  EXPECT_EQ(set.FindImage("border"), border);
  EXPECT_EQ(set.FindImage("missing"), -1);
  EXPECT_EQ(set.FindImage(nullptr), -1);
  // Image indices start at 1. Index 0 has no entry, and with two images added, 3 is the first
  // index past the end.
  EXPECT_EQ(set.GetEntry(0), nullptr);
  EXPECT_EQ(set.GetEntry(3), nullptr);
  const ImageSetEntry* entry = set.GetEntry(button);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->flags, ISHorizontalTile | ISVerticalTile);
  EXPECT_EQ(entry->u_min, 0.25f);
  EXPECT_EQ(entry->v_min, 0.25f);
  EXPECT_EQ(entry->u_max, 0.75f);
  EXPECT_EQ(entry->v_max, 0.75f);
  EXPECT_EQ(entry->width, 100.0f);
}

TEST_F(ImageSetTest, TextureResourcesFromFileContents) {
  // Starts with the two letters of a bitmap file but has no valid image behind them; the result is
  // an empty pointer.
  const uint8_t not_an_image[] = "BM not a texture";
  EXPECT_FALSE(MakeTextureResource(not_an_image, sizeof not_an_image));
  // A 1x1 grey PNG.
  const uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                         0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                         0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00,
                         0x0A, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0x68, 0x00, 0x00, 0x00,
                         0x82, 0x00, 0x81, 0xDD, 0x43, 0x6A, 0xF4, 0x00, 0x00, 0x00, 0x00, 0x49,
                         0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  RefPtr<TextureResource> texture = MakeTextureResource(png, sizeof png);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetTexture()->GetWidth(), 1u);
}

}  // namespace
}  // namespace tsr
