/*
 * Puts a software renderer in place as the process's renderer for one picture and restores the
 * former one on destruction. Since each picture remembers what it replaced, overlapping pictures
 * must be destroyed in reverse order of creation.
 */
#include "host/render/offscreen_picture.h"

#include "host/png_file.h"
#include "host/render/host_material_renderer.h"
#include "platform/render_target_copy.h"
#include "visual/materials/material_renderer.h"

namespace tsr {

OffscreenPicture::OffscreenPicture(uint32_t width, uint32_t height, uint32_t background,
                                   Materials materials)
    : width_(width), height_(height) {
  if (!renderer_.AddOutput(width, height) || !renderer_.SetRenderTarget(0, kBackBufferTarget)) {
    return;
  }
  renderer_.currentWidth = width;
  renderer_.currentHeight = height;
  if (materials == Materials::kHost) {
    materials_ = std::make_unique<HostMaterialRenderer>(renderer_);
    previous_materials_ = SetMaterialRenderer(materials_.get());
  }
  previous_renderer_ = SetRenderer(&renderer_);
  renderer_.AdvanceFrame();
  renderer_.Clear(0, kClearColor | kClearDepth, &background, nullptr);
  ready_ = true;
}

OffscreenPicture::~OffscreenPicture() {
  // After a failed setup nothing was installed and the saved pointers are still null, so restoring
  // them would remove the renderer that is in use.
  if (!ready_) return;
  SetRenderer(previous_renderer_);
  if (materials_ != nullptr) SetMaterialRenderer(previous_materials_);
}

bool OffscreenPicture::WritePng(const char* path, std::string& error) {
  // The copy is a separate object, null on failure, and the PNG is written from it.
  std::unique_ptr<RenderTargetCopy> copy = renderer_.CopyRenderTarget(true);
  if (copy == nullptr) {
    error = "the picture could not be copied";
    return false;
  }
  return WritePngFile(path, *copy, error);
}

}  // namespace tsr
