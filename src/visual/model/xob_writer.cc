/*
 * Serialises a model description in one forward pass, then goes back to fill in what was not yet
 * known. HEAD comes first and holds the names, tables and geometry headers, with zeros where each
 * LOD's position and sizes belong; the offsets of those zeros are kept in lod_patches. When the
 * LODS chunk is written, each block's real values are patched in there. Geometry headers and
 * geometry data come from separate walks over the same lists, so both must keep the same order and
 * agree on flags and counts.
 */
#include "visual/model/xob_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "system/codec/lz4_stream.h"
#include "visual/model/iff_writer.h"
#include "visual/model/xob_format.h"

namespace tsr {
namespace {

// Little-endian bytes of a LOD's data block.
class ByteSink {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  std::vector<uint8_t> bytes;
};

// The name block: each text once, numbered in the order first met.
class NameBlock {
 public:
  // The second argument is the next free number; emplace ignores it when the text is already
  // known, so repeated names share one number.
  uint32_t Index(const std::string& name) {
    auto [it, added] = indices_.emplace(name, static_cast<uint32_t>(names_.size()));
    if (added) names_.push_back(name);
    return it->second;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> block;
    for (const std::string& name : names_) {
      block.insert(block.end(), name.begin(), name.end());
      block.push_back(0);
    }
    return block;
  }

 private:
  std::map<std::string, uint32_t> indices_;
  std::vector<std::string> names_;
};

uint32_t TriangleCount(const XobGeometrySource& g) {
  // An explicit count wins over the array. A geometry without data of its own relies on this when
  // its arrays are empty, since the header would otherwise say 0.
  if (g.triangle_count != 0) return g.triangle_count;
  return static_cast<uint32_t>(g.position_triangles.size() / 3);
}

uint16_t PositionCount(const XobGeometrySource& g) {
  return g.position_count != 0 ? g.position_count : static_cast<uint16_t>(g.positions.size());
}

uint16_t VertexCount(const XobGeometrySource& g) {
  return g.vertex_count != 0 ? g.vertex_count : static_cast<uint16_t>(g.render_vertices.size());
}

uint16_t SkinWeightCount(const XobGeometrySource& g) {
  return g.skin_weight_count != 0 ? g.skin_weight_count
                                  : static_cast<uint16_t>(g.skin_weights.size());
}

void WriteAabb(IffWriter& w, const Aabb& box) {
  for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}) w.WriteF32(v);
}

void WriteVector(IffWriter& w, const Vector3& v) {
  w.WriteF32(v.x);
  w.WriteF32(v.y);
  w.WriteF32(v.z);
}

// Writes 64 fixed bytes, then UV records, skin bones and morph references with no padding between
// them.
void WriteGeometryHeader(IffWriter& w, NameBlock& names, const XobGeometrySource& g) {
  const uint32_t triangles = TriangleCount(g);
  const auto skin_bones = static_cast<uint32_t>(g.skin_bones.size());
  w.WriteU16(static_cast<uint16_t>(names.Index(g.part_name)));
  const uint8_t flags[2] = {g.part_flags, g.attribute_flags};
  w.WriteBytes(flags, 2);
  WriteAabb(w, g.bounds);
  WriteVector(w, g.box_direction);
  w.WriteF32(g.box_value);
  // Only the low 16 bits go here; bits 16 to 23 go into the tail, so 70000 triangles are stored as
  // 4464 and 1. The skin bone count is split into two tail bytes: 300 becomes 44 and 1.
  w.WriteU16(static_cast<uint16_t>(triangles));
  w.WriteU16(PositionCount(g));
  w.WriteU16(VertexCount(g));
  w.WriteU16(SkinWeightCount(g));
  w.WriteU16(0);
  w.WriteU16(g.kept_index);
  w.WriteU16(g.material_index);
  const uint8_t tail[6] = {static_cast<uint8_t>(g.uv_records.size()),
                           static_cast<uint8_t>(skin_bones),
                           g.max_influences,
                           static_cast<uint8_t>(g.morph_refs.size()),
                           static_cast<uint8_t>(triangles >> 16),
                           static_cast<uint8_t>(skin_bones >> 8)};
  w.WriteBytes(tail, 6);
  for (const auto& uv : g.uv_records) {
    for (float v : uv) w.WriteF32(v);
  }
  for (uint16_t bone : g.skin_bones) {
    // The width depends on the list's length, not on the bone numbers, so the numbers in a list of
    // 255 or fewer entries must fit in a byte.
    if (skin_bones <= kXobByteSkinBoneLimit) {
      const auto byte = static_cast<uint8_t>(bone);
      w.WriteBytes(&byte, 1);
    } else {
      w.WriteU16(bone);
    }
  }
  for (const XobMorphRefSource& ref : g.morph_refs) {
    w.WriteU32(ref.target);
    w.WriteU32(static_cast<uint32_t>(ref.deltas.size()));
  }
}

// Writes the arrays back to back with no counts or padding, so a reader depends on this order and
// on the header's counts and flags. The cube's block has 144 bytes of indices, 96 of positions, 32
// each of normals and UVs and 288 of render vertices, 592 in total.
void WriteGeometryData(ByteSink& out, const XobGeometrySource& g) {
  if (!g.has_data) return;
  for (uint16_t i : g.position_triangles) out.U16(i);
  for (uint16_t i : g.vertex_triangles) out.U16(i);
  if (g.attribute_flags & kXobPositions) {
    // The skin record index follows x, y and z only in skinned geometries. F32 copies bits, so the
    // integer pattern in that float survives.
    const bool wide = (g.attribute_flags & kXobSkinned) != 0;
    for (const auto& p : g.positions) {
      for (int k = 0; k < (wide ? 4 : 3); ++k) out.F32(p[k]);
    }
  }
  if (g.attribute_flags & kXobNormals) {
    for (uint32_t n : g.normals) out.U32(n);
  }
  if (g.attribute_flags & kXobColours) {
    for (uint32_t c : g.colours) out.U32(c);
  }
  if (g.attribute_flags & kXobUVs) {
    for (uint32_t uv : g.uvs) out.U32(uv);
  }
  if (g.attribute_flags & kXobRenderVertices) {
    const int words = (g.attribute_flags & kXobWideRenderVertices) ? 5 : 3;
    for (const auto& v : g.render_vertices) {
      for (int k = 0; k < words; ++k) out.U32(v[k]);
    }
  }
  if (g.attribute_flags & kXobSkinned) {
    for (const auto& s : g.skin_weights) {
      for (uint32_t word : s) out.U32(word);
    }
  }
  for (const XobMorphRefSource& ref : g.morph_refs) {
    for (const auto& d : ref.deltas) {
      for (uint32_t word : d) out.U32(word);
    }
  }
}

// Independent LZ4 blocks of up to 64 KB each; the last carries the last-block bit.
std::vector<uint8_t> PackLz4(const std::vector<uint8_t>& data) {
  ByteSink out;
  std::vector<uint8_t> block(kLz4MaxCompressedBlockSize);
  size_t offset = 0;
  // The body runs at least once, so empty data still yields a block with the last-block bit.
  // 150000 bytes give blocks of 65536, 65536 and 18928.
  do {
    const auto n = static_cast<int32_t>(std::min<size_t>(kLz4BlockSize, data.size() - offset));
    // Empty data is one block holding LZ4's encoding of nothing: a single zero token.
    block[0] = 0;
    const int32_t packed = n == 0 ? 1
                                  : Lz4CompressBlock(data.data() + offset, n, block.data(),
                                                     kLz4MaxCompressedBlockSize, 0);
    offset += n;
    // The offset already includes this block, so exactly 131072 bytes set the bit on the second
    // block and no empty third one follows.
    const uint32_t last = offset == data.size() ? kLz4LastBlockFlag : 0;
    out.U32(static_cast<uint32_t>(packed) | last);
    out.bytes.insert(out.bytes.end(), block.begin(), block.begin() + packed);
  } while (offset < data.size());
  return out.bytes;
}

void WriteHead(IffWriter& w, const XobModelSource& model, std::vector<size_t>& lod_patches) {
  NameBlock names;
  // Every name is numbered before the block is written: the block comes first.
  std::vector<uint32_t> material_words;
  for (const XobMaterialSource& m : model.materials) {
    // The slot index takes the low half and the path index the high half. The arm's slot name is 0
    // and its path 1, giving 0x00010000; the cube has no slot name and path 0, giving 0x0000FFFF.
    const uint32_t slot = m.slot_name.empty() ? kXobNoIndex : names.Index(m.slot_name);
    material_words.push_back(slot | (names.Index(m.path) << 16));
  }
  for (const XobBoneSource& b : model.bones) names.Index(b.name);
  for (const std::string& morph : model.morph_names) names.Index(morph);
  for (const XobLODSource& lod : model.lods) {
    for (const XobGeometrySource& g : lod.geometries) names.Index(g.part_name);
  }
  // From here on names.Index must only look up known names, as a new one would get a number the
  // block does not hold. The cube gets its path as 0, root 1, z 2, b 3 and cube 4, in 31 bytes
  // with the ending zeros.
  const std::vector<uint8_t> block = names.Bytes();

  w.WriteU32(0);
  WriteAabb(w, model.bounds);
  WriteVector(w, model.collision_vector);
  w.WriteU32(0);
  w.WriteU16(static_cast<uint16_t>(model.materials.size()));
  w.WriteU16(static_cast<uint16_t>(model.bones.size()));
  // Each count is a single byte, so LODs, points, volumes and morph names are limited to 255
  // apiece.
  const uint8_t counts[8] = {static_cast<uint8_t>(model.lods.size()),
                             static_cast<uint8_t>(model.points.size()),
                             0,
                             0,
                             static_cast<uint8_t>(model.volumes.size()),
                             0,
                             static_cast<uint8_t>(model.morph_names.size()),
                             0};
  w.WriteBytes(counts, 8);
  w.WriteU32(static_cast<uint32_t>(block.size()));
  w.WriteBytes(block.data(), block.size());
  for (uint32_t word : material_words) w.WriteU32(word);
  for (const XobBoneSource& b : model.bones) {
    w.WriteU32(names.Index(b.name));
    WriteVector(w, b.position);
    for (float v : {b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w}) w.WriteF32(v);
    w.WriteU16(b.next_sibling);
    w.WriteU16(b.first_child);
  }
  for (const std::string& morph : model.morph_names) w.WriteU32(names.Index(morph));
  for (const auto& point : model.points) {
    for (uint32_t v : point) w.WriteU32(v);
  }
  for (const XobLODSource& lod : model.lods) {
    w.WriteBytes(lod.lz4 ? "LZO4" : "NONE", 4);
    w.WriteU16(static_cast<uint16_t>(lod.geometries.size()));
    w.WriteU16(static_cast<uint16_t>(lod.first_list.size()));
    w.WriteU16(static_cast<uint16_t>(lod.second_list.size()));
    const uint8_t zeros[6] = {};
    w.WriteBytes(zeros, 6);
    w.WriteU16(static_cast<uint16_t>(lod.bone_boxes.size()));
    w.WriteU16(0);
    // The offset is taken before the three zeros are written, so it points at the first of them.
    // Entries follow model order, which lets WriteXob find a LOD's header by its index.
    lod_patches.push_back(w.Size());  // position, stored size, unpacked size
    for (int i = 0; i < 3; ++i) w.WriteU32(0);
    for (const XobGeometrySource& g : lod.geometries) WriteGeometryHeader(w, names, g);
    for (uint16_t v : lod.first_list) w.WriteU16(v);
    for (uint16_t v : lod.second_list) w.WriteU16(v);
    for (const XobBoneBoxSource& box : lod.bone_boxes) {
      w.WriteU16(box.bone);
      w.WriteU16(box.kept);
      WriteAabb(w, box.box);
    }
  }
  for (const XobVolumeSource& v : model.volumes) {
    WriteAabb(w, v.box);
    WriteVector(w, v.position);
    for (float q : {v.rotation.x, v.rotation.y, v.rotation.z, v.rotation.w}) w.WriteF32(q);
    const uint8_t tail[4] = {0, static_cast<uint8_t>(v.points.size()), 0, 0};
    w.WriteBytes(tail, 4);
    for (const Vector3& p : v.points) WriteVector(w, p);
  }
}

void WriteExtra(IffWriter& w, const std::vector<XobExtraChunk>& chunks) {
  for (const XobExtraChunk& chunk : chunks) {
    w.BeginChunk(chunk.id);
    w.WriteBytes(chunk.payload.data(), chunk.payload.size());
    w.EndChunk();
  }
}

// The PRBD chunks lie inside PRBV, so each is closed before PRBV is. A probe is 40 fixed bytes and
// 16 more per item, with the item count held in one byte.
void WriteProbes(IffWriter& w, const std::vector<XobProbeSource>& probes) {
  w.BeginChunk("PRBV");
  w.WriteU16(static_cast<uint16_t>(probes.size()));
  for (const XobProbeSource& p : probes) {
    w.BeginChunk("PRBD");
    WriteVector(w, p.position);
    WriteAabb(w, p.box);
    const uint8_t bytes[2] = {static_cast<uint8_t>(p.items.size()), p.flags};
    w.WriteBytes(bytes, 2);
    w.WriteU16(p.hundredths);
    for (const auto& item : p.items) w.WriteBytes(item.data(), item.size());
    w.EndChunk();
  }
  w.EndChunk();
}

}  // namespace

// Clamping keeps x and y within 0 to 2046, which fits 11 bits, and z within 0 to 1022, which fits
// 10. The cast drops the fraction: x = 0.5 gives 1534 from 1534.5 and unpacks to about 0.4995,
// while -1, 0 and 1 come back exactly.
uint32_t XobPackVector(float x, float y, float z) {
  auto field = [](float v, float scale) {
    return static_cast<uint32_t>((std::clamp(v, -1.0f, 1.0f) + 1.0f) * scale);
  };
  return (field(x, 1023.0f) << 21) | (field(y, 1023.0f) << 10) | field(z, 511.0f);
}

// Uses the packer's shifts and scales in reverse. The top field values, 2047 for x and y and 1023
// for z, are never packed and would come out slightly above 1.
void XobUnpackVector(uint32_t word, float& x, float& y, float& z) {
  x = static_cast<float>(word >> 21) / 1023.0f - 1.0f;
  y = static_cast<float>((word >> 10) & 0x7FF) / 1023.0f - 1.0f;
  z = static_cast<float>(word & 0x3FF) / 511.0f - 1.0f;
}

std::vector<uint8_t> WriteXobLODData(const XobLODSource& lod) {
  ByteSink out;
  for (const XobGeometrySource& g : lod.geometries) WriteGeometryData(out, g);
  return out.bytes;
}

std::vector<uint8_t> WriteXob(const XobModelSource& model) {
  const char form[4] = {'X', 'O', 'B', model.version};
  IffWriter w(form);
  std::vector<size_t> lod_patches;
  w.BeginChunk("HEAD");
  WriteHead(w, model, lod_patches);
  w.EndChunk();
  if (model.has_grid) {
    w.BeginChunk("VOLM");
    w.WriteU16(0);
    for (uint16_t count : model.grid.counts) w.WriteU16(count);
    w.WriteU32(static_cast<uint32_t>(model.grid.data.size()));
    w.WriteBytes(model.grid.data.data(), model.grid.data.size());
    w.EndChunk();
  }
  if (model.has_probes) WriteProbes(w, model.probes);
  WriteExtra(w, model.chunks_before_lods);
  w.BeginChunk("LODS");
  // Goes from the last LOD to the first, testing i before lowering it so that a model without LODs
  // leaves the chunk empty. The sphere's blocks are written 2, 1, 0 while their headers stay in
  // order 0, 1, 2.
  for (size_t i = model.lods.size(); i-- > 0;) {
    const XobLODSource& lod = model.lods[i];
    const std::vector<uint8_t> data = WriteXobLODData(lod);
    const std::vector<uint8_t> stored = lod.lz4 ? PackLz4(data) : data;
    // Size() must be read before the block is written, while it still equals the block's start.
    // Without LZ4 the stored and unpacked sizes are equal.
    w.PatchU32(lod_patches[i], static_cast<uint32_t>(w.Size()));
    w.PatchU32(lod_patches[i] + 4, static_cast<uint32_t>(stored.size()));
    w.PatchU32(lod_patches[i] + 8, static_cast<uint32_t>(data.size()));
    w.WriteBytes(stored.data(), stored.size());
  }
  w.EndChunk();
  WriteExtra(w, model.chunks_after_lods);
  return w.Finish();
}

}  // namespace tsr
