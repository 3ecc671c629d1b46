// Draw submission on a recording view: which lists an instance's items go to with which keys,
// the LOD drawn when the wanted one is missing, depth keys, batched far groups, bone palettes
// and morphed vertices.

#include "visual/objects/mesh/draw/mesh_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "platform/recording/recording_renderer.h"
#include "support/worlds/visual_test_world.h"
#include "support/worlds/xob_files.h"
#include "system/resources/resource_manager.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_list.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/materials/material.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/draw/mesh_morph.h"
#include "visual/objects/mesh/draw/mesh_skinning.h"
#include "visual/objects/mesh/draw/skinned_decal_draw.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/render/recording_decal_renderer.h"
#include "visual/render/recording_render_view.h"

namespace tsr {
namespace {

// Each material from MaterialFor gets this order and id, so the tests can spell out expected sort
// words by hand, such as 2 * 0x80000 + 7 for the main pass.
constexpr int16_t kOrder = 2;
constexpr uint16_t kId = 7;

Matrix34 At(float x, float y, float z) {
  Matrix34 m;
  m.SetIdentity();
  m.position = {x, y, z};
  return m;
}

// Accepts faces 1 and 4 of every local light.
class TwoFaces final : public LocalLightFaceTest {
 public:
  // Each light owns six consecutive bits, one per cube face, so light 0 sets bits 1 and 4 (out[0]
  // = 0x12) and light 1 sets bits 7 and 10, the latter in out[1]. The result is false when the
  // view has no local lights, as then no bit is set.
  bool Classify(const RenderView& view, const Aabb& /*box*/, ShadowFaceBits& out) const override {
    out.fill(0);
    for (uint32_t light = 0; light < view.local_lights.size(); ++light) {
      for (uint32_t face : {1u, 4u}) {
        const uint32_t bit = 6 * light + face;
        out[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
      }
    }
    return !view.local_lights.empty();
  }
};

// The fixture puts recording renderers in the global slots for the length of one test. Whatever it
// creates through Load and Show is noted in meshes_ and entities_, so that the destructor can take
// it down while those renderers are still in place.
class MeshDrawTest : public ::testing::Test {
 protected:
  MeshDrawTest() : pool_({kStructuredBufferKind, 64 * 1024, 16, 16, 2, 0}) {
    // The renderer that was installed before is kept, because the slot is global and the next test
    // must find it as it was.
    previous_renderer_ = SetRenderer(&renderer_);
    previous_materials_ = SetMaterialRenderer(&materials_);
    // With the camera looking along +Z, the z given to At is the depth in front of it, and a
    // negative z lies behind it.
    view_.camera_forward = {0, 0, 1};
    view_.plane_mask = kAllViewPlanes;
    // The distances in the tests are chosen around these limits: 50 is under the near threshold
    // and 200 is over it, while 200 is within the wetness limit of 500 and 600 is beyond it.
    view_.near_threshold = 100;
    view_.wetness_pass = true;
    view_.wetness_has_targets = true;
    view_.wetness_limit = 500;
    view_.vertex_pool = &pool_;
    view_.BeginFrame(1);
  }
  ~MeshDrawTest() override {
    // The order matters: entities go before the meshes they show, and both go before the recording
    // renderers are swapped out. A derived fixture that deletes the entities itself must empty
    // entities_, or this loop would delete them twice.
    for (Entity* entity : entities_) entity->Delete();
    for (const RefPtr<MeshObject>& mesh : meshes_) mesh->Unload();
    SetMaterialRenderer(previous_materials_);
    SetRenderer(previous_renderer_);
  }

  // The material every sample model names, drawn in `pass` with flags `flags` added.
  Material& MaterialFor(const std::string& path, uint32_t pass, uint32_t flags) {
    // The tests register a material here before they load the mesh that names its path.
    // Registering the same path again replaces the earlier entry.
    ResourceName name;
    ResourceNameFromText(name, path.c_str());
    RefPtr<Material> material(new Material(&materials_, nullptr, name));
    material->SetTechniquePass(true, pass);
    material->SetSortIds(kOrder, kId);
    // The first argument holds the flags to set and the second those to clear; the batching test
    // later uses the second to take a flag away again.
    material->SetDrawFlags(flags, 0);
    // The map's reference keeps the material alive after the local pointer goes, so the reference
    // returned here stays valid as long as the entry does.
    materials_.materials[path] = material;
    return *material;
  }

  // The model is taken by value, so dropping its bones leaves the caller's copy alone. Without
  // bones the mesh is drawn unskinned, which is what the tests want unless they ask to keep them.
  RefPtr<MeshObject> Load(XobModelSource model, bool keep_bones = false) {
    if (!keep_bones) model.bones.clear();
    bool loaded = false;
    RefPtr<MeshObject> mesh = test::LoadXobBytes(WriteXob(model), kMeshLoadLODsNow, &loaded);
    // This has to be EXPECT rather than ASSERT, because a fatal assertion returns without a value
    // and so needs a void function.
    EXPECT_TRUE(loaded);
    // Show and Group both read the default component data, so it must exist before either is given
    // the mesh.
    mesh->EnsureDefaultComponentData();
    meshes_.push_back(mesh);
    return mesh;
  }

  // The entity belongs to the fixture, which deletes it at the end; callers must not delete it
  // themselves.
  Entity* Show(MeshObject& mesh, const Matrix34& where) {
    auto* entity = new Entity();
    entities_.push_back(entity);
    entity->SetVObject(&mesh, mesh.GetDefaultComponentData(), 0);
    entity->SetWorldTransformFromMatrix(where, false);
    return entity;
  }

  // The group's end is one past its last entry, so a test drawing two entries passes 2. Mode,
  // distance and flags keep their defaults unless the test sets them.
  static MeshDrawGroup Group(uint32_t end, const MeshObject& mesh) {
    MeshDrawGroup group;
    group.end = end;
    group.data = mesh.GetDefaultComponentData();
    return group;
  }

  using Filed = std::tuple<uint32_t, uint32_t, uint64_t>;  // face, list, word
  // Sorting by face, then list, then word lets a test compare what was filed without depending on
  // the order in which Render filed it.
  std::vector<Filed> FiledItems() const {
    std::vector<Filed> filed;
    for (const auto& item : view_.AllItems())
      filed.emplace_back(item.face, item.list, item.item.word);
    std::sort(filed.begin(), filed.end());
    return filed;
  }

  // Members are destroyed in reverse order, so the view goes before the pool it points to, and the
  // pool before the recording renderers.
  RecordingRenderer renderer_;
  RecordingMaterialRenderer materials_;
  DynamicGeometryPool pool_;
  RecordingRenderView view_;
  Renderer* previous_renderer_ = nullptr;
  MaterialRenderer* previous_materials_ = nullptr;
  std::vector<Entity*> entities_;
  std::vector<RefPtr<MeshObject>> meshes_;
};

// One cube is drawn with a material that allows every extra pass tested here, so each case shows
// the effect of the instance's flags, its distance and the component's own flags.
TEST_F(MeshDrawTest, InstancesFileIntoTheListsTheirPassesPick) {
  Material& material = MaterialFor(
      "models/cube.tmat", 0,
      kMaterialCastsShadow | kMaterialRainOccluder | kMaterialFurtherPass | kMaterialWetness);
  const uint64_t main = MaterialListKey(material);
  // The word keeps the instance count in its low 16 bits and the sort key above them. Here that is
  // 0x100007 shifted up by 24, with a count of 1.
  ASSERT_EQ(main, ((uint64_t{kOrder} * 0x80000 + kId) << 8) << 16 | 1);
  RefPtr<MeshObject> cube = Load(MakeCubeXob());
  Entity* entity = Show(*cube, At(0, 0, 10));
  auto* component = static_cast<VObjectComponent*>(entity->GetVisualComponent());
  TwoFaces faces;
  // The 600 is the list in which the cube-face cases expect this light's items; TwoFaces then
  // accepts faces 1 and 4, giving one item for each.
  view_.local_lights = {{3, 600}};
  view_.face_test = &faces;

  constexpr uint16_t kNear = kInstanceNear | kInstancePlaneBits;
  // The main item goes to list 1, pass 0 plus one, or to the near list when the distance is under
  // 100. The extra passes put their own number where the main pass has kOrder: 3 for cascades, 2
  // for rain, 1 for further pass and wetness, 0 for cube faces. The wetness constant 0x80000000001
  // is 0x80000 shifted up by 24, plus a count of 1.
  const struct {
    const char* what;
    uint16_t flags;
    uint16_t distance;
    uint8_t shadow_bits;
    uint32_t component_flags;
    std::vector<Filed> filed;
  } cases[] = {
      {"main", kNear, 200, 0, 0, {{0, 1, main}}},
      {"near main", kNear, 50, 0, 0, {{0, kNearPassListBase, main}}},
      {"not a near instance", kInstancePlaneBits, 50, 0, 0, {}},
      {"cascades",
       kNear | kInstanceCascadeShadow,
       200,
       0x3,
       0,
       {{0, 1, main}, {0, kCascadeShadowList, (uint64_t{3} << 19 | kId) << 24 | 1}}},
      {"cascades, CastShadow off",
       kNear | kInstanceCascadeShadow,
       200,
       0x3,
       kDataNoShadow,
       {{0, 1, main}}},
      {"cube faces",
       kNear | kInstanceCubeShadow,
       200,
       0,
       0,
       {{0, 1, main}, {1, 600, uint64_t{kId} << 24 | 1}, {4, 600, uint64_t{kId} << 24 | 1}}},
      {"cube faces, CastShadow off",
       kNear | kInstanceCubeShadow,
       200,
       0,
       kDataNoShadow,
       {{0, 1, main}}},
      {"rain",
       kNear | kInstanceRain,
       200,
       0x20,
       0,
       {{0, 1, main}, {0, kRainOcclusionList, (uint64_t{2} * 0x80000 + kId) << 24 | 1}}},
      {"rain, RainOccluder off",
       kNear | kInstanceRain,
       200,
       0x20,
       kDataNoRainOcclusion,
       {{0, 1, main}}},
      {"further pass",
       kNear | kInstanceFurtherPass,
       200,
       0x40,
       0,
       {{0, 1, main}, {0, kFurtherPassList, (uint64_t{1} * 0x80000 + kId) << 24 | 1}}},
      {"wetness",
       kNear,
       200,
       0,
       kDataWetnessAdder,
       {{0, 1, main}, {0, kWetnessList, uint64_t{kId} << 24 | 0x80000000001}}},
      {"wetness beyond its distance", kNear, 600, 0, kDataWetnessAdder, {{0, 1, main}}},
  };
  // The fixture has already begun frame 1, so the first case runs as frame 2. A new frame empties
  // the lists, and each case sees just its own items.
  uint32_t frame = 1;
  for (const auto& c : cases) {
    view_.BeginFrame(++frame);
    // The flags are replaced, not added to: the cube-face case follows one that switched shadows
    // off and relies on 0 to switch them on again.
    component->SetFlags(c.component_flags);
    const MeshInstanceEntry entry{entity, c.flags, 0, 0, 0, c.shadow_bits, c.distance};
    cube->Render({&entry, 1}, 0, Group(1, *cube), view_);
    std::vector<Filed> want = c.filed;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FiledItems(), want) << c.what;
    // The summary collects the instance's cascade bits, here 0x3, when the component lets it cast
    // a shadow. The rain bit 0x20 and the further-pass bit 0x40 travel in the same field but must
    // not reach it.
    EXPECT_EQ(view_.shadow_summary,
              (c.flags & kInstanceCascadeShadow) != 0 && (c.component_flags & kDataNoShadow) == 0
                  ? 3u
                  : 0u)
        << c.what;
  }
}

TEST_F(MeshDrawTest, AWantedLODThatIsNotLoadedDrawsTheNearestLoadedOne) {
  MaterialFor("models/sphere.tmat", 0, 0);
  RefPtr<MeshObject> sphere = Load(MakeSphereXob());
  SetGlobalFrameNumber(200);
  // LOD 1 has to go as well as the wanted LOD 2, so that the search must step past a second
  // missing level before it reaches LOD 0.
  ASSERT_TRUE(sphere->GetLOD(1)->ReleaseGeometryData());
  ASSERT_TRUE(sphere->GetLOD(2)->ReleaseGeometryData());
  Entity* entity = Show(*sphere, At(0, 0, 5));
  const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 2, 2, 0, 0, 200};
  sphere->Render({&entry, 1}, 0, Group(1, *sphere), view_);

  const std::vector<DrawItem> items = view_.ItemsIn(1);
  ASSERT_EQ(items.size(), 1u);
  const MeshLOD& lod0 = *sphere->GetLOD(0);
  // The record must be wholly LOD 0's: index buffer, triangle count and vertex buffer together. A
  // mix of levels would index vertices that belong to other geometry.
  EXPECT_EQ(items[0].record->index_buffer, lod0.indexBuffer.get());
  EXPECT_EQ(items[0].record->triangle_count, lod0.GetGeom(0).triangle_count);
  EXPECT_EQ(items[0].record->vertex_buffers[0], lod0.vertexBuffer.get());
  EXPECT_EQ(items[0].record->strides[0], 20u);
  EXPECT_EQ(items[0].record->strides[1], 8u);
  // The instance sits 5 in front of the camera.
  EXPECT_EQ(items[0].instance->transform.position.z, 5.0f);
  EXPECT_EQ(items[0].instance->component, entity->GetVisualComponent());
}

TEST_F(MeshDrawTest, DepthKeysQuantiseFartherDepthsMoreCoarsely) {
  const struct {
    int64_t depth;
    int64_t kept;
  } cases[] = {{2999, 2999}, {3000, 3000}, {3001, 3000}, {4567, 4560}, {6000, 6000},
               {7777, 7700}, {9899, 9800}, {9900, 9900}, {9950, 9900}, {12345, 12300}};
  // Depths under 3000 come back unchanged. Past that the low digits are dropped: 4567 becomes
  // 4560, and 7777 becomes 7700. The cases on both sides of 3000 and 9900 pin down where the steps
  // change.
  for (const auto& c : cases) EXPECT_EQ(QuantiseDepth(c.depth), c.kept) << c.depth;

  // A see-through material sorts by depth: 45.67 in front of the camera is 4567 hundredths.
  Material& glass = MaterialFor("models/cube.tmat", kDepthSortedPass, 0);
  RefPtr<MeshObject> cube = Load(MakeCubeXob());
  Entity* front = Show(*cube, At(0, 0, 45.67f));
  Entity* behind = Show(*cube, At(0, 0, -10));
  const MeshInstanceEntry entries[] = {
      {front, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200},
      {behind, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200}};
  cube->Render(entries, 0, Group(2, *cube), view_);
  // A pass files into the list numbered one above it.
  const std::vector<DrawItem> items = view_.ItemsIn(kDepthSortedPass + 1);
  ASSERT_EQ(items.size(), 2u);
  // The order is raised by 8 and sits above 14 bits of id: 10 * 0x4000 + 7 = 0x28007. That stays
  // below bit 18, where the depth begins.
  const uint64_t order_id = kId + (kOrder + 8) * 0x4000;
  // The depth is taken from 0xFFFFF, so a farther item gets a smaller word. For 4567 hundredths,
  // kept as 4560, the depth part is 1048575 - 4560 = 1044015.
  EXPECT_EQ(items[0].word, ((uint64_t{0xFFFFF} - 4560) << 18 | order_id) << 16 | 1);
  EXPECT_EQ(items[0].word, DepthSortKey(4560, glass));
  // Behind the camera counts as depth 0 rather than spilling into the id bits.
  EXPECT_EQ(items[1].word, (uint64_t{0xFFFFF} << 18 | order_id) << 16 | 1);
}

// Batching needs three things at once: a material that allows it, a group in batchable mode, and a
// group distance beyond the view's limit. The test meets all three, then takes away the material
// flag, and then the distance.
TEST_F(MeshDrawTest, FarGroupsWithoutBonesAreBatchedWhenTheMaterialAllowsIt) {
  Material& material = MaterialFor("models/cube.tmat", 0, kMaterialBatchable);
  RefPtr<MeshObject> cube = Load(MakeCubeXob());
  std::vector<MeshInstanceEntry> entries;
  for (int i = 0; i < 3; ++i) {
    entries.push_back(
        {Show(*cube, At(static_cast<float>(i), 0, 50)), kInstancePlaneBits, 0, 0, 0, 0, 900});
  }
  // The group below lies at 1000, past this limit; the last step moves it to 400, inside it.
  view_.far_batch_distance = 500;
  MeshDrawGroup group = Group(3, *cube);
  group.mode = kGroupModeBatchable;
  group.distance = 1000;
  cube->Render(entries, 0, group, view_);
  std::vector<DrawItem> items = view_.ItemsIn(1);
  ASSERT_EQ(items.size(), 1u);
  // Three instances share one item, so the count in the low bits is 3 while the key above is the
  // same as for a single instance.
  EXPECT_EQ(items[0].Count(), 3u);
  EXPECT_EQ(items[0].Key(), MaterialListKey(material) >> 16);
  // A batched item points at a run of instances in entry order, so the third one is the cube
  // placed at x = 2.
  EXPECT_EQ(items[0].instance[2].transform.position.x, 2.0f);

  // Without the batch flag: one item per instance; a near group is never batched.
  material.SetDrawFlags(0, kMaterialBatchable);
  view_.BeginFrame(2);
  cube->Render(entries, 0, group, view_);
  EXPECT_EQ(view_.ItemsIn(1).size(), 3u);
  view_.BeginFrame(3);
  group.distance = 400;
  cube->Render(entries, 0, group, view_);
  EXPECT_EQ(view_.ItemsIn(1).size(), 0u);  // the near path needs near instances for the main pass
}

TEST_F(MeshDrawTest, SkinnedInstancesCarryTheirPosedBonePalette) {
  MaterialFor("models/arm.tmat", 0, 0);
  // The bones are kept here, as the palette is built from them.
  RefPtr<MeshObject> arm = Load(MakeArmXob(), true);
  Entity* entity = Show(*arm, At(0, 0, 4));
  auto* component = ItemCast<MeshObjectAnimatedComponent>(entity->GetVisualComponent());
  ASSERT_NE(component, nullptr);
  Matrix34 bend;
  bend.axes.FromAngles(0.0f, 0.0f, 0.7f);
  bend.position = {0, 0, 0};
  ASSERT_TRUE(component->SetBoneOverride(entity, 1, bend));
  // The pose must be worked out after the override is set, since both the drawn palette and the
  // expected matrices come from the posed bones.
  component->UpdatePose(entity);

  const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200};
  arm->Render({&entry, 1}, 0, Group(1, *arm), view_);
  const std::vector<DrawItem> items = view_.ItemsIn(1);
  ASSERT_EQ(items.size(), 1u);
  const Matrix34* palette = items[0].instance->bone_palette;
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(items[0].record->skin_bone_count, 3u);
  EXPECT_EQ(items[0].record->vertex_format & 0x10u, 0x10u);
  // Each entry takes a bind-pose point to where the posed bone carries it.
  const Skeleton& skeleton = *arm->GetSkeleton();
  for (int32_t bone = 0; bone < 3; ++bone) {
    Matrix34 bind, unbind, want;
    ASSERT_TRUE(skeleton.GetBoneTransform(bone, bind));
    // The inverse bind matrix takes a bind-pose point into the bone's own space, and the posed
    // bone then carries it to its new place, so the expected entry is pose times inverse bind.
    Matrix34::Invert(bind, unbind);
    Matrix34::Multiply(want, component->GetBoneTransforms()[static_cast<size_t>(bone)], unbind);
    // The record names where its geometry's slice of the palette begins, so bones are counted from
    // first_skin_bone.
    const Matrix34& got = palette[items[0].record->first_skin_bone + bone];
    EXPECT_NEAR(got.position.x, want.position.x, 1e-5f) << bone;
    EXPECT_NEAR(got.position.y, want.position.y, 1e-5f) << bone;
    EXPECT_NEAR(got.axes.right.y, want.axes.right.y, 1e-5f) << bone;
  }
  // The elbow's bend moves the wrist's points.
  EXPECT_GT(std::fabs(palette[2].position.y), 0.1f);
  // Bit for bit the matrices that skinning on the processor poses the geometry with.
  const MeshGeometry& geom = arm->GetLOD(0)->GetGeom(0);
  std::vector<BoneMatrix> transforms(geom.skin_bones.size());
  // This is the path that skins on the processor. Comparing it exactly with the palette makes sure
  // that both ways of posing a vertex agree.
  ASSERT_TRUE(arm->ComputeSkinningTransforms(geom, component->GetBoneTransforms(), transforms));
  for (size_t j = 0; j < transforms.size(); ++j) {
    const Matrix34& got = palette[items[0].record->first_skin_bone + j];
    // The palette stores a matrix as four column vectors and BoneMatrix stores rows, so component
    // x of column 3, the position, is compared with rows[0][3].
    const Vector3* columns[4] = {&got.axes.right, &got.axes.up, &got.axes.forward, &got.position};
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(columns[column]->x, transforms[j].rows[0][column]) << j << " " << column;
      EXPECT_EQ(columns[column]->y, transforms[j].rows[1][column]) << j << " " << column;
      EXPECT_EQ(columns[column]->z, transforms[j].rows[2][column]) << j << " " << column;
    }
  }
}

// The cube has one morph target and no bones, so a change in its drawn vertices can come from the
// morph weight alone.
XobModelSource MorphingCube() {
  XobModelSource model = MakeCubeXob();
  model.bones.clear();
  model.morph_names = {"lift"};
  XobMorphRefSource lift;
  // The target is an index into morph_names, so 0 means "lift".
  lift.target = 0;
  const float up = 1.0f;
  uint32_t up_bits;
  // The delta holds its offsets as raw 32-bit words, so the float is copied bit for bit; assigning
  // it would convert 1.0f to the integer 1.
  std::memcpy(&up_bits, &up, 4);
  lift.deltas.push_back({7, 0, up_bits, 0, 0});  // position 7 rises by 1
  model.lods[0].geometries[0].morph_refs.push_back(lift);
  return model;
}

TEST_F(MeshDrawTest, MorphWeightsMoveVerticesInTheDynamicPool) {
  MaterialFor("models/cube.tmat", 0, 0);
  RefPtr<MeshObject> cube = Load(MorphingCube());
  // A delta naming a position the geometry lacks, as a mesh built at run time may hold (files
  // with one are refused): left out.
  MeshMorphRef& lift = cube->GetLOD(0)->Geoms()[0].morph_refs[0];
  lift.deltas.push_back({999, {5, 5, 5}, 0});
  // The count is a field apart from the vector, so it is raised along with the added delta.
  ++lift.delta_count;
  Entity* entity = Show(*cube, At(0, 0, 4));
  auto* component = ItemCast<MeshObjectAnimatedComponent>(entity->GetVisualComponent());
  ASSERT_NE(component, nullptr);
  const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200};

  // All weights 0: nothing is written, the static stream is drawn.
  const uint64_t before = GetMorphedVertexBytes();
  cube->Render({&entry, 1}, 0, Group(1, *cube), view_);
  ASSERT_EQ(view_.ItemsIn(1).size(), 1u);
  EXPECT_EQ(view_.ItemsIn(1)[0].record->vertex_buffers[0], cube->GetLOD(0)->vertexBuffer.get());
  EXPECT_EQ(GetMorphedVertexBytes(), before);

  ASSERT_TRUE(component->SetMorphState("lift", 0.5f));
  view_.BeginFrame(2);
  cube->Render({&entry, 1}, 0, Group(1, *cube), view_);
  const GeometryDrawRecord& record = *view_.ItemsIn(1)[0].record;
  ASSERT_NE(record.vertex_buffers[0], cube->GetLOD(0)->vertexBuffer.get());
  // The 24 render vertices are the six faces' four corners each, and the growth covers stream 0
  // alone.
  EXPECT_EQ(GetMorphedVertexBytes(), before + 24u * record.strides[0]);
  const MeshGeometry& geom = cube->GetLOD(0)->GetGeom(0);
  const uint8_t* stream = record.vertex_buffers[0]->GetData() + record.stream_offsets[0];
  uint32_t moved = 0;
  for (uint32_t v = 0; v < record.vertex_count; ++v) {
    float y;
    // The position opens each vertex in stream 0, so y lies 4 bytes in, after x.
    std::memcpy(&y, stream + v * record.strides[0] + 4, 4);
    // Each render vertex takes render_vertex_words words, the first of which names its position.
    // Several render vertices can share one position, and all of them must move with it.
    const uint32_t p = geom.render_vertices[v * geom.render_vertex_words];
    // A weight of 0.5 on a delta of 1 raises position 7 by 0.5. The other vertices must match
    // their source exactly, which also shows that the delta for position 999 touched nothing.
    EXPECT_FLOAT_EQ(y, geom.positions[p].y + (p == 7 ? 0.5f : 0.0f)) << v;
    moved += p == 7 ? 1 : 0;
  }
  EXPECT_EQ(moved, 3u);  // position 7 is a corner of three faces
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

// One triangle built at run time, with or without the dynamic-vertices flag.
RefPtr<MeshObject> RuntimeTriangle(uint32_t flags) {
  // The mesh is put together in steps that depend on each other: LODs are allocated first, then
  // the geometry's sizes are set, and then its positions and indices can be locked and filled.
  RefPtr<MeshObject> mesh(new MeshObject);
  const uint32_t geoms[] = {1};
  EXPECT_TRUE(mesh->AllocateLODs(geoms, 1, 0, flags));
  mesh->FindOrAddMaterialName("models/cube.tmat", 0);
  const uint32_t vertices[] = {3}, indices[] = {3}, usage[] = {0};
  EXPECT_TRUE(mesh->InitLODGeoms(0, vertices, indices, {}, {}, usage, nullptr));
  MeshLOD& lod = *mesh->GetLOD(0);
  {
    // Both locks live in this inner block, so they are released before the component data is made
    // and the mesh is drawn.
    MeshLock<MeshPosition> positions = lod.LockPositions(0, 0, false);
    const MeshPosition corners[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    std::copy(corners, corners + 3, positions.data().begin());
    MeshLock<uint16_t> triangle = lod.LockIndices(0, 0, 3, false);
    const uint16_t order[3] = {0, 1, 2};
    std::copy(order, order + 3, triangle.data().begin());
  }
  mesh->EnsureDefaultComponentData();
  return mesh;
}

TEST_F(MeshDrawTest, DynamicModelsWriteTheStaticLayoutIntoTransientVertices) {
  MaterialFor("models/cube.tmat", 0, 0);
  RefPtr<MeshObject> fixed = RuntimeTriangle(0);
  RefPtr<MeshObject> dynamic = RuntimeTriangle(kMeshFlagDynamicVertexes);
  // These meshes did not come through Load, so they are added by hand for the destructor to
  // unload.
  meshes_.push_back(fixed);
  meshes_.push_back(dynamic);
  Entity* a = Show(*fixed, At(0, 0, 5));
  Entity* b = Show(*dynamic, At(0, 0, 5));
  const MeshInstanceEntry entries[] = {{a, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200},
                                       {b, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200}};
  fixed->Render({entries, 1}, 0, Group(1, *fixed), view_);
  dynamic->Render({entries + 1, 1}, 0, Group(1, *dynamic), view_);
  // A dynamic model has no vertex buffer of its own, while its indices still live in a static one.
  // Its vertices must therefore be written afresh for the draw, which transient_bytes confirms.
  EXPECT_EQ(dynamic->GetLOD(0)->vertexBuffer, nullptr);
  EXPECT_NE(dynamic->GetLOD(0)->indexBuffer, nullptr);

  const std::vector<DrawItem> items = view_.ItemsIn(1);
  ASSERT_EQ(items.size(), 2u);
  // Items come back in the order they were filed, so the fixed mesh is first and the dynamic one
  // second.
  const GeometryDrawRecord& uploaded = *items[0].record;
  const GeometryDrawRecord& transient = *items[1].record;
  EXPECT_EQ(uploaded.vertex_buffers[0], fixed->GetLOD(0)->vertexBuffer.get());
  EXPECT_NE(transient.vertex_buffers[0], nullptr);
  EXPECT_NE(transient.vertex_buffers[0], uploaded.vertex_buffers[0]);
  EXPECT_GT(view_.transient_bytes, 0u);
  ASSERT_EQ(transient.vertex_count, 3u);
  for (uint32_t s = 0; s < 2; ++s) {
    ASSERT_EQ(transient.strides[s], uploaded.strides[s]);
    // Both streams are compared byte for byte over three vertices. Each side adds its own stream
    // offset, since transient vertices may begin anywhere within a shared buffer.
    const size_t bytes = size_t{3} * uploaded.strides[s];
    EXPECT_EQ(
        std::memcmp(transient.vertex_buffers[s]->GetData() + transient.stream_offsets[s],
                    uploaded.vertex_buffers[s]->GetData() + uploaded.stream_offsets[s], bytes),
        0)
        << "stream " << s;
  }
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

TEST_F(MeshDrawTest, NearInstancesCrossFadeBetweenTheDrawnAndTheWantedLOD) {
  // A material that cross-fades makes its component data allow it.
  MaterialFor("models/sphere.tmat", 0, kMaterialCrossFades);
  RefPtr<MeshObject> sphere = Load(MakeSphereXob());
  ASSERT_NE(sphere->GetDefaultComponentData()->GetFlags() & kDataCrossFade, 0u);
  Entity* entity = Show(*sphere, At(0, 0, 5));
  // The entry names LODs 1 and 0 with a fade mask of 0x0F, so it is in the middle of a change
  // between them.
  const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 1, 0, 0x0F, 0, 200};
  MeshDrawGroup group = Group(1, *sphere);
  group.flags = kGroupCrossFade;
  sphere->Render({&entry, 1}, 0, group, view_);

  const std::vector<DrawItem> items = view_.ItemsIn(1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].record->index_buffer, sphere->GetLOD(0)->indexBuffer.get());
  EXPECT_EQ(items[1].record->index_buffer, sphere->GetLOD(1)->indexBuffer.get());
  EXPECT_EQ(items[0].instance->fade_mask, 0x0F);
  // The second level gets the complement of the first one's mask, 0xFF - 0x0F = 0xF0, so each of
  // the eight bits belongs to exactly one of the two.
  EXPECT_EQ(items[1].instance->fade_mask, 0xF0);

  // Without the group's permission only the drawn LOD is filed.
  view_.BeginFrame(2);
  // The component data still allows the fade, so this shows that the group must allow it too. The
  // single item then carries mask 0, though the entry still says 0x0F; otherwise the mesh would be
  // drawn with parts left out.
  group.flags = 0;
  sphere->Render({&entry, 1}, 0, group, view_);
  ASSERT_EQ(view_.ItemsIn(1).size(), 1u);
  EXPECT_EQ(view_.ItemsIn(1)[0].instance->fade_mask, 0);
}

class MeshDecalDrawTest : public MeshDrawTest {
 protected:
  MeshDecalDrawTest() {
    view_.decal_renderer = &decals_;
    // The limit itself is outside: the cases below draw decals at distance 200 and none at 300.
    view_.decal_limit = 300;
    view_.pixel_size_factor = 1000.0f;
    decal_material_ = RefPtr<Material>(&MaterialFor("decals/hole.tmat", 0, 0));
    decals_.BeginFrame();
  }
  ~MeshDecalDrawTest() override {
    // The decals leave their lists before the entities (and their lists) go, and the
    // entities before their world.
    made_.clear();
    // A new frame drops the commands still queued from decals that have just been destroyed.
    decals_.BeginFrame();
    // The entities are deleted here because world_ belongs to this class and is gone by the time
    // the base destructor runs.
    for (Entity* entity : entities_) entity->Delete();
    // The base destructor walks the same vector afterwards, so it must find it empty.
    entities_.clear();
  }

  // An entity of `mesh` in the decal world, with its decal lists made when `lists` is set.
  Entity* ShowInWorld(MeshObject& mesh, bool lists) {
    Entity* entity = Show(mesh, At(0, 0, 5));
    entity->SetWorld(&world_);
    if (lists) static_cast<MeshObjectComponent*>(entity->GetVisualComponent())->MakeDecalLists();
    return entity;
  }

  template <class T>
  T& AddDecal(Entity* entity, uint32_t list_index) {
    // The list holds a plain pointer and made_ owns the decal. Each decal has its own allocation,
    // so the returned reference stays valid when made_ grows.
    auto decal = std::make_unique<T>();
    decal->Reset(decal_material_, entity, kDecalBuilt);
    decal->radius = 0.5f;
    // The indices 0, 1, 2 form one triangle, so the caller must supply three vertices to go with
    // them.
    for (uint16_t i = 0; i < 3; ++i) decal->indices.Push(i);
    auto* component = static_cast<MeshObjectComponent*>(entity->GetVisualComponent());
    std::unique_ptr<DecalList>& slot = component->GetDecalListSlot(list_index);
    // The list is made by the first decal put in this slot; later ones are appended to it.
    if (slot == nullptr) slot = std::make_unique<DecalList>();
    slot->Append(decal.get());
    made_.push_back(std::move(decal));
    return static_cast<T&>(*made_.back());
  }

  StaticDecal& AddStatic(Entity* entity, uint32_t list_index) {
    StaticDecal& decal = AddDecal<StaticDecal>(entity, list_index);
    for (int i = 0; i < 3; ++i) {
      decal.vertices.Push({{static_cast<float>(i), 0, 0}, 0xFFFFFFFF, 0, 0, 0, 0, 0});
    }
    return decal;
  }

  test::VisualTestWorld world_;
  RecordingDecalRenderer decals_;
  RefPtr<Material> decal_material_;
  std::vector<std::unique_ptr<Decal>> made_;
};

// Each failing case changes one condition of the first, so a wrong count points at the condition
// that was missed. The entity carries two decals in separate lists, hence two commands when they
// are drawn.
TEST_F(MeshDecalDrawTest, NearLOD0InstancesWithDecalListsWithinTheLimitDrawTheirDecals) {
  MaterialFor("models/sphere.tmat", 0, 0);
  RefPtr<MeshObject> sphere = Load(MakeSphereXob());
  Entity* with_lists = ShowInWorld(*sphere, true);
  Entity* without_lists = ShowInWorld(*sphere, false);
  AddStatic(with_lists, 1);  // on geometry 0
  AddStatic(with_lists, 0);  // on no geometry

  const struct {
    const char* what;
    Entity* entity;
    uint16_t flags;
    uint8_t lod;
    uint16_t distance;
    size_t commands;
  } cases[] = {
      {"near, LOD 0, within the limit", with_lists, kInstanceNear | kInstancePlaneBits, 0, 200, 2},
      {"no decal lists", without_lists, kInstanceNear | kInstancePlaneBits, 0, 200, 0},
      {"at the decal limit", with_lists, kInstanceNear | kInstancePlaneBits, 0, 300, 0},
      {"drawn at LOD 1", with_lists, kInstanceNear | kInstancePlaneBits, 1, 200, 0},
      {"not a near instance", with_lists, kInstancePlaneBits, 0, 200, 0},
  };
  uint32_t frame = 1;
  const auto key = static_cast<uint64_t>(decal_material_->GetSortKey(0));
  for (const auto& c : cases) {
    view_.BeginFrame(++frame);
    // The decal renderer keeps its own queue apart from the view's lists, so it needs its own new
    // frame, or commands from the case before would be counted again.
    decals_.BeginFrame();
    const MeshInstanceEntry entry{c.entity, c.flags, c.lod, c.lod, 0, 0, c.distance};
    sphere->Render({&entry, 1}, 0, Group(1, *sphere), view_);
    ASSERT_EQ(decals_.queued.size(), c.commands) << c.what;
    for (const auto& queued : decals_.queued) {
      EXPECT_EQ(queued.pass, kDecalPassMain);
      EXPECT_EQ(queued.key, key);
      EXPECT_EQ(queued.command.kind, 4u);
      EXPECT_EQ(queued.command.flags, 0x818u);
      // Placed where the entity is.
      EXPECT_EQ(queued.command.transform.position.z, 5.0f);
    }
  }
}

TEST_F(MeshDecalDrawTest, SkinnedDecalsFollowTheMeshVerticesTheyName) {
  MaterialFor("models/arm.tmat", 0, 0);
  RefPtr<MeshObject> arm = Load(MakeArmXob(), true);
  Entity* entity = ShowInWorld(*arm, true);
  auto& decal = AddDecal<DynamicDecal>(entity, 1);
  // The rectangle is 2 wide and 1 high, which sets the scale of the packed coordinates checked
  // below.
  decal.uv_rect = {0.0f, 0.0f, 2.0f, 1.0f};
  decal.frame.right = {1, 0, 0};
  // Mesh vertices 4 and 9 lie on rings 1 and 2, which follow the elbow and the wrist.
  decal.vertices.Push({4, 0.0f, 0.0f});
  decal.vertices.Push({9, 1.0f, 0.5f});
  decal.vertices.Push({5, 2.0f, 1.0f});
  AddStatic(entity, 1);  // a static decal has no place on skinned geometry

  const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 0, 0, 0, 0, 200};
  arm->Render({&entry, 1}, 0, Group(1, *arm), view_);
  // Skinned decals go through the view's decal list and not through the decal renderer's queue, so
  // an empty queue shows that the static decal was skipped.
  EXPECT_TRUE(decals_.queued.empty());
  const std::vector<DrawItem> geometry = view_.ItemsIn(1);
  const std::vector<DrawItem> items = view_.ItemsIn(kDecalList);
  ASSERT_EQ(geometry.size(), 1u);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].word, static_cast<uint64_t>(decal_material_->GetSortKey(0)) << 16 | 1);
  // Skinned by the geometry's palette slice, from 40 bytes of transient memory per vertex.
  EXPECT_EQ(items[0].instance, geometry[0].instance);
  const GeometryDrawRecord& record = *items[0].record;
  EXPECT_EQ(record.kind, 4u);
  EXPECT_EQ(record.strides[0], 32u);
  EXPECT_EQ(record.strides[1], 8u);
  EXPECT_EQ(record.triangle_count, 1u);
  EXPECT_EQ(record.skin_bone_count, geometry[0].record->skin_bone_count);
  EXPECT_EQ(record.material, decal_material_.Get());
  EXPECT_GT(record.decal_alpha, 0.0f);
  // Both streams share one allocation: stream 1 starts right after the three 32-byte vertices of
  // stream 0, 96 bytes on.
  EXPECT_EQ(record.stream_offsets[1], record.stream_offsets[0] + 3 * 32);

  const MeshGeometry& geom = arm->GetLOD(0)->GetGeom(0);
  const uint8_t* stream0 = record.vertex_buffers[0]->GetData() + record.stream_offsets[0];
  // Texture coordinates are spread over the signed 16-bit range across the rectangle. With a width
  // of 2, u = 0 gives -32767, u = 1 gives 0 and u = 2 gives 32767; with a height of 1, v = 0.5
  // gives 0.
  const struct {
    uint32_t mesh_vertex;
    int16_t u;
    int16_t v;
  } expected[] = {{4, -32767, -32767}, {9, 0, 0}, {5, 32767, 32767}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint8_t* vertex = stream0 + i * 32;
    float position[3];
    std::memcpy(position, vertex, 12);
    const MeshPosition& want = geom.positions[expected[i].mesh_vertex];
    // The position is the mesh vertex's own, copied unposed, because the bones are applied later
    // through the shared palette. Posing it here as well would bend the decal twice.
    EXPECT_EQ(position[0], want.x) << i;
    EXPECT_EQ(position[2], want.z) << i;
    uint32_t words[2];
    std::memcpy(words, vertex + 12, 8);
    EXPECT_EQ(words[0], PackDecalVector({1, 0, 0}));
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    int16_t uv[2];
    std::memcpy(uv, vertex + 20, 4);
    EXPECT_EQ(uv[0], expected[i].u) << i;
    // The arm has four vertices to a ring and ring n follows bone n, so vertices 4, 9 and 5 give
    // bones 1, 2 and 1.
    EXPECT_EQ(uv[1], expected[i].v) << i;
    // The bone byte of the vertex's skin record: its ring's bone.
    EXPECT_EQ(vertex[28], expected[i].mesh_vertex / 4) << i;
  }
}

}  // namespace
}  // namespace tsr
