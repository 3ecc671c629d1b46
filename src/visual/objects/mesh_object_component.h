#pragma once
// MeshObjectComponent: the visual component of a mesh. Its bounds are the mesh's bounds and
// lines are traced against the mesh's triangles.

#include <cstdint>

#include "system/core/ref_count.h"
#include "visual/objects/mesh_object.h"
#include "visual/objects/vobject_component.h"

namespace tsr {

class MeshObjectComponent : public VObjectComponent {
 public:
  MeshObjectComponent(RefPtr<MeshObject> mesh, RefPtr<VObjectComponentData> data);

  // The mesh shown, or null (after Destroy).
  MeshObject* GetMeshObject() const;

  void GetLocalBounds(Aabb& out) const override;
  // The line (in the mesh's space) against the mesh, when it can be traced; a hit counts only
  // when it is nearer than the one `hit` already holds.
  bool TraceAgainst(const Entity* entity, const VisualTrace& trace, TraceLineResult& hit,
                    uint32_t extra) override;
};

}  // namespace tsr
