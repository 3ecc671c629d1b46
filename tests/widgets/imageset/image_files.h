#pragma once
// Image sets and textures on disk for the image tests: the container fixtures under
// "$tests:widgets/", atlas PNGs the test writes under "$tex:", a file texture manager as the
// engine's resource manager, and a widget manager holding the widget module's classes as the
// start-up walk makes them.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "system/io/disk_file_system.h"
#include "system/resources/resource_name.h"
#include "widgets/imageset/file_texture_manager.h"
#include "widgets/imageset/image_set_loader.h"
#include "widgets/manager/widget_manager.h"

namespace tsr::test {

// Writes straight (not premultiplied) 0xAARRGGBB pixels as a PNG file.
inline void WriteArgbPng(const std::string& path, int width, int height,
                         const std::vector<uint32_t>& pixels) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[y * width + x];
      const uint32_t a = p >> 24;
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      const uint32_t word =
          a << 24 | pre(p >> 16 & 0xFF) << 16 | pre(p >> 8 & 0xFF) << 8 | pre(p & 0xFF);
      std::memcpy(data + y * stride + x * 4, &word, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

// The 8x4 atlas: its left 4x4 quarter has the columns red, green, blue and white; the right
// half is yellow.
inline std::vector<uint32_t> AtlasPixels() {
  const uint32_t columns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::vector<uint32_t> pixels(8 * 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = x < 4 ? columns[x] : 0xFFFFFF00;
  }
  return pixels;
}

inline ResourceName PathName(const char* path) {
  ResourceName name;
  ResourceNameFromTextUnregistered(name, path);
  return name;
}

class ImageFilesTest : public testing::Test {
 protected:
  ImageFilesTest() {
    ReleaseImageSetCache();
    files_.AddRoot("tests", test::TestDataDir());
    files_.AddRoot("tex", dir_.path());
    previous_files_ = SetFileSystem(&files_);
    previous_manager_ = GetResourceManager();
    SetResourceManager(&textures_);
    WriteArgbPng(dir_.path() + "/atlas.tdds", 8, 4, AtlasPixels());
    WriteArgbPng(dir_.path() + "/atlas_64.tdds", 64, 32, std::vector<uint32_t>(64 * 32, ~0u));
    WriteArgbPng(dir_.path() + "/atlas_128.tdds", 128, 64, std::vector<uint32_t>(128 * 64, ~0u));
    for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
      if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
      descriptors_.emplace_back(r->CreateClass());
      manager_.GetWidgetClasses()->AddClass(descriptors_.back().get());
      descriptors_.back()->RegisterVariables(manager_.GetWidgetClasses(), nullptr);
    }
  }
  ~ImageFilesTest() override {
    ReleaseImageSetCache();
    SetResourceManager(previous_manager_);
    SetFileSystem(previous_files_);
  }

  TempDir dir_;
  DiskFileSystem files_;
  FileSystem* previous_files_ = nullptr;
  FileTextureManager textures_;
  ResourceManager* previous_manager_ = nullptr;
  // The manager goes first: its registry only points at the descriptors.
  std::vector<std::unique_ptr<BaseClass>> descriptors_;
  WidgetManager manager_;
};

}  // namespace tsr::test
