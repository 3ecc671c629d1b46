/*
 * Answers bounds and line queries for a component by passing them to the mesh that its base class
 * holds. Both go through GetMeshObject and handle a null mesh.
 */
#include "visual/objects/mesh_object_component.h"

#include <utility>

namespace tsr {

MeshObjectComponent::MeshObjectComponent(RefPtr<MeshObject> mesh, RefPtr<VObjectComponentData> data)
    : VObjectComponent(RefPtr<VObject>(mesh), std::move(data)) {}

MeshObject* MeshObjectComponent::GetMeshObject() const {
  // Made only from a mesh, so the object is one or null.
  return static_cast<MeshObject*>(GetObject());
}

void MeshObjectComponent::GetLocalBounds(Aabb& out) const {
  const MeshObject* mesh = GetMeshObject();
  if (mesh == nullptr) {
    VObjectComponent::GetLocalBounds(out);
    return;
  }
  out = mesh->GetBounds();
}

bool MeshObjectComponent::TraceAgainst(const Entity* entity, const VisualTrace& trace,
                                       TraceLineResult& hit, uint32_t extra) {
  const MeshObject* mesh = GetMeshObject();
  if (mesh == nullptr || !mesh->CanTrace()) return false;
  // Traced into a separate result, so a farther meeting leaves the caller's hit unchanged.
  TraceLineResult found;
  // Ties keep the earlier hit: 0.5 against a held 0.5 returns false.
  if (!mesh->TraceLine(entity, trace.start, trace.end, found) || found.fraction >= hit.fraction) {
    return false;
  }
  hit = found;
  return true;
}

}  // namespace tsr
