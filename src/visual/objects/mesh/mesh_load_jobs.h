#pragma once
// The two load jobs of a model: LoadMeshObjectResource reads the whole model file into a private
// model on a loading thread and exchanges it into the real one in Apply (so the real model's
// contents change only there); LoadMeshLODResource reads one LOD's data block, from the LOD's
// position in the model file, straight into that LOD, which nobody reads until it is marked
// loaded.

#include <cstdint>

#include "entity/resources/resource_loading.h"
#include "system/core/ref_count.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {

class LoadMeshObjectResource : public LoadResource {
  TSR_TYPED_ITEM(LoadMeshObjectResource, LoadResource);

 public:
  LoadMeshObjectResource(RefPtr<MeshObject> mesh, uint16_t load_flags);
  ~LoadMeshObjectResource() override;

  const char* GetName() const override;
  bool LoadFromStream(CInputStream& stream) override;
  // Exchanges the private model's contents into the real one.
  bool Apply() override;
  uint64_t GetLoadedMemorySize() const override { return loaded_.GetMemorySize(); }
  const MeshObject& GetLoadedModel() const { return loaded_; }

 private:
  RefPtr<MeshObject> mesh_;
  MeshObject loaded_;
};

class LoadMeshLODResource : public LoadResource {
  TSR_TYPED_ITEM(LoadMeshLODResource, LoadResource);

 public:
  LoadMeshLODResource(RefPtr<MeshObject> mesh, MeshLOD* lod, uint16_t priority);
  ~LoadMeshLODResource() override;

  const char* GetName() const override;
  // Reads the LOD's block from its file position; the LOD is loaded when this answers true.
  bool LoadFromStream(CInputStream& stream) override;
  // The data is in place once read: nothing left to move.
  bool Apply() override { return true; }
  uint64_t GetLoadedMemorySize() const override { return lod_->MemorySize(); }

 private:
  RefPtr<MeshObject> mesh_;
  MeshLOD* lod_;
};

}  // namespace tsr
