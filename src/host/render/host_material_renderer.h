#pragma once
// HostMaterialRenderer: the material face of the program's software renderer. Its material
// classes are rows: a flat colour, one texture, a two-sided colour and water. Default textures are
// flat colours; textures load from PNG or JPEG files through the engine file system. The
// special names are "$object" and "$view0" to "$view3"; the program has no views, so they
// resolve to the fallback texture.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"
#include "reflection/classes/class_registry.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_renderer.h"

namespace tsr {

// A material class of the host: its parameters are declared from the row.
struct HostMaterialClassRow {
  const char* name;
  bool has_color;
  bool has_texture;
  bool two_sided;
  // The class light gizmos draw with (LightSourceMaterialClass).
  bool light_source = false;
  // The water class: its "UnderwaterMaterial" names the material a water body draws from
  // below the surface.
  bool water = false;
};

// The material class of light gizmos: the gizmo's drawing looks for it by its class hash.
class LightSourceMaterialClass : public MaterialClass {
  TSR_TYPED_ITEM(LightSourceMaterialClass, MaterialClass);

 public:
  explicit LightSourceMaterialClass(const char* name) : MaterialClass(name, nullptr) {}
};

class HostMaterialRenderer : public MaterialRenderer {
 public:
  explicit HostMaterialRenderer(const Renderer& device);
  ~HostMaterialRenderer() override;

  uint32_t GetMaterialFrame() const override { return device_.GetFrameCounter(); }
  RefPtr<Texture> GetDefaultTexture(uint32_t slot) override;
  RefPtr<Texture> GetFallbackTexture() override { return fallback_; }
  const ResourceName& GetSpecialName(SpecialTextureName which) const override;
  Texture* GetViewTexture(uint32_t /*view*/) override { return nullptr; }
  bool AcceptsViewTexture(const Texture& /*texture*/, int32_t /*object_index*/) override {
    return false;
  }
  RefPtr<Material> CreateVariant(const ResourceName& name, uint32_t key) override;
  RefPtr<Texture> LoadTexture(const ResourceName& name, uint32_t kind) override;
  // The material of a material-source file (.tmat, in the container text or binary format)
  // read through the engine file system, loaded once; null when the file is missing, does not
  // read, or holds no material of the host's classes.
  RefPtr<Material> LoadMaterial(const ResourceName& name) override;
  // A colour material: slots whose material does not load are drawn in the default colour.
  RefPtr<Material> GetDefaultMaterial(const ResourceName& name) override;
  const char* GetDefaultMaterialClassName() const override { return "ColorMaterial"; }

  // The class of that row name, or null.
  MaterialClass* FindClass(const char* name) const;
  // A material of class `class_name` loaded from `source`; null for an unknown class.
  RefPtr<Material> MakeMaterial(const char* class_name, const MaterialSource& source,
                                const ResourceName& name);
  // `material` answers LoadMaterial for `name` from now on (a program's own materials).
  void Register(const ResourceName& name, RefPtr<Material> material);
  // The colour a material draws with: its Color parameter, else its first texture's colour.
  static uint32_t GetDrawColor(const Material& material);

 private:
  const Renderer& device_;
  std::vector<std::unique_ptr<MaterialClass>> classes_;
  RefPtr<Texture> defaults_[kDefaultTextureSlotCount];
  RefPtr<Texture> fallback_;
  ResourceName special_names_[kSpecialTextureNameCount];
  std::map<std::string, RefPtr<Texture>> loaded_;
  ClassRegistry material_classes_;  // what material files may name
  std::map<std::string, RefPtr<Material>> materials_;
};

}  // namespace tsr
