#pragma once
// MaterialRenderer: what materials ask of the renderer. The renderer is one installed object
// with two faces: the device (platform/render.h) and this one, which speaks of materials and
// textures. Nothing is installed by default; the host engine installs its renderer at start and
// tests install the recording one.
//
//   RecordingMaterialRenderer renderer;
//   SetMaterialRenderer(&renderer);
//   ... material->AddUse();  // default textures come from `renderer`

#include <atomic>
#include <cstdint>

#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "system/threads/critical_section.h"
#include "visual/device/texture.h"

namespace tsr {

class Material;

// The special texture names: one per object, four per view.
enum class SpecialTextureName : uint32_t { kObject = 0, kView0, kView1, kView2, kView3 };
inline constexpr uint32_t kSpecialTextureNameCount = 5;
// The texture kind whose textures load only while the renderer allows it.
inline constexpr uint32_t kGatedTextureKind = 17;
// Default-texture slots: a kind picks one of these through DefaultTextureSlot.
inline constexpr uint32_t kDefaultTextureSlotCount = 9;
inline constexpr uint32_t kGenericTextureSlot = 0;

// The default-texture slot of a texture kind.
uint32_t DefaultTextureSlot(uint32_t kind);

class MaterialRenderer {
 public:
  virtual ~MaterialRenderer() = default;

  // Held while a material rebuilds its parameters.
  CriticalSection& GetManagerLock() { return manager_lock_; }
  // The frame counter materials stamp their detail requests with.
  virtual uint32_t GetMaterialFrame() const = 0;
  bool AllowsGatedTextures() const { return allow_gated_textures_.load(); }
  void SetAllowGatedTextures(bool allow) { allow_gated_textures_.store(allow); }

  // The default texture of a slot (see DefaultTextureSlot), counted; never null for a slot
  // below kDefaultTextureSlotCount.
  virtual RefPtr<Texture> GetDefaultTexture(uint32_t slot) = 0;
  // What a special name resolves to when nothing better can be had.
  virtual RefPtr<Texture> GetFallbackTexture() = 0;
  virtual const ResourceName& GetSpecialName(SpecialTextureName which) const = 0;
  // The texture of per-view name `view` (0-3) in the current view, or null when no render
  // context or view is current.
  virtual Texture* GetViewTexture(uint32_t view) = 0;
  // Whether the current view's texture may be drawn on object `object_index`.
  virtual bool AcceptsViewTexture(const Texture& texture, int32_t object_index) = 0;

  // A new variant of the material named `name` for `key`, or null.
  virtual RefPtr<Material> CreateVariant(const ResourceName& name, uint32_t key) = 0;
  // The texture `name` of `kind` loaded from its file, or null when it cannot be (the caller
  // keeps the default).
  virtual RefPtr<Texture> LoadTexture(const ResourceName& name, uint32_t kind) = 0;
  // The material of resource `name`, loaded or shared, or null.
  virtual RefPtr<Material> LoadMaterial(const ResourceName& name) = 0;
  // The material of the default class named `name`: made on first use, found again after.
  virtual RefPtr<Material> GetDefaultMaterial(const ResourceName& name) = 0;
  virtual const char* GetDefaultMaterialClassName() const = 0;

 private:
  CriticalSection manager_lock_;
  std::atomic<bool> allow_gated_textures_{false};
};

// The installed material face, or null.
MaterialRenderer* GetMaterialRenderer();
// Installs `renderer` (null removes it) and returns the one it replaces; the caller keeps it
// alive while installed.
MaterialRenderer* SetMaterialRenderer(MaterialRenderer* renderer);

// kSpecialObjectTextureFlag for the per-object name, kSpecialViewTextureFlag for a per-view
// name, else 0 (also without a renderer).
inline constexpr uint32_t kSpecialObjectTextureFlag = 0x100000;
inline constexpr uint32_t kSpecialViewTextureFlag = 0x200000;
uint32_t ClassifyKnownName(const MaterialRenderer* renderer, const ResourceName& name);
// Which per-view name `name` is (0-3), or -1.
int32_t FindViewTextureName(const MaterialRenderer& renderer, const ResourceName& name);

}  // namespace tsr
