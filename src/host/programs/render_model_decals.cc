// The decal scene: a cube and the skinned arm (bent at its elbow) stand over a gently rolling
// terrain patch. Projectors are placed on the faces of both from hits, half on each, and cut
// into decals by the mesh's decal pass; the arm's decals follow its pose. A track of 200 points
// winds over the terrain in an S and is finished with a cap. Everything is drawn through Render,
// the decal renderer's commands and the scene renderer.

#include "host/programs/render_model_decals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "host/programs/render_model_scene.h"
#include "host/render/host_material_renderer.h"
#include "host/render/host_render_view.h"
#include "host/render/offscreen_picture.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "system/io/stream.h"
#include "visual/decals/decal_drawing.h"
#include "visual/decals/decal_pool.h"
#include "visual/decals/geometry/decal_placement.h"
#include "visual/decals/tracks/track_decal.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/materials/material.h"
#include "visual/materials/material_source.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/draw/mesh_draw.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/render/decal_renderer.h"
#include "visual/world/world_visual_record.h"

namespace tsr {
namespace {

// Builds a small world, cuts decals into it and draws one frame of it to a PNG. RenderDecalScene
// runs the steps in a fixed order: decal pool, materials, models, entities, the arm's pose,
// terrain, projectors and track, then the view's lists and the picture. The decal pool is global,
// and the visual record holds the terrain and the decal lock that the helpers and the draw share.
// Teardown goes the other way: entities and their world, then the models, then the previous decal
// pool.
constexpr uint32_t kBackground = 0xFF202428;
constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 500;
// The terrain patch: cells of 1 unit, heights in steps of 0.02.
constexpr uint32_t kTerrainCells = 48;
constexpr float kHeightStep = 0.02f;
// The corner of the patch with the lowest x and z. With 48 cells of 1 unit the patch covers x from
// -24 to 24 and z from -6 to 42, and the track has to stay inside that.
const Vector3 kTerrainOrigin{-24.0f, -2.0f, -6.0f};
constexpr uint32_t kTrackPoints = 200;
constexpr float kDecalSize = 0.45f;

// A world with a visual record (decal lock, bookkeeping and terrain) whose entities need no
// linking. Entities deleted while in it are destroyed with it.
class DecalSceneWorld final : public WorldBookkeeping {
 public:
  // The record is set here because Record() dereferences it without a test.
  DecalSceneWorld() : WorldBookkeeping("decals") {
    SetVisualWorld(std::make_unique<WorldVisualRecord>());
  }
  ~DecalSceneWorld() override {
    // Destroying an entity can put more on the queue, so this repeats until it stays empty. The
    // queue is moved out and replaced by a new one first, so additions do not disturb the array
    // being walked.
    while (!delete_queue.IsEmpty()) {
      GenericArray<Entity*> queued = std::move(delete_queue);
      delete_queue = GenericArray<Entity*>();
      for (Entity* entity : queued) {
        entity->SetFlags(Entity::DESTROYING, false);
        entity->DestroyComponentsAndChildren();
        delete entity;
      }
    }
  }
  void LinkEntity(Entity* /*entity*/) override {}
  void UnlinkEntity(Entity* /*entity*/) override {}
  void UpdateEntityLink(Entity* /*entity*/) override {}
  void OnEntityDeleted(Entity* /*entity*/) override {}
  WorldVisualRecord& Record() { return *GetWorldVisualRecord(this); }
};

RefPtr<Material> Colour(HostMaterialRenderer& materials, const char* path, const float (&rgba)[4]) {
  MaterialClass* color_class = materials.FindClass("ColorMaterial");
  RefPtr<MaterialSource> source(new MaterialSource(color_class));
  *source->GetWritableValue<VariableType::kColor>(color_class->FindVariable("Color")) = {
      rgba[0], rgba[1], rgba[2], rgba[3]};
  ResourceName name;
  ResourceNameFromText(name, path);
  RefPtr<Material> material = materials.MakeMaterial("ColorMaterial", *source, name);
  // Registering under the path lets code that knows just the name find the material. The caller
  // also gets a reference and may drop it.
  materials.Register(name, material);
  return material;
}

// The sample cube without its bones: a plain model, as a crate would be.
XobModelSource DecalCube() {
  XobModelSource model = MakeCubeXob();
  model.bones.clear();
  return model;
}

// The entity is allocated here and released by Delete, after which the world destroys it. A null
// mesh gives an entity with a transform and no visual object, which is how the terrain's entity is
// made.
Entity* Place(DecalSceneWorld& world, MeshObject* mesh, const Vector3& at) {
  auto* entity = new Entity();
  entity->SetWorld(&world);
  Matrix34 m;
  m.SetIdentity();
  m.position = at;
  if (mesh != nullptr) entity->SetVObject(mesh, mesh->GetDefaultComponentData(), 0);
  entity->SetWorldTransformFromMatrix(m, false);
  return entity;
}

// Hit `i` of `count` on the cube's front (-z) and top faces, or on the arm's front face.
struct Hit {
  Vector3 point;
  Vector3 normal;
};
Hit CubeHit(uint32_t i) {
  // Hits are in the model's own space and walk a 3 by 3 grid with steps of 0.6, nine on the front
  // and then nine on top. Hit 13 has u = 0, v = 0 and 13 / 9 = 1, so it is the middle of the top.
  // From hit 18 on the places repeat.
  const float u = -0.6f + 0.6f * static_cast<float>(i % 3);
  const float v = -0.6f + 0.6f * static_cast<float>((i / 3) % 3);
  if ((i / 9) % 2 == 0) return {{u, v, -1.0f}, {0, 0, -1}};
  return {{u, 1.0f, v}, {0, 1, 0}};
}
Hit ArmHit(uint32_t i) {
  // Along the arm from the shoulder to past the elbow.
  const float x = 0.3f + 0.45f * static_cast<float>(i % 6);
  return {{x, 0.0f, -0.25f}, {0, 0, -1}};
}

// Answers how many projectors made a decal.
uint32_t PlaceDecals(MeshObject& mesh, Entity* entity, uint32_t count, Hit (*hit)(uint32_t),
                     Material* material) {
  uint32_t made = 0;
  // Relies on the entity having been placed with this same mesh, since the cast is not checked.
  auto* component = static_cast<MeshObjectComponent*>(entity->GetVisualComponent());
  for (uint32_t i = 0; i < count; ++i) {
    const Hit h = hit(i);
    DecalProjector projector;
    PlaceDecalProjector(h.point, h.normal, kDecalSize, material, entity, projector);
    // A null answer means this projector made no decal. It is left out of the count and the loop
    // goes on with the next hit.
    if (mesh.BuildDecalGeometry(projector, *component) != nullptr) ++made;
  }
  return made;
}

// Rolling heights over the patch.
void MakeTerrain(WorldVisualRecord& record, Entity* terrain_entity) {
  auto field = std::make_unique<TerrainHeightField>();
  // Samples sit on the cell corners, so 48 cells need 49 samples a side, 2401 in all. The loops
  // below therefore run up to and including kTerrainCells.
  field->Reset(kTerrainCells + 1, kTerrainCells + 1, 1.0f, 0);
  field->height_scale = kHeightStep;
  for (uint32_t r = 0; r <= kTerrainCells; ++r) {
    for (uint32_t c = 0; c <= kTerrainCells; ++c) {
      // Stays between 15 and 65 steps, so the cast to an unsigned 16-bit value cannot go negative
      // or overflow; it drops the fraction. In steps of 0.02 that is 0.3 to 1.3 units above the
      // origin.
      const float h = 40.0f + 25.0f * std::sin(0.25f * static_cast<float>(c)) *
                                  std::cos(0.2f * static_cast<float>(r));
      field->heights[r * (kTerrainCells + 1) + c] = static_cast<uint16_t>(h);
    }
  }
  // The record owns the field from here on and `field` is empty, so later code reads the heights
  // through the record. This comes before the terrain is attached.
  record.height_field = std::move(field);
  record.AttachTerrain(terrain_entity);
}

// The patch's surface in world space, two triangles per cell.
std::vector<Vector3> TerrainTriangles(const TerrainHeightField& field) {
  std::vector<Vector3> points;
  auto at = [&](uint32_t c, uint32_t r) {
    return kTerrainOrigin + Vector3{static_cast<float>(c) * field.cell_size,
                                    field.WorldHeightAt(c, r),
                                    static_cast<float>(r) * field.cell_size};
  };
  // Adding 1 on the left avoids the wrap that height - 1 would give for an empty field. For 49
  // samples this makes 48 rows of 48 cells, so 4608 triangles.
  for (uint32_t r = 0; r + 1 < field.height; ++r) {
    for (uint32_t c = 0; c + 1 < field.width; ++c) {
      points.insert(points.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1)});
      // Shares the diagonal from (c, r) to (c + 1, r + 1) with the first triangle and winds the
      // same way.
      points.insert(points.end(), {at(c, r), at(c + 1, r + 1), at(c, r + 1)});
    }
  }
  return points;
}

// The terrain's surface height at world (x, z), from the cell's nearest sample.
Vector3 OnTerrain(const TerrainHeightField& field, float x, float z) {
  // Clamped before the cast, because converting a negative float to an unsigned integer is
  // undefined. World x = -2 gives sample 22. Distance and sample index match only because cells
  // are 1 unit wide; another cell size would need a division here.
  const auto c = static_cast<uint32_t>(
      std::clamp(x - kTerrainOrigin.x, 0.0f, static_cast<float>(field.width - 1)));
  const auto r = static_cast<uint32_t>(
      std::clamp(z - kTerrainOrigin.z, 0.0f, static_cast<float>(field.height - 1)));
  return {x, kTerrainOrigin.y + field.WorldHeightAt(c, r), z};
}

// An S over the patch: 200 points, finished with a cap. Answers the points taken.
uint32_t LayTrack(Entity* terrain_entity, const TerrainHeightField& field, Material* material) {
  auto s_curve = [&](uint32_t i) {
    // Divides by one less than the count so that t reaches exactly 1 at the last point. At t =
    // 0.25 the point is x = 5, z = 10.5; over the whole track x stays within -9 to 5 and z within
    // 4 to 30.
    const float t = static_cast<float>(i) / static_cast<float>(kTrackPoints - 1);
    return OnTerrain(field, 7.0f * std::sin(2.0f * std::numbers::pi_v<float> * t) - 2.0f,
                     4.0f + 26.0f * t);
  };
  TrackDecal* track = TrackDecal::Create(terrain_entity, s_curve(0), {0, 1, 0}, 1.2f, 60.0f,
                                         RefPtr<Material>(material), nullptr, 1.0f);
  if (track == nullptr) return 0;
  // Create already took the first point, so the count starts at 1 and the loop at point 1. The
  // first refused point ends the loop, and the track is still finished with the points it has.
  uint32_t taken = 1;
  for (uint32_t i = 1; i < kTrackPoints; ++i) {
    if (!track->AddPoint(s_curve(i), {0, 1, 0}, 1.0f, false)) break;
    ++taken;
  }
  track->Finalize(true, 1.5f);
  return taken;
}

void Submit(MeshObject& mesh, Entity* entity, HostRenderView& view) {
  // Uses the view's camera position, so the camera has to be set on the view before anything is
  // submitted.
  const Vector3 offset = entity->GetWorldTransform().matrix.position - view.camera_position;
  const float distance = std::sqrt(Dot(offset, offset));
  const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits,     0, 0, 0,
                                0,      HostRenderView::DistanceValue(distance)};
  MeshDrawGroup group;
  // The group covers instances 0 up to but not including 1, the single entry passed to Render. It
  // repeats the entry's encoded distance, while distance_sq keeps the plain squared distance.
  group.end = 1;
  group.data = mesh.GetDefaultComponentData();
  group.distance = entry.distance;
  group.distance_sq = distance * distance;
  mesh.Render({&entry, 1}, 0, group, view);
}

}  // namespace

int RenderDecalScene(const char* out, uint32_t count) {
  OffscreenPicture picture(kWidth, kHeight, kBackground, OffscreenPicture::Materials::kHost);
  if (!picture.IsReady()) {
    std::fprintf(stderr, "tsr_render_model: no %ux%u target\n", kWidth, kHeight);
    return 1;
  }
  SoftwareRenderer& renderer = picture.GetRenderer();
  HostMaterialRenderer& materials = picture.GetMaterials();
  DecalPool decal_pool;
  // The previous pool is kept so it can be put back at the end. The block below closes before
  // that, so the materials and models it holds are released while this pool is still the current
  // one.
  DecalPool* previous_pool = SetDecalPool(&decal_pool);
  int status = 0;
  {
    const float green[4] = {0.35f, 0.75f, 0.35f, 1}, gold[4] = {0.9f, 0.75f, 0.3f, 1},
                red[4] = {0.75f, 0.1f, 0.1f, 0.9f}, ink[4] = {0.1f, 0.1f, 0.45f, 0.85f},
                tyre[4] = {0.12f, 0.1f, 0.08f, 0.8f};
    Colour(materials, "models/cube.tmat", green);
    Colour(materials, "models/arm.tmat", gold);
    RefPtr<Material> paint = Colour(materials, "decals/paint.emat", red);
    RefPtr<Material> stain = Colour(materials, "decals/stain.emat", ink);
    RefPtr<Material> track_material = Colour(materials, "decals/tyre.emat", tyre);

    RefPtr<MeshObject> cube = LoadSampleModel(DecalCube(), "models/cube.xob");
    RefPtr<MeshObject> arm = LoadSampleModel(MakeArmXob(), "models/arm.xob");
    // Held by pointer so that the world can be destroyed by hand below, before the models its
    // entities use are unloaded.
    auto scene_world = std::make_unique<DecalSceneWorld>();
    DecalSceneWorld& world = *scene_world;
    std::vector<Entity*> entities;
    if (!cube || !arm) {
      std::fprintf(stderr, "tsr_render_model: the sample models did not load\n");
      status = 1;
    } else {
      Entity* cube_entity = Place(world, cube.Get(), {-2.5f, 0.5f, 4.0f});
      Entity* arm_entity = Place(world, arm.Get(), {0.5f, 0.5f, 3.5f});
      Entity* terrain_entity = Place(world, nullptr, kTerrainOrigin);
      entities = {cube_entity, arm_entity, terrain_entity};
      auto* posed = ItemCast<MeshObjectAnimatedComponent>(arm_entity->GetVisualComponent());
      const int32_t elbow = arm->GetSkeleton()->FindBoneByHash(BoneNameHash("Elbow"));
      // Without an animated component or a bone called Elbow the arm is left straight and the
      // scene is still drawn.
      if (posed != nullptr && elbow >= 0) {
        Matrix34 bend;
        bend.axes.FromAngles(0.0f, 0.0f, 0.8f);
        bend.position = {0, 0, 0};
        posed->SetBoneOverride(arm_entity, static_cast<uint32_t>(elbow), bend);
        // Brings the pose up to date with the override. It runs before the projectors are placed
        // on the arm, so the decals are cut with the bend already set.
        posed->UpdatePose(arm_entity);
      }
      WorldVisualRecord& record = world.Record();
      MakeTerrain(record, terrain_entity);

      // The cube takes the odd projector: with 5 it gets 3 and the arm 2, so the two shares add up
      // to the count.
      const uint32_t on_cube =
          PlaceDecals(*cube, cube_entity, (count + 1) / 2, CubeHit, paint.Get());
      const uint32_t on_arm = PlaceDecals(*arm, arm_entity, count / 2, ArmHit, stain.Get());
      const uint32_t track_points =
          LayTrack(terrain_entity, *record.height_field, track_material.Get());

      DynamicGeometryPool pool({kStructuredBufferKind, 1024 * 1024, 16, 16, 4, 0});
      SceneRenderer scene(renderer, pool);
      SceneCamera camera;
      Vector3 forward = {0.0f, -0.42f, 1.0f};
      forward.Normalize();
      camera.world.axes.FromDirectionAndUp(forward, {0, 1, 0});
      camera.world.position = {-1.0f, 5.0f, -6.0f};
      camera.vertical_fov = 0.95f;
      camera.far_plane = 200.0f;
      scene.SetCamera(camera);
      DecalRenderer decals;
      HostRenderView view;
      view.SetCamera(camera, kWidth, kHeight);
      // The view and the scene renderer share one pool, which is declared before both and so
      // outlives them.
      view.vertex_pool = &pool;
      view.decal_renderer = &decals;
      view.BeginFrame(renderer.GetFrameCounter());
      decals.BeginFrame();
      record.decals.SetGridReference(camera.world.position);

      scene.DrawTriangles(TerrainTriangles(*record.height_field), 0xFF6E7D5A);
      Submit(*cube, cube_entity, view);
      Submit(*arm, arm_entity, view);
      Matrix34 terrain_world = terrain_entity->GetWorldTransform().matrix;
      // The terrain has no mesh to render, so its decal list, with the track in it, is put into
      // the view directly. This comes before DrawView, which draws what the view has gathered. The
      // record's lock goes along with the list.
      DrawDecalList(view, kDecalPassMain, terrain_world, record.terrain->GetDecalList(), 0,
                    record.decals.GetLock());
      scene.DrawView(view);
      if (!WriteScenePicture(scene, picture, out)) {
        status = 1;
      } else {
        std::printf(
            "%u projectors: decals on the cube %u, on the arm %u; a track of %u points; %u "
            "decals drawn, %zu through the arm's vertices\n",
            count, on_cube, on_arm, track_points, decals.Statistics().decals.load(),
            view.Lists().List(0, kDecalList).size());
      }
    }
    // The entities go with their world, before their models.
    for (Entity* entity : entities) entity->Delete();
    // Destroys the entities that Delete has just put on the world's queue. The models are unloaded
    // after this, when no entity refers to them any more.
    scene_world.reset();
    // Tested because a failed load leaves one or both of them null and still comes through here.
    if (cube) cube->Unload();
    if (arm) arm->Unload();
  }
  SetDecalPool(previous_pool);
  return status;
}

}  // namespace tsr
