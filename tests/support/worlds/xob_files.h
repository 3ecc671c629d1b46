#pragma once
// Loading XOB bytes into a counted model, as the loader's and the streaming tests do.

#include <cstdint>
#include <vector>

#include "system/io/stream.h"
#include "system/resources/resource_name.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr::test {

// A model named `path`; loaded from `bytes` with `flags`, `loaded` tells how that went.
inline RefPtr<MeshObject> LoadXobBytes(const std::vector<uint8_t>& bytes, uint32_t flags,
                                       bool* loaded = nullptr,
                                       const char* path = "models/cube.xob") {
  RefPtr<MeshObject> mesh(new MeshObject);
  ResourceName name;
  ResourceNameFromPath(name, DynStringBase(path));
  mesh->SetResourceName(name);
  CBufferInputStream stream(bytes.data(), bytes.size());
  const bool ok = mesh->LoadFromStream(stream, flags);
  if (loaded != nullptr) *loaded = ok;
  return mesh;
}

}  // namespace tsr::test
