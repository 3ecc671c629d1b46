#pragma once
// XobLoader: fills a MeshObject from an XOB file (xob_format.h). It reads the description,
// rebuilds the bone table in name order from the file's child and sibling links, lays the
// geometries of every LOD out in their future GPU buffers, collects the material usages that
// become the model's material slots and makes the default component data. LOD data is read now
// (kMeshLoadLODsNow) or later, LOD by LOD, through ReadLOD.
//
// The file is outside input: every count is bounded by the bytes of its chunk before anything
// is allocated for it, and every index is checked before use. A damaged file fails the load and
// leaves the model unloaded.

#include <cstdint>
#include <string>
#include <vector>

#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "visual/model/material_name_table.h"
#include "visual/model/mesh_collision_builder.h"

namespace tsr {

class CInputStream;
class IffInput;
class MeshLOD;
class MeshObject;
class XobCursor;

class XobLoader {
 public:
  explicit XobLoader(MeshObject& mesh) : mesh_(mesh) {}

  bool Load(CInputStream& stream, uint32_t load_flags);
  // Reads the LOD's data block (its stored size, from the stream's position) into the LOD and
  // marks it loaded. False, with the LOD left unloaded, when the block does not decode to
  // exactly its unpacked size or its geometries' data does not fit it or names what is not
  // there.
  static bool ReadLOD(const MeshObject& mesh, MeshLOD& lod, CInputStream& stream);

 private:
  struct MaterialPair {
    std::string slot_name;
    ResourceName resource;
  };

  bool ReadChunks(IffInput& iff);
  bool ReadHead(XobCursor& in);
  bool ReadNames(XobCursor& in, uint32_t length);
  bool ReadMaterials(XobCursor& in, uint32_t count);
  bool ReadBones(XobCursor& in, uint32_t count);
  bool OrderBones(const std::vector<uint8_t>& records, uint32_t count);
  bool ReadLODDescription(XobCursor& in, MeshLOD& lod);
  bool ReadGeometryDescription(XobCursor& in, MeshLOD& lod, uint32_t g);
  bool ReadVolumes(XobCursor& in, uint32_t count);
  bool ReadOccupancyGrid(XobCursor& in);
  bool ReadProbes(IffInput& iff);
  // Hands the COLL chunk to `builder`; its answer replaces the model's collision geometry.
  void ReadCollision(IffInput& iff, MeshCollisionBuilder builder);
  bool ReadLODsNow(IffInput& iff);
  void AddPassVariants();
  bool Finish();
  bool Fail();
  const char* Path() const;
  // The name text of `index`, or null when the block has no such name.
  const std::string* Name(uint32_t index) const;

  MeshObject& mesh_;
  uint32_t load_flags_ = 0;
  bool have_head_ = false;
  std::vector<std::string> names_;
  std::vector<MaterialPair> materials_;
  std::vector<int32_t> bone_map_;
  MaterialNameTable usages_;
  bool any_bone_boxes_ = false;
  Vector3 collision_vector_{0, 0, 0};
};

}  // namespace tsr
