#pragma once
// The script class "MeshObject": meshes built by scripts (Create, then UpdateVerts and
// UpdateIndices) and the physics layer masks of a mesh's collision geometry.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API::ResourcesAPI {

// Material slots are kept in 8 bits: a script mesh has at most this many geometries.
inline constexpr int32_t kMaxScriptMeshGeometries = 256;
// Create refuses meshes whose geometries together have more vertices or indices, with the VM's
// error: a million vertices and four million indices are tens of megabytes, far past what a
// script fills vertex by vertex.
inline constexpr int32_t kMaxScriptMeshVertices = 1 << 20;
inline constexpr int32_t kMaxScriptMeshIndices = 1 << 22;

// UV coordinate to the signed 16-bit form: 0 gives -32767, 0.5 gives 0, 1 gives 32767;
// beyond [0, 1] (and NaN, to the start) clamped.
int16_t QuantizeUV(float x);

// The natives, in binding order. Create is static; the others take the mesh first.
void Create(ScriptArgs* args, Funct* funct);
void UpdateVerts(ScriptArgs* args, Funct* funct);
void UpdateIndices(ScriptArgs* args, Funct* funct);
void GetNumGeoms(ScriptArgs* args, Funct* funct);
void HasValidMask(ScriptArgs* args, Funct* funct);
void HasLayerMask(ScriptArgs* args, Funct* funct);

class MeshObjectAPI final : public APIRegistrator {
 public:
  MeshObjectAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern MeshObjectAPI MeshObjectAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
