#pragma once
// RecordingMaterialRenderer: the material face for tests. Default textures are flat colours, one
// per slot; texture loads are counted and answer what a test put in `loadable`; the special
// names are "$object" and "$view0" to "$view3".

#include <atomic>
#include <map>
#include <string>

#include "visual/materials/material.h"
#include "visual/materials/material_renderer.h"

namespace tsr {

class RecordingMaterialRenderer : public MaterialRenderer {
 public:
  RecordingMaterialRenderer();

  uint32_t GetMaterialFrame() const override { return frame.load(); }
  RefPtr<Texture> GetDefaultTexture(uint32_t slot) override;
  RefPtr<Texture> GetFallbackTexture() override { return fallback_; }
  const ResourceName& GetSpecialName(SpecialTextureName which) const override;
  Texture* GetViewTexture(uint32_t view) override;
  bool AcceptsViewTexture(const Texture& texture, int32_t object_index) override;
  RefPtr<Material> CreateVariant(const ResourceName& name, uint32_t key) override;
  RefPtr<Texture> LoadTexture(const ResourceName& name, uint32_t kind) override;
  RefPtr<Material> LoadMaterial(const ResourceName& name) override;
  RefPtr<Material> GetDefaultMaterial(const ResourceName& name) override;
  const char* GetDefaultMaterialClassName() const override { return "DefaultMaterial"; }

  std::atomic<uint32_t> frame{1};
  std::atomic<uint32_t> texture_loads{0};
  // Paths that load as a texture of their own; others keep the default.
  std::map<std::string, RefPtr<Texture>> loadable;
  // The current view's textures; null means no view is current.
  RefPtr<Texture> view_textures[4];
  int32_t accepted_object = -1;
  uint32_t variants_made = 0;
  // Materials LoadMaterial answers, by path; others do not load.
  std::map<std::string, RefPtr<Material>> materials;
  // The default materials made, by path.
  std::map<std::string, RefPtr<Material>> default_materials;

 private:
  RefPtr<Texture> defaults_[kDefaultTextureSlotCount];
  RefPtr<Texture> fallback_;
  ResourceName special_names_[kSpecialTextureNameCount];
};

}  // namespace tsr
