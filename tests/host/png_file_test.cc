/*
 * Writes small pixel copies with WritePngFile and reads them back with libpng, comparing every
 * channel of every pixel. The source is BGRA with padded rows and the decoded image is RGBA with
 * packed rows, so the round trip covers both channel order and stride. A second test covers images
 * and paths that must be refused with a message.
 */
#include "host/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/render_target_copy.h"
#include "support/files/temp_dir.h"

namespace tsr {
namespace {

// Decodes with libpng's simplified reader into straight RGBA rows; empty on failure.
std::vector<uint8_t> DecodeRgba(const std::string& path, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Must be set after the header is read, which fills in the file's own format, and before the
  // size is computed: 5 x 3 pixels at 4 bytes need 60.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means packed rows. This call also releases the read state, so no separate
  // free is needed.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

// A 5 x 3 image whose every byte differs, with a row stride wider than its pixels.
RenderTargetCopy MakeGradient() {
  RenderTargetCopy copy;
  copy.width = 5;
  copy.height = 3;
  // Pixels take 20 bytes of each 24-byte row. The other 4 keep 0xEE, a value no pixel has, so a
  // writer that ignores the stride produces visibly wrong pixels.
  copy.stride = 24;
  copy.pixels.assign(copy.stride * copy.height, 0xEE);
  for (uint32_t y = 0; y < copy.height; ++y) {
    for (uint32_t x = 0; x < copy.width; ++x) {
      uint8_t* p = &copy.pixels[y * copy.stride + x * 4];
      // The channels use separate ranges, so a swap cannot go unnoticed: pixel (4, 2) has blue 42,
      // green 142, red 206 and alpha 175.
      p[0] = static_cast<uint8_t>(10 * x + y);        // blue
      p[1] = static_cast<uint8_t>(100 + 10 * x + y);  // green
      p[2] = static_cast<uint8_t>(200 + x + y);       // red
      // Alpha falls by row, 255, 215, 175, so colours multiplied by alpha on the way would no
      // longer match.
      p[3] = static_cast<uint8_t>(255 - 40 * y);      // alpha
    }
  }
  return copy;
}

TEST(PngFileTest, DecodesToThePixelsOfTheCopy) {
  test::TempDir dir;
  const std::string path = dir.path() + "/gradient.png";
  const RenderTargetCopy copy = MakeGradient();
  std::string error;
  ASSERT_TRUE(WritePngFile(path.c_str(), copy, error)) << error;

  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> rgba = DecodeRgba(path, width, height);
  // A failed decode leaves the sizes at 0 and stops the test here, before the empty pixel vector
  // is indexed.
  ASSERT_EQ(width, copy.width);
  ASSERT_EQ(height, copy.height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const RenderTargetCopy::Bgra expected = *copy.PixelAt(x, y);
      // Decoded rows are packed while PixelAt works on the padded copy: pixel (1, 2) starts at
      // byte 44 here and at byte 52 there.
      const uint8_t* got = &rgba[(y * width + x) * 4];
      EXPECT_EQ(got[0], expected.r) << x << "," << y;
      EXPECT_EQ(got[1], expected.g) << x << "," << y;
      EXPECT_EQ(got[2], expected.b) << x << "," << y;
      EXPECT_EQ(got[3], expected.a) << x << "," << y;
    }
  }
}

TEST(PngFileTest, RefusesEmptyImagesAndUnwritablePathsLeavingNoFile) {
  test::TempDir dir;
  std::string error;
  RenderTargetCopy empty;
  const std::string path = dir.path() + "/empty.png";
  EXPECT_FALSE(WritePngFile(path.c_str(), empty, error));
  EXPECT_FALSE(error.empty());

  RenderTargetCopy short_buffer = MakeGradient();
  // Width, height and stride still describe 72 bytes, so the writer has to check the buffer's real
  // size before it reads rows.
  short_buffer.pixels.resize(10);
  EXPECT_FALSE(WritePngFile(path.c_str(), short_buffer, error));
  EXPECT_FALSE(std::filesystem::exists(path));

  // Emptied because the earlier refusals left a message that would satisfy the last check.
  error.clear();
  const std::string missing_folder = dir.path() + "/no/such/folder.png";
  EXPECT_FALSE(WritePngFile(missing_folder.c_str(), MakeGradient(), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tsr
