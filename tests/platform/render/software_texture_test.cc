/*
 * Checks image decoding with inputs it makes itself: a 16x8 pattern is encoded in memory by libpng
 * or libjpeg, decoded by DecodeTextureImage and compared pixel by pixel. PNG has to come back
 * exactly, JPEG within a small tolerance. The refusal tests pass other contents and files cut
 * short, which must give null.
 */
#include "platform/render/software_texture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace tsr {
namespace {

constexpr uint32_t kWidth = 16;
constexpr uint32_t kHeight = 8;

// Two 8x8 blocks of flat colour (JPEG keeps flat blocks nearly exact) with a varying alpha for
// PNG.
std::vector<uint32_t> SourcePixels(bool with_alpha) {
  std::vector<uint32_t> pixels(kWidth * kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // Alpha runs from 0 at the first pixel to 0x10 * 7 + 15 = 0x7F at the last, different for
      // each pixel, so swapped or shifted pixels show up. JPEG stores no alpha, so its source is
      // opaque.
      const uint32_t alpha = with_alpha ? 0x10 * y + x : 0xFF;
      pixels[y * kWidth + x] = alpha << 24 | (x < 8 ? 0xC03010u : 0x20A0F0u);
    }
  }
  return pixels;
}

std::vector<uint8_t> WritePng(const std::vector<uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  // The pixels are 0xAARRGGBB words, which lie in memory as B, G, R, A on a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // Without a buffer the call only reports the size needed. The second call writes the file and
  // sets size to the bytes really used, hence the resize after it. A row stride of 0 means tightly
  // packed rows.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> WriteJpeg(const std::vector<uint32_t>& pixels) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer with malloc and leaves it to the caller, who must free it.
  // Pointer and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRA;
  // Reads in_color_space, so it comes after that is set, and it resets quality and sampling, so
  // those are set afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Full-resolution colour, so the edge between the blocks stays sharp.
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = 1;
    info.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < kHeight) {
    JSAMPROW row = const_cast<JSAMPROW>(
        reinterpret_cast<const JSAMPLE*>(pixels.data() + info.next_scanline * kWidth));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// Gives the largest difference among the four 8-bit channels, alpha included: 0xFF102030 against
// 0xFF132030 gives 3.
int ChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

TEST(SoftwareTextureTest, DecodesPngAndJpegByContent) {
  struct Case {
    const char* name;
    bool png;
    int tolerance;
  };
  for (const Case& c : {Case{"png", true, 0}, Case{"jpeg", false, 3}}) {
    const std::vector<uint32_t> source = SourcePixels(c.png);
    const std::vector<uint8_t> bytes = c.png ? WritePng(source) : WriteJpeg(source);
    std::unique_ptr<SoftwareTexture> texture = DecodeTextureImage(bytes.data(), bytes.size());
    ASSERT_NE(texture, nullptr) << c.name;
    ASSERT_EQ(texture->GetWidth(), kWidth);
    ASSERT_EQ(texture->GetHeight(), kHeight);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
      ASSERT_LE(ChannelDifference(texture->GetPixels()[i], source[i]), c.tolerance)
          << c.name << " pixel " << i;
    }
  }
}

TEST(SoftwareTextureTest, RefusesOtherAndDamagedContents) {
  const std::vector<uint8_t> png = WritePng(SourcePixels(true));
  const std::vector<uint8_t> jpeg = WriteJpeg(SourcePixels(false));
  const uint8_t text[] = "GIF89a not a texture";
  EXPECT_EQ(DecodeTextureImage(text, sizeof text), nullptr);
  EXPECT_EQ(DecodeTextureImage(nullptr, 0), nullptr);
  EXPECT_EQ(DecodeTextureImage(png.data(), png.size() / 2), nullptr);
  EXPECT_EQ(DecodeTextureImage(jpeg.data(), 20), nullptr);
}

// A file cut short (a download or a copy that stopped) must not pass for a whole picture with
// its missing rows filled in.
TEST(SoftwareTextureTest, RefusesFilesCutAfterTheirHeaders) {
  const std::vector<uint8_t> png = WritePng(SourcePixels(true));
  const std::vector<uint8_t> jpeg = WriteJpeg(SourcePixels(false));
  for (const auto* bytes : {&png, &jpeg}) {
    const size_t size = bytes->size();
    // A PNG ends in a 12-byte IEND chunk, so size - 12 removes just that and leaves the pixel data
    // whole; for the JPEG, size - 2 drops the two-byte end marker.
    for (size_t cut : {size - 1, size - 2, size - 12, (size * 3) / 4}) {
      EXPECT_EQ(DecodeTextureImage(bytes->data(), cut), nullptr)
          << (bytes == &png ? "png" : "jpeg") << " cut to " << cut << " of " << size;
    }
  }
}

}  // namespace
}  // namespace tsr
