/*
 * Carries out a model's two background reads, of the whole file and of one LOD. Each job holds a
 * reference to the model, which keeps the name and the target alive while it runs, and each
 * destructor calls Detach before its members go.
 */
#include "visual/objects/mesh/mesh_load_jobs.h"

#include <utility>

#include "visual/objects/mesh/xob_loader.h"

namespace tsr {

// The base is initialised before `mesh_`, so mesh.Get() still sees the pointer before it is moved
// away.
LoadMeshObjectResource::LoadMeshObjectResource(RefPtr<MeshObject> mesh, uint16_t load_flags)
    : LoadResource(mesh.Get(), 0), mesh_(std::move(mesh)) {
  loadFlags = load_flags;
  loaded_.ResetData();
  loaded_.SetResourceName(mesh_->GetName());
}

LoadMeshObjectResource::~LoadMeshObjectResource() {
  // The loading thread may still be filling the private model.
  Detach();
  loaded_.Unload();
}

const char* LoadMeshObjectResource::GetName() const {
  return ResourceName::GetPath(mesh_->GetName()).c_str();
}

bool LoadMeshObjectResource::LoadFromStream(CInputStream& stream) {
  return loaded_.LoadFromStream(stream, loadFlags);
}

bool LoadMeshObjectResource::Apply() {
  if (GetLoadState() != State::kSucceeded) return false;
  // The old contents move into `loaded_` and go with the job.
  mesh_->SwapContents(loaded_);
  return true;
}

LoadMeshLODResource::LoadMeshLODResource(RefPtr<MeshObject> mesh, MeshLOD* lod, uint16_t priority)
    : LoadResource(lod, priority), mesh_(std::move(mesh)), lod_(lod) {}

LoadMeshLODResource::~LoadMeshLODResource() {
  Detach();
}

const char* LoadMeshLODResource::GetName() const {
  return ResourceName::GetPath(mesh_->GetName()).c_str();
}

bool LoadMeshLODResource::LoadFromStream(CInputStream& stream) {
  stream.Seek(lod_->dataPosition);
  return XobLoader::ReadLOD(*mesh_, *lod_, stream);
}

}  // namespace tsr
