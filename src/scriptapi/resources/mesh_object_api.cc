/*
 * Builds meshes from script arrays, rewrites their vertices and indices, and answers questions
 * about collision layers. Create checks its lists, totals and material names before it allocates a
 * mesh, then returns the mesh inside a resource holder. UpdateVerts and UpdateIndices work on one
 * geometry of LOD 0 under locks and copy no more than both the script array and the buffer hold.
 * The collision queries share CollisionOf and report 0 or false when there is no collision
 * geometry.
 */
#include "scriptapi/resources/mesh_object_api.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

#include "physics/settings/physics_settings.h"
#include "script/containers/element_forms.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/native_limit.h"
#include "scriptapi/resources/base_resource_object_api.h"
#include "scriptapi/resources/resource_holder.h"
#include "system/log/log.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component_data.h"
#include "visual/objects/mesh/mesh_recompute.h"

namespace tsr::API::ResourcesAPI {
namespace {

// The material flag the names of script meshes are entered with.
constexpr uint32_t kScriptMaterialFlags = 2048;
constexpr MeshUVRange kUnitUVRange{0, 0, 1, 1};

// A mesh whose first LOD holds geometry data with geometry g; null otherwise.
MeshObject* UpdatableMeshArg(const ScriptArgs* args, int32_t g) {
  // The object passes as a VObject first and is then narrowed to a mesh. Geometry numbers start at
  // 0, so a LOD with two geometries accepts 0 and 1 and refuses 2.
  BaseResourceObject* object = GetResourceObjectArg(args, 0, VObject::kClassHash);
  auto* mesh = ItemCast<MeshObject>(object);
  if (mesh == nullptr || g < 0) return nullptr;
  MeshLOD* lod = mesh->GetLOD(0);
  if (lod == nullptr || !lod->HasGeometryData()) return nullptr;
  return static_cast<uint32_t>(g) < lod->GetGeomCount() ? mesh : nullptr;
}

// Null stands both for an argument that is not a mesh and for a mesh without collision geometry;
// callers cannot tell the two apart.
const MeshCollisionGeometry* CollisionOf(const ScriptArgs* args) {
  auto* mesh = static_cast<MeshObject*>(GetResourceObjectArg(args, 0, MeshObject::kClassHash));
  return mesh != nullptr ? mesh->GetCollisionGeometry() : nullptr;
}

// The list must hold at least n entries, since begin() + n is not checked here. Create compares
// the list sizes earlier in the same condition, and the short-circuit keeps this from running on a
// short list.
bool AnyCount(std::span<const ScriptInt> counts, int32_t n, bool (*test)(ScriptInt)) {
  return std::any_of(counts.begin(), counts.begin() + n, test);
}

// The first n counts added up; 64 bits hold 256 of any int.
int64_t SumCounts(std::span<const ScriptInt> counts, int32_t n) {
  // The int64_t start value makes accumulate add in 64 bits; a plain 0 would add in int and could
  // overflow. The largest case, 256 times 2147483647, is 549755813632.
  return std::accumulate(counts.begin(), counts.begin() + n, int64_t{0});
}

}  // namespace

int16_t QuantizeUV(float x) {
  float q = x * 65534.0f - 32767.0f;
  // Written so that NaN takes the first branch: converting it would be undefined.
  if (!(q > -32767.0f)) q = -32767.0f;
  if (q > 32767.0f) q = 32767.0f;
  // The cast drops the fraction toward zero: 0.25 gives -16383.5 and is stored as -16383. After
  // the clamps the value fits, and -32768 is never produced.
  return static_cast<int16_t>(q);
}

// Each refusal writes a null object to the result before returning, and where a VM error is
// raised, the null is written first.
void Create(ScriptArgs* args, Funct* funct) {
  const int32_t n = GetIntArg(args, 0);
  const auto vertex_counts = GetScriptArrayElements<ScriptInt>(args, 1, ElementForm::kInt);
  const auto index_counts = GetScriptArrayElements<ScriptInt>(args, 2, ElementForm::kInt);
  const auto material_texts = GetScriptArrayElements<ScriptString>(args, 3, ElementForm::kString);
  const uint32_t flags = static_cast<uint32_t>(GetIntArg(args, 4));
  // A negative count is only logged, while one above the limit also raises the VM error. Zero
  // passes, and then the lists may be empty.
  if (n < 0 || n > kMaxScriptMeshGeometries) {
    LogPrintf(ERROR, SCRIPT, "MeshObject.Create: %d geometries requested, 0 to %d are supported", n,
              kMaxScriptMeshGeometries);
    SetNullObjectResult(funct->result);
    if (n > kMaxScriptMeshGeometries) {
      RaiseNativeLimit("MeshObject.Create", "geometry count", n, kMaxScriptMeshGeometries);
    }
    return;
  }
  const auto count = static_cast<size_t>(n);
  // Every list must cover every geometry, and no count may be negative.
  if (vertex_counts.size() < count || index_counts.size() < count ||
      material_texts.size() < count ||
      AnyCount(vertex_counts, n, [](ScriptInt c) { return c < 0; }) ||
      AnyCount(index_counts, n, [](ScriptInt c) { return c < 0; })) {
    LogPrintf(ERROR, SCRIPT, "MeshObject.Create: the lists do not describe %d geometries", n);
    SetNullObjectResult(funct->result);
    return;
  }
  // The limits apply to the sums over all geometries: two of 600000 vertices make 1200000, above 1
  // << 20 = 1048576, and are refused. When both sums are too large, only the vertex error is
  // raised.
  const int64_t vertex_total = SumCounts(vertex_counts, n);
  const int64_t index_total = SumCounts(index_counts, n);
  if (vertex_total > kMaxScriptMeshVertices || index_total > kMaxScriptMeshIndices) {
    SetNullObjectResult(funct->result);
    if (vertex_total > kMaxScriptMeshVertices) {
      return RaiseNativeLimit("MeshObject.Create", "vertex count", vertex_total,
                              kMaxScriptMeshVertices);
    }
    return RaiseNativeLimit("MeshObject.Create", "index count", index_total, kMaxScriptMeshIndices);
  }
  std::vector<ResourceName> names(count);
  // One name that does not resolve refuses the whole mesh. This runs before the mesh exists, so
  // there is nothing to undo.
  for (size_t i = 0; i < count; ++i) {
    if (ResourceNameFromText(names[i], material_texts[i].text).Get() == nullptr) {
      SetNullObjectResult(funct->result);
      return;
    }
  }

  // This reference keeps the mesh alive while it is being built and lets it go on the failure
  // return below.
  RefPtr<MeshObject> mesh(new MeshObject);
  // One entry means one LOD, holding all n geometries.
  const uint32_t geom_counts[] = {static_cast<uint32_t>(n)};
  mesh->AllocateLODs(geom_counts, static_cast<uint32_t>(n), 0, flags);
  for (const ResourceName& name : names) {
    mesh->FindOrAddMaterialName(ResourceName::GetPath(name).c_str(), kScriptMaterialFlags);
  }
  // The script's signed counts were checked to be non-negative above, so the casts keep their
  // values. Geometry i uses material slot i.
  std::vector<uint32_t> vertices(count), indices(count), slots(count);
  for (uint32_t i = 0; i < count; ++i) {
    vertices[i] = static_cast<uint32_t>(vertex_counts[i]);
    indices[i] = static_cast<uint32_t>(index_counts[i]);
    slots[i] = i;
  }
  // The totals checked earlier do not cover this: each geometry must also stay within
  // kMaxGeometryVertices by itself.
  if (!mesh->InitLODGeoms(0, vertices, indices, {}, {}, slots, &kUnitUVRange)) {
    LogPrintf(ERROR, SCRIPT, "MeshObject.Create: a geometry has more than %u vertices",
              kMaxGeometryVertices);
    SetNullObjectResult(funct->result);
    return;
  }
  auto* data = new MeshObjectComponentData(*mesh, names);
  // Slots whose material does not load get a default one.
  data->BindMaterials("ScriptCreateXOB");
  mesh->AddComponentData(data);
  // The holder takes its own reference, so the mesh outlives the local one that ends with this
  // function.
  SetResourceHolderResult(funct, mesh.Get());
}

void UpdateVerts(ScriptArgs* args, Funct* /*funct*/) {
  const int32_t g = GetIntArg(args, 1);
  MeshObject* mesh = UpdatableMeshArg(args, g);
  if (mesh == nullptr) return;
  const auto positions = GetScriptArrayElements<ScriptVector>(args, 2, ElementForm::kVector);
  const auto uvs = GetScriptArrayElements<ScriptFloat>(args, 3, ElementForm::kFloat);
  MeshLOD* lod = mesh->GetLOD(0);
  const auto geom = static_cast<uint32_t>(g);
  const uint32_t vertex_count = lod->GetGeomVertexCount(geom);
  // UV sets are interleaved per vertex, so the stride leads to the first set of each vertex. With
  // two sets, vertex 3 is written at entry 6 and entry 7 keeps its value.
  const uint32_t stride = lod->GetGeomUVSetCount(geom);
  {
    // Both locks last only for this block, so they are gone before the recomputing below works on
    // the same geometry.
    MeshLock<MeshPosition> position_lock = lod->LockPositions(geom, 0, false);
    MeshLock<MeshUV> uv_lock = lod->LockUVs(geom, 0, false);
    const std::span<MeshPosition> to_positions = position_lock.data();
    const std::span<MeshUV> to_uvs = uv_lock.data();
    // Only the vertices the arrays hold change.
    const size_t moved = std::min({size_t{vertex_count}, positions.size(), to_positions.size()});
    for (size_t i = 0; i < moved; ++i) {
      // The script vector has no fourth component, so the stored w is carried over.
      to_positions[i] = {positions[i].x, positions[i].y, positions[i].z, to_positions[i].w};
    }
    // Two floats make one UV pair, and an odd last float is ignored: 7 floats map 3 vertices.
    // Positions and UVs are limited separately, so an empty UV array moves vertices and leaves the
    // mapping alone.
    const size_t mapped = std::min(size_t{vertex_count}, uvs.size() / 2);
    for (size_t i = 0; i < mapped && i * stride < to_uvs.size(); ++i) {
      to_uvs[i * stride] = {QuantizeUV(uvs[2 * i]), QuantizeUV(uvs[2 * i + 1])};
    }
  }
  // Normals and tangents are redone for this geometry only, the bounds for the whole mesh. This
  // happens even when the arrays were empty.
  RecomputeNormals(*lod, geom);
  RecomputeTangents(*lod, geom);
  mesh->RecomputeBounds();
}

void UpdateIndices(ScriptArgs* args, Funct* /*funct*/) {
  const int32_t g = GetIntArg(args, 1);
  MeshObject* mesh = UpdatableMeshArg(args, g);
  if (mesh == nullptr) return;
  const auto indices = GetScriptArrayElements<ScriptInt>(args, 2, ElementForm::kInt);
  MeshLOD* lod = mesh->GetLOD(0);
  const auto geom = static_cast<uint32_t>(g);
  // The range comes from the triangle count, so 12 triangles lock 36 indices. An update cannot
  // change how many there are. Normals, tangents and bounds are not recomputed here, only in
  // UpdateVerts.
  MeshLock<uint16_t> lock = lod->LockIndices(geom, 0, lod->GetGeomTriangleCount(geom) * 3, false);
  const std::span<uint16_t> to = lock.data();
  // Only the indices the array holds change.
  const size_t count = std::min(to.size(), indices.size());
  for (size_t k = 0; k < count; ++k) to[k] = static_cast<uint16_t>(indices[k]);
}

void GetNumGeoms(ScriptArgs* args, Funct* funct) {
  const MeshCollisionGeometry* collision = CollisionOf(args);
  SetIntResult(funct->result,
               collision != nullptr ? static_cast<int32_t>(collision->GetGeomCount()) : 0);
}

void HasValidMask(ScriptArgs* args, Funct* funct) {
  const MeshCollisionGeometry* collision = CollisionOf(args);
  bool valid = collision != nullptr;
  // One degenerate layer mask makes the answer false. Collision geometry with no geometries leaves
  // it true. Testing valid first also keeps a null collision from being read.
  for (uint32_t i = 0; valid && i < collision->GetGeomCount(); ++i) {
    valid = !PhysicsSettings::IsDegenerateLayerMask(collision->GetLayerMask(i));
  }
  SetBoolResult(funct->result, valid);
}

void HasLayerMask(ScriptArgs* args, Funct* funct) {
  const MeshCollisionGeometry* collision = CollisionOf(args);
  const auto mask = static_cast<uint32_t>(GetIntArg(args, 1));
  const int32_t mode = GetIntArg(args, 2);
  bool found = false;
  if (collision != nullptr) {
    const uint32_t count = collision->GetGeomCount();
    // The test sees one geometry's mask at a time, never a union. For mask 6, geometries with
    // masks 2 and 4 satisfy mode 0 but not mode 1, which needs a single geometry with both bits,
    // such as 7. Mode 2 would accept only exactly 6.
    auto any = [&](auto test) {
      for (uint32_t i = 0; i < count; ++i) {
        if (test(collision->GetLayerMask(i))) return true;
      }
      return false;
    };
    switch (mode) {
      case 0:
        found = any([mask](uint32_t g) { return (g & mask) != 0; });
        break;
      case 1:
        found = any([mask](uint32_t g) { return (g & mask) == mask; });
        break;
      case 2:
        found = any([mask](uint32_t g) { return g == mask; });
        break;
      case 3:
        // The opposite of mode 0: no geometry may share a bit with the mask. It is true for a
        // collision with no geometries, but false for a mesh without collision, which never gets
        // here.
        found = !any([mask](uint32_t g) { return (g & mask) != 0; });
        break;
      default:
        // An unknown mode answers false.
        break;
    }
  }
  SetBoolResult(funct->result, found);
}

MeshObjectAPI::MeshObjectAPI() : APIRegistrator("MeshObject") {}

void MeshObjectAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"Create", Create},
      {"UpdateVerts", UpdateVerts},
      {"UpdateIndices", UpdateIndices},
      {"GetNumGeoms", GetNumGeoms},
      {"HasValidMask", HasValidMask},
      {"HasLayerMask", HasLayerMask},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

MeshObjectAPI MeshObjectAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
