#pragma once
// SoftwareTexture: a texture in memory, pixels as straight (not premultiplied) 0xAARRGGBB rows.
// DecodeTextureImage makes one from PNG or JPEG file contents, told apart by their signatures.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/widget_render.h"

namespace tsr {

class SoftwareTexture : public WidgetTexture {
 public:
  SoftwareTexture(uint32_t width, uint32_t height, std::vector<uint32_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

  uint32_t GetWidth() const override { return width_; }
  uint32_t GetHeight() const override { return height_; }
  const uint32_t* GetPixels() const { return pixels_.data(); }

  // New pictures for a texture that changes (a video's frames). Each change takes a stamp no
  // other change of any texture had, so renderers that keep a copy know when it is stale.
  void SetPixels(uint32_t width, uint32_t height, std::vector<uint32_t> pixels);
  // 0 until the pixels were changed.
  uint64_t GetChangeStamp() const { return change_stamp_; }

 private:
  uint32_t width_;
  uint32_t height_;
  std::vector<uint32_t> pixels_;
  uint64_t change_stamp_ = 0;
};

// Null for contents that are neither PNG nor JPEG, or that do not decode.
std::unique_ptr<SoftwareTexture> DecodeTextureImage(const uint8_t* data, size_t size);

}  // namespace tsr
