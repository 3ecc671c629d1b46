#include "platform/render/software_texture.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

namespace tsr {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Larger images are refused rather than trusted to fit in memory.
constexpr uint32_t kMaxTextureSide = 16384;

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Whether the chunks after the signature reach a whole IEND chunk. libpng stops reading once it
// has the rows, so a file cut inside its last chunks would otherwise decode as complete.
bool PngReachesItsEnd(const uint8_t* data, size_t size) {
  constexpr size_t kChunkFrame = 12;  // length, type and CRC
  size_t at = sizeof kPngSignature;
  while (size - at >= kChunkFrame) {
    const uint32_t length = BigEndian32(data + at);
    if (length > 0x7FFFFFFFu || size - at - kChunkFrame < length) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += kChunkFrame + length;
  }
  return false;
}

std::unique_ptr<SoftwareTexture> DecodePng(const uint8_t* data, size_t size) {
  if (!PngReachesItsEnd(data, size)) return nullptr;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
  if (image.width == 0 || image.height == 0 || image.width > kMaxTextureSide ||
      image.height > kMaxTextureSide) {
    png_image_free(&image);
    return nullptr;
  }
  // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return std::make_unique<SoftwareTexture>(image.width, image.height, std::move(pixels));
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg answers an input that ends early with a warning and a made-up end marker, then fills
// the missing rows with grey: that is a failed decode here, not a picture.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnJpegError(info);
}

void IgnoreJpegMessage(j_common_ptr) {}

// Everything with a destructor lives outside the function that may long-jump.
bool DecodeJpegInto(const uint8_t* data, size_t size, jpeg_decompress_struct& info,
                    std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) {
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.emit_message = OnJpegMessage;
  error.manager.output_message = IgnoreJpegMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  width = info.output_width;
  height = info.output_height;
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  pixels.resize(static_cast<size_t>(width) * height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() +
                                              static_cast<size_t>(info.output_scanline) * width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::unique_ptr<SoftwareTexture> DecodeJpeg(const uint8_t* data, size_t size) {
  jpeg_decompress_struct info;
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  if (!DecodeJpegInto(data, size, info, pixels, width, height)) return nullptr;
  return std::make_unique<SoftwareTexture>(width, height, std::move(pixels));
}

}  // namespace

void SoftwareTexture::SetPixels(uint32_t width, uint32_t height, std::vector<uint32_t> pixels) {
  static std::atomic<uint64_t> last_stamp{0};
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  change_stamp_ = last_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::unique_ptr<SoftwareTexture> DecodeTextureImage(const uint8_t* data, size_t size) {
  if (data == nullptr) return nullptr;
  if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
    return DecodePng(data, size);
  }
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return DecodeJpeg(data, size);
  }
  return nullptr;
}

}  // namespace tsr
