// Image sets read from container files: variant order and the variant loaded first, texture
// coordinates, groups and offsets, and the per-resource sharing of LoadImageSetResource.
#include "widgets/imageset/image_set_loader.h"

#include <gtest/gtest.h>

#include "support/process/capture_log.h"
#include "widgets/imageset/image_files.h"
#include "widgets/imageset/image_set_classes.h"

namespace tsr::test {
namespace {

using ImageSetResourceTest = ImageFilesTest;

TEST_F(ImageSetResourceTest, ContainerBecomesVariantsImagesAndGroups) {
  RefPtr<ImageSet> set = LoadImageSetResource(PathName("$tests:widgets/icons.imageset"));
  ASSERT_TRUE(set);
  // Listed large first; kept by width. The FHD variant (from the legacy mpix) is loaded.
  ASSERT_EQ(set->GetTextureCount(), 2u);
  EXPECT_EQ(set->GetVariant(0).width, 64.0f);
  EXPECT_STREQ(ResourceName::GetPath(set->GetVariant(0).path).c_str(), "$tex:atlas_64.tdds");
  EXPECT_EQ(set->GetVariant(1).width, 128.0f);
  EXPECT_EQ(set->GetLoadedVariant(), 0u);
  ASSERT_NE(set->GetRenderTexture(), nullptr);
  EXPECT_EQ(set->GetRenderTexture()->GetWidth(), 64u);

  struct Case {
    const char* name;
    int32_t index;
    ImageSetEntry entry;
  };
  // Pixels over the 64 x 32 reference size.
  const Case cases[] = {
      {"red", 1, {3, 0.0f, 0.0f, 0.25f, 0.5f, 16, 16}},
      {"wide", 2, {0, 0.25f, 0.25f, 1.0f, 1.0f, 48, 24}},
      {"up", 3, {0, 0.5f, 0.0f, 0.75f, 0.25f, 16, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(set->FindImage(c.name), c.index);
    const ImageSetEntry* entry = set->GetEntry(c.index);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, c.entry.flags);
    EXPECT_FLOAT_EQ(entry->u_min, c.entry.u_min);
    EXPECT_FLOAT_EQ(entry->v_min, c.entry.v_min);
    EXPECT_FLOAT_EQ(entry->u_max, c.entry.u_max);
    EXPECT_FLOAT_EQ(entry->v_max, c.entry.v_max);
    EXPECT_EQ(entry->width, c.entry.width);
    EXPECT_EQ(entry->height, c.entry.height);
  }
  EXPECT_EQ(set->GetImageCount(), 4);
  const std::vector<int32_t>* arrows = set->FindGroup("arrows");
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(*arrows, std::vector<int32_t>{3});
  EXPECT_EQ(set->FindGroup("red"), nullptr);
  EXPECT_EQ(set->GetImageOffset(3).x, 0.5f);
  EXPECT_EQ(set->GetImageOffset(3).y, 0.25f);
  EXPECT_EQ(set->GetImageOffset(1).x, 0.0f);

  // Drawn wider than the small variant covers, the image takes the large one.
  RefPtr<TextureResource> texture;
  set->SelectTexture(texture, *set->GetEntry(1), 20.0f);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetTexture()->GetWidth(), 128u);
}

TEST_F(ImageSetResourceTest, WithoutReferenceSizeTheWidestVariantMeasures) {
  RefPtr<ImageSet> set = LoadImageSetResource(PathName("$tests:widgets/plain.imageset"));
  ASSERT_TRUE(set);
  const ImageSetEntry* quad = set->GetEntry(set->FindImage("quad"));
  ASSERT_NE(quad, nullptr);
  EXPECT_FLOAT_EQ(quad->u_max, 0.5f);
  EXPECT_FLOAT_EQ(quad->v_max, 1.0f);
}

TEST_F(ImageSetResourceTest, SharedPerResourceAndNullWhenMissing) {
  const ResourceName icons = PathName("$tests:widgets/icons.imageset");
  RefPtr<ImageSet> first = LoadImageSetResource(icons);
  ASSERT_TRUE(first);
  EXPECT_EQ(LoadImageSetResource(icons), first);
  EXPECT_EQ(textures_.GetFileLoads(), 1u);
  // No file; a file of other containers; no name at all.
  const std::string log = CaptureLog([&] {
    EXPECT_FALSE(LoadImageSetResource(PathName("$tests:widgets/none.imageset")));
    EXPECT_FALSE(LoadImageSetResource(PathName("$tests:widgets/nested_frames.layout")));
    EXPECT_FALSE(LoadImageSetResource(ResourceName()));
  });
  EXPECT_NE(log.find("Cannot open image set"), std::string::npos) << log;
  EXPECT_NE(log.find("No image set in \"$tests:widgets/nested_frames.layout\""), std::string::npos)
      << log;
  ReleaseImageSetCache();
  RefPtr<ImageSet> again = LoadImageSetResource(icons);
  EXPECT_NE(again, first);
}

// Made and declared one at a time in start-up order (as a host module does), each object array
// still names its element class: those classes come first.
TEST_F(ImageSetResourceTest, ArraysKnowTheirElementClassesInStartUpOrder) {
  ClassRegistry* classes = manager_.GetWidgetClasses();
  struct Case {
    const char* owner;
    uint32_t index;
    const char* element;
  };
  const Case cases[] = {
      {"ImageSetClass", ImageSetClass::textures_index, "ImageSetTextureClass"},
      {"ImageSetClass", ImageSetClass::images_index, "ImageSetDefClass"},
      {"ImageSetClass", ImageSetClass::groups_index, "ImageSetGroupClass"},
      {"ImageSetGroupClass", ImageSetGroupClass::images_index, "ImageSetDefClass"},
  };
  for (const Case& c : cases) {
    const BaseClass* owner = classes->FindByName(c.owner);
    ASSERT_NE(owner, nullptr) << c.owner;
    EXPECT_EQ(owner->GetVariable(c.index).object_class, classes->FindByName(c.element))
        << c.owner << " " << c.element;
    EXPECT_NE(owner->GetVariable(c.index).object_class, nullptr);
  }
}

TEST(ImageSetMegapixelsTest, LegacyValuesConvert) {
  const int32_t cases[][2] = {{0, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {14, 3}, {21, 4}, {99, 5}};
  for (const auto& c : cases) EXPECT_EQ(ScreenSizeFromMegapixels(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace tsr::test
