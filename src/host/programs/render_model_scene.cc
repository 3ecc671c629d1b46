// The scene: a sphere of three LODs at the asked distance, a row of instanced cubes filed as one
// group, the skinned arm bent at its elbow by a bone override, and a cube whose corner a morph
// target lifts. Each model is drawn through upload, Render, the view's lists and the scene
// renderer. Above them glow three light gizmos; a fourth, a spot light facing away from the
// camera, is filed by nobody.

#include "host/programs/render_model_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "host/render/host_material_renderer.h"
#include "host/render/host_render_view.h"
#include "host/render/offscreen_picture.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "reflection/containers/base_container.h"
#include "system/io/stream.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/materials/material.h"
#include "visual/materials/material_source.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/light_source_visualization_component.h"
#include "visual/objects/light_source_visualization_object.h"
#include "visual/objects/mesh/draw/mesh_draw.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

// The failed-item check comes before the write, so a scene with unreadable draw items leaves no
// new PNG behind. It must be called after the scene has drawn the view, because it reads the
// counter as that draw left it.
bool WriteScenePicture(const SceneRenderer& scene, OffscreenPicture& picture, const char* out) {
  if (scene.GetFailedItems() != 0) {
    std::fprintf(stderr, "tsr_render_model: %u draw items did not read\n", scene.GetFailedItems());
    return false;
  }
  std::string error;
  if (!picture.WritePng(out, error)) {
    std::fprintf(stderr, "tsr_render_model: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The model is turned into file bytes and read back through the stream loader. The bytes live only
// until this function returns, so the LODs are asked for during the load and not later. The
// default component data is made here because Place and Submit both take it from the mesh.
RefPtr<MeshObject> LoadSampleModel(const XobModelSource& model, const char* path) {
  const std::vector<uint8_t> bytes = WriteXob(model);
  RefPtr<MeshObject> mesh(new MeshObject);
  ResourceName name;
  ResourceNameFromPath(name, DynStringBase(path));
  mesh->SetResourceName(name);
  CBufferInputStream stream(bytes.data(), bytes.size());
  if (!mesh->LoadFromStream(stream, kMeshLoadLODsNow)) return nullptr;
  mesh->EnsureDefaultComponentData();
  return mesh;
}

namespace {

constexpr uint32_t kBackground = 0xFF202428;
constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 500;
constexpr uint32_t kCubeCount = 5;
// The sphere drops one LOD per this many units of distance.
constexpr float kLODStep = 12.0f;

// A mesh and the entities that show it. The entities are raw pointers, so copies of a SceneModel
// share them and they must be deleted through one copy only. RenderModelScene does that, and
// deletes them before it unloads the mesh.
struct SceneModel {
  RefPtr<MeshObject> mesh;
  std::vector<Entity*> entities;
};

// A cube without bones (it is batched as plain instances) whose corner 7 a target "lift" raises.
XobModelSource MorphCube() {
  XobModelSource model = MakeCubeXob();
  model.bones.clear();
  model.materials[0].path = "models/morph.emat";
  model.morph_names = {"lift"};
  XobMorphRefSource lift;
  const float up = 1.2f;
  uint32_t up_bits = 0;
  // The delta holds the float's bits in an integer field, so they are copied, not converted:
  // converting 1.2f to uint32_t would give 1.
  std::memcpy(&up_bits, &up, 4);
  lift.deltas.push_back({7, 0, up_bits, 0, 0});
  model.lods[0].geometries[0].morph_refs.push_back(lift);
  return model;
}

// Clearing the bones lets the cubes be batched as plain instances, as for MorphCube; the material
// stays the one MakeCubeXob gives.
XobModelSource PlainCube() {
  XobModelSource model = MakeCubeXob();
  model.bones.clear();
  return model;
}

// Makes one ColorMaterial and registers it under `path`. It relies on that class having a variable
// "Color" of colour type, since the value is written straight through the typed pointer.
void RegisterColour(HostMaterialRenderer& materials, const char* path, const float (&rgba)[4]) {
  MaterialClass* color_class = materials.FindClass("ColorMaterial");
  RefPtr<MaterialSource> source(new MaterialSource(color_class));
  *source->GetWritableValue<VariableType::kColor>(color_class->FindVariable("Color")) = {
      rgba[0], rgba[1], rgba[2], rgba[3]};
  ResourceName name;
  ResourceNameFromText(name, path);
  materials.Register(name, materials.MakeMaterial("ColorMaterial", *source, name));
}

// The caller owns the returned entity and must call Delete on it. The scale goes into the axes
// after SetIdentity and the position is set separately, so `at` is not scaled. The entity takes
// the mesh's default component data, so the mesh must have come through LoadSampleModel.
Entity* Place(MeshObject& mesh, const Vector3& at, float scale) {
  auto* entity = new Entity();
  Matrix34 m;
  m.SetIdentity();
  m.axes.Scale(scale);
  m.position = at;
  entity->SetVObject(&mesh, mesh.GetDefaultComponentData(), 0);
  entity->SetWorldTransformFromMatrix(m, false);
  return entity;
}

// Files the model's entities as one group at the LOD `lod`.
void Submit(SceneModel& model, uint8_t lod, HostRenderView& view) {
  std::vector<MeshInstanceEntry> entries;
  // Starts above any distance in this scene, so the first entity replaces it. The group is filed
  // with the distance of its nearest entity. For the row of cubes that is the middle one at (0,
  // -1.5, 2): from the camera at (0, 3.5, -10) the offset is (0, -5, 12), giving a distance of 13
  // and a squared distance of 169.
  float nearest = 1e30f;
  for (Entity* entity : model.entities) {
    const Vector3 offset = entity->GetWorldTransform().matrix.position - view.camera_position;
    const float distance = std::sqrt(Dot(offset, offset));
    nearest = std::min(nearest, distance);
    entries.push_back({entity, kInstanceNear | kInstancePlaneBits, lod, lod, 0, 0,
                       HostRenderView::DistanceValue(distance)});
  }
  MeshDrawGroup group;
  // The group covers all the entries gathered above, so it is filled in after the loop, when their
  // number and the nearest distance are known.
  group.end = static_cast<uint32_t>(entries.size());
  group.data = model.mesh->GetDefaultComponentData();
  group.distance = HostRenderView::DistanceValue(nearest);
  group.distance_sq = nearest * nearest;
  model.mesh->Render(entries, 0, group, view);
}

// Registers the four colours, loads the four meshes, then places and poses their entities.
// Entities are created only once all the meshes have loaded, so a false return leaves none to
// delete, and `out` and `sphere_lod` stay as the caller set them.
bool BuildModels(HostMaterialRenderer& materials, float distance, std::vector<SceneModel>& out,
                 uint8_t& sphere_lod) {
  const float red[4] = {0.8f, 0.3f, 0.25f, 1}, blue[4] = {0.3f, 0.5f, 0.85f, 1},
              green[4] = {0.35f, 0.75f, 0.35f, 1}, gold[4] = {0.9f, 0.75f, 0.3f, 1};
  RegisterColour(materials, "models/sphere.tmat", blue);
  RegisterColour(materials, "models/cube.tmat", green);
  RegisterColour(materials, "models/arm.tmat", gold);
  RegisterColour(materials, "models/morph.tmat", red);

  SceneModel sphere{LoadSampleModel(MakeSphereXob(), "models/sphere.xob"), {}};
  SceneModel cubes{LoadSampleModel(PlainCube(), "models/cube.xob"), {}};
  SceneModel arm{LoadSampleModel(MakeArmXob(), "models/arm.xob"), {}};
  SceneModel morph{LoadSampleModel(MorphCube(), "models/morph.xob"), {}};
  if (!sphere.mesh || !cubes.mesh || !arm.mesh || !morph.mesh) return false;

  // The LOD is the number of whole steps in the distance, held to the coarsest LOD the mesh has.
  // With three LODs, distance 8 gives 0, distance 30 gives floor(2.5) = 2, and distance 100 gives
  // 8, which is cut to 2.
  sphere_lod = static_cast<uint8_t>(std::min<float>(
      std::floor(distance / kLODStep), static_cast<float>(sphere.mesh->GetLODCount() - 1)));
  // The camera stands at z = -10, so subtracting 10 puts the sphere `distance` units ahead of it
  // along z. The default of 8 gives z = -2.
  sphere.entities.push_back(Place(*sphere.mesh, {0, 1.5f, distance - 10.0f}, 1.5f));
  for (uint32_t i = 0; i < kCubeCount; ++i) {
    // The cubes stand two units apart, centred on x = 0: -4, -2, 0, 2 and 4.
    cubes.entities.push_back(
        Place(*cubes.mesh, {-4.0f + 2.0f * static_cast<float>(i), -1.5f, 2.0f}, 0.6f));
  }
  Entity* arm_entity = Place(*arm.mesh, {-5.5f, 1.0f, 0}, 1.0f);
  arm.entities.push_back(arm_entity);
  auto* posed = ItemCast<MeshObjectAnimatedComponent>(arm_entity->GetVisualComponent());
  const int32_t elbow = arm.mesh->GetSkeleton()->FindBoneByHash(BoneNameHash("Elbow"));
  // When the component is not an animated one, or the skeleton has no bone "Elbow", the bend is
  // skipped and the scene is still drawn. The override is set before UpdatePose so that the
  // updated pose takes it in.
  if (posed != nullptr && elbow >= 0) {
    Matrix34 bend;
    bend.axes.FromAngles(0.0f, 0.0f, 0.9f);
    bend.position = {0, 0, 0};
    posed->SetBoneOverride(arm_entity, static_cast<uint32_t>(elbow), bend);
    posed->UpdatePose(arm_entity);
  }
  Entity* morph_entity = Place(*morph.mesh, {4.5f, 1.0f, 0}, 0.8f);
  morph.entities.push_back(morph_entity);
  // As with the arm, the morph is applied only to an animated component. The name must match the
  // entry in MorphCube's morph_names.
  if (auto* morphing = ItemCast<MeshObjectAnimatedComponent>(morph_entity->GetVisualComponent())) {
    morphing->SetMorphState("lift", 0.8f);
  }
  // The order matters to RenderModelScene: it draws entry 0 at `sphere_lod` and the others at LOD
  // 0.
  out = {sphere, cubes, arm, morph};
  return true;
}

// One gizmo's place and settings. The settings are text because they go through SetValueText, the
// way values in a component source would be given.
struct GizmoPlace {
  Vector3 at;
  const char* size;
  const char* color;
  const char* lv;
  const char* cone;
  // Its forward axis: toward the camera, or away for the spot seen from behind.
  float forward_z;
};

// The light gizmos, made as a gizmo component source would make them, filed into the view.
// Returns how many gizmos were filed.
uint32_t SubmitGizmos(HostMaterialRenderer& materials, HostRenderView& view, uint32_t frame,
                      std::vector<Entity*>& entities) {
  ResourceName name;
  ResourceNameFromText(name, kDefaultLightSourceMaterial);
  MaterialClass* gizmo_class = materials.FindClass("LightSourceMaterial");
  RefPtr<MaterialSource> source(new MaterialSource(gizmo_class));
  materials.Register(name, materials.MakeMaterial("LightSourceMaterial", *source, name));

  LightSourceVisualizationComponentClass component_class;
  // The variables must be registered before the loop, which looks them up by name and builds
  // containers from this class.
  component_class.RegisterVariables(nullptr, nullptr);
  const GizmoPlace places[] = {
      {{-3.0f, 3.2f, 3.0f}, "0.7", "1 0.35 0.2 1", "0.5", "360", -1.0f},
      {{0.0f, 3.6f, 3.0f}, "0.9", "1 1 0.85 1", "0", "360", -1.0f},
      {{3.0f, 3.2f, 3.0f}, "0.7", "0.3 0.7 1 1", "0.5", "120", -1.0f},
      {{1.5f, 0.2f, -2.0f}, "0.9", "1 1 1 1", "1", "60", 1.0f},  // a spot seen from behind
  };
  std::vector<MeshInstanceEntry> entries;
  for (const GizmoPlace& place : places) {
    RefPtr<BaseContainer> props = component_class.CreateContainer(ResourceName());
    props->SetValueText(component_class.FindVariable("Size"), place.size);
    props->SetValueText(component_class.FindVariable("Color"), place.color);
    props->SetValueText(component_class.FindVariable("LV"), place.lv);
    props->SetValueText(component_class.FindVariable("ConeAngle"), place.cone);
    auto* entity = new Entity();
    // Recorded before the component is made, so the caller deletes the entity even when
    // CreateComponent fails and the loop moves on.
    entities.push_back(entity);
    Matrix34 world;
    world.axes.FromDirectionAndUp({0, 0, place.forward_z}, {0, 1, 0});
    world.position = place.at;
    entity->SetWorldTransformFromMatrix(world, false);
    EntityComponentCreateContext context;
    context.entity = entity;
    if (component_class.CreateComponent(props.Get(), nullptr, context) == nullptr) continue;
    entries.push_back({entity, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 0});
  }
  RefPtr<LightSourceVisualizationObject> gizmo =
      CommonLightSourceVisualizationObjectHolder::Get().Acquire();
  if (gizmo == nullptr || entries.empty()) return 0;
  RenderFrame render_frame;
  render_frame.Begin(frame);
  // The result is how much this list grows during Render, not entries.size(), because Render may
  // file fewer gizmos than it is given. The spot facing away has an entry here but adds no item.
  const size_t before = view.Lists().List(0, 1).size();
  gizmo->Render(entries, 0, static_cast<uint32_t>(entries.size()), view, render_frame, 0);
  return static_cast<uint32_t>(view.Lists().List(0, 1).size() - before);
}

}  // namespace

// Sets up the target, the camera and the view, files the models and gizmos, then draws and writes
// the picture. Without a target it returns at once; later failures only set `status`, so they
// still reach the clean-up at the end.
int RenderModelScene(const char* out, const ModelSceneOptions& options) {
  OffscreenPicture picture(kWidth, kHeight, kBackground, OffscreenPicture::Materials::kHost);
  if (!picture.IsReady()) {
    std::fprintf(stderr, "tsr_render_model: no %ux%u target\n", kWidth, kHeight);
    return 1;
  }
  SoftwareRenderer& renderer = picture.GetRenderer();
  HostMaterialRenderer& materials = picture.GetMaterials();

  // The scene renderer and the view share this pool, so it is declared before both and outlives
  // them.
  DynamicGeometryPool pool({kStructuredBufferKind, 1024 * 1024, 16, 16, 4, 0});
  SceneRenderer scene(renderer, pool);
  SceneCamera camera;
  Vector3 forward = {0, -0.25f, 1};
  // The direction (0, -0.25, 1) is about 1.03 long, so it is brought to unit length before the
  // axes are built from it.
  forward.Normalize();
  camera.world.axes.FromDirectionAndUp(forward, {0, 1, 0});
  camera.world.position = {0, 3.5f, -10};
  camera.vertical_fov = 0.9f;
  camera.far_plane = 400.0f;
  scene.SetCamera(camera);
  scene.SetWireframe(options.wire);
  HostRenderView view;
  // The view gets the same camera as the scene renderer, and gets it before anything is filed,
  // because Submit measures its distances from the view's camera position.
  view.SetCamera(camera, kWidth, kHeight);
  view.vertex_pool = &pool;
  view.BeginFrame(renderer.GetFrameCounter());

  std::vector<SceneModel> models;
  std::vector<Entity*> gizmo_entities;
  uint8_t sphere_lod = 0;
  int status = 0;
  // On failure `models` and `gizmo_entities` are still empty, so the clean-up loops have nothing
  // to do.
  if (!BuildModels(materials, options.distance, models, sphere_lod)) {
    std::fprintf(stderr, "tsr_render_model: the sample models did not load\n");
    status = 1;
  } else {
    Submit(models[0], sphere_lod, view);
    for (size_t i = 1; i < models.size(); ++i) Submit(models[i], 0, view);
    const uint32_t gizmos =
        SubmitGizmos(materials, view, renderer.GetFrameCounter(), gizmo_entities);
    // Draws what the view's lists hold by now, so all the models and gizmos have to be filed
    // first.
    scene.DrawView(view);
    if (!WriteScenePicture(scene, picture, out)) {
      status = 1;
    } else {
      std::printf("sphere LOD %u at distance %.1f, %u light gizmos\n", sphere_lod, options.distance,
                  gizmos);
    }
  }
  // Clean-up waits until the picture is done, since the filed entries point at these entities.
  // Within a model the entities go first, as they still use the mesh that Unload empties.
  for (SceneModel& model : models) {
    for (Entity* entity : model.entities) entity->Delete();
    model.mesh->Unload();
  }
  for (Entity* entity : gizmo_entities) entity->Delete();
  return status;
}

}  // namespace tsr
