/*
 * Answers material requests from tables that a test fills, and counts texture loads and variants.
 * The constructor makes the default textures, the fallback and the special names once, and later
 * calls hand out those same objects. Materials made here are constructed with a pointer to this
 * object, so it should outlive them.
 */
#include "visual/materials/recording_material_renderer.h"

#include "visual/materials/material.h"

namespace tsr {

RecordingMaterialRenderer::RecordingMaterialRenderer() {
  for (uint32_t slot = 0; slot < kDefaultTextureSlotCount; ++slot) {
    // The slot sits in the low bits of the colour: slot 5 gives 0xFF000005, so each default can be
    // told apart.
    defaults_[slot] = RefPtr<Texture>(new Texture(ResourceName(), slot, 0xFF000000u | slot));
  }
  fallback_ = RefPtr<Texture>(new Texture(ResourceName(), 0, 0xFFFF00FFu));
  const char* names[kSpecialTextureNameCount] = {"$object", "$view0", "$view1", "$view2", "$view3"};
  for (uint32_t i = 0; i < kSpecialTextureNameCount; ++i) {
    ResourceNameFromText(special_names_[i], names[i]);
  }
}

RefPtr<Texture> RecordingMaterialRenderer::GetDefaultTexture(uint32_t slot) {
  return slot < kDefaultTextureSlotCount ? defaults_[slot] : defaults_[kGenericTextureSlot];
}

const ResourceName& RecordingMaterialRenderer::GetSpecialName(SpecialTextureName which) const {
  // The remainder keeps an out-of-range value inside the array; 5 wraps to 0, the object name.
  return special_names_[static_cast<uint32_t>(which) % kSpecialTextureNameCount];
}

Texture* RecordingMaterialRenderer::GetViewTexture(uint32_t view) {
  return view < 4 ? view_textures[view].Get() : nullptr;
}

bool RecordingMaterialRenderer::AcceptsViewTexture(const Texture& /*texture*/,
                                                   int32_t object_index) {
  return object_index == accepted_object;
}

RefPtr<Material> RecordingMaterialRenderer::CreateVariant(const ResourceName& name,
                                                          uint32_t /*key*/) {
  ++variants_made;
  return RefPtr<Material>(new Material(this, nullptr, name));
}

RefPtr<Texture> RecordingMaterialRenderer::LoadTexture(const ResourceName& name,
                                                       uint32_t /*kind*/) {
  // Counted before the lookup, so loads that find nothing count as well.
  texture_loads.fetch_add(1);
  auto found = loadable.find(ResourceName::GetPath(name).c_str());
  return found != loadable.end() ? found->second : nullptr;
}

RefPtr<Material> RecordingMaterialRenderer::LoadMaterial(const ResourceName& name) {
  auto found = materials.find(name ? ResourceName::GetPath(name).c_str() : "");
  return found != materials.end() ? found->second : nullptr;
}

RefPtr<Material> RecordingMaterialRenderer::GetDefaultMaterial(const ResourceName& name) {
  // The reference is to the map's own entry, which starts null for a new path, so the assignment
  // below also stores the material for later calls. A null name uses the empty key.
  RefPtr<Material>& made = default_materials[name ? ResourceName::GetPath(name).c_str() : ""];
  if (!made) made = RefPtr<Material>(new Material(this, nullptr, name));
  return made;
}

}  // namespace tsr
