/*
 * Connects a world's visual record with its water bodies. Registration by name loads and checks
 * the material, then hands over to RegisterWaterBody, which drops the entity's old body, measures
 * the mesh, builds a plane or geometry body, lowers the terrain under it and gives it to the
 * registry.
 */
#include "visual/world/world_visual_record.h"

#include <utility>

#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/entity_world.h"
#include "system/log/log.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_renderer.h"
#include "visual/objects/mesh/mesh_lod.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/world/water_body.h"

namespace tsr {
namespace {

// Terrain cells under water are drawn down to this height.
constexpr float kWaterCellValue = 0.1f;

// The mesh a water body can be made from: one level of detail with one geometry.
bool IsWaterMesh(const EntityVisual* visual) {
  const auto* mesh =
      visual != nullptr ? static_cast<const MeshObject*>(visual->GetShownMesh()) : nullptr;
  // The count of levels is tested before level 0 is read.
  return mesh != nullptr && mesh->GetLODCount() == 1 && mesh->GetLOD(0)->GetGeomCount() == 1;
}

}  // namespace

WorldVisualRecord::WorldVisualRecord() = default;
WorldVisualRecord::~WorldVisualRecord() = default;

void WorldVisualRecord::RegisterWaterBody(Entity* entity, RefPtr<Material> material,
                                          bool as_plane) {
  if (entity == nullptr) return;
  // Comes before the checks on material and mesh, so a call that fails them still works as a
  // removal.
  water.Remove(entity);
  if (!material) return;
  const EntityVisual* visual = entity->GetVisualComponent();
  if (!IsWaterMesh(visual)) return;
  const Aabb bounds =
      visual->GetWorldBounds(entity, entity->GetWorldTransform().matrix, visual->GetFlags());
  std::unique_ptr<WaterBodyBase> body;
  if (as_plane) {
    body = std::make_unique<WaterBodyPlane>(entity);
  } else {
    body = std::make_unique<WaterBodyGeometry>(entity);
  }
  // The material and bounds are set before water.Add, whose grid insertion reads the body's
  // bounds.
  body->SetWaterMaterial(bounds, std::move(material));
  // Visits the tiles without a test for overlap here; ClampWaterCells gets the bounds.
  // RemoveWaterBody leaves the cells as they are.
  for (const std::unique_ptr<TerrainTile>& tile : terrain_tiles) {
    ClampWaterCells(*tile, bounds, kWaterCellValue);
  }
  water.Add(std::move(body));
}

void WorldVisualRecord::RegisterWaterBodyByName(Entity* entity, const ResourceName& material_name,
                                                bool as_plane) {
  MaterialRenderer* renderer = GetMaterialRenderer();
  // Without a renderer the material is null too; it skips the class check and reaches
  // RegisterWaterBody, which then just removes the old body.
  RefPtr<Material> material = renderer != nullptr ? renderer->LoadMaterial(material_name) : nullptr;
  if (material && !IsWaterMaterial(*material)) {
    const MaterialClass* material_class = material->GetClass();
    LogPrintf(ERROR, MATERIAL, "Invalid material class (%s) for water body entity material %s",
              material_class != nullptr ? material_class->GetName() : "",
              ResourceName::GetPath(material_name).c_str());
    // Returns before RegisterWaterBody, so the entity keeps the body it had.
    return;
  }
  RegisterWaterBody(entity, std::move(material), as_plane);
}

void WorldVisualRecord::RemoveWaterBody(const Entity* entity) {
  water.Remove(entity);
}

WorldVisualRecord* GetWorldVisualRecord(EntityWorld* world) {
  if (world == nullptr) return nullptr;
  // The cast is unchecked: the world's visual slot must hold a WorldVisualRecord or be empty, and
  // an empty slot stays null.
  return static_cast<WorldVisualRecord*>(world->GetVisualWorld());
}

}  // namespace tsr
