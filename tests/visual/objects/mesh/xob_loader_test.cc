// XOB models written by XobWriter and read back: the cube acceptance case, the material and
// bone tables, pass variants, streamed LODs, and damaged files, each refused.

#include "visual/objects/mesh/xob_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "entity/resources/resource_loading.h"
#include "support/files/memory_file_system.h"
#include "support/files/test_paths.h"
#include "support/process/capture_log.h"
#include "support/worlds/xob_files.h"
#include "system/resources/resource_manager.h"
#include "visual/model/iff.h"
#include "visual/model/iff_writer.h"
#include "visual/model/mesh_collision_builder.h"
#include "visual/model/xob_format.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/mesh/mesh_object_component_data.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

using test::LoadXobBytes;
using testing::ElementsAreArray;

// Returning std::string rather than the raw pointer makes EXPECT_EQ against a string literal
// compare characters instead of addresses.
std::string ResourcePath(const ResourceName& name) {
  return ResourceName::GetPath(name).c_str();
}

// Compares geometry 0 of LOD 0 with what was given to the writer; both the immediate and the
// streamed load are checked through here. An ASSERT in a helper ends only the helper, so the
// calling test carries on after a failed one.
void ExpectCubeData(MeshObject& mesh, const XobModelSource& source) {
  MeshLOD* lod = mesh.GetLOD(0);
  ASSERT_NE(lod, nullptr);
  ASSERT_TRUE(lod->IsLoaded());
  const MeshGeometry& g = lod->GetGeom(0);
  const XobGeometrySource& written = source.lods[0].geometries[0];
  // The cube's 8 corner positions are kept apart from its 24 render vertices, so there are two
  // index lists: position triangles name corners 0 to 7, vertex triangles name render vertices 0
  // to 23.
  ASSERT_EQ(g.positions.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(g.positions[i].x, written.positions[i][0]);
    EXPECT_EQ(g.positions[i].y, written.positions[i][1]);
    EXPECT_EQ(g.positions[i].z, written.positions[i][2]);
  }
  EXPECT_THAT(g.indices, ElementsAreArray(written.position_triangles));
  EXPECT_THAT(g.vertex_indices, ElementsAreArray(written.vertex_triangles));
  EXPECT_THAT(g.packed_normals, ElementsAreArray(written.normals));
  // 24 render vertices of three 32-bit words each, 72 in all. Three words is the narrow form, kept
  // because the cube has a single UV set.
  EXPECT_EQ(g.render_vertices.size(), 24u * 3);
}

TEST(XobLoaderTest, TheCubeLoadsWithItsLODMaterialAndBonesInNameOrder) {
  const XobModelSource source = MakeCubeXob();
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(mesh->GetLODCount(), 1u);
  const MeshLOD* lod = mesh->GetLOD(0);
  EXPECT_EQ(lod->indexTotal, 36u);
  EXPECT_EQ(lod->vertexBufferSize, 672u);
  EXPECT_EQ(lod->blockKind, kLODBlockLz4);
  ASSERT_EQ(mesh->GetMaterialCount(), 1u);
  EXPECT_STREQ(mesh->GetMaterialName(0), "models/cube");
  EXPECT_EQ(mesh->GetMaterialNameFlags(0), 0x800u);
  ASSERT_NE(mesh->GetDefaultComponentData(), nullptr);
  EXPECT_EQ(ResourcePath(mesh->GetDefaultComponentData()->GetMaterialName(0)), "models/cube.tmat");

  const Skeleton* skeleton = mesh->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  ASSERT_EQ(skeleton->GetBoneCount(), 3);
  // The file lists the two children as z, then b. Loading puts siblings in name order behind the
  // root, so b becomes bone 1 and z bone 2, and everything that refers to bones by file index has
  // to be remapped. The root's parent is -1; both children have parent 0.
  const char* order[] = {"root", "b", "z"};
  const int32_t parents[] = {-1, 0, 0};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(skeleton->GetBoneNamePtr(i), order[i]);
    EXPECT_EQ(skeleton->GetParent(i), parents[i]);
  }
  ExpectCubeData(*mesh, source);
}

TEST(XobLoaderTest, AStreamedCubeLoadsItsLODThroughOneJob) {
  const std::vector<uint8_t> bytes = WriteXob(MakeCubeXob());
  bool loaded = false;
  // With no flags set, only the description is read: the LOD exists with its header fields, but
  // its arrays stay empty until a job fetches them.
  RefPtr<MeshObject> mesh = LoadXobBytes(bytes, 0, &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(mesh->GetLODCount(), 1u);
  EXPECT_FALSE(mesh->GetLOD(0)->IsLoaded());
  EXPECT_EQ(mesh->FindLoadedLOD(0), kNoLoadedLOD);

  // In queue mode a request is held until RunQueued, which lets the test look at the state between
  // asking for the LOD and receiving it.
  test::MemoryFileSystem files(test::MemoryFileSystem::Mode::kQueue);
  files.AddFile(7, bytes);
  // SetFileSystem hands back the file system it replaces. It is put back at the end, because this
  // one is a local of the test and must not stay installed after it is destroyed.
  FileSystem* previous = SetFileSystem(&files);
  mesh->fileHandle = 7;
  EXPECT_EQ(mesh->RequestLODs(0), 0);
  EXPECT_EQ(files.Priorities(), std::vector<uint16_t>{6});
  EXPECT_EQ(mesh->RequestLODs(0), 0);  // pending: not queued twice
  // Exactly one read runs although RequestLODs was called twice, since the second call found the
  // load pending. Running the read does not finish the LOD; FinishLoads below completes it, and
  // its 1 counts the one finished job.
  EXPECT_EQ(files.RunQueued(), 1u);
  EXPECT_EQ(mesh->FinishLoads(), 1u);
  ExpectCubeData(*mesh, MakeCubeXob());
  EXPECT_EQ(mesh->GetLOD(0)->pendingLoad, nullptr);
  // The handle 7 exists only in this test's file system. The mesh is declared before that file
  // system and so is destroyed after it; clearing the handle and restoring the previous system
  // first leaves the mesh nothing stale to refer to.
  mesh->fileHandle = kNoFileHandle;
  SetFileSystem(previous);
}

TEST(XobLoaderTest, AModelJobLoadsIntoItsOwnModelAndSwapsInWhenApplied) {
  const std::vector<uint8_t> bytes = WriteXob(MakeSphereXob());
  test::MemoryFileSystem files(test::MemoryFileSystem::Mode::kQueue);
  files.AddFile(4, bytes);
  FileSystem* previous = SetFileSystem(&files);
  RefPtr<MeshObject> mesh(new MeshObject);
  mesh->fileHandle = 4;
  // The order matters: the flags are set before Queue, RunQueued performs the read, Apply moves
  // the result into the mesh, and only then is the job deleted, which is left to the caller.
  LoadResource* job = mesh->CreateLoader();
  job->loadFlags = kMeshLoadLODsNow;
  job->Queue();
  EXPECT_FALSE(mesh->IsLoaded());
  EXPECT_EQ(files.RunQueued(), 1u);
  EXPECT_EQ(mesh->GetLODCount(), 0u);  // nothing changes before Apply
  EXPECT_TRUE(job->Apply());
  delete job;
  EXPECT_TRUE(mesh->IsLoaded());
  ASSERT_EQ(mesh->GetLODCount(), 3u);
  // The LODs and the default record were built for the job's own model. After the swap their back
  // pointers have to name this mesh, which is why the owner is checked and not just the counts.
  EXPECT_EQ(mesh->GetLOD(2)->GetMesh(), mesh.Get());
  EXPECT_EQ(mesh->CountLoadedLODs(), 3u);
  EXPECT_EQ(mesh->GetLODValueCount(), 3u);
  EXPECT_EQ(mesh->GetLODValues()[0], 16 * 32 * 2);
  ASSERT_NE(mesh->GetDefaultComponentData(), nullptr);
  EXPECT_EQ(mesh->GetDefaultComponentData()->GetObject(), mesh.Get());
  mesh->fileHandle = kNoFileHandle;
  SetFileSystem(previous);
}

// A streamed LOD's stored size past the end of the file: the job fails without allocating it.
TEST(XobLoaderTest, AStreamedLODLargerThanItsFileFailsItsJob) {
  std::vector<uint8_t> bytes = WriteXob(MakeCubeXob());
  // The LOD header follows the 60-byte record, the name block, one material word and 3 bones.
  const size_t names = 20 + 56;
  // The length is little-endian and only its two low bytes are read here, which is enough for a
  // name block shorter than 65536 bytes.
  const uint32_t length = bytes[names] | (bytes[names + 1] << 8);
  // Adds up the parts before the field: 76 to the name block's length, 4 for that length, the
  // names themselves, one 4-byte material word, three bones of 36 bytes, then 24 bytes into the
  // LOD header. That makes length + 216.
  const size_t stored_size = names + 4 + length + 4 + 3 * 36 + 24;
  // All four bytes are set alike, so byte order does not matter: the stored size becomes
  // 0xF0F0F0F0, about 4.04 billion bytes. The description still loads below, because without
  // kMeshLoadLODsNow nothing reads the block.
  for (size_t k = 0; k < 4; ++k) bytes[stored_size + k] = 0xF0;
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(bytes, 0, &loaded);
  ASSERT_TRUE(loaded);
  // Built without queue mode, this file system needs no RunQueued call: the read is over by the
  // time FinishLoads is called.
  test::MemoryFileSystem files;
  files.AddFile(5, bytes);
  FileSystem* previous = SetFileSystem(&files);
  mesh->fileHandle = 5;
  mesh->RequestLODs(0);
  // A failed job still counts as finished, so FinishLoads answers 1. The failure shows in the LOD
  // staying unloaded, and the lock count of 0 shows that the job gave up its hold on the LOD on
  // the failing path too.
  EXPECT_EQ(mesh->FinishLoads(), 1u);
  EXPECT_FALSE(mesh->GetLOD(0)->IsLoaded());
  EXPECT_EQ(mesh->GetLOD(0)->GetLockCount(), 0);
  mesh->fileHandle = kNoFileHandle;
  SetFileSystem(previous);
}

// A LOD whose geometries have no data has an empty block, stored or packed: it loads.
TEST(XobLoaderTest, EmptyLODsLoad) {
  for (bool lz4 : {false, true}) {
    XobModelSource source = MakeCubeXob();
    XobGeometrySource empty;
    empty.part_name = "nothing";
    // The cube's geometry is replaced by one that has a part name and no arrays, leaving the LOD
    // with a geometry to describe but zero bytes to read. It must still count as loaded, or it
    // would look like a LOD that is yet to arrive.
    source.lods[0].geometries = {empty};
    source.lods[0].lz4 = lz4;
    bool loaded = false;
    RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
    EXPECT_TRUE(loaded) << lz4;
    EXPECT_EQ(mesh->CountLoadedLODs(), 1u) << lz4;
  }
}

TEST(XobLoaderTest, VersionsBelowEightAreRefusedWithAMessage) {
  XobModelSource source = MakeCubeXob();
  // The accepted characters have an upper end as well as a lower one: '7' and '#' sort below '8',
  // while 'a' sorts above 'Z', which is accepted further down. The flag starts as true so that the
  // refusal has to clear it.
  for (char version : {'7', 'a', '#'}) {
    source.version = version;
    bool loaded = true;
    const std::string log =
        test::CaptureLog([&] { LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded); });
    EXPECT_FALSE(loaded) << version;
    EXPECT_NE(log.find("Model '@models/cube.xob' in unsupported format"), std::string::npos);
  }
  source.version = 'Z';
  // Starts as false this time, so that only a load that really succeeds can turn it true.
  bool loaded = false;
  LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
  EXPECT_TRUE(loaded);
}

TEST(XobLoaderTest, MaterialPathsNameTheirResourceAndSlot) {
  struct Case {
    const char* slot;
    const char* path;
    const char* slot_name;
    const char* resource_path;
  };
  // Without a slot name, the slot is the path less its extension. The resource path gets .tmat,
  // replacing .emat or added where there is no extension. A given slot name changes the slot only.
  // A path with a braced prefix loses the prefix but keeps its .emat extension.
  const Case cases[] = {
      {"", "models/wall.emat", "models/wall", "models/wall.tmat"},
      {"", "models/wall", "models/wall", "models/wall.tmat"},
      {"Wall", "models/wall.emat", "Wall", "models/wall.tmat"},
      {"", "{0123456789ABCDEF}models/wall.emat", "models/wall", "models/wall.emat"},
  };
  for (const Case& c : cases) {
    XobModelSource source = MakeCubeXob();
    source.materials[0] = {c.slot, c.path};
    bool loaded = false;
    // Flags of 0 are enough here: material names and the default record come from the description,
    // so no LOD data has to be read.
    RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), 0, &loaded);
    ASSERT_TRUE(loaded) << c.path;
    EXPECT_STREQ(mesh->GetMaterialName(0), c.slot_name) << c.path;
    EXPECT_EQ(ResourcePath(mesh->GetDefaultComponentData()->GetMaterialName(0)), c.resource_path)
        << c.path;
  }
}

TEST(XobLoaderTest, GeometriesShareUsagesAndPassVariantsAreDrawnTwice) {
  XobModelSource source = MakeCubeXob();
  XobGeometrySource plain = source.lods[0].geometries[0];
  XobGeometrySource coloured = plain;
  coloured.attribute_flags |= kXobColours;
  coloured.colours.assign(8, 0xFF00FF00u);
  XobGeometrySource variant = plain;
  // The loader appends a second geometry for such a variant, so the five written here become six.
  // The copy goes to the end, at index 5, and the file's own geometries keep their indices 0 to 4.
  variant.part_flags = 0x20;  // pass variant without its "only" bit
  XobGeometrySource unnamed = plain;
  // 0xFFFF stands for no material and gives a usage with an empty name. It is not treated as an
  // index past the material list, which would be refused.
  unnamed.material_index = 0xFFFF;
  source.lods[0].geometries = {plain, plain, coloured, variant, unnamed};
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
  ASSERT_TRUE(loaded);
  const MeshLOD* lod = mesh->GetLOD(0);
  ASSERT_EQ(lod->GetGeomCount(), 6u);
  EXPECT_EQ(lod->GetGeom(0).material_usage, lod->GetGeom(1).material_usage);
  // Same material, but vertex colours need a usage of their own: its flags are 0xA00 where the
  // plain cube's are 0x800, a difference of 0x200. Usages are therefore shared by material and
  // flags together, not by material alone.
  EXPECT_NE(lod->GetGeom(2).material_usage, lod->GetGeom(0).material_usage);
  EXPECT_EQ(mesh->GetMaterialNameFlags(lod->GetGeom(2).material_usage), 0xA00u);
  EXPECT_EQ(lod->GetGeom(3).material_usage, lod->GetGeom(0).material_usage);
  EXPECT_STREQ(mesh->GetMaterialName(lod->GetGeom(4).material_usage), "");

  const MeshGeometry& copy = lod->GetGeom(5);
  // The copy holds no arrays. It names geometry 3 as its source, uses the same index range, and
  // DataOf(5) leads to geometry 3's arrays. Only its usage differs, with 0x80000 added to 0x800.
  EXPECT_EQ(copy.share_source, 3);
  EXPECT_EQ(copy.index_start, lod->GetGeom(3).index_start);
  EXPECT_EQ(mesh->GetMaterialNameFlags(copy.material_usage), 0x80800u);
  EXPECT_EQ(lod->DataOf(5).indices, lod->GetGeom(3).indices);
  EXPECT_EQ(lod->indexTotal, 5u * 36);  // the copy adds nothing to the buffers
}

TEST(XobLoaderTest, ChunksAfterLodsAreReadOnlyWithTheLODs) {
  XobModelSource source = MakeCubeXob();
  // A grid whose data size is past its chunk: a damaged chunk, noticed only when read.
  source.chunks_after_lods.push_back({{'V', 'O', 'L', 'M'}, {0, 0, 1, 0, 1, 0, 1, 0, 99, 0, 0, 0}});
  const std::vector<uint8_t> bytes = WriteXob(source);
  // The first load stops short of the damaged chunk and succeeds, leaving the flag true; the
  // second reads on past the LOD data, meets the chunk and has to set the flag back to false.
  bool loaded = false;
  LoadXobBytes(bytes, 0, &loaded);
  EXPECT_TRUE(loaded);
  LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded);
  EXPECT_FALSE(loaded);
}

TEST(XobLoaderTest, AGridCountOfZeroIsOneCell) {
  XobModelSource source = MakeCubeXob();
  source.has_grid = true;
  // A count of zero is raised to one before the cell size is worked out. The grid is then 1 × 4 ×
  // 2 = 8 cells, whose bits fit in one element, and an extent of 2 gives cells 2 / 1 = 2 wide in x
  // and 2 / 4 = 0.5 in y.
  source.grid.counts[0] = 0;
  source.grid.counts[1] = 4;
  source.grid.counts[2] = 2;
  source.grid.data.assign(8, 0xFF);
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), 0, &loaded);
  ASSERT_TRUE(loaded);
  const MeshOccupancyGrid* grid = mesh->GetOccupancyGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->counts[0], 1);
  EXPECT_EQ(grid->cell_size.x, 2.0f);  // the whole extent, not infinity
  EXPECT_EQ(grid->cell_size.y, 0.5f);
  EXPECT_EQ(grid->bits.size(), 1u);
  EXPECT_TRUE(grid->attached);
}

TEST(XobLoaderTest, ProbesVolumesAndSkinnedArmsKeepWhatTheFileSays) {
  XobModelSource source = MakeArmXob();
  source.has_probes = true;
  source.probes.resize(1);
  // The file holds hundredths, so 250 loads as 2.5. Of the flags value 3 only the lowest bit
  // survives, giving 1, and the two items load as 32 elements, 16 for each.
  source.probes[0].hundredths = 250;
  source.probes[0].flags = 3;
  source.probes[0].items.resize(2);
  source.volumes.resize(1);
  // The box is taken from the points, axis by axis: (1, 2, 3) and (-1, 0, 5) span from (-1, 0, 3)
  // to (1, 2, 5). The checks below pick a minimum from the second point and a maximum from it as
  // well, on different axes.
  source.volumes[0].points = {{1, 2, 3}, {-1, 0, 5}};
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_NE(mesh->GetProbes(), nullptr);
  ASSERT_EQ(mesh->GetProbes()->size(), 1u);
  EXPECT_FLOAT_EQ((*mesh->GetProbes())[0].value, 2.5f);
  EXPECT_EQ((*mesh->GetProbes())[0].flags, 1u);
  EXPECT_EQ((*mesh->GetProbes())[0].items.size(), 32u);
  ASSERT_EQ(mesh->GetVolumes().size(), 1u);
  EXPECT_EQ(mesh->GetVolumes()[0].box.min.x, -1.0f);
  EXPECT_EQ(mesh->GetVolumes()[0].box.max.z, 5.0f);
  const MeshGeometry& arm = mesh->GetLOD(0)->GetGeom(0);
  EXPECT_TRUE(arm.skinned);
  EXPECT_EQ(arm.skin_weights.size(), 3u);
  EXPECT_EQ(mesh->GetMaterialNameFlags(0), 0x804u);
  EXPECT_EQ(mesh->GetSkeleton()->GetParent(2), 1);
}

// A loaded model's default record carries the mesh's own properties, and a geometry marked as
// a hidden part starts its part hidden in the animated component.
TEST(XobLoaderTest, ALoadedArmMakesAnAnimatedComponentWithItsHiddenPartHidden) {
  XobModelSource source = MakeArmXob();
  source.lods[0].geometries[0].part_name = "sleeve";
  // Bit 0x10 of the file's part flags is loaded as kGeomHiddenPart, and the animated component
  // reads that when it sets up its visibility mask.
  source.lods[0].geometries[0].part_flags |= 0x10;
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_NE(dynamic_cast<MeshObjectComponentData*>(mesh->GetDefaultComponentData()), nullptr);
  const MeshGeometry& arm = mesh->GetLOD(0)->GetGeom(0);
  ASSERT_NE(arm.flags & kGeomHiddenPart, 0);
  std::unique_ptr<VObjectComponent> made =
      CreateMeshComponent(*mesh, nullptr, mesh->GetComponentData({}, nullptr), false);
  auto* animated = ItemCast<MeshObjectAnimatedComponent>(made.get());
  ASSERT_NE(animated, nullptr);
  // Each part has one bit, set while it is visible, and all 64 start set except the hidden one's.
  // For part index 0 the mask would be 0xFFFFFFFFFFFFFFFE.
  EXPECT_EQ(animated->GetPartVisibilityMask(), ~(uint64_t{1} << arm.part_index));
}

// Render vertices: 12-byte entries stay 12 bytes with one UV set and are widened by repeating
// their frame with two; 20-byte entries stay 20 bytes.
TEST(XobLoaderTest, RenderVerticesKeepOrWidenTheirFrames) {
  struct Case {
    uint32_t uv_sets;
    bool wide;
    uint32_t words;
  };
  for (const Case& c : {Case{1, false, 3}, Case{2, false, 5}, Case{1, true, 5}}) {
    XobModelSource source = MakeCubeXob();
    XobGeometrySource& g = source.lods[0].geometries[0];
    if (c.uv_sets == 2) {
      g.uv_records.push_back(g.uv_records[0]);
      std::vector<uint32_t> uvs;
      // UVs are stored interleaved, with all sets of one entry side by side, so a second set is
      // added by repeating each value in place and not by appending a second list.
      for (uint32_t uv : g.uvs) uvs.insert(uvs.end(), {uv, uv});
      g.uvs = uvs;
    }
    if (c.wide) {
      g.attribute_flags |= kXobWideRenderVertices;
      // Words 3 and 4 are a second frame. The values 7 and 9 differ from the first frame, so a
      // loader that repeated words 1 and 2 over a frame the file already has would be caught
      // below.
      for (auto& v : g.render_vertices) v = {v[0], v[1], v[2], 7, 9};
    }
    bool loaded = false;
    RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
    ASSERT_TRUE(loaded);
    const MeshGeometry& read = mesh->GetLOD(0)->GetGeom(0);
    ASSERT_EQ(read.render_vertex_words, c.words);
    ASSERT_EQ(read.render_vertices.size(), 24u * c.words);
    const uint32_t* first = read.render_vertices.data();
    EXPECT_EQ(first[1], g.render_vertices[0][1]);
    // Three-word entries have no words 3 and 4 to look at. For five words, a wide entry must give
    // the file's 7 and 9, and a widened one its own words 1 and 2 again.
    if (c.words == 5) {
      EXPECT_EQ(first[3], c.wide ? 7u : first[1]);
      EXPECT_EQ(first[4], c.wide ? 9u : first[2]);
    }
  }
}

// A geometry of `positions` positions and `triangles` triangles with every array filled with
// varied values: large enough that each array spans several LZ4 blocks and read pieces.
XobGeometrySource LargeGeometry(uint32_t positions, uint32_t triangles, bool skinned,
                                uint32_t uv_sets, uint32_t seed) {
  uint32_t state = seed;
  // A linear congruential generator, so a seed gives the same geometry on each run. Its low bits
  // repeat after short cycles and are shifted out. What remains is below 2^24, and as float bits
  // that is a tiny finite number: infinity and NaN need an exponent of all ones, from 0x7F800000
  // up.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  auto float_of = [](uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  XobGeometrySource g;
  g.part_name = "large";
  g.attribute_flags = kXobPositions | kXobNormals | kXobColours | kXobUVs | kXobRenderVertices;
  g.material_index = 0;
  g.uv_records.assign(uv_sets, {0, 1, 0, 1, 1});
  // For 9000 positions this gives 13500 render vertices and, when skinned, 3000 weight records.
  // Both counts must stay within 65536, as the triangles are cast to 16-bit indices below.
  const uint32_t vertices = positions + positions / 2;
  const uint32_t weights = skinned ? positions / 3 : 0;
  if (skinned) {
    g.attribute_flags |= kXobSkinned;
    g.skin_bones = {0, 1, 2};
    g.max_influences = 2;
    for (uint32_t i = 0; i < weights; ++i) {
      // The first word packs bone slots into bytes, the first influence in the lowest. Each slot
      // is below 3 because it indexes the three entries of skin_bones; a larger one would make the
      // loader refuse the model.
      g.skin_weights.push_back({(next() % 3) | (next() % 3) << 8, next(), next(), next()});
    }
  }
  for (uint32_t i = 0; i < positions; ++i) {
    // The fourth component of a skinned position is the bit pattern of an index into the weight
    // records, not a number to calculate with. Taking it modulo the record count keeps it in
    // range.
    const float w = skinned ? float_of(next() % weights) : 0.0f;
    g.positions.push_back({float_of(next()), float_of(next()), float_of(next()), w});
    g.normals.push_back(next());
    g.colours.push_back(next());
    for (uint32_t k = 0; k < uv_sets; ++k) g.uvs.push_back(next());
  }
  for (uint32_t i = 0; i < vertices; ++i) {
    // The first word names a position and must be below the position count. The last two words
    // stay zero because these entries are narrow; the wide flag is not set in attribute_flags.
    g.render_vertices.push_back({next() % positions, next(), next(), 0, 0});
  }
  for (uint32_t i = 0; i < 3 * triangles; ++i) {
    g.position_triangles.push_back(static_cast<uint16_t>(next() % positions));
    g.vertex_triangles.push_back(static_cast<uint16_t>(next() % vertices));
  }
  XobMorphRefSource morph;
  for (uint32_t i = 0; i < positions / 4; ++i) {
    morph.deltas.push_back({next() % positions, next(), next(), next(), next()});
  }
  g.morph_refs.push_back(morph);
  return g;
}

// Compares raw bytes, so the two sides may use different element types as long as their total
// sizes agree, and floats match by bit pattern. The sizes are asserted first, since memcmp would
// otherwise read past the shorter array.
template <class Loaded, class Written>
void ExpectSameBytes(const Loaded& loaded, const Written& written, const char* what) {
  const size_t bytes = loaded.size() * sizeof(loaded[0]);
  ASSERT_EQ(bytes, written.size() * sizeof(written[0])) << what;
  // An empty vector may return a null data pointer, which memcmp must not be given even for zero
  // bytes. The unskinned geometry takes this way out for its skin weights.
  if (bytes > 0) {
    EXPECT_EQ(0, std::memcmp(loaded.data(), written.data(), bytes)) << what;
  }
}

void ExpectLargeGeometry(const MeshGeometry& g, const XobGeometrySource& written) {
  ExpectSameBytes(g.indices, written.position_triangles, "position triangles");
  ExpectSameBytes(g.vertex_indices, written.vertex_triangles, "vertex triangles");
  ExpectSameBytes(g.positions, written.positions, "positions");
  ExpectSameBytes(g.packed_normals, written.normals, "normals");
  ExpectSameBytes(g.colours, written.colours, "colours");
  ExpectSameBytes(g.uvs, written.uvs, "uvs");
  // Narrow entries with two UV sets are widened by repeating their frame.
  const bool widened = written.uv_records.size() == 2;
  // Builds the form the loader should produce instead of comparing with the file's. With two UV
  // sets, 13500 entries become 5 words each, 67500 in all; with one set, 10501 entries stay at 3
  // words, 31503 in all.
  std::vector<uint32_t> render_vertices;
  for (const auto& v : written.render_vertices) {
    render_vertices.insert(render_vertices.end(), {v[0], v[1], v[2]});
    if (widened) render_vertices.insert(render_vertices.end(), {v[1], v[2]});
  }
  ExpectSameBytes(g.render_vertices, render_vertices, "render vertices");
  ExpectSameBytes(g.skin_weights, written.skin_weights, "skin weights");
  ASSERT_EQ(g.morph_refs.size(), 1u);
  ExpectSameBytes(g.morph_refs[0].deltas, written.morph_refs[0].deltas, "morph deltas");
}

XobModelSource LargeModel(bool lz4) {
  XobModelSource source = MakeCubeXob();
  // Each large geometry refers to a morph target, and a reference past the list of names is
  // refused, so the model needs at least one name. The cube it starts from supplies the material
  // and the three bones the skinned geometry uses.
  source.morph_names = {"smile"};
  XobLODSource& lod = source.lods[0];
  lod.lz4 = lz4;
  // The two geometries differ in seed, size, skinning and UV sets, so an array read from the wrong
  // place in their common block would not match by accident.
  lod.geometries = {LargeGeometry(9000, 21000, true, 2, 1),
                    LargeGeometry(7001, 20001, false, 1, 2)};
  return source;
}

// Geometries whose arrays span several LZ4 blocks and read pieces load exactly as written,
// stored or packed; an index past its limit at the very end of its list is refused.
TEST(XobLoaderTest, LargeGeometriesLoadExactlyAsWritten) {
  for (const bool lz4 : {false, true}) {
    SCOPED_TRACE(lz4 ? "packed" : "stored");
    const XobModelSource source = LargeModel(lz4);
    bool loaded = false;
    RefPtr<MeshObject> mesh = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
    ASSERT_TRUE(loaded);
    const MeshLOD* lod = mesh->GetLOD(0);
    ASSERT_TRUE(lod->IsLoaded());
    ASSERT_EQ(lod->GetGeomCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      ExpectLargeGeometry(lod->GetGeom(i), source.lods[0].geometries[i]);
    }

    XobModelSource damaged = source;
    XobGeometrySource& last = damaged.lods[0].geometries[1];
    // Valid indices into 10501 render vertices end at 10500, so this one is too large by exactly
    // one. It is the final entry of the last geometry's list, which a check covering only the
    // first pieces of a list would miss.
    last.vertex_triangles.back() = static_cast<uint16_t>(last.render_vertices.size());
    mesh = LoadXobBytes(WriteXob(damaged), kMeshLoadLODsNow, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(mesh->GetLODCount(), 0u);
  }
}

// The stored samples seed the fuzz target; they must load as what the writer makes today.
TEST(XobLoaderTest, TheStoredSamplesLoadAsTheWriterWritesThem) {
  const std::pair<const char*, XobModelSource> samples[] = {
      {"cube.xob", MakeCubeXob()}, {"sphere.xob", MakeSphereXob()}, {"arm.xob", MakeArmXob()}};
  for (const auto& [name, source] : samples) {
    // Opened as binary so that no byte is translated on the way in. A file that cannot be opened
    // yields an empty vector, which the loader refuses, so it shows up as a failed load carrying
    // the sample's name.
    std::ifstream in(test::TestDataDir() + "/model/" + name, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function called stored instead of a vector.
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    bool loaded = false;
    RefPtr<MeshObject> from_file = LoadXobBytes(stored, kMeshLoadLODsNow, &loaded);
    ASSERT_TRUE(loaded) << name;
    RefPtr<MeshObject> written = LoadXobBytes(WriteXob(source), kMeshLoadLODsNow, &loaded);
    ASSERT_EQ(from_file->GetLODCount(), written->GetLODCount()) << name;
    for (uint32_t i = 0; i < written->GetLODCount(); ++i) {
      const MeshGeometry& a = from_file->GetLOD(i)->GetGeom(0);
      const MeshGeometry& b = written->GetLOD(i)->GetGeom(0);
      EXPECT_EQ(a.indices, b.indices) << name;
      EXPECT_EQ(a.render_vertices, b.render_vertices) << name;
      EXPECT_EQ(a.positions.size(), b.positions.size()) << name;
      EXPECT_EQ(0, std::memcmp(a.positions.data(), b.positions.data(),
                               a.positions.size() * sizeof(MeshPosition)))
          << name;
    }
  }
}

// One damaged file per rule of the reader: each is refused and leaves the model unloaded.
// A collision geometry that keeps the payload its builder read.
class ReadCollision : public MeshCollisionGeometry {
  TSR_TYPED_ITEM(ReadCollision, MeshCollisionGeometry);

 public:
  explicit ReadCollision(uint32_t mask) : mask_(mask) {}
  uint32_t GetGeomCount() const override { return 1; }
  uint32_t GetLayerMask(uint32_t) const override { return mask_; }

 private:
  uint32_t mask_;
};

// What the builders below were handed, and how much of the chunk they read.
struct CollisionCall {
  std::string path;
  uint32_t version = 0;
  size_t names = 0;
  Vector3 vector{0, 0, 0};
  std::vector<int32_t> bone_map;
};
// The builder is a plain function without state of its own, so the test receives what it was
// handed, and tells it how much to read, through these two globals.
CollisionCall g_collision_call;
uint32_t g_collision_read = 4;

RefPtr<MeshCollisionGeometry> BuildFromPayload(const MeshCollisionSource& source) {
  // The bone map is copied element by element into a vector of its own, so that the test can
  // examine it after the load has returned.
  g_collision_call = {source.path,
                      source.version,
                      source.names.size(),
                      source.collision_vector,
                      {source.bone_map.begin(), source.bone_map.end()}};
  uint8_t payload[4] = {};
  // At most 4 bytes may be asked for, the size of the buffer. With 2 the read itself succeeds and
  // a geometry is returned, but half of the payload is left in the chunk.
  if (!source.iff->Read(payload, g_collision_read)) return RefPtr<MeshCollisionGeometry>();
  uint32_t mask;
  std::memcpy(&mask, payload, 4);
  return RefPtr<MeshCollisionGeometry>(new ReadCollision(mask));
}

TEST(XobLoaderTest, ACollisionChunkGoesToTheInstalledBuilderOrIsSkipped) {
  XobModelSource source = MakeCubeXob();
  source.collision_vector = {1, 2, 3};
  source.chunks_before_lods.push_back({{'C', 'O', 'L', 'L'}, {0x21, 0, 0, 0}});
  const std::vector<uint8_t> bytes = WriteXob(source);
  bool loaded = false;
  // No builder is installed yet: the chunk is skipped, and the model loads without a collision
  // geometry rather than failing.
  RefPtr<MeshObject> mesh = LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(mesh->GetCollisionGeometry(), nullptr);

  const MeshCollisionBuilder previous = SetMeshCollisionBuilder(&BuildFromPayload);
  g_collision_read = 4;
  mesh = LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded);
  EXPECT_TRUE(loaded);
  ASSERT_NE(mesh->GetCollisionGeometry(), nullptr);
  EXPECT_EQ(mesh->GetCollisionGeometry()->GetLayerMask(0), 0x21u);
  EXPECT_EQ(g_collision_call.path, "models/cube.xob");
  EXPECT_EQ(g_collision_call.version, 8u);
  EXPECT_EQ(g_collision_call.names, 5u);
  EXPECT_EQ(g_collision_call.vector.z, 3.0f);
  // File bones root, z, b are ordered root, b, z.
  EXPECT_EQ(g_collision_call.bone_map, (std::vector<int32_t>{0, 2, 1}));

  // A builder that leaves part of the chunk unread fails the load.
  g_collision_read = 2;
  test::CaptureLog([&] { mesh = LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded); });
  EXPECT_FALSE(loaded);
  EXPECT_EQ(mesh->GetCollisionGeometry(), nullptr);
  // The previous builder goes back in, so that later tests in the process do not pass their
  // collision chunks to this one.
  SetMeshCollisionBuilder(previous);
}

TEST(XobLoaderTest, DamagedFilesAreRefused) {
  using Mutation = std::function<void(XobModelSource&)>;
  // Reaches the one geometry most cases damage. It has to look it up in the model it is given,
  // because each case works on a fresh cube.
  auto geometry = [](XobModelSource& m) -> XobGeometrySource& { return m.lods[0].geometries[0]; };
  struct Case {
    const char* what;
    Mutation mutate;
  };
  const Case cases[] = {
      {"thirteen LODs", [](XobModelSource& m) { m.lods.resize(13, m.lods[0]); }},
      {"385 bones",
       [](XobModelSource& m) {
         m.bones.resize(385);
         for (uint16_t i = 1; i < 385; ++i) {
           m.bones[i].name = "bone" + std::to_string(i);
           m.bones[i - 1].next_sibling = 0xFFFF;
           m.bones[i].next_sibling = i + 1 < 385 ? i + 1 : 0xFFFF;
         }
         m.bones[0].first_child = 1;
       }},
      {"cyclic siblings", [](XobModelSource& m) { m.bones[2].next_sibling = 1; }},
      {"shared child", [](XobModelSource& m) { m.bones[1].first_child = 2; }},
      {"unreachable bone", [](XobModelSource& m) { m.bones[1].next_sibling = 0xFFFF; }},
      {"root as a child", [](XobModelSource& m) { m.bones[2].first_child = 0; }},
      {"link past the bones", [](XobModelSource& m) { m.bones[2].first_child = 9; }},
      {"path past 256", [](XobModelSource& m) { m.materials[0].path = std::string(300, 'a'); }},
      {"material index past the list", [&](XobModelSource& m) { geometry(m).material_index = 1; }},
      {"three UV sets",
       [&](XobModelSource& m) { geometry(m).uv_records.resize(3, geometry(m).uv_records[0]); }},
      {"five influences", [&](XobModelSource& m) { geometry(m).max_influences = 5; }},
      {"triangle past the positions",
       [&](XobModelSource& m) { geometry(m).position_triangles[4] = 8; }},
      {"triangle past the render vertices",
       [&](XobModelSource& m) { geometry(m).vertex_triangles[4] = 24; }},
      {"render vertex past the positions",
       [&](XobModelSource& m) { geometry(m).render_vertices[3][0] = 8; }},
      {"skin bone past the bones", [&](XobModelSource& m) { geometry(m).skin_bones = {3}; }},
      // Skinning blends each record's first bone even when the file claims no influences.
      {"no influences and a first record bone past the list",
       [](XobModelSource& m) {
         m = MakeArmXob();
         m.lods[0].geometries[0].max_influences = 0;
         // The value 200 fills the lowest byte, the slot of the record's first bone, and leaves
         // the other three at zero, so this one slot is the only bad one.
         m.lods[0].geometries[0].skin_weights[1][0] = 200;
       }},
      {"morph target past the names",
       [&](XobModelSource& m) {
         geometry(m).morph_refs.push_back({0, {}});
       }},
      {"morph delta past the positions",
       [&](XobModelSource& m) {
         // The name makes target 0 valid, which leaves the delta as the only fault: it names
         // position 8 where the cube has 0 to 7.
         m.morph_names = {"smile"};
         geometry(m).morph_refs.push_back({0, {{{8, 0, 0, 0, 0}}}});
       }},
      {"bone box past the bones",
       [](XobModelSource& m) {
         m.lods[0].bone_boxes.push_back({3, 0xFFFF, {}});
       }},
      {"geometry data past the block", [&](XobModelSource& m) { geometry(m).triangle_count = 13; }},
      {"stored geometry data past the block",
       [&](XobModelSource& m) {
         // The same claim of 13 triangles as in the case before, but against an unpacked block:
         // the limit must hold for stored data as well as for LZ4 data.
         m.lods[0].lz4 = false;
         geometry(m).triangle_count = 13;
       }},
      {"grid cells past its data",
       [](XobModelSource& m) {
         m.has_grid = true;
         // A billion cells against 8 bytes of data. Even at one bit a cell they would need 125
         // million bytes, so the counts have to be checked against the data that is there.
         m.grid.counts[0] = m.grid.counts[1] = m.grid.counts[2] = 1000;
         m.grid.data.assign(8, 0);
       }},
      {"probe items past the chunk",
       [](XobModelSource& m) {
         m.has_probes = true;
         m.probes.resize(1);
         m.chunks_before_lods.clear();
         m.probes[0].items.resize(1);
       }},
  };
  for (const Case& c : cases) {
    XobModelSource source = MakeCubeXob();
    c.mutate(source);
    std::vector<uint8_t> bytes = WriteXob(source);
    // This damage cannot be described in the source model, as the writer puts down the count that
    // matches its items. The finished bytes are changed instead.
    if (std::string(c.what) == "probe items past the chunk") {
      // Claim more items than the chunk holds: the item count byte follows the 36-byte record.
      const uint8_t prbd[4] = {'P', 'R', 'B', 'D'};
      auto at = std::search(bytes.begin(), bytes.end(), prbd, prbd + 4);
      ASSERT_NE(at, bytes.end());
      // Skips the chunk's id and size, 8 bytes, and the 36-byte record to reach the item count,
      // which then claims 200 items where one was written.
      at[8 + 36] = 200;
    }
    bool loaded = true;
    RefPtr<MeshObject> mesh;
    test::CaptureLog([&] { mesh = LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded); });
    EXPECT_FALSE(loaded) << c.what;
    // The mesh is handed back even when the load is refused, and it must hold nothing of what was
    // read before the damage was met: no LODs and no default record.
    EXPECT_EQ(mesh->GetLODCount(), 0u) << c.what;
    EXPECT_EQ(mesh->GetDefaultComponentData(), nullptr) << c.what;
  }
}

// A file cut at any byte never loads as the shorter model its whole chunks describe, streamed or
// not; nor does one whose description runs past the file, or one without a description.
TEST(XobLoaderTest, CutFilesAndFilesWithoutTheirDescriptionAreRefused) {
  const std::vector<uint8_t> cube = WriteXob(MakeCubeXob());
  auto loads = [](const std::vector<uint8_t>& bytes, uint32_t flags) {
    bool loaded = true;
    RefPtr<MeshObject> mesh;
    test::CaptureLog([&] { mesh = LoadXobBytes(bytes, flags, &loaded); });
    return loaded;
  };
  for (const uint32_t flags : {0u, kMeshLoadLODsNow}) {
    SCOPED_TRACE(flags);
    // The whole file has to load first, with the same flags; otherwise the refusals below would
    // prove nothing about the cuts.
    ASSERT_TRUE(loads(cube, flags));
    for (size_t cut = 0; cut < cube.size(); ++cut) {
      EXPECT_FALSE(loads({cube.begin(), cube.begin() + static_cast<ptrdiff_t>(cut)}, flags))
          << "cut at " << cut;
    }
    // HEAD's size (big-endian, after the form header and the chunk id) past the file's end.
    std::vector<uint8_t> long_head = cube;
    // This is the highest byte of the size, so the chunk claims at least 0x10000000 bytes, about
    // 268 million.
    long_head[16] = 0x10;
    EXPECT_FALSE(loads(long_head, flags));

    // A well-formed container without a single chunk, followed by one whose only chunk is LODS:
    // neither has the HEAD that describes the model.
    IffWriter empty("XOB8");
    EXPECT_FALSE(loads(empty.Finish(), flags));
    IffWriter lods_only("XOB8");
    lods_only.BeginChunk("LODS");
    lods_only.EndChunk();
    EXPECT_FALSE(loads(lods_only.Finish(), flags));
  }
}

// A pass variant's copy marks its vertex data changed only once its source's arrays were read:
// at load with the LODs, or when a streamed LOD comes in.
TEST(XobLoaderTest, APassVariantCopyMarksVertexDataOnlyOnceItsArraysExist) {
  XobModelSource source = MakeCubeXob();
  source.lods[0].geometries[0].part_flags = 0x20;  // pass variant without its "only" bit
  const std::vector<uint8_t> bytes = WriteXob(source);
  bool loaded = false;
  RefPtr<MeshObject> mesh = LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(mesh->GetLOD(0)->GetGeomCount(), 2u);
  EXPECT_NE(mesh->GetLOD(0)->GetGeom(1).flags & kGeomVertexDataChanged, 0);

  mesh = LoadXobBytes(bytes, 0, &loaded);
  ASSERT_TRUE(loaded);
  MeshLOD& lod = *mesh->GetLOD(0);
  ASSERT_EQ(lod.GetGeomCount(), 2u);
  EXPECT_EQ(lod.GetGeom(1).share_source, 0);
  // The copy already knows its source from the description, but the source's arrays are still
  // empty, so there is no vertex data to mark as changed yet.
  EXPECT_EQ(lod.GetGeom(1).flags & kGeomVertexDataChanged, 0);
  CBufferInputStream stream(bytes.data(), bytes.size());
  // ReadLOD reads from where the stream stands, so the caller has to seek. The position counts
  // from the start of the file, which is why the stream covers all of its bytes and not just the
  // LODS chunk.
  stream.Seek(lod.dataPosition);
  ASSERT_TRUE(XobLoader::ReadLOD(*mesh, lod, stream));
  EXPECT_NE(lod.GetGeom(1).flags & kGeomVertexDataChanged, 0);
  EXPECT_NE(lod.GetGeom(1).flags & kGeomPositionTrianglesChanged, 0);
}

// Damage of the bytes themselves, past what a model description can say.
TEST(XobLoaderTest, DamagedBytesAreRefused) {
  const std::vector<uint8_t> cube = WriteXob(MakeCubeXob());
  // HEAD starts at 12; its payload at 20; the name block length is at payload offset 56.
  constexpr size_t kNameLength = 20 + 56;
  // Gives the offset of the chunk's id; the payload begins 8 bytes later, after id and size. If
  // the id were not found, the result would be the size of the file.
  auto lods_at = [](const std::vector<uint8_t>& bytes) {
    const uint8_t id[4] = {'L', 'O', 'D', 'S'};
    return static_cast<size_t>(std::search(bytes.begin(), bytes.end(), id, id + 4) - bytes.begin());
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"name block without its final NUL",
       [&](std::vector<uint8_t>& b) {
         // The block's last byte becomes a letter; the length stays, so only the NUL is gone.
         const uint32_t length = b[kNameLength] | (b[kNameLength + 1] << 8);
         // The names begin 4 bytes after their length, so the last byte lies at 76 + 4 + length -
         // 1.
         b[kNameLength + 4 + length - 1] = 'x';
       }},
      {"LZ4 block cut short",
       [&](std::vector<uint8_t>& b) {
         const size_t block = lods_at(b) + 8;
         b[block] = static_cast<uint8_t>(b[block] - 4);  // the block claims less than it has
       }},
      {"unpacked size above what the block gives",
       [&](std::vector<uint8_t>& b) {
         // The first LOD header's unpacked size: after the name block, material word and bones.
         const uint32_t length = b[kNameLength] | (b[kNameLength + 1] << 8);
         // The same path through the file as for the stored size in the streamed test: length +
         // 192 is where the LOD header starts. The unpacked size is at offset 28, right after the
         // 4-byte stored size at 24.
         const size_t lod = kNameLength + 4 + length + 4 + 3 * 36;
         b[lod + 28] = static_cast<uint8_t>(b[lod + 28] + 4);
       }},
      {"stream cut inside LODS", [&](std::vector<uint8_t>& b) { b.resize(lods_at(b) + 20); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = cube;
    c.damage(bytes);
    bool loaded = true;
    RefPtr<MeshObject> mesh;
    test::CaptureLog([&] { mesh = LoadXobBytes(bytes, kMeshLoadLODsNow, &loaded); });
    EXPECT_FALSE(loaded) << c.what;
    EXPECT_EQ(mesh->GetLODCount(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace tsr
