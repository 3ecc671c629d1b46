/*
 * Builds three model descriptions in memory for WriteXob to turn into bytes. Each maker sets
 * bounds, materials and bones, fills a geometry whose arrays must agree with its attribute flags,
 * then moves it into a LOD and the LOD into the model. Two triangle lists of equal length run side
 * by side, one indexing the positions and one the render vertices, which in turn name their
 * positions. The explicit counts stay 0, so the writer takes them from the arrays.
 */
#include "visual/model/xob_samples.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "visual/model/xob_format.h"

namespace tsr {
namespace {

// Maps 0 to 1 onto signed 16-bit values, u in the low half and v in the high half: 0 gives -32767,
// 0.5 gives 0 and 1 gives 32767. Inputs must stay within 0 to 1, since the casts keep just 16
// bits.
uint32_t PackUV(float u, float v) {
  auto quantise = [](float t) {
    return static_cast<uint16_t>(static_cast<int16_t>(std::lround(t * 65534.0f - 32767.0f)));
  };
  return quantise(u) | (uint32_t{quantise(v)} << 16);
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

Vector3 Normalised(Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? v * (1.0f / length) : v;
}

// A render vertex whose frame is the tangent pair given.
std::array<uint32_t, 5> RenderVertex(uint32_t position, const Vector3& along_v,
                                     const Vector3& along_u) {
  // The v direction goes before the u direction. The last two words reach the file only with the
  // wide vertex flag, which these samples leave unset.
  return {position, XobPackVector(along_v.x, along_v.y, along_v.z),
          XobPackVector(along_u.x, along_u.y, along_u.z), 0, 0};
}

// A geometry whose render vertices are its positions, one to one.
void AddPositionTriangle(XobGeometrySource& g, uint16_t a, uint16_t b, uint16_t c) {
  for (uint16_t i : {a, b, c}) {
    g.position_triangles.push_back(i);
    g.vertex_triangles.push_back(i);
  }
}

// Makes a grid of (rings + 1) * (segments + 1) points, so 16 by 32 gives 561 positions and 1024
// triangles. The point count must fit the 16-bit indices.
XobGeometrySource SphereGeometry(uint32_t rings, uint32_t segments) {
  XobGeometrySource g;
  g.part_name = "body";
  g.attribute_flags = kXobPositions | kXobNormals | kXobUVs | kXobRenderVertices;
  g.bounds = {{-1, -1, -1}, {1, 1, 1}};
  g.material_index = 0;
  g.uv_records.push_back({0, 1, 0, 1, 1});
  const float pi = std::numbers::pi_v<float>;
  for (uint32_t r = 0; r <= rings; ++r) {
    const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
    // The loop includes s == segments, which repeats the first column's place with u = 1; without
    // it the last strip would run from u near 1 back to 0.
    for (uint32_t s = 0; s <= segments; ++s) {
      const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
      const Vector3 p{std::sin(theta) * std::cos(phi), std::cos(theta),
                      std::sin(theta) * std::sin(phi)};
      const auto index = static_cast<uint32_t>(g.positions.size());
      g.positions.push_back({p.x, p.y, p.z, 0});
      g.normals.push_back(XobPackVector(p.x, p.y, p.z));
      g.uvs.push_back(PackUV(static_cast<float>(s) / static_cast<float>(segments),
                             static_cast<float>(r) / static_cast<float>(rings)));
      g.render_vertices.push_back(
          RenderVertex(index, {0, 1, 0}, Normalised({-std::sin(phi), 0, std::cos(phi)})));
    }
  }
  const uint32_t row = segments + 1;
  for (uint32_t r = 0; r < rings; ++r) {
    for (uint32_t s = 0; s < segments; ++s) {
      const auto a = static_cast<uint16_t>(r * row + s);
      const auto b = static_cast<uint16_t>(a + row);
      AddPositionTriangle(g, a, b, static_cast<uint16_t>(a + 1));
      AddPositionTriangle(g, static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1));
    }
  }
  return g;
}

}  // namespace

XobModelSource MakeCubeXob() {
  XobModelSource model;
  model.bounds = {{-1, -1, -1}, {1, 1, 1}};
  model.materials.push_back({"", "models/cube.emat"});
  model.bones.resize(3);
  model.bones[0].name = "root";
  // Children form a linked list: root points to bone 1, bone 1 to its sibling 2, and the default
  // 0xFFFF ends the list.
  model.bones[0].first_child = 1;
  model.bones[1].name = "z";
  model.bones[1].position = {0, 0, 1};
  model.bones[1].next_sibling = 2;
  model.bones[2].name = "b";
  model.bones[2].position = {0, 1, 0};

  XobGeometrySource g;
  g.part_name = "cube";
  g.attribute_flags = kXobPositions | kXobNormals | kXobUVs | kXobRenderVertices;
  g.bounds = model.bounds;
  g.material_index = 0;
  g.uv_records.push_back({0, 1, 0, 1, 1});
  // Bits 0, 1 and 2 of i pick the sign of x, y and z, so corner 5 is (1, -1, 1). The face table
  // below relies on this numbering.
  for (uint32_t i = 0; i < 8; ++i) {
    const Vector3 p{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    g.positions.push_back({p.x, p.y, p.z, 0});
    const Vector3 n = Normalised(p);
    g.normals.push_back(XobPackVector(n.x, n.y, n.z));
    g.uvs.push_back(PackUV((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f));
  }
  // Each face: its axis, its side and four corners; its triangles are wound so that
  // (p1 - p0) x (p2 - p0) points out of the cube, the front side traces and decals take.
  const uint16_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  const Vector3 along_u[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
  const Vector3 along_v[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}};
  for (uint32_t f = 0; f < 6; ++f) {
    const auto first = static_cast<uint16_t>(g.render_vertices.size());
    for (uint16_t corner : faces[f]) {
      g.render_vertices.push_back(RenderVertex(corner, along_v[f], along_u[f]));
    }
    // Face 0 with corners 0, 2, 6, 4 becomes triangles 0, 6, 2 and 0, 4, 6. Faces share positions,
    // but each has four render vertices of its own, starting at first, because the frame differs
    // from face to face.
    const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};
    for (uint16_t k : quad) {
      g.position_triangles.push_back(faces[f][k]);
      g.vertex_triangles.push_back(static_cast<uint16_t>(first + k));
    }
  }
  XobLODSource lod;
  lod.lz4 = true;
  lod.geometries.push_back(std::move(g));
  model.lods.push_back(std::move(lod));
  return model;
}

XobModelSource MakeSphereXob() {
  XobModelSource model;
  model.bounds = {{-1, -1, -1}, {1, 1, 1}};
  model.materials.push_back({"", "models/sphere.emat"});
  model.bones.resize(1);
  model.bones[0].name = "root";
  const uint32_t detail[3][2] = {{16, 32}, {8, 16}, {4, 8}};
  for (uint32_t i = 0; i < 3; ++i) {
    XobLODSource lod;
    lod.lz4 = i != 1;
    lod.geometries.push_back(SphereGeometry(detail[i][0], detail[i][1]));
    model.lods.push_back(std::move(lod));
  }
  return model;
}

XobModelSource MakeArmXob() {
  XobModelSource model;
  model.bounds = {{0, -0.25f, -0.25f}, {3, 0.25f, 0.25f}};
  model.materials.push_back({"skin", "models/arm.emat"});
  const char* names[3] = {"Shoulder", "Elbow", "Wrist"};
  model.bones.resize(3);
  for (uint16_t i = 0; i < 3; ++i) {
    model.bones[i].name = names[i];
    model.bones[i].position = {i == 0 ? 0.0f : 1.0f, 0, 0};
    if (i < 2) model.bones[i].first_child = static_cast<uint16_t>(i + 1);
  }
  XobGeometrySource g;
  g.part_name = "arm";
  g.attribute_flags = kXobPositions | kXobNormals | kXobRenderVertices | kXobSkinned;
  g.bounds = model.bounds;
  g.material_index = 0;
  g.max_influences = 1;
  g.skin_bones = {0, 1, 2};
  // A ring of four positions at x = 0, 1, 2, 3; ring k (and the last) follows bone min(k, 2).
  for (uint32_t ring = 0; ring < 4; ++ring) {
    for (uint32_t k = 0; k < 4; ++k) {
      const float y = (k == 1 || k == 2) ? 0.25f : -0.25f;
      const float z = (k >= 2) ? 0.25f : -0.25f;
      const uint32_t record = ring < 3 ? ring : 2;
      g.positions.push_back({static_cast<float>(ring), y, z, static_cast<float>(record)});
      const Vector3 n = Normalised({0, y, z});
      g.normals.push_back(XobPackVector(n.x, n.y, n.z));
      g.render_vertices.push_back(RenderVertex(ring * 4 + k, {1, 0, 0}, Normalised({0, -z, y})));
    }
  }
  // The record index travels as the position's fourth word.
  for (auto& p : g.positions) {
    // The number is replaced by its bit pattern: record 2, held as 2.0f, becomes the word
    // 0x00000002. This must run once per position, as a second pass would read that pattern as a
    // tiny float and turn it into 0.
    const uint32_t bits = static_cast<uint32_t>(p[3]);
    std::memcpy(&p[3], &bits, 4);
  }
  for (uint32_t bone = 0; bone < 3; ++bone) {
    // One bone gets the full weight: its number sits in the low byte of the first word. As
    // skin_bones is 0, 1, 2, list place and bone number agree.
    g.skin_weights.push_back({bone, FloatBits(1.0f), 0, 0});
  }
  for (uint16_t ring = 0; ring < 3; ++ring) {
    for (uint16_t k = 0; k < 4; ++k) {
      const auto a = static_cast<uint16_t>(ring * 4 + k);
      // The modulo closes the tube: at k = 3 on ring 0, a is 3 and b is 0, giving triangles 3, 0,
      // 4 and 3, 4, 7.
      const auto b = static_cast<uint16_t>(ring * 4 + (k + 1) % 4);
      AddPositionTriangle(g, a, b, static_cast<uint16_t>(b + 4));
      AddPositionTriangle(g, a, static_cast<uint16_t>(b + 4), static_cast<uint16_t>(a + 4));
    }
  }
  XobLODSource lod;
  lod.lz4 = true;
  lod.geometries.push_back(std::move(g));
  for (uint16_t bone = 0; bone < 3; ++bone) {
    lod.bone_boxes.push_back({bone,
                              0xFFFF,
                              {{static_cast<float>(bone), -0.25f, -0.25f},
                               {static_cast<float>(bone + 1), 0.25f, 0.25f}}});
  }
  model.lods.push_back(std::move(lod));
  return model;
}

}  // namespace tsr
