// The host renderer's material face: material classes as rows, textures loaded once from PNG
// files through the engine file system, flat defaults for what cannot be loaded.

#include "host/render/host_material_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/software_renderer.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/process/capture_log.h"
#include "system/io/disk_file_system.h"
#include "system/io/file_system.h"
#include "visual/world/water_body.h"
#include "visual/world/world_visual_record.h"

namespace tsr {
namespace {

// Runs one material through a texture that exists and one that does not. Both end up with a usable
// texture object while the material is in use; only the image behind it differs.
TEST(HostMaterialRendererTest, TextureMaterialsLoadTheirFileOnceAndFallBackToTheDefault) {
  DiskFileSystem files;
  // File reads go through the global file system. The previous one is put back at the end, before
  // the local `files` is destroyed.
  FileSystem* previous = SetFileSystem(&files);
  SoftwareRenderer device;
  HostMaterialRenderer renderer(device);
  MaterialClass* textured = renderer.FindClass("TextureMaterial");
  ASSERT_NE(textured, nullptr);
  EXPECT_EQ(renderer.FindClass("NoSuchMaterial"), nullptr);
  // One variable index addresses both the source's texture list and the finished material's cell.
  const uint32_t albedo = textured->FindVariable("Albedo");

  // Texture names are plain paths: a name that starts with '$' is a renderer's special name.
  const std::string folder = test::TestDataDir() + "/widgets/sample/";
  const struct {
    std::string path;
    bool loads;
  } cases[] = {{folder + "sample_atlas.png", true}, {folder + "missing.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RefPtr<MaterialSource> source(new MaterialSource(textured));
    ResourceName name;
    ResourceNameFromText(name, c.path.c_str());
    source->GetTextureList(albedo)->Push(name);
    RefPtr<Material> material = renderer.MakeMaterial("TextureMaterial", *source, name);
    ASSERT_TRUE(material);
    // The texture is examined only between AddUse and ReleaseUse; once the last use ends, the
    // entry's pointer is null again.
    material->AddUse();
    const auto* record = static_cast<const MaterialTextureParam*>(material->GetCell(albedo));
    ASSERT_NE(record, nullptr);
    const Texture* texture = record->Entries()[0].texture;
    ASSERT_NE(texture, nullptr);
    // A missing file still gives a texture, but one without an image, and the material then draws
    // in that texture's flat colour.
    EXPECT_EQ(texture->GetImage() != nullptr, c.loads);
    EXPECT_EQ(HostMaterialRenderer::GetDrawColor(*material), texture->GetColor());
    if (c.loads) {
      // Compared by address while the material still holds the texture, so an equal pointer means
      // a shared object, not a second load.
      EXPECT_EQ(renderer.LoadTexture(name, 0).Get(), texture);  // loaded once
    }
    material->ReleaseUse();
    EXPECT_EQ(record->Entries()[0].texture, nullptr);
  }
  SetFileSystem(previous);
}

// Loads a material by name twice and expects the same object. Unlike textures, a material that
// cannot be loaded has no default: the result is null.
TEST(HostMaterialRendererTest, MaterialFilesAreReadOnceByResourceName) {
  DiskFileSystem files;
  FileSystem* previous = SetFileSystem(&files);
  SoftwareRenderer device;
  HostMaterialRenderer renderer(device);
  const std::string folder = test::TestDataDir() + "/model/";
  auto load = [&renderer](const std::string& path) {
    ResourceName name;
    ResourceNameFromText(name, path.c_str());
    return renderer.LoadMaterial(name);
  };
  // Held for the rest of the test, so the second load can be compared with a live object. Being
  // declared after the renderer, it is also destroyed before it.
  RefPtr<Material> brick = load(folder + "brick.tmat");
  ASSERT_TRUE(brick);
  EXPECT_EQ(brick->GetClass(), renderer.FindClass("ColorMaterial"));
  // The class's first cell holds the colour as consecutive floats; index 0 should read 0.75 and
  // index 2 should read 0.2 from the file.
  const auto* color = static_cast<const float*>(brick->GetCell(0));
  ASSERT_NE(color, nullptr);
  EXPECT_FLOAT_EQ(color[0], 0.75f);
  EXPECT_FLOAT_EQ(color[2], 0.2f);
  EXPECT_EQ(load(folder + "brick.tmat").Get(), brick.Get());

  EXPECT_FALSE(load(folder + "missing.tmat"));
  EXPECT_FALSE(load(folder + "small_bsp.xob"));  // not a material file
  EXPECT_FALSE(load(folder + "lamp.tmat"));      // a class the renderer does not have
  SetFileSystem(previous);
}

TEST(HostMaterialRendererTest, AWaterMaterialNamesTheMaterialItsBodiesDrawFromBelow) {
  DiskFileSystem files;
  FileSystem* previous = SetFileSystem(&files);
  SoftwareRenderer device;
  // Held by pointer so that the test can destroy the renderer before its end and then check that
  // the water class went with it.
  auto renderer = std::make_unique<HostMaterialRenderer>(device);
  MaterialRenderer* previous_renderer = SetMaterialRenderer(renderer.get());
  test::TempDir dir("water");
  // Written first because its path becomes part of the lake material's text.
  const std::string below = dir.Write("below.tmat", "ColorMaterial {\n Color 0 0 0.5 1\n}\n");
  const std::string lake =
      dir.Write("lake.tmat", "WaterMaterial {\n Color 0.1 0.3 0.6 0.8\n UnderwaterMaterial \"" +
                                 below + "\"\n}\n");
  auto load = [&](const std::string& path) {
    ResourceName name;
    ResourceNameFromText(name, path.c_str());
    return renderer->LoadMaterial(name);
  };
  RefPtr<Material> water = load(lake);
  ASSERT_TRUE(water);
  EXPECT_TRUE(IsWaterMaterial(*water));
  {
    WaterBodyGeometry body(nullptr);
    body.SetWaterMaterial({{0, 0, 0}, {1, 1, 1}}, water);
    ASSERT_NE(body.GetMaterialInstance(), nullptr);
    // The body was given the lake material, yet its instance is the one named by
    // UnderwaterMaterial.
    EXPECT_EQ(body.GetMaterialInstance(), load(below).Get());
    // The single use belongs to the body, which has to give it back when the block ends.
    EXPECT_EQ(body.GetMaterialInstance()->GetUseCount(), 1u);
  }
  EXPECT_EQ(load(below)->GetUseCount(), 0u);  // the body's use went with it

  // A script registering water with a material of another class is told so.
  WorldVisualRecord record;
  ResourceName name;
  ResourceNameFromText(name, below.c_str());
  // The file itself loads well; it is refused for its class, ColorMaterial, and the message names
  // both the class and the path.
  const std::string log =
      test::CaptureLog([&] { record.RegisterWaterBodyByName(nullptr, name, true); });
  EXPECT_NE(
      log.find("Invalid material class (ColorMaterial) for water body entity material " + below),
      std::string::npos)
      << log;

  water.Release();  // materials go before the classes they use
  // The global pointer is switched back before the renderer is destroyed, so it never refers to a
  // dead object.
  SetMaterialRenderer(previous_renderer);
  renderer.reset();
  EXPECT_EQ(GetWaterMaterialClass(), nullptr);
  SetFileSystem(previous);
}

}  // namespace
}  // namespace tsr
