// The "MeshObject" natives: Create and its refusals, vertex and index updates bounded by the
// script arrays, UV quantisation, and the layer-mask queries of the collision geometry.

#include "scriptapi/resources/mesh_object_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "physics/settings/physics_settings.h"
#include "resource_api_fixture.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {
namespace {

namespace RA = API::ResourcesAPI;

// These tests call the MeshObject natives with script variables as arguments and check the mesh
// that results. Create leaves a resource holder in its result variable, MeshIn takes the mesh out
// of it, and the update tests pass that mesh back to the natives as a handle. The collision
// queries use local meshes instead, with hand-made layer masks. Result variables are often filled
// with a marker or an old value first, so that a native that writes nothing is noticed.
class KeptMesh : public MeshObject {
 public:
  // Does nothing because the tests keep these meshes as local variables, whose memory must not be
  // freed when the last reference goes.
  void Delete() override {}
};

class MeshObjectApiTest : public test::ResourceApiFixture {
 protected:
  // Runs before each test, so no test depends on physics settings that an earlier one left behind.
  MeshObjectApiTest() { PhysicsSettings::Set(nullptr); }

  // Create's result; `result` may be given to see it overwritten.
  Variable* Create(int32_t n, const std::vector<int32_t>& vertices,
                   const std::vector<int32_t>& indices, const std::vector<const char*>& names,
                   int32_t flags = 0, Variable* result = nullptr) {
    if (result == nullptr) result = HolderResult();
    Call(RA::Create,
         {values_.Int(n), Ints(vertices), Ints(indices), Texts(names), values_.Int(flags)}, result);
    return result;
  }
  // The pointer is borrowed: the holder in the result variable owns the reference, so the mesh is
  // good only while that variable keeps its holder. The cast is unchecked, so pass only results of
  // Create. A refused Create gives null here.
  static MeshObject* MeshIn(const Variable* result) {
    API::BaseResourceObjectHolder* holder = HolderIn(result);
    return holder != nullptr ? static_cast<MeshObject*>(holder->resource) : nullptr;
  }
  bool CallBool(ScriptNative native, std::vector<Variable*> args) {
    Variable* result = values_.Bool(false);
    // 0xAA is neither 0 nor 1, so a native that leaves the result alone fails the check below
    // instead of passing as false.
    result->value.bits = 0xAA;
    Call(native, std::move(args), result);
    EXPECT_TRUE(result->value.bits == 0 || result->value.bits == 1) << result->value.bits;
    return result->value.bits == 1;
  }
};

TEST_F(MeshObjectApiTest, CreateBuildsACustomMeshWithBoundMaterials) {
  // Geometry 1 gets 4 vertices and 6 indices, hence the two triangles expected below. The script
  // passes 0xFF as flags, yet the mesh must end up with just the custom and dynamic vertex flags.
  Variable* result = Create(2, {3, 4}, {3, 6}, {"a.emat", "b.emat"}, 0xFF);
  MeshObject* mesh = MeshIn(result);
  ASSERT_NE(mesh, nullptr);
  // The single reference is the holder's; Create must not keep one of its own.
  EXPECT_EQ(mesh->RefCount(), 1);
  EXPECT_EQ(mesh->GetFlags(), kMeshFlagCustom | kMeshFlagDynamicVertexes);
  MeshLOD* lod = mesh->GetLOD(0);
  ASSERT_NE(lod, nullptr);
  ASSERT_EQ(lod->GetGeomCount(), 2u);
  EXPECT_TRUE(lod->HasGeometryData());
  EXPECT_EQ(lod->GetGeomVertexCount(1), 4u);
  EXPECT_EQ(lod->GetGeomTriangleCount(1), 2u);
  EXPECT_EQ(lod->GetGeom(1).material_slot, 1);
  ASSERT_EQ(mesh->GetMaterialCount(), 2u);
  EXPECT_STREQ(mesh->GetMaterialName(1), "b.emat");
  EXPECT_EQ(mesh->GetMaterialNameFlags(1), 2048u);
  ASSERT_EQ(mesh->GetComponentDataCount(), 1u);
  ASSERT_NE(mesh->GetDefaultComponentData(), nullptr);
  EXPECT_EQ(mesh->GetDefaultComponentData()->GetSlotCount(), 2u);

  // Both ends of the geometry count are accepted: 0 gives a LOD without geometries, and 256 is the
  // limit that the refusal test exceeds by one. Slot 255 must read back unchanged, which a signed
  // 8-bit slot could not do.
  EXPECT_EQ(MeshIn(Create(0, {}, {}, {}))->GetLOD(0)->GetGeomCount(), 0u);
  EXPECT_EQ(MeshIn(Create(256, std::vector<int32_t>(256, 3), std::vector<int32_t>(256, 3),
                          std::vector<const char*>(256, "m.emat")))
                ->GetLOD(0)
                ->GetGeom(255)
                .material_slot,
            255);
}

// A material name that loads nothing still gives the mesh its data: the slot falls back to a
// default material (and, under the leak checker, nothing is lost).
TEST_F(MeshObjectApiTest, MaterialsThatDoNotLoadStillGiveTheMeshItsComponentData) {
  MeshObject* mesh = MeshIn(Create(1, {3}, {3}, {"{1234}"}));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetComponentDataCount(), 1u);
}

TEST_F(MeshObjectApiTest, CreateRefusesListsThatDoNotDescribeTheGeometries) {
  struct Case {
    const char* what;
    int32_t n;
    std::vector<int32_t> vertices;
    std::vector<int32_t> indices;
    std::vector<const char*> names;
    // Checked in both directions: false means that the log must not mention MeshObject.Create for
    // that case.
    bool logged;
    std::string raised = "";  // the VM error of a count past its cap
  };
  // Each half is within its cap, so only the totals can be refused. For vertices, 524288 + 524289
  // = 1048577, one above the limit. For indices, 2097152 + 2097152 + 2147483647 = 2151677951,
  // which a signed 32-bit sum would wrap to a negative number that slips under the limit.
  const int32_t half_vertices = RA::kMaxScriptMeshVertices / 2;
  const int32_t half_indices = RA::kMaxScriptMeshIndices / 2;
  const Case cases[] = {
      {"short vertex counts", 2, {3}, {3, 3}, {"a", "b"}, true},
      {"short index counts", 2, {3, 3}, {3}, {"a", "b"}, true},
      {"short names", 2, {3, 3}, {3, 3}, {"a"}, true},
      {"negative count", 1, {-1}, {3}, {"a"}, true},
      {"negative geometry count", -1, {}, {}, {}, true},
      {"too many geometries", 257, std::vector<int32_t>(257, 3), std::vector<int32_t>(257, 3),
       std::vector<const char*>(257, "m"), true,
       "MeshObject.Create: geometry count 257 is above the limit 256"},
      {"too many vertices",
       2,
       {half_vertices, half_vertices + 1},
       {3, 3},
       {"a", "b"},
       false,
       "MeshObject.Create: vertex count 1048577 is above the limit 1048576"},
      {"too many indices",
       3,
       {3, 3, 3},
       {half_indices, half_indices, INT32_MAX},
       {"a", "b", "c"},
       false,
       "MeshObject.Create: index count 2151677951 is above the limit 4194304"},
      {"empty material name", 2, {3, 3}, {3, 3}, {"a", ""}, false},
  };
  test::RaisedErrors raised(m_.root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A result that held a holder reads null afterwards.
    Variable* result = HolderResult();
    native_->result = result;
    // Puts a holder without a resource into the result. If the variable started out null, the null
    // check after Create would prove nothing.
    API::SetResourceHolderResult(native_, nullptr);
    ASSERT_NE(HolderIn(result), nullptr);
    // Marks where the log stands now, so that lines from earlier cases are not counted for this
    // one.
    const uint32_t first_line = GetLogHistory().GetEntryCount();
    EXPECT_EQ(raised.By([&] { Create(c.n, c.vertices, c.indices, c.names, 0, result); }), c.raised);
    EXPECT_EQ(HolderIn(result), nullptr);
    const std::string log = test::LogTextSince(first_line);
    EXPECT_EQ(log.find("MeshObject.Create") != std::string::npos, c.logged) << log;
  }
}

TEST_F(MeshObjectApiTest, UVsQuantiseOverTheUnitRange) {
  struct Case {
    float x;
    int16_t q;
  };
  // The unit range maps to -32767..32767 with 0.5 at 0. Values outside are clamped, not wrapped as
  // for a repeating texture, and NaN goes to the lower end. 0.25 falls on -16383.5 and must give
  // -16383, not -16384.
  const Case cases[] = {
      {0.0f, -32767},  {0.5f, 0},       {1.0f, 32767},
      {1.5f, 32767},   {2.0f, 32767},   {-0.5f, -32767},
      {-1.0f, -32767}, {0.25f, -16383}, {std::numeric_limits<float>::quiet_NaN(), -32767}};
  for (const Case& c : cases) EXPECT_EQ(RA::QuantizeUV(c.x), c.q) << c.x;
}

TEST_F(MeshObjectApiTest, UpdateVertsChangesOnlyTheVerticesTheArraysHold) {
  MeshObject* mesh = MeshIn(Create(1, {4}, {3}, {"a.emat"}));
  ASSERT_NE(mesh, nullptr);
  Variable* handle = values_.Handle(mesh);
  // The indices go in first, because the normal checked below comes from this triangle once its
  // corners have moved.
  Call(RA::UpdateIndices, {handle, values_.Int(0), Ints({0, 1, 2})}, nullptr);
  Call(RA::UpdateVerts,
       {handle, values_.Int(0), Vectors(std::vector<Vector3>(4, {7, 7, 7})), Floats({})}, nullptr);
  // Three positions for four vertices, and UVs for two.
  Call(RA::UpdateVerts,
       {handle, values_.Int(0), Vectors({{0, 0, 0}, {0, 0, 2}, {2, 0, 0}}),
        Floats({0.5f, 1.0f, 2.0f, 0.0f})},
       nullptr);
  MeshLOD* lod = mesh->GetLOD(0);
  const MeshGeometry& geom = lod->GetGeom(0);
  EXPECT_EQ(geom.positions[1].z, 2.0f);
  EXPECT_EQ(geom.positions[3].x, 7.0f);  // untouched
  // The four floats are two UV pairs: (0.5, 1.0) becomes (0, 32767), and (2.0, 0.0) is clamped to
  // (32767, -32767).
  EXPECT_EQ(geom.uvs[0].u, 0);
  EXPECT_EQ(geom.uvs[0].v, 32767);
  EXPECT_EQ(geom.uvs[1].u, 32767);
  EXPECT_EQ(geom.uvs[1].v, -32767);
  EXPECT_EQ(geom.uvs[2].u, 0);  // untouched
  // Whatever locks an update takes on the LOD must be given back by the time it returns.
  EXPECT_EQ(lod->GetLockCount(), 0);
  // Normals, tangents and bounds follow the new positions.
  EXPECT_EQ(geom.packed_normals[0], 0x7FFFF9FFu);  // +Y
  EXPECT_EQ(mesh->GetBounds().min.x, 0.0f);
  // The maximum is 7, not 2, because the bounds cover all four vertices and vertex 3 still lies at
  // (7, 7, 7).
  EXPECT_EQ(mesh->GetBounds().max.x, 7.0f);

  // A geometry index at the count, or a null array, changes nothing.
  Call(RA::UpdateVerts, {handle, values_.Int(1), Vectors({{9, 9, 9}}), Floats({})}, nullptr);
  // The empty holder variable serves as the null array.
  Call(RA::UpdateVerts, {handle, values_.Int(0), HolderResult(), Floats({})}, nullptr);
  EXPECT_EQ(geom.positions[0].x, 0.0f);
}

TEST_F(MeshObjectApiTest, UpdateIndicesWritesTheLowBitsOfWhatTheArrayHolds) {
  MeshObject* mesh = MeshIn(Create(1, {3}, {7}, {"a.emat"}));
  ASSERT_NE(mesh, nullptr);
  Variable* handle = values_.Handle(mesh);
  // Indices are stored in 16 bits, so 0x10003 becomes 3. The array holds eight values, and the
  // last two must be dropped.
  Call(RA::UpdateIndices, {handle, values_.Int(0), Ints({1, 2, 0x10003, 4, 5, 6, 7, 8})}, nullptr);
  const MeshGeometry& geom = mesh->GetLOD(0)->GetGeom(0);
  // Two triangles: six indices; the seventh slot is beyond them.
  EXPECT_EQ(geom.indices, (MeshArray<uint16_t>{1, 2, 3, 4, 5, 6, 0}));
  // A shorter array replaces only the leading indices; the rest keep their values.
  Call(RA::UpdateIndices, {handle, values_.Int(0), Ints({9})}, nullptr);
  EXPECT_EQ(geom.indices, (MeshArray<uint16_t>{9, 2, 3, 4, 5, 6, 0}));
  // With one geometry, 1 is just past the end and -1 is below the start. Neither call may write
  // its 8s anywhere.
  Call(RA::UpdateIndices, {handle, values_.Int(1), Ints({8, 8, 8})}, nullptr);
  Call(RA::UpdateIndices, {handle, values_.Int(-1), Ints({8, 8, 8})}, nullptr);
  EXPECT_EQ(geom.indices[0], 9);
  EXPECT_EQ(mesh->GetLOD(0)->GetLockCount(), 0);
}

// A collision geometry of nothing but its layer masks.
class MaskList : public MeshCollisionGeometry {
  TSR_TYPED_ITEM(MaskList, MeshCollisionGeometry);

 public:
  explicit MaskList(std::vector<uint32_t> masks) : masks_(std::move(masks)) {}
  uint32_t GetGeomCount() const override { return static_cast<uint32_t>(masks_.size()); }
  // No bounds check: callers must keep i below GetGeomCount().
  uint32_t GetLayerMask(uint32_t i) const override { return masks_[i]; }

 private:
  std::vector<uint32_t> masks_;
};

TEST_F(MeshObjectApiTest, LayerMaskQueriesOverTheCollisionGeometries) {
  KeptMesh with_masks, empty, without;
  with_masks.SetCollisionGeometry(RefPtr<MeshCollisionGeometry>(new MaskList({1, 4})));
  empty.SetCollisionGeometry(RefPtr<MeshCollisionGeometry>(new MaskList({})));
  // The meshes are not owned by a holder, so each is given a reference here and reaches the
  // natives as a live object.
  for (MeshObject* mesh : {&with_masks, &empty, &without}) AddReference(mesh);
  struct Case {
    const MeshObject* mesh;
    int32_t mask;
    int32_t mode;
    bool result;
  };
  // The geometries have masks 1 and 4. Mode 0 accepts 5, which shares a bit with them, but not 2.
  // Modes 1 and 2 accept 4 but refuse 5, since no single geometry has both bits. Mode 3 is the
  // reverse of mode 0: true for 2, false for 4. An unknown mode such as 9 gives false. With an
  // empty list only mode 3 holds, while a mesh without collision geometry, or a null one, gives
  // false even there.
  const Case cases[] = {
      {&with_masks, 5, 0, true}, {&with_masks, 2, 0, false}, {&with_masks, 5, 1, false},
      {&with_masks, 4, 1, true}, {&with_masks, 4, 2, true},  {&with_masks, 5, 2, false},
      {&with_masks, 2, 3, true}, {&with_masks, 4, 3, false}, {&with_masks, 4, 9, false},
      {&empty, 1, 0, false},     {&empty, 1, 1, false},      {&empty, 1, 2, false},
      {&empty, 1, 3, true},      {&without, 2, 3, false},    {nullptr, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " mode " << c.mode);
    EXPECT_EQ(CallBool(RA::HasLayerMask,
                       {values_.Handle(c.mesh), values_.Int(c.mask), values_.Int(c.mode)}),
              c.result);
  }

  EXPECT_TRUE(CallBool(RA::HasValidMask, {values_.Handle(&with_masks)}));
  // An empty list counts as valid because no geometry in it has a zero mask; having no collision
  // geometry at all does not.
  EXPECT_TRUE(CallBool(RA::HasValidMask, {values_.Handle(&empty)}));
  EXPECT_FALSE(CallBool(RA::HasValidMask, {values_.Handle(&without)}));
  KeptMesh unusable;
  // One zero mask is enough to make the whole mesh invalid, even next to a usable one.
  unusable.SetCollisionGeometry(RefPtr<MeshCollisionGeometry>(new MaskList({1, 0})));
  AddReference(&unusable);
  EXPECT_FALSE(CallBool(RA::HasValidMask, {values_.Handle(&unusable)}));

  // Starts at -1, and holds 2 before the second call, so the 0 expected at the end must really
  // have been written.
  Variable* count = values_.Int(-1);
  Call(RA::GetNumGeoms, {values_.Handle(&with_masks)}, count);
  EXPECT_EQ(count->value.i, 2);
  Call(RA::GetNumGeoms, {values_.Handle(&without)}, count);
  EXPECT_EQ(count->value.i, 0);
}

}  // namespace
}  // namespace tsr
