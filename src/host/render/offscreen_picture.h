#pragma once
// OffscreenPicture: one picture drawn without a display. It owns a software renderer with one
// output of the given size, cleared to a background colour, and installs it as the process's
// renderer (with the host's material renderer when asked) for as long as it lives, so the
// engine's draw paths reach it; the previous ones come back when it goes. The picture programs
// draw through it and write the result as a PNG.
//
//   OffscreenPicture picture(640, 480, 0xFF202428);
//   if (!picture.IsReady()) return 1;
//   SceneRenderer scene(picture.GetRenderer(), pool);
//   ...
//   std::string error;
//   if (!picture.WritePng("out.png", error)) ...

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/software_renderer.h"

namespace tsr {

class HostMaterialRenderer;
class MaterialRenderer;

class OffscreenPicture {
 public:
  enum class Materials { kNone, kHost };

  OffscreenPicture(uint32_t width, uint32_t height, uint32_t background,
                   Materials materials = Materials::kNone);
  ~OffscreenPicture();
  OffscreenPicture(const OffscreenPicture&) = delete;
  OffscreenPicture& operator=(const OffscreenPicture&) = delete;

  // False when the output could not be made; nothing is installed then.
  bool IsReady() const { return ready_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  SoftwareRenderer& GetRenderer() { return renderer_; }
  // The host's material renderer; only with Materials::kHost.
  HostMaterialRenderer& GetMaterials() { return *materials_; }

  // Copies the picture and writes it to `path`; false with `error` set.
  bool WritePng(const char* path, std::string& error);

 private:
  SoftwareRenderer renderer_;
  std::unique_ptr<HostMaterialRenderer> materials_;
  Renderer* previous_renderer_ = nullptr;
  MaterialRenderer* previous_materials_ = nullptr;
  uint32_t width_;
  uint32_t height_;
  bool ready_ = false;
};

}  // namespace tsr
