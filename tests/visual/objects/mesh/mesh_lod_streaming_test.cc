// LOD streaming of a loaded model: which LOD is found loaded, what RequestLODs queues and with
// which priorities, when a LOD may be released, and locks and loads racing with release.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "support/files/memory_file_system.h"
#include "support/worlds/xob_files.h"
#include "system/resources/resource_manager.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/xob_loader.h"

namespace tsr {
namespace {

using test::LoadXobBytes;
using test::MemoryFileSystem;

constexpr uint32_t kFile = 3;

class MeshLODStreamingTest : public testing::Test {
 protected:
  void SetUp() override {
    bytes_ = WriteXob(MakeSphereXob());
    SetGlobalFrameNumber(100);
  }
  void TearDown() override {
    if (installed_) SetFileSystem(previous_);
  }
  // The sphere of three LODs, with its LODs read now or streamed from `files`.
  RefPtr<MeshObject> Sphere(uint32_t flags) {
    bool loaded = false;
    RefPtr<MeshObject> mesh = LoadXobBytes(bytes_, flags, &loaded, "models/sphere.xob");
    EXPECT_TRUE(loaded);
    mesh->fileHandle = kFile;
    return mesh;
  }
  void Install(MemoryFileSystem& files) {
    files.AddFile(kFile, bytes_);
    previous_ = SetFileSystem(&files);
    installed_ = true;
  }
  static void Drop(MeshObject& mesh) { mesh.fileHandle = kNoFileHandle; }

  std::vector<uint8_t> bytes_;
  FileSystem* previous_ = nullptr;
  bool installed_ = false;
};

TEST_F(MeshLODStreamingTest, FindLoadedLODLooksCoarserFirstThenFiner) {
  RefPtr<MeshObject> mesh = Sphere(kMeshLoadLODsNow);
  SetGlobalFrameNumber(200);
  ASSERT_TRUE(mesh->GetLOD(1)->ReleaseGeometryData());
  ASSERT_TRUE(mesh->GetLOD(2)->ReleaseGeometryData());
  EXPECT_EQ(mesh->FindLoadedLOD(1), 0u);
  ASSERT_TRUE(mesh->GetLOD(0)->ReleaseGeometryData());
  EXPECT_EQ(mesh->FindLoadedLOD(1), kNoLoadedLOD);
  Drop(*mesh);

  RefPtr<MeshObject> other = Sphere(kMeshLoadLODsNow);
  ASSERT_TRUE(other->GetLOD(1)->ReleaseGeometryData());
  EXPECT_EQ(other->FindLoadedLOD(1), 2u);
  EXPECT_EQ(other->FindLoadedLOD(0), 0u);
  Drop(*other);
}

TEST_F(MeshLODStreamingTest, RequestsQueueFromTheCoarsestWithTheirPriorities) {
  MemoryFileSystem files(MemoryFileSystem::Mode::kQueue);
  Install(files);
  RefPtr<MeshObject> mesh = Sphere(0);
  EXPECT_EQ(mesh->RequestLODs(5), 2);
  EXPECT_TRUE(files.Priorities().empty());
  EXPECT_EQ(mesh->RequestLODs(0), 0);
  EXPECT_EQ(files.Priorities(), (std::vector<uint16_t>{8, 7, 6}));
  EXPECT_EQ(files.RunQueued(), 3u);
  EXPECT_EQ(mesh->FinishLoads(), 3u);
  EXPECT_EQ(mesh->CountLoadedLODs(), 3u);

  // Once something is loaded, what is missing comes at index + 1.
  AdvanceGlobalFrame();
  AdvanceGlobalFrame();
  ASSERT_TRUE(mesh->GetLOD(0)->ReleaseGeometryData());
  ASSERT_TRUE(mesh->GetLOD(1)->ReleaseGeometryData());
  mesh->RequestLODs(0);
  EXPECT_EQ(files.Priorities(), (std::vector<uint16_t>{8, 7, 6, 2, 1}));
  files.RunQueued();
  mesh->FinishLoads();
  EXPECT_EQ(mesh->GetLOD(0)->GetGeom(0).positions.size(), 17u * 33u);
  Drop(*mesh);
}

TEST_F(MeshLODStreamingTest, ALODIsReleasedTwoFramesAfterItsLastUseAndTheLastOneLast) {
  RefPtr<MeshObject> mesh = Sphere(kMeshLoadLODsNow);
  MeshLOD* lod = mesh->GetLOD(1);
  mesh->RequestLODs(0);
  EXPECT_FALSE(lod->CanRelease());
  AdvanceGlobalFrame();
  EXPECT_FALSE(lod->CanRelease());
  AdvanceGlobalFrame();
  EXPECT_TRUE(lod->CanRelease());
  EXPECT_EQ(lod->GetReleasePriority(), 1u);
  EXPECT_EQ(lod->Release(), lod->dataSize);
  EXPECT_FALSE(lod->CanRelease());  // nothing left to release
  EXPECT_EQ(lod->MemorySize(), 0u);
  ASSERT_TRUE(mesh->GetLOD(2)->ReleaseGeometryData());
  EXPECT_EQ(mesh->GetLOD(0)->GetReleasePriority(), 25u);
  Drop(*mesh);
}

TEST_F(MeshLODStreamingTest, AHeldLockKeepsTheDataUntilItGoes) {
  RefPtr<MeshObject> mesh = Sphere(kMeshLoadLODsNow);
  MeshLOD* lod = mesh->GetLOD(0);
  AdvanceGlobalFrame();
  AdvanceGlobalFrame();
  ASSERT_TRUE(lod->TryLockData());
  EXPECT_FALSE(lod->CanRelease());
  EXPECT_EQ(lod->Release(), 0u);
  EXPECT_TRUE(lod->IsLoaded());
  EXPECT_EQ(lod->GetGeom(0).positions.size(), 17u * 33u);
  lod->UnlockData();
  EXPECT_TRUE(lod->CanRelease());
  EXPECT_GT(lod->Release(), 0u);
  EXPECT_TRUE(lod->GetGeom(0).positions.empty());
  EXPECT_FALSE(lod->TryLockData());
  EXPECT_EQ(lod->GetLockCount(), 0);
  Drop(*mesh);
}

// A material class that records what texture streaming is asked and answers `ready`.
class StreamingClass : public MaterialClass {
 public:
  StreamingClass() : MaterialClass("StreamingMaterial", nullptr) {}
  bool RequestDetail(Material&, const float* values, uint32_t count, float distance_sq) override {
    asked.push_back({count > 0 ? values[0] : -1.0f, static_cast<float>(count), distance_sq});
    return ready;
  }
  std::vector<std::array<float, 3>> asked;
  bool ready = false;
};

TEST_F(MeshLODStreamingTest, RequestLODAsksOncePerFrameAndWaitsForDataAndTextures) {
  MemoryFileSystem files(MemoryFileSystem::Mode::kQueue);
  Install(files);
  RecordingMaterialRenderer renderer;
  MaterialRenderer* previous = SetMaterialRenderer(&renderer);
  StreamingClass streaming;
  ResourceName material_name;
  ResourceNameFromPath(material_name, DynStringBase("models/sphere.tmat"));
  renderer.materials["models/sphere.tmat"] =
      RefPtr<Material>(new Material(&renderer, &streaming, material_name));
  RefPtr<MeshObject> mesh = Sphere(0);
  const VObjectComponentData* data = mesh->GetDefaultComponentData();
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetMaterial(0), nullptr);

  EXPECT_FALSE(mesh->RequestLOD(1, data, 2.0f, 1.0f, 1.0f));
  EXPECT_EQ(files.Priorities(), (std::vector<uint16_t>{8, 7}));
  // The same frame: a coarser or equal level asks nothing more, a finer one goes on.
  EXPECT_FALSE(mesh->RequestLOD(2, data, 2.0f, 1.0f, 1.0f));
  EXPECT_FALSE(mesh->RequestLOD(1, data, 2.0f, 1.0f, 1.0f));
  EXPECT_EQ(files.Priorities().size(), 2u);
  EXPECT_FALSE(mesh->RequestLOD(0, data, 2.0f, 1.0f, 1.0f));
  EXPECT_EQ(files.Priorities(), (std::vector<uint16_t>{8, 7, 1}));
  files.RunQueued();
  mesh->FinishLoads();

  // Loaded, but the textures are not streamed yet; every request reaches the material with the
  // geometry's UV scale and the squared distance.
  streaming.asked.clear();
  EXPECT_FALSE(mesh->RequestLOD(0, data, 3.0f, 1.0f, 1.0f));
  ASSERT_EQ(streaming.asked.size(), mesh->GetLOD(0)->GetGeomCount());
  EXPECT_EQ(streaming.asked[0][0], mesh->GetLOD(0)->GetGeom(0).uv_scales[0]);
  EXPECT_EQ(streaming.asked[0][1], 1.0f);
  EXPECT_EQ(streaming.asked[0][2], 9.0f);
  streaming.ready = true;
  EXPECT_TRUE(mesh->RequestLOD(0, data, 3.0f, 1.0f, 1.0f));
  // Without component data only the data counts; past the last LOD nothing is drawn.
  EXPECT_TRUE(mesh->RequestLOD(2, nullptr, 3.0f, 1.0f, 1.0f));
  EXPECT_FALSE(mesh->RequestLOD(3, nullptr, 3.0f, 1.0f, 1.0f));
  Drop(*mesh);
  SetMaterialRenderer(previous);
}

// A reader locks and walks LOD 0 while another thread releases and reloads it: the reader
// never sees its arrays go.
TEST_F(MeshLODStreamingTest, ReleaseRacingAReaderNeverFreesUnderIt) {
  RefPtr<MeshObject> mesh = Sphere(kMeshLoadLODsNow);
  MeshLOD* lod = mesh->GetLOD(0);
  const size_t expected = lod->GetGeom(0).positions.size();
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> reads{0};
  std::atomic<uint32_t> torn{0};
  std::thread reader([&] {
    while (!stop.load()) {
      if (lod->TryLockData()) {
        const MeshArray<MeshPosition>& positions = lod->GetGeom(0).positions;
        float sum = 0;
        for (size_t i = 0; i < positions.size(); ++i) sum += positions[i].y;
        if (positions.size() != expected || sum > 1e9f) torn.fetch_add(1);
        lod->UnlockData();
        reads.fetch_add(1);
      }
      // Leaves the releasing thread its chances however the two are scheduled.
      std::this_thread::yield();
    }
  });
  uint32_t released = 0;
  bool reloaded = true;
  // Bounded; ends once both sides have had their turns a few times.
  for (int round = 0; round < 200000 && reloaded && (released < 20 || reads.load() < 20); ++round) {
    AdvanceGlobalFrame();
    AdvanceGlobalFrame();
    if (lod->CanRelease() && lod->Release() > 0) {
      ++released;
      CBufferInputStream stream(bytes_.data(), bytes_.size());
      stream.Seek(lod->dataPosition);
      reloaded = XobLoader::ReadLOD(*mesh, *lod, stream);
    } else {
      std::this_thread::yield();
    }
  }
  stop = true;
  reader.join();
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_GT(released, 0u);
  EXPECT_GT(reads.load(), 0u);
  Drop(*mesh);
}

// LOD jobs finish on a loading thread while the render side keeps asking and reading.
TEST_F(MeshLODStreamingTest, JobsFinishingWhileTheRenderSideRequests) {
  MemoryFileSystem files(MemoryFileSystem::Mode::kThread);
  Install(files);
  RefPtr<MeshObject> mesh = Sphere(0);
  uint32_t finished = 0;
  const VObjectComponentData* data = mesh->GetDefaultComponentData();
  // Bounded: the loading thread has three small blocks to read.
  for (int frame = 0; frame < 100000 && mesh->CountLoadedLODs() < 3; ++frame) {
    // What drawing asks each frame, for the finest LOD and then, within the frame, again.
    AdvanceGlobalFrame();
    mesh->RequestLOD(0, data, 5.0f, 1.0f, 1.0f);
    mesh->RequestLODs(0);
    const uint32_t found = mesh->FindLoadedLOD(0);
    if (found != kNoLoadedLOD && mesh->GetLOD(found)->TryLockData()) {
      EXPECT_FALSE(mesh->GetLOD(found)->GetGeom(0).indices.empty());
      mesh->GetLOD(found)->UnlockData();
    }
    finished += mesh->FinishLoads();
    std::this_thread::yield();
  }
  EXPECT_EQ(mesh->CountLoadedLODs(), 3u);
  // Each LOD was queued once, however often it was asked for.
  EXPECT_EQ(files.Priorities().size(), 3u);
  while (finished < 3) {
    finished += mesh->FinishLoads();
    std::this_thread::yield();
  }
  Drop(*mesh);
}

}  // namespace
}  // namespace tsr
