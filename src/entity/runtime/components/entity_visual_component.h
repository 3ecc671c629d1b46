#pragma once
// EntityVisualComponent: the visual slot of an entity. It owns the visual a
// visual object made for the entity and gives it the identity of an entity
// component, so that component searches find it in its slot.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "entity/runtime/components/entity_component.h"
#include "entity/runtime/components/entity_visual.h"

namespace tsr {

class EntityVisualComponent : public EntityComponent {
  TSR_TYPED_BASE(EntityVisualComponent, EntityComponent);

 public:
  uint32_t GetTypeKey() const override { return kClassHash; }
  CStr GetClassName() const override { return kClassName; }
  uint32_t GetSize() const override { return sizeof(EntityVisualComponent); }
  void GetClassHashes(uint64_t* out) const override {
    for (size_t i = 0; i < kClassHashes.size(); ++i) out[i] = kClassHashes[i];
  }
  uint32_t GetDepth() const override { return static_cast<uint32_t>(kClassHashes.size()); }

  static constexpr uint32_t kVObjectComponentHash = ClassHash("VObjectComponent");
  static constexpr uint32_t kMeshObjectComponentHash = ClassHash("MeshObjectComponent");
  static constexpr uint32_t kParticleEffectComponentHash = ClassHash("ParticleEffectComponent");
  // What a visual object that is a mesh answers IsA for.
  static constexpr uint32_t kMeshObjectHash = ClassHash("MeshObject");

  explicit EntityVisualComponent(std::unique_ptr<EntityVisual> visual)
      : visual_(std::move(visual)) {}

  // Also a VObjectComponent, and a MeshObjectComponent when it shows a mesh.
  bool IsA(uint64_t class_hash) const override;

  EntityVisual* Get() const { return visual_.get(); }
  // The mesh shown, or null when the visual is not a mesh's.
  EntityVisualObject* GetMeshObject() const;

  void OnDetach(Entity* entity) override;
  // Gives back the visual's holds, then deletes this slot.
  void Destroy() override;

 private:
  std::unique_ptr<EntityVisual> visual_;
};

}  // namespace tsr
