// LODs of written models uploaded through the recording renderer: the two vertex streams byte
// by byte, the index buffer, and which CPU copies survive.

#include "visual/objects/mesh/draw/mesh_upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/recording/recording_renderer.h"
#include "support/worlds/xob_files.h"
#include "visual/model/xob_format.h"
#include "visual/model/xob_samples.h"
#include "visual/model/xob_writer.h"
#include "visual/objects/mesh/draw/gpu_vertex_packing.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

// Copies four bytes from a byte offset, which therefore needs no alignment. The caller keeps
// offset + 4 within the buffer.
uint32_t WordAt(const GpuBuffer& buffer, size_t offset) {
  uint32_t word;
  std::memcpy(&word, buffer.GetData() + offset, 4);
  return word;
}

class MeshUploadTest : public testing::Test {
 protected:
  // The renderer is a global setting. The previous one is kept and put back in TearDown, before
  // `renderer_` is destroyed, so the global doesn't outlive what it points to.
  void SetUp() override { previous_ = SetRenderer(&renderer_); }
  void TearDown() override { SetRenderer(previous_); }

  // The model goes through the writer and the loader, so the tests upload geometry as a file would
  // give it. The path matters too: it comes back as the debug name of the buffers. The check is an
  // EXPECT because ASSERT can't be used in a function that returns a value.
  RefPtr<MeshObject> Load(const XobModelSource& model, const char* path) {
    bool loaded = false;
    RefPtr<MeshObject> mesh = test::LoadXobBytes(WriteXob(model), kMeshLoadLODsNow, &loaded, path);
    EXPECT_TRUE(loaded);
    return mesh;
  }

  RecordingRenderer renderer_;
  Renderer* previous_ = nullptr;
};

TEST_F(MeshUploadTest, LODBecomesIndexBufferAndTwoStreams) {
  RefPtr<MeshObject> mesh = Load(MakeSphereXob(), "models/sphere.xob");
  MeshLOD& lod = *mesh->GetLOD(0);
  const MeshGeometry& geom = lod.GetGeom(0);
  // Copies of what the upload reads and then releases.
  const MeshGeometry before = [&] {
    // `geom` refers to the live geometry, whose arrays the upload may empty. The comparisons below
    // read these copies instead.
    MeshGeometry copy;
    copy.positions = geom.positions;
    copy.packed_normals = geom.packed_normals;
    copy.uvs = geom.uvs;
    copy.render_vertices = geom.render_vertices;
    copy.vertex_indices = geom.vertex_indices;
    return copy;
  }();
  const uint32_t vertices = geom.render_vertex_count;
  // 12 bytes of position, 4 of packed normal and 4 of UVs make 20; the second stream holds two
  // packed vectors of 4 bytes.
  EXPECT_EQ(GetVertexStreamSizes(geom).stream0, 20u);
  EXPECT_EQ(GetVertexStreamSizes(geom).stream1, 8u);

  ASSERT_TRUE(Upload(lod));
  // The order of the requests is part of the check: the index buffer first, then the vertex
  // buffer.
  ASSERT_EQ(renderer_.static_buffer_requests.size(), 2u);
  const auto& index_request = renderer_.static_buffer_requests[0];
  EXPECT_TRUE(index_request.index);
  EXPECT_EQ(index_request.kind, 1u);
  EXPECT_EQ(index_request.element_size, 2u);
  EXPECT_EQ(index_request.count, geom.triangle_count * 3);
  EXPECT_EQ(index_request.debug_name, "models/sphere.xob");
  ASSERT_EQ(lod.indexBuffer.get(), index_request.buffer);
  // Loaded geometry draws its triangles over the render vertices.
  EXPECT_EQ(std::memcmp(lod.indexBuffer->GetData(), before.vertex_indices.data(),
                        before.vertex_indices.size() * 2),
            0);

  const auto& vertex_request = renderer_.static_buffer_requests[1];
  EXPECT_FALSE(vertex_request.index);
  EXPECT_EQ(vertex_request.kind, 2u);
  // Both streams share one buffer and the count is in bytes: 20 + 8 for each render vertex.
  EXPECT_EQ(vertex_request.count, 28 * vertices);
  EXPECT_EQ(vertex_request.debug_name, "models/sphere.xob");
  ASSERT_EQ(lod.vertexBuffer.get(), vertex_request.buffer);
  EXPECT_EQ(geom.stream_offsets[0], 0u);
  // The second stream starts where the first ends. With 100 render vertices that would be byte
  // 2000 of 2800.
  EXPECT_EQ(geom.stream_offsets[1], 20 * vertices);

  const GpuBuffer& buffer = *lod.vertexBuffer;
  // The first vertex, one further in and the last, where a wrong stride or stream offset would
  // show.
  for (uint32_t v : {0u, 7u, vertices - 1}) {
    // A render vertex takes three words: the index of the mesh vertex that supplies position,
    // normal and UVs, then two packed vectors of its own.
    const uint32_t* record = &before.render_vertices[v * 3];
    const MeshPosition& p = before.positions[record[0]];
    const size_t at = 20 * v;
    // 12 bytes cover x, y and z; the w of MeshPosition is not part of the stream.
    EXPECT_EQ(std::memcmp(buffer.GetData() + at, &p, 12), 0) << v;
    EXPECT_EQ(WordAt(buffer, at + 12), GpuPackVector(before.packed_normals[record[0]])) << v;
    EXPECT_EQ(std::memcmp(buffer.GetData() + at + 16, &before.uvs[record[0]], 4), 0) << v;
    const size_t frame = geom.stream_offsets[1] + 8 * v;
    // The two vectors change places on the way: word 2 of the record is written first and word 1
    // after it.
    EXPECT_EQ(WordAt(buffer, frame), GpuPackVector(record[2])) << v;
    EXPECT_EQ(WordAt(buffer, frame + 4), GpuPackVector(record[1])) << v;
  }

  // Both buffers exist: nothing more is asked of the renderer.
  EXPECT_TRUE(Upload(lod));
  EXPECT_EQ(renderer_.static_buffer_requests.size(), 2u);
}

// Which CPU arrays a geometry has after the upload, by LOD, morph targets and the renderer's
// keep option.
TEST_F(MeshUploadTest, ReleaseKeepsWhatTracingAndMorphsRead) {
  struct Kept {
    bool triangles, positions, normals, uvs, render_vertices, vertex_triangles;
  };
  struct Case {
    uint32_t lod;
    bool morph;
    bool keep;
    Kept kept;
  };
  // The last braces follow the field order of Kept. LOD 0 keeps triangles and positions, a higher
  // LOD without morphs keeps nothing, a morphed one keeps all but its triangles and vertex
  // triangles, and the keep option preserves the lot.
  const Case cases[] = {
      {0, false, false, {true, true, false, false, false, false}},
      {1, false, false, {false, false, false, false, false, false}},
      {1, false, true, {true, true, true, true, true, true}},
      {1, true, false, {false, true, true, true, true, false}},
      {1, true, true, {true, true, true, true, true, true}},
  };
  XobModelSource model = MakeSphereXob();
  model.morph_names = {"bulge"};
  // The morph goes on LOD 2 alone, so the cases for LODs 0 and 1 see geometry without morphs
  // although they load the same model.
  XobGeometrySource& morphed = model.lods[2].geometries[0];
  morphed.morph_refs.push_back({0, {{3, 0, 0, 0, 0}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "LOD " << c.lod << " morph " << c.morph << " keep " << c.keep);
    // Set in each round because the cases share one renderer and would otherwise inherit the
    // previous setting.
    renderer_.SetKeepCpuData(c.keep);
    // A fresh load for each case, since an upload may already have emptied the arrays of the last
    // mesh.
    RefPtr<MeshObject> mesh = Load(model, "models/sphere.xob");
    // Morph cases go to LOD 2, where the morph was added, whatever their `lod` field holds.
    MeshLOD& lod = *mesh->GetLOD(c.morph ? 2 : c.lod);
    ASSERT_TRUE(Upload(lod));
    const MeshGeometry& geom = lod.GetGeom(0);
    // The flag is set even when the keep option leaves the arrays in place, so it doesn't prove
    // that they are empty.
    EXPECT_NE(geom.flags & kGeomCpuCopiesReleased, 0);
    EXPECT_EQ(!geom.indices.empty(), c.kept.triangles);
    EXPECT_EQ(!geom.positions.empty(), c.kept.positions);
    EXPECT_EQ(!geom.packed_normals.empty(), c.kept.normals);
    EXPECT_EQ(!geom.uvs.empty(), c.kept.uvs);
    EXPECT_EQ(!geom.render_vertices.empty(), c.kept.render_vertices);
    EXPECT_EQ(!geom.vertex_indices.empty(), c.kept.vertex_triangles);
  }
}

TEST_F(MeshUploadTest, SkinnedVerticesCarryPackedWeightsAndBones) {
  XobModelSource model = MakeArmXob();
  XobGeometrySource& arm = model.lods[0].geometries[0];
  // The flag and the array go together: one colour for each position. The low bits hold the vertex
  // number, which lets the check below recognise vertex 5.
  arm.attribute_flags |= kXobColours;
  for (uint32_t i = 0; i < arm.positions.size(); ++i) arm.colours.push_back(0xFF000000 | i);
  RefPtr<MeshObject> mesh = Load(model, "models/arm.xob");
  MeshLOD& lod = *mesh->GetLOD(0);
  // Colour, weights and bones add 4 bytes each to the 20 of a plain vertex.
  EXPECT_EQ(GetVertexStreamSizes(lod.GetGeom(0)).stream0, 32u);

  ASSERT_TRUE(Upload(lod));
  const GpuBuffer& buffer = *lod.vertexBuffer;
  // 32 + 8 bytes for each of 16 vertices, 640 in all.
  EXPECT_EQ(buffer.GetSize(), 40u * 16);
  // Vertex 5 sits on ring 1: colour 5, no UVs, record 1 (bone 1, weights 1, 0, 0).
  const size_t at = 32 * 5;
  EXPECT_EQ(WordAt(buffer, at + 16), 0xFF000005u);
  // Without UVs the slot is still there, filled with zero, so the weights stay at offset 24.
  EXPECT_EQ(WordAt(buffer, at + 20), 0u);
  // The first weight sits in ten bits from bit 20 up, where 1.0 becomes 1023; the two zero weights
  // leave the bits below clear.
  EXPECT_EQ(WordAt(buffer, at + 24), 1023u << 20);
  // The first bone is in the lowest bits, and the other entries are 0.
  EXPECT_EQ(WordAt(buffer, at + 28), 1u);
}

TEST_F(MeshUploadTest, NothingIsMadeWithoutARendererOrData) {
  RefPtr<MeshObject> mesh = Load(MakeCubeXob(), "models/cube.xob");
  SetRenderer(nullptr);
  EXPECT_FALSE(Upload(*mesh->GetLOD(0)));
  // With the renderer back, the second failure can come only from the released data.
  SetRenderer(&renderer_);
  mesh->GetLOD(0)->Release();
  EXPECT_FALSE(Upload(*mesh->GetLOD(0)));
  // Both calls gave up before asking for a buffer, so no index buffer is left without its vertex
  // buffer.
  EXPECT_TRUE(renderer_.static_buffer_requests.empty());
  EXPECT_EQ(mesh->GetLOD(0)->indexBuffer, nullptr);
}

}  // namespace
}  // namespace tsr
