// Arbitrary bytes as an XOB model file: loaded with its LODs read at once, then loaded with its
// LODs streamed and each LOD read through its load job, then released. Bounded: inputs are cut
// at kMaxInput bytes, and a LOD block unpacks to at most 256 times its stored size, so nothing
// allocates more than a few megabytes and every loop walks the input once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/files/memory_file_system.h"
#include "system/io/stream.h"
#include "system/resources/resource_manager.h"
#include "visual/objects/mesh/mesh_object.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr uint32_t kFile = 1;

tsr::RefPtr<tsr::MeshObject> Load(const std::vector<uint8_t>& bytes, uint32_t flags) {
  tsr::RefPtr<tsr::MeshObject> mesh(new tsr::MeshObject);
  tsr::CBufferInputStream stream(bytes.data(), bytes.size());
  mesh->LoadFromStream(stream, flags);
  return mesh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  Load(bytes, tsr::kMeshLoadLODsNow)->Unload();

  tsr::test::MemoryFileSystem files;
  files.AddFile(kFile, bytes);
  tsr::FileSystem* previous = tsr::SetFileSystem(&files);
  tsr::RefPtr<tsr::MeshObject> mesh = Load(bytes, 0);
  mesh->fileHandle = kFile;
  mesh->RequestLODs(0);
  mesh->FinishLoads();
  for (uint32_t i = 0; i < mesh->GetLODCount(); ++i) {
    tsr::MeshLOD* lod = mesh->GetLOD(i);
    if (lod->TryLockData()) lod->UnlockData();
    lod->ReleaseGeometryData();
  }
  mesh->Unload();
  mesh->fileHandle = tsr::kNoFileHandle;
  tsr::SetFileSystem(previous);
  return 0;
}
