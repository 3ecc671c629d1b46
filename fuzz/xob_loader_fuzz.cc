// Arbitrary bytes as an XOB model file: loaded with its LODs read at once, then loaded with its
// LODs streamed and each LOD read through its load job, then released. A file that loads with
// its LODs must not load once cut short. Bounded: inputs are cut at kMaxInput bytes, and a LOD
// block unpacks to at most 256 times its stored size, so nothing allocates more than a few
// megabytes and every loop walks the input once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/truncation_check.h"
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

// Whether the form header gives exactly the input's size: bytes after the form are no part of
// it, and cutting them off cuts nothing.
bool FormIsWholeInput(const uint8_t* data, size_t size) {
  if (size < 8) return false;
  const size_t form =
      (size_t{data[4]} << 24) | (size_t{data[5]} << 16) | (size_t{data[6]} << 8) | data[7];
  return form + 8 == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  if (FormIsWholeInput(data, size)) {
    tsr::fuzz::CheckCutInputsFail(data, size, [](const uint8_t* cut, size_t n) {
      tsr::RefPtr<tsr::MeshObject> mesh(new tsr::MeshObject);
      tsr::CBufferInputStream stream(cut, n);
      const bool loaded = mesh->LoadFromStream(stream, tsr::kMeshLoadLODsNow);
      mesh->Unload();
      return loaded;
    });
  }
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
