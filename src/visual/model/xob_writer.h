#pragma once
// XobWriter: writes a model description into XOB bytes (see xob_format.h). Names are collected
// into the name block in the order they are first met; LOD data blocks are stored or LZ4 block
// streams, and each LOD header gets its block's file position and sizes.
//
//   XobModelSource model;
//   model.materials.push_back({"", "models/cube.emat"});
//   ... bones, LODs with their geometries ...
//   std::vector<uint8_t> file = WriteXob(model);

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

struct XobMaterialSource {
  // Empty: the slot is named by the path (index 0xFFFF in the file).
  std::string slot_name;
  std::string path;
};

struct XobBoneSource {
  std::string name;
  Vector3 position{0, 0, 0};
  Quaternion rotation{0, 0, 0, 1};
  // File bone indices; 0xFFFF for none.
  uint16_t next_sibling = 0xFFFF;
  uint16_t first_child = 0xFFFF;
};

struct XobMorphRefSource {
  uint32_t target = 0;
  // 20 bytes each: position index, delta (three floats), a kept word.
  std::vector<std::array<uint32_t, 5>> deltas;
};

struct XobGeometrySource {
  std::string part_name;
  uint8_t part_flags = 0;
  uint8_t attribute_flags = 0;
  Aabb bounds{{0, 0, 0}, {0, 0, 0}};
  Vector3 box_direction{0, 0, 1};
  float box_value = 0.0f;
  uint16_t kept_index = 0xFFFF;
  uint16_t material_index = 0xFFFF;
  uint8_t max_influences = 0;
  // Four floats (u min, u max, v min, v max) and the scale, per UV set.
  std::vector<std::array<float, 5>> uv_records;
  std::vector<uint16_t> skin_bones;
  std::vector<XobMorphRefSource> morph_refs;
  // Counts written in the header; when 0 they are taken from the arrays.
  uint32_t triangle_count = 0;
  uint16_t position_count = 0;
  uint16_t vertex_count = 0;
  uint16_t skin_weight_count = 0;
  // Geometry data.
  std::vector<uint16_t> position_triangles;
  std::vector<uint16_t> vertex_triangles;
  // x, y, z and, with the skinned attribute, the skin record index as float bits.
  std::vector<std::array<float, 4>> positions;
  std::vector<uint32_t> normals;
  std::vector<uint32_t> colours;
  std::vector<uint32_t> uvs;  // (u, v) int16 pairs, position by position
  // Position index and two (or four with wide vertices) packed frame words.
  std::vector<std::array<uint32_t, 5>> render_vertices;
  std::vector<std::array<uint32_t, 4>> skin_weights;  // bone bytes word, three float bits
  // A geometry whose data another one shares is written without data.
  bool has_data = true;
};

struct XobBoneBoxSource {
  uint16_t bone = 0;
  uint16_t kept = 0xFFFF;
  Aabb box{{0, 0, 0}, {0, 0, 0}};
};

struct XobLODSource {
  bool lz4 = false;
  std::vector<XobGeometrySource> geometries;
  std::vector<uint16_t> first_list;
  std::vector<uint16_t> second_list;
  std::vector<XobBoneBoxSource> bone_boxes;
};

struct XobVolumeSource {
  Aabb box{{0, 0, 0}, {0, 0, 0}};
  Vector3 position{0, 0, 0};
  Quaternion rotation{0, 0, 0, 1};
  std::vector<Vector3> points;
};

struct XobProbeSource {
  Vector3 position{0, 0, 0};
  Aabb box{{0, 0, 0}, {0, 0, 0}};
  uint8_t flags = 0;
  uint16_t hundredths = 100;
  std::vector<std::array<uint8_t, 16>> items;
};

struct XobGridSource {
  uint16_t counts[3] = {1, 1, 1};
  std::vector<uint8_t> data;
};

// A chunk written as given, at its place among the others.
struct XobExtraChunk {
  char id[4];
  std::vector<uint8_t> payload;
};

struct XobModelSource {
  char version = '8';
  Aabb bounds{{0, 0, 0}, {0, 0, 0}};
  Vector3 collision_vector{0, 0, 0};
  std::vector<XobMaterialSource> materials;
  std::vector<XobBoneSource> bones;
  std::vector<std::string> morph_names;
  std::vector<std::array<uint32_t, 3>> points;
  std::vector<XobLODSource> lods;
  std::vector<XobVolumeSource> volumes;
  bool has_grid = false;
  XobGridSource grid;
  bool has_probes = false;
  std::vector<XobProbeSource> probes;
  // Written before LODS, and after it.
  std::vector<XobExtraChunk> chunks_before_lods;
  std::vector<XobExtraChunk> chunks_after_lods;
};

// The bytes of the whole file.
std::vector<uint8_t> WriteXob(const XobModelSource& model);
// The data block of one LOD before packing (what a LOD's unpacked size counts).
std::vector<uint8_t> WriteXobLODData(const XobLODSource& lod);

}  // namespace tsr
