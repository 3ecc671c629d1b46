/*
 * Turns a stream of tagged chunks into a MeshObject and fills the geometry arrays of its LODs.
 * Load walks the chunks; HEAD yields names, materials, bones, LOD descriptions and volumes in that
 * order, because later records refer to earlier ones by index. Geometry bytes then pass through
 * LODDataReader into typed arrays, their indices checked piece by piece, either during Load or
 * later through ReadLOD, which works from the same descriptions. Finish needs those descriptions
 * complete: it adds the pass variant copies and turns usages_, filled along the way, into material
 * names and component data. A failed Load unloads the mesh.
 */
#include "visual/objects/mesh/xob_loader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "system/codec/lz4_stream.h"
#include "system/io/read_status.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "visual/model/bsp_tree.h"
#include "visual/model/iff.h"
#include "visual/model/index_check.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/draw/mesh_skinning.h"
#include "visual/objects/mesh/draw/mesh_upload.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component_data.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {

// Reads little-endian values from bytes held in memory; every read is checked against what is
// left, and a failed read leaves the cursor failed.
class XobCursor {
 public:
  XobCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // A failed cursor has nothing left, so a caller that tests for Remaining() == 0 must also look
  // at the reader's own result to tell a full read from a failed one.
  size_t Remaining() const { return ok_ ? size_ - position_ : 0; }
  bool Ok() const { return ok_; }
  // Whether `count` records of `size` bytes are still there (counts come from the file).
  bool Holds(uint64_t count, uint64_t size) const {
    // Divides instead of multiplying, so a huge count from the file cannot wrap around. With 100
    // bytes left and records of 48, 100 / 48 = 2: a count of 2 passes and 3 does not. A failed
    // cursor holds nothing, not even 0 records.
    return ok_ && (size == 0 || count <= Remaining() / size);
  }
  // Null only on failure: taking nothing from an empty buffer still succeeds.
  const uint8_t* Take(size_t count) {
    // position_ never passes size_, so the subtraction cannot wrap. The failure is sticky: once
    // ok_ is false, later reads fail too, even ones that would fit.
    if (!ok_ || count > size_ - position_) {
      ok_ = false;
      return nullptr;
    }
    static const uint8_t kNothing = 0;
    if (data_ == nullptr) return &kNothing;
    const uint8_t* at = data_ + position_;
    position_ += count;
    return at;
  }
  bool Read(void* destination, size_t count) {
    const uint8_t* at = Take(count);
    if (at != nullptr && count > 0) std::memcpy(destination, at, count);
    return at != nullptr;
  }
  // The value readers answer 0 when the data has run out, so a caller can read a row of fields and
  // test the cursor once afterwards. The zeros must not be used before that test.
  uint8_t U8() {
    uint8_t v = 0;
    Read(&v, 1);
    return v;
  }
  uint16_t U16() {
    uint8_t b[2] = {};
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t U32() {
    uint8_t b[4] = {};
    Read(b, 4);
    // The top byte is widened to unsigned before the shift; as a promoted int, a byte of 0x80 or
    // more would be shifted into the sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  float F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  Vector3 Vec3() {
    const float x = F32(), y = F32(), z = F32();
    return {x, y, z};
  }
  Aabb Box() {
    const Vector3 min = Vec3();
    return {min, Vec3()};
  }

 private:
  // Not owned: the buffer must outlive the cursor and any pointer Take has given out.
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

namespace {

// A LOD block decodes to at most this many bytes per stored byte (LZ4's own limit is about 255):
// a claimed unpacked size beyond it is refused before anything is allocated for it.
constexpr uint64_t kMaxLz4Expansion = 256;
// Every count in a skin bone list total and a LOD's index total stays in its field.
constexpr uint32_t kMaxSkinBoneTotal = 0xFFFF;

// Copies the current chunk into memory for an XobCursor. The size is compared with what the chunk
// still holds before the buffer grows, so a false size costs no allocation.
bool ReadChunkPayload(IffInput& iff, uint32_t size, std::vector<uint8_t>& payload) {
  if (size > iff.GetChunkRemaining()) return false;
  payload.resize(size);
  return iff.Read(payload.data(), size);
}

// The fourth byte of the file type is one base-36 digit: '7' gives 7 and 'C' gives 12. Lower-case
// letters and other bytes give UINT32_MAX, which Load refuses.
uint32_t VersionOf(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
  return UINT32_MAX;
}

// A squared length that is tiny or NaN fails the comparison and gives 0, so a NaN in this sum does
// not reach the radius ReadHead computes.
float LengthOrZero(const Vector3& v) {
  const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  return sq > FLT_MIN ? std::sqrt(sq) : 0.0f;
}

// Bytes the geometry's data takes in the file's block.
uint64_t GeometryFileSize(const MeshGeometry& g) {
  const uint64_t positions = g.vertex_count;
  // Two index lists of three 16-bit values per triangle: 2 * 3 * 2 = 12 bytes. The sum must follow
  // what ReadGeometryData reads, because ReadLODData compares it with the LOD's size before any
  // array is allocated.
  uint64_t size = 12ull * g.triangle_count;
  if (g.attribute_flags & kXobPositions) size += (g.skinned ? 16 : 12) * positions;
  if (g.attribute_flags & kXobNormals) size += 4 * positions;
  if (g.attribute_flags & kXobColours) size += 4 * positions;
  if (g.attribute_flags & kXobUVs) size += 4ull * g.uv_set_count * positions;
  if (g.attribute_flags & kXobRenderVertices) {
    size += ((g.attribute_flags & kXobWideRenderVertices) ? 20 : 12) * g.render_vertex_count;
  }
  if (g.attribute_flags & kXobSkinned) size += 16ull * g.skin_weight_count;
  for (const MeshMorphRef& ref : g.morph_refs) size += 20ull * ref.delta_count;
  return size;
}

// Bytes of one render vertex over both streams. The first stream starts at 16, so with normals,
// colours and skinning it takes 16 + 4 + 4 + 8 = 32. The result is never 0, which the division in
// ReadGeometryDescription relies on.
uint32_t VertexStride(const MeshGeometry& g) {
  uint32_t stream0 = 16;
  if (g.attribute_flags & kXobNormals) stream0 += 4;
  if (g.attribute_flags & kXobColours) stream0 += 4;
  if (g.skinned) stream0 += 8;
  // The masked bit itself is the byte count here, not a yes or no: a new value for
  // kXobRenderVertices would change the stride.
  uint32_t stream1 = g.attribute_flags & kXobRenderVertices;
  if (g.uv_set_count == 2) stream1 += 12;
  return stream0 + stream1;
}

// A LOD's data as its geometries read it: straight from the file when stored, through the LZ4
// block reader when packed. No more than the LOD's stored size is taken from the stream.
class LODDataReader {
 public:
  LODDataReader(CInputStream& stream, const MeshLOD& lod)
      : stream_(stream), stored_size_(lod.storedSize), stored_left_(lod.storedSize) {
    if (lod.blockKind == kLODBlockLz4) {
      // The block reader gets the stored size as its limit on the stream, while Size() reports the
      // unpacked bytes, which is what GeometryFileSize adds up.
      lz4_.emplace(stream, lod.storedSize, static_cast<int32_t>(lod.unpackedSize));
      size_ = lod.unpackedSize;
    } else {
      size_ = lod.storedSize;
    }
  }

  // Bytes the geometries may take.
  uint64_t Size() const { return size_; }

  bool Read(void* destination, size_t count) {
    if (lz4_) return lz4_->Read(destination, count);
    // The limit is tested first, so a geometry that asks for too much cannot read into the next
    // LOD. A short read from the stream is a failure, not a partial success.
    if (count > stored_left_ || stream_.Read(destination, count) != count) return false;
    stored_left_ -= count;
    return true;
  }

  // Checks the rest of the data (a packed block must decode to exactly its unpacked size) and
  // leaves the stream at the LOD's end, where the next LOD of the file starts.
  bool Finish() {
    uint64_t rest = stored_left_;
    if (lz4_) {
      if (!lz4_->Finish()) return false;
      // The block reader takes its bytes from the stream itself, so stored_left_ does not move for
      // a packed LOD and the rest comes from its own count. Skipping that rest matters to
      // ReadLODsNow, which reads the LODs back to back.
      rest = stored_size_ - lz4_->PackedBytesRead();
    }
    return stream_.Skip(rest) == rest;
  }

 private:
  CInputStream& stream_;
  uint64_t stored_size_;
  uint64_t stored_left_;
  uint64_t size_ = 0;
  std::optional<Lz4BlockReader> lz4_;
};

// Arrays kept as stored are read in pieces of this many bytes: each is checked while it is
// still in the second-level cache, and holds whole LZ4 blocks, which decode straight into it.
constexpr size_t kPieceBytes = 256 * 1024;
// Arrays that are widened go through a staging piece of this many bytes in the first-level
// cache.
constexpr size_t kStagedPieceBytes = 16384;

// Reads `count` elements into `out` (one allocation, not zeroed first) in pieces of whole
// records of `record` elements, and hands each piece to `check`. False when the data ends
// first or a piece fails its check.
template <class T, class Check>
bool ReadChecked(LODDataReader& in, MeshArray<T>& out, size_t count, size_t record, Check check) {
  out.resize(count);
  // Rounded down to whole records, so that a check never sees a split one. For 32-bit words in
  // records of 5: 262144 / 4 = 65536 words, / 5 * 5 = 65535. The count must itself be whole
  // records, or the last piece would end inside one.
  const size_t piece = kPieceBytes / sizeof(T) / record * record;
  for (size_t done = 0; done < count; done += piece) {
    const size_t n = std::min(piece, count - done);
    T* at = out.data() + done;
    // The check runs only on bytes that did arrive. After a failure the array keeps its full size
    // with unchecked or unset contents, which is why ReadLOD frees the geometries then.
    if (!in.Read(at, n * sizeof(T)) || !check(at, n)) return false;
  }
  return true;
}

// For values that index nothing, such as colours, packed normals and texture coordinates: there is
// no range to check, so the array is read in one go.
template <class T>
bool ReadAll(LODDataReader& in, MeshArray<T>& out, size_t count) {
  out.resize(count);
  return in.Read(out.data(), count * sizeof(T));
}

// Reads `count` file records of `file_words` 32-bit words through a cache-sized staging piece
// and hands each piece to `widen(records, n, first)`, which fills records first .. first + n - 1.
// One word after the piece may be read (and ignored) so that records load whole.
template <class Widen>
bool ReadStaged(LODDataReader& in, size_t count, size_t file_words, Widen widen) {
  // 4096 words for records and one spare for the whole-record load. The spare is zeroed with the
  // rest, so reading it is defined even when the records fill the piece.
  uint32_t staged[kStagedPieceBytes / 4 + 1] = {};
  // Whole records only: 4096 / 3 = 1365 records, or 4095 words, for three-word records.
  const size_t piece = (std::size(staged) - 1) / file_words;
  for (size_t done = 0; done < count; done += piece) {
    const size_t n = std::min(piece, count - done);
    if (!in.Read(staged, n * file_words * 4) || !widen(staged, n, done)) return false;
  }
  return true;
}

// Both index lists use this: the one for positions with the vertex count as its limit, the one for
// render vertices with the render vertex count. A limit of 0 leaves no valid index.
bool ReadIndices(LODDataReader& in, MeshArray<uint16_t>& out, size_t count, uint32_t limit) {
  return ReadChecked(in, out, count, 1, [limit](const uint16_t* indices, size_t n) {
    return AllIndicesBelow(indices, n, limit);
  });
}

bool ReadPositions(LODDataReader& in, MeshGeometry& g) {
  if (g.skinned) {
    // Kept as stored: x, y, z and the skin weight record index, which must name a record.
    return ReadChecked(in, g.positions, g.vertex_count, 1,
                       [&g](const MeshPosition* positions, size_t n) {
                         // Failures are gathered over the piece and tested once at the end, and
                         // the other checks below work the same way. No bad index is used in the
                         // meantime, since these loops only compare.
                         uint32_t above = 0;
                         for (size_t i = 0; i < n; ++i) {
                           uint32_t record;
                           std::memcpy(&record, &positions[i].w, 4);
                           above |= record >= g.skin_weight_count ? 1u : 0u;
                         }
                         return above == 0;
                       });
  }
  // x, y, z widened by a w of 0.
  g.positions.resize(g.vertex_count);
  return ReadStaged(in, g.vertex_count, 3, [&g](const uint32_t* words, size_t n, size_t first) {
    MeshPosition* out = g.positions.data() + first;
    for (size_t i = 0; i < n; ++i) {
      // Loaded and stored 16 bytes at once.
      MeshPosition p;
      // Copies four words from a three-word record, so p.w first holds the x of the next record,
      // or the spare word after the last one. It has to be overwritten before the position is
      // stored.
      std::memcpy(&p, words + 3 * i, sizeof p);
      p.w = 0.0f;
      out[i] = p;
    }
    return true;
  });
}

bool ReadRenderVertices(LODDataReader& in, MeshGeometry& g) {
  const bool wide_file = (g.attribute_flags & kXobWideRenderVertices) != 0;
  const size_t file_words = wide_file ? 5 : 3;
  // Wide entries are kept wide; two UV sets need the second frame.
  g.render_vertex_words = wide_file || g.uv_set_count == 2 ? 5 : 3;
  const uint32_t limit = g.vertex_count;
  // Three combinations are kept as stored: wide entries with one or two UV sets, and narrow ones
  // with fewer than two. Only narrow entries with two UV sets are widened below.
  if (file_words == g.render_vertex_words) {
    // Kept as stored; the position index leads each entry.
    return ReadChecked(in, g.render_vertices, size_t{g.render_vertex_count} * file_words,
                       file_words, [limit, file_words](const uint32_t* words, size_t n) {
                         uint32_t above = 0;
                         for (size_t k = 0; k < n; k += file_words) {
                           above |= words[k] >= limit ? 1u : 0u;
                         }
                         return above == 0;
                       });
  }
  // Two UV sets without their second frame: the first serves both.
  g.render_vertices.resize(size_t{g.render_vertex_count} * 5);
  return ReadStaged(in, g.render_vertex_count, 3,
                    [&g, limit](const uint32_t* words, size_t n, size_t first) {
                      // Each entry grows from 3 words to 5: (i, a, b) becomes (i, a, b, a, b).
                      // Record `first` therefore starts at word first * 5 of the output.
                      uint32_t* out = g.render_vertices.data() + first * 5;
                      uint32_t above = 0;
                      for (size_t i = 0; i < n; ++i, words += 3, out += 5) {
                        above |= words[0] >= limit ? 1u : 0u;
                        out[0] = words[0];
                        out[1] = out[3] = words[1];
                        out[2] = out[4] = words[2];
                      }
                      return above == 0;
                    });
}

bool ReadSkinWeights(LODDataReader& in, MeshGeometry& g) {
  // The bones skinning blends, not the count the file gives: with 0 influences it still blends
  // each record's first bone.
  const uint32_t used = SkinInfluencesUsed(g.max_influences);
  return ReadChecked(in, g.skin_weights, g.skin_weight_count, 1,
                     [&g, used](const MeshSkinWeight* weights, size_t n) {
                       uint32_t above = 0;
                       for (size_t i = 0; i < n; ++i) {
                         // Only the influences that skinning blends are checked. The bone numbers
                         // beyond them may hold anything, so code that reads more influences than
                         // SkinInfluencesUsed answers must check them first.
                         for (uint32_t k = 0; k < used; ++k) {
                           above |= weights[i].bones[k] >= g.skin_bone_count ? 1u : 0u;
                         }
                       }
                       return above == 0;
                     });
}

bool ReadMorphDeltas(LODDataReader& in, MeshMorphRef& ref, uint32_t vertex_count) {
  return ReadChecked(in, ref.deltas, ref.delta_count, 1,
                     [vertex_count](const MeshMorphDelta* deltas, size_t n) {
                       uint32_t above = 0;
                       for (size_t i = 0; i < n; ++i) {
                         above |= deltas[i].position >= vertex_count ? 1u : 0u;
                       }
                       return above == 0;
                     });
}

// The order of these reads is the order of the arrays in the LOD's data, which carries no markers
// between them. Moving one read would make every array after it take the wrong bytes.
bool ReadGeometryData(LODDataReader& in, MeshGeometry& g, const char* path, const char* part) {
  const size_t indices = size_t{g.triangle_count} * 3;
  if (!ReadIndices(in, g.indices, indices, g.vertex_count)) return false;
  if (!ReadIndices(in, g.vertex_indices, indices, g.render_vertex_count)) return false;
  // The change flags are set as soon as the arrays they speak of are in place. If a later array
  // fails, they stay set although ReadLOD frees the arrays; what tells whether the LOD is usable
  // is SetLoaded, not these flags.
  g.flags |= kGeomPositionTrianglesChanged | kGeomVertexTrianglesChanged;
  const uint8_t f = g.attribute_flags;
  if ((f & kXobPositions) && !ReadPositions(in, g)) return false;
  if ((f & kXobNormals) && !ReadAll(in, g.packed_normals, g.vertex_count)) return false;
  if ((f & kXobColours) && !ReadAll(in, g.colours, g.vertex_count)) return false;
  // Without UV sets this part takes 0 bytes, so the geometry still loads after the warning.
  if (f & kXobUVs) {
    if (g.uv_set_count == 0) {
      LogPrintf(WARNING, RESOURCES, "MeshObject @\"%s\" mesh: %s has no texture coordinates!", path,
                part);
    }
    if (!ReadAll(in, g.uvs, size_t{g.vertex_count} * g.uv_set_count)) return false;
  }
  if (f & (kXobPositions | kXobNormals | kXobColours | kXobUVs)) g.flags |= kGeomVertexDataChanged;
  if (f & kXobRenderVertices) {
    if (!ReadRenderVertices(in, g)) return false;
    g.flags |= kGeomRenderVerticesChanged;
  }
  if ((f & kXobSkinned) && !ReadSkinWeights(in, g)) return false;
  for (MeshMorphRef& ref : g.morph_refs) {
    if (!ReadMorphDeltas(in, ref, g.vertex_count)) return false;
  }
  return true;
}

bool ReadGeometries(MeshLOD& lod, LODDataReader& in, const char* path,
                    const std::vector<std::string>& parts) {
  for (uint32_t i = 0; i < lod.GetGeomCount(); ++i) {
    MeshGeometry& g = lod.GetGeomForLoad(i);
    // Pass variant copies have no data of their own in the file. They exist when a LOD is streamed
    // after Finish, and not yet when Load reads the LODs itself.
    if (g.share_source >= 0) continue;
    const char* part = g.part_index < parts.size() ? parts[g.part_index].c_str() : "";
    if (!ReadGeometryData(in, g, path, part)) return false;
  }
  // A copy reads its source's arrays: it changed with them.
  for (MeshGeometry& g : lod.Geoms()) {
    if (g.share_source < 0) continue;
    // Runs after all the sources have been read, since it copies the vertex-data flag that
    // ReadGeometryData has just set on them.
    const uint16_t source_flags = lod.GetGeom(static_cast<uint32_t>(g.share_source)).flags;
    g.flags |= kGeomPositionTrianglesChanged | kGeomVertexTrianglesChanged |
               (source_flags & kGeomVertexDataChanged);
  }
  return true;
}

// Copies are passed over because they own no arrays. The descriptions stay, so the LOD can still
// be read again from them.
void FreeGeometries(MeshLOD& lod) {
  for (MeshGeometry& g : lod.Geoms()) {
    if (g.share_source < 0) g.FreeLoadedArrays();
  }
}

// The LOD's geometry data, read and checked; false leaves arrays for the caller to free.
bool ReadLODData(MeshLOD& lod, CInputStream& stream, const char* path,
                 const std::vector<std::string>& parts) {
  // The sizes come from the file: nothing is read or allocated beyond what it can hold.
  if (lod.storedSize > stream.GetRemaining()) return false;
  if (lod.blockKind == kLODBlockLz4 &&
      (lod.unpackedSize > static_cast<uint32_t>(INT32_MAX) ||
       lod.unpackedSize > kMaxLz4Expansion * lod.storedSize + kLz4BlockSize)) {
    return false;
  }
  LODDataReader in(stream, lod);
  uint64_t needed = 0;
  for (const MeshGeometry& g : lod.Geoms()) {
    if (g.share_source < 0) needed += GeometryFileSize(g);
  }
  // The total is compared before ReadGeometries allocates any array. It may be smaller than the
  // LOD's data: Finish passes over a stored LOD's surplus bytes, while for a packed block it is
  // the block reader that decides.
  return needed <= in.Size() && ReadGeometries(lod, in, path, parts) && in.Finish();
}

}  // namespace

const char* XobLoader::Path() const {
  return ResourceName::GetPath(mesh_.GetName()).c_str();
}

// Null for an index past the name block. The callers that look up a name treat that as a broken
// file and fail the load.
const std::string* XobLoader::Name(uint32_t index) const {
  return index < names_.size() ? &names_[index] : nullptr;
}

// Common exit for a load that went wrong: the half-built mesh is emptied, and the answer is false
// so that callers can return it directly.
bool XobLoader::Fail() {
  materials_.clear();
  mesh_.Unload();
  return false;
}

bool XobLoader::Load(CInputStream& stream, uint32_t load_flags) {
  load_flags_ = load_flags;
  IffInput iff;
  char type[4];
  // Only the first three letters name the format; the fourth is the version.
  if (!iff.Open(&stream, type) || std::memcmp(type, "XOB", 3) != 0) return Fail();
  const uint32_t version = VersionOf(type[3]);
  if (version == UINT32_MAX || version < kXobMinVersion) {
    LogPrintf(ERROR, RESOURCES, "Model '@%s' in unsupported format", Path());
    return Fail();
  }
  mesh_.file_version_ = version;
  mesh_.memory_size_ = 0;
  if (!ReadChunks(iff)) return Fail();
  return Finish();
}

bool XobLoader::ReadChunks(IffInput& iff) {
  const MeshCollisionBuilder collision_builder = GetMeshCollisionBuilder();
  char id[4];
  uint32_t size = 0;
  ReadStatus status;
  while ((status = iff.EnterChunk(id, size)) == ReadStatus::kOk) {
    std::vector<uint8_t> payload;
    if (std::memcmp(id, "HEAD", 4) == 0) {
      // A second description would mix with the first.
      if (have_head_ || !ReadChunkPayload(iff, size, payload)) return false;
      XobCursor in(payload.data(), payload.size());
      // Both tests are needed. Bytes left over mean that the counts do not describe the chunk,
      // while a cursor that failed also reports 0 bytes remaining and is caught by ReadHead's own
      // answer.
      if (!ReadHead(in) || in.Remaining() != 0) return false;
      have_head_ = true;
    } else if (std::memcmp(id, "VOLM", 4) == 0) {
      if (!ReadChunkPayload(iff, size, payload)) return false;
      XobCursor in(payload.data(), payload.size());
      if (!ReadOccupancyGrid(in)) return false;
    } else if (std::memcmp(id, "BSP0", 4) == 0) {
      std::vector<std::string> slots;
      // The slot names come from HEAD in file order, so a tree chunk placed before HEAD is read
      // with an empty list.
      for (const MaterialPair& pair : materials_) slots.push_back(pair.slot_name);
      RefPtr<BspTree> tree = BspTree::Read(iff, usages_, slots);
      if (tree == nullptr) return false;
      mesh_.bsp_tree_ = tree;
    } else if (std::memcmp(id, "PRBV", 4) == 0) {
      if (!ReadProbes(iff)) return false;
    } else if (std::memcmp(id, "LODS", 4) == 0) {
      // Streamed LODs are read later from their own positions: nothing after LODS is read.
      if ((load_flags_ & kMeshLoadLODsNow) == 0) return have_head_;
      if (!ReadLODsNow(iff)) return false;
    } else if (std::memcmp(id, "COLL", 4) == 0 && have_head_ && collision_builder != nullptr) {
      // The chunk's layout is the builder's; it reads the chunk whole or the load fails.
      ReadCollision(iff, collision_builder);
    } else {
      // Without a collision builder COLL is skipped like any chunk this loader does not know.
      iff.SkipChunk();
      // Passes over the LeaveChunk at the end of the loop, since SkipChunk has already dealt with
      // this chunk.
      continue;
    }
    if (!iff.LeaveChunk(true)) return false;
  }
  // A file cut short, or one whose chunks do not fit, must not load as the shorter model its
  // complete chunks describe; without its description it is no model at all.
  return status == ReadStatus::kEnded && have_head_;
}

void XobLoader::ReadCollision(IffInput& iff, MeshCollisionBuilder builder) {
  MeshCollisionSource source;
  source.path = Path();
  source.iff = &iff;
  source.version = mesh_.file_version_;
  source.names = names_;
  source.collision_vector = collision_vector_;
  source.bone_map = bone_map_;
  mesh_.collision_ = builder(source);
}

bool XobLoader::ReadHead(XobCursor& in) {
  // One test covers the fixed fields that follow, so their reads need no checks of their own. The
  // unnamed reads step over values the loader does not keep.
  if (!in.Holds(1, kXobHeaderSize)) return false;
  in.U32();
  const Aabb bounds = in.Box();
  collision_vector_ = in.Vec3();  // for the collision builder alone
  in.U32();
  const uint32_t material_count = in.U16();
  const uint32_t bone_count = in.U16();
  const uint32_t lod_count = in.U8();
  const uint32_t point_count = in.U8();
  in.U16();
  const uint32_t volume_count = in.U8();
  in.U8();
  const uint32_t morph_count = in.U8();
  in.U8();
  const uint32_t name_block_length = in.U32();
  // The threshold table and the bone masks have room for no more.
  if (lod_count > kMaxVObjectLODs || bone_count > kMaxBones) return false;

  const Vector3 centre = (bounds.min + bounds.max) * 0.5f;
  // Radius about the model's origin that takes in the whole box: the distance to the centre plus
  // half the diagonal. For a box from (0, 0, 0) to (6, 8, 0) that is 5 + 5 = 10, the distance of
  // its far corner.
  mesh_.SetBounds(bounds, LengthOrZero(centre) + LengthOrZero(bounds.max - bounds.min) * 0.5f);
  mesh_.model_bounds_ = bounds;
  // Names come first because materials, bones, morphs and parts refer to them by index, and bones
  // precede the LODs because their lists are translated through bone_map_.
  if (!ReadNames(in, name_block_length) || !ReadMaterials(in, material_count)) return false;
  if (!ReadBones(in, bone_count)) return false;

  if (!in.Holds(morph_count, 4)) return false;
  for (uint32_t i = 0; i < morph_count; ++i) {
    const std::string* name = Name(in.U32());
    if (name == nullptr) return false;
    mesh_.morph_names_.push_back(*name);
  }
  if (!in.Holds(point_count, kXobPointSize)) return false;
  for (uint32_t i = 0; i < point_count; ++i) {
    mesh_.points_.push_back({in.U32(), in.U32(), in.U32()});
  }
  mesh_.memory_size_ += uint64_t{kXobPointSize} * point_count;

  for (uint32_t i = 0; i < lod_count; ++i) {
    // The LOD joins the mesh before its description is read. If that fails, Fail unloads the mesh
    // with the unfinished LOD in it.
    mesh_.lods_.push_back(std::make_unique<MeshLOD>(&mesh_, static_cast<uint16_t>(i)));
    if (!ReadLODDescription(in, *mesh_.lods_.back())) return false;
  }
  mesh_.memory_size_ += uint64_t{lod_count} * sizeof(MeshLOD);
  return ReadVolumes(in, volume_count);
}

bool XobLoader::ReadNames(XobCursor& in, uint32_t length) {
  const uint8_t* block = in.Take(length);
  if (block == nullptr) return false;
  // Every text must end inside the block.
  if (length > 0 && block[length - 1] != 0) return false;
  // An empty text counts as a name and takes an index. The bytes "ab", 0, 0, "c", 0 give "ab", ""
  // and "c" as names 0, 1 and 2, with start going 0, 3, 4, 6.
  for (uint32_t start = 0; start < length;) {
    const auto* text = reinterpret_cast<const char*>(block + start);
    const size_t n = std::strlen(text);
    names_.emplace_back(text, n);
    start += static_cast<uint32_t>(n) + 1;
  }
  return true;
}

bool XobLoader::ReadMaterials(XobCursor& in, uint32_t count) {
  if (!in.Holds(count, 4)) return false;
  materials_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = in.U32();
    // The high half of the word is the index of the path and the low half that of the slot name,
    // or kXobNoIndex when the slot takes its name from the path.
    const std::string* path = Name(word >> 16);
    if (path == nullptr) return false;
    MaterialPair pair;
    const bool guid = !path->empty() && (*path)[0] == '{' && path->find('}') != std::string::npos;
    // The text after a leading GUID names the slot when the file gives it no name.
    std::string bare = *path;
    if (guid) {
      ResourceNameFromText(pair.resource, path->c_str());
      bare = path->substr(path->find('}') + 1);
    } else {
      if (path->size() >= kXobMaxPathLength) return false;
      std::string material = *path;
      // The extension is replaced, or added when there is none: "wood/oak.mat" and "wood/oak" both
      // become "wood/oak.tmat". The length is tested again afterwards because this can make the
      // path longer.
      const size_t dot = material.rfind('.');
      material =
          dot == std::string::npos ? material + ".tmat" : material.substr(0, dot + 1) + "tmat";
      if (material.size() >= kXobMaxPathLength) return false;
      ResourceNameParse(pair.resource, material.c_str());
    }
    if ((word & 0xFFFF) == kXobNoIndex) {
      const size_t dot = bare.rfind('.');
      pair.slot_name = dot == std::string::npos ? bare : bare.substr(0, dot);
    } else {
      const std::string* slot = Name(word & 0xFFFF);
      if (slot == nullptr) return false;
      pair.slot_name = *slot;
    }
    materials_.push_back(std::move(pair));
  }
  return true;
}

bool XobLoader::ReadBones(XobCursor& in, uint32_t count) {
  if (!in.Holds(count, kXobBoneSize)) return false;
  std::vector<uint8_t> records(size_t{count} * kXobBoneSize);
  if (!in.Read(records.data(), records.size())) return false;
  // The mesh gets a skeleton even with no bones, so later steps find one. bone_map_ then stays
  // empty, and a LOD that names any bone is refused.
  auto skeleton = std::make_unique<Skeleton>();
  mesh_.skeleton_ = std::move(skeleton);
  if (count == 0) return true;
  if (!mesh_.skeleton_->Allocate(count)) return false;
  mesh_.memory_size_ += mesh_.skeleton_->GetMemorySize();
  return OrderBones(records, count);
}

bool XobLoader::OrderBones(const std::vector<uint8_t>& records, uint32_t count) {
  struct FileBone {
    const std::string* name;
    uint32_t next_sibling;
    uint32_t first_child;
    BonePose pose;
  };
  std::vector<FileBone> bones(count);
  for (uint32_t i = 0; i < count; ++i) {
    XobCursor in(records.data() + size_t{i} * kXobBoneSize, kXobBoneSize);
    FileBone& bone = bones[i];
    bone.name = Name(in.U32());
    if (bone.name == nullptr) return false;
    bone.pose.translation = in.Vec3();
    bone.pose.rotation = {in.F32(), in.F32(), in.F32(), in.F32()};
    bone.next_sibling = in.U16();
    bone.first_child = in.U16();
    // Links are range-checked here, so the walk below can index `bones` with them unchecked.
    if ((bone.next_sibling != kXobNoIndex && bone.next_sibling >= count) ||
        (bone.first_child != kXobNoIndex && bone.first_child >= count)) {
      return false;
    }
  }
  // Breadth of each parent's children sorted by name, depth first below them; every bone must
  // be reached exactly once, so cyclic, shared and unreachable bones are refused.
  struct Entry {
    uint32_t bone;
    int32_t parent;
  };
  // Bone 0 of the file is the root. Each entry's place in this list is the bone's index in the
  // skeleton, and bone_map_ gives that place for a file index. Children are appended after their
  // parent, so a parent's index is always the smaller one.
  std::vector<Entry> order{{0, -1}};
  std::vector<uint8_t> listed(count, 0);
  listed[0] = 1;
  bone_map_.assign(count, -1);
  bone_map_[0] = 0;
  std::vector<uint32_t> to_visit{0};
  while (!to_visit.empty()) {
    const uint32_t node = to_visit.back();
    to_visit.pop_back();
    const size_t first = order.size();
    for (uint32_t child = bones[node].first_child; child != kXobNoIndex;
         child = bones[child].next_sibling) {
      // Also ends a sibling chain that loops back on itself, which would otherwise never reach
      // kXobNoIndex.
      if (listed[child] != 0) return false;
      listed[child] = 1;
      order.push_back({child, static_cast<int32_t>(node)});
    }
    std::sort(order.begin() + first, order.end(), [&](const Entry& a, const Entry& b) {
      return *bones[a.bone].name < *bones[b.bone].name;
    });
    for (size_t k = first; k < order.size(); ++k) {
      bone_map_[order[k].bone] = static_cast<int32_t>(k);
    }
    // Visited in list order: the first child on top.
    for (size_t k = order.size(); k-- > first;) to_visit.push_back(order[k].bone);
  }
  if (order.size() != count) return false;
  Skeleton& skeleton = *mesh_.skeleton_;
  for (uint32_t i = 0; i < count; ++i) {
    const FileBone& bone = bones[order[i].bone];
    // The parent is kept as a file index while the list is built and translated only here, as the
    // skeleton works with the new indices.
    const int32_t parent = order[i].parent < 0 ? -1 : bone_map_[order[i].parent];
    skeleton.SetBone(i, bone.name->c_str(), parent, bone.pose);
    if (*bone.name == "EntityPosition") mesh_.entity_position_bone_ = static_cast<int32_t>(i);
  }
  return true;
}

bool XobLoader::ReadLODDescription(XobCursor& in, MeshLOD& lod) {
  if (!in.Holds(1, kXobLODHeaderSize)) return false;
  char tag[4];
  in.Read(tag, 4);
  // Any tag other than this one means stored data; an unknown tag is not an error here.
  lod.blockKind = std::memcmp(tag, "LZO4", 4) == 0 ? kLODBlockLz4 : kLODBlockStored;
  const uint32_t geometry_count = in.U16();
  const uint32_t first_list = in.U16();
  const uint32_t second_list = in.U16();
  in.Take(6);
  const uint32_t bone_box_count = in.U16();
  in.U16();
  lod.dataPosition = in.U32();
  lod.storedSize = in.U32();
  lod.unpackedSize = in.U32();
  if (!in.Holds(geometry_count, kXobGeometryHeaderSize)) return false;
  lod.Geoms().resize(geometry_count);
  mesh_.memory_size_ += uint64_t{geometry_count} * sizeof(MeshGeometry);
  for (uint32_t g = 0; g < geometry_count; ++g) {
    if (!ReadGeometryDescription(in, lod, g)) return false;
  }
  // Steps over two lists of 16-bit values that are not kept. They still have to be passed so that
  // the bone boxes are read from the right place.
  if (!in.Take(size_t{first_list} * 2 + size_t{second_list} * 2)) return false;
  if (!in.Holds(bone_box_count, kXobBoneBoxSize)) return false;
  for (uint32_t i = 0; i < bone_box_count; ++i) {
    MeshBoneBox box;
    const uint32_t bone = in.U16();
    const uint16_t kept = in.U16();
    box.box = in.Box();
    // Bone numbers in the file use the file's order, so they are checked against the map and
    // translated before they are kept.
    if (bone >= bone_map_.size()) return false;
    box.bone = bone_map_[bone];
    box.kept = kept == kXobNoIndex ? -1 : kept;
    lod.BoneBoxes().push_back(box);
  }
  any_bone_boxes_ = any_bone_boxes_ || bone_box_count > 0;
  mesh_.memory_size_ += uint64_t{bone_box_count} * sizeof(MeshBoneBox);
  // Added up before AddPassVariants runs, so the copies made there, which own no arrays, are not
  // counted.
  lod.dataSize = 0;
  for (const MeshGeometry& g : lod.Geoms()) lod.dataSize += GeometryDataSize(g);
  return true;
}

bool XobLoader::ReadGeometryDescription(XobCursor& in, MeshLOD& lod, uint32_t index) {
  MeshGeometry& g = lod.GetGeomForLoad(index);
  const uint32_t part_name = in.U16();
  const uint8_t part_flags = in.U8();
  g.attribute_flags = in.U8();
  g.bounds = in.Box();
  in.Vec3();  // the oriented box's direction: the stored box keeps identity axes
  const float box_value = in.F32();
  const uint32_t triangles_low = in.U16();
  g.vertex_count = in.U16();
  g.render_vertex_count = in.U16();
  g.skin_weight_count = in.U16();
  in.U16();
  const uint16_t kept = in.U16();
  const uint16_t material = in.U16();
  g.uv_set_count = in.U8();
  const uint32_t skin_low = in.U8();
  g.max_influences = in.U8();
  const uint32_t morph_count = in.U8();
  // The count is split into a low 16-bit part and a high byte read later: 70000 arrives as 4464
  // and 1, since 4464 + 65536 = 70000. The skin bone count is split by bytes: 44 and 1 make 300.
  g.triangle_count = triangles_low | (uint32_t{in.U8()} << 16);
  g.skin_bone_count = skin_low | (uint32_t{in.U8()} << 8);
  g.index_count = g.triangle_count * 3;
  if (!in.Ok() || g.uv_set_count > kXobMaxUVSets || g.max_influences > kXobMaxInfluences) {
    return false;
  }
  // Skin weight records (and the positions' wide form) come with the skinned attribute only.
  g.skinned = g.skin_weight_count != 0;
  // The count and the attribute bit must agree. GeometryFileSize and ReadPositions take the
  // position size from `skinned`, while the weights are read by the bit, so a mismatch would give
  // positions whose weight records never come.
  if (g.skinned != ((g.attribute_flags & kXobSkinned) != 0)) return false;

  const std::string* part = Name(part_name);
  if (part == nullptr) return false;
  auto found = std::find(mesh_.part_names_.begin(), mesh_.part_names_.end(), *part);
  if (found == mesh_.part_names_.end()) {
    // Part names are shared by the LODs and indexed by one byte. With 256 names the last index is
    // 255, and a further new name is refused.
    if (mesh_.part_names_.size() > UINT8_MAX) return false;
    found = mesh_.part_names_.insert(found, *part);
  }
  g.part_index = static_cast<uint8_t>(found - mesh_.part_names_.begin());

  if (part_flags & kXobPartOrientedBox) {
    g.oriented_box = std::make_unique<MeshOrientedBox>();
    g.oriented_box->axes = Matrix33{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    g.oriented_box->centre = (g.bounds.min + g.bounds.max) * 0.5f;
    g.oriented_box->value = box_value;
    g.flags |= kGeomOrientedBox;
  }
  for (int bit = 3; bit <= 7; ++bit) {
    // Bits 3 to 7 move to 0x400 to 0x4000: bit 3 gives 0x400 and bit 5 gives 0x1000. This has to
    // happen before the format below tests g.flags.
    if (part_flags & (1u << bit)) g.flags |= static_cast<uint16_t>(0x400u << (bit - 3));
  }
  g.kept_index = kept == kXobNoIndex ? -1 : static_cast<int16_t>(kept);
  if (material != kXobNoIndex && material >= materials_.size()) return false;
  g.material_index = material == kXobNoIndex ? -1 : material;
  g.material_slot = static_cast<uint8_t>(material);
  if (g.uv_set_count == 2) g.attribute_flags |= kXobTwoUVSets;
  lod.maxInfluences = std::max(lod.maxInfluences, g.max_influences);

  if (!in.Holds(g.uv_set_count, kXobUVRecordSize)) return false;
  for (uint32_t k = 0; k < g.uv_set_count; ++k) {
    const float min_u = in.F32(), max_u = in.F32(), min_v = in.F32(), max_v = in.F32();
    // The file stores each axis as a pair, the range stores both minima and then both maxima,
    // hence the changed order.
    g.uv_ranges[k] = {min_u, min_v, max_u, max_v};
    g.uv_scales[k] = in.F32();
  }
  g.uv_range = g.uv_ranges[0];

  // The geometries of a LOD follow each other in one index range, each starting where the one
  // before ended. The sum is made in 64 bits so that an overflow is seen instead of wrapping.
  const uint64_t index_total = uint64_t{lod.indexTotal} + 3ull * g.triangle_count;
  if (index_total > UINT32_MAX) return false;
  g.index_start = lod.indexTotal;
  lod.indexTotal = static_cast<uint32_t>(index_total);
  const uint32_t stride = VertexStride(g);
  // Rounded up to a whole multiple of this geometry's own stride, so that the offset is a whole
  // number of its vertices. After 100 bytes, a stride of 24 gives 123 / 24 = 5, and 5 * 24 = 120.
  const uint64_t offset = (uint64_t{lod.vertexBufferSize} + stride - 1) / stride * stride;
  const uint64_t end = offset + uint64_t{g.render_vertex_count} * stride;
  if (end > UINT32_MAX) return false;
  g.vertex_offset = static_cast<uint32_t>(offset);
  lod.vertexBufferSize = static_cast<uint32_t>(end);
  lod.positionTotal += g.render_vertex_count;

  // The width of the entries depends on how many there are, not on how large the bone numbers are.
  const bool wide = g.skin_bone_count > kXobByteSkinBoneLimit;
  if (!in.Holds(g.skin_bone_count, wide ? 2 : 1)) return false;
  lod.skinBoneTotal += g.skin_bone_count;
  if (lod.skinBoneTotal > kMaxSkinBoneTotal) return false;
  g.skin_bones.resize(g.skin_bone_count);
  for (uint16_t& bone : g.skin_bones) {
    const uint32_t file_bone = wide ? in.U16() : in.U8();
    if (file_bone >= bone_map_.size()) return false;
    bone = static_cast<uint16_t>(bone_map_[file_bone]);
  }
  mesh_.memory_size_ += g.skin_bone_count;

  if (!in.Holds(morph_count, kXobMorphRefSize)) return false;
  for (uint32_t k = 0; k < morph_count; ++k) {
    // Only the target and the count are known here; ReadMorphDeltas fills the deltas when the
    // LOD's data is read.
    MeshMorphRef ref;
    ref.target = in.U32();
    ref.delta_count = in.U32();
    if (ref.target >= mesh_.morph_names_.size()) return false;
    g.morph_refs.push_back(std::move(ref));
  }

  // The key under which the slot enters usages_. Two UV sets, colours and a skin with bones make
  // 0x900 | 0x200 | 4 = 0xB04.
  uint32_t format = g.uv_set_count > 1 ? 0x900 : 0x800;
  if (g.attribute_flags & kXobColours) format |= 0x200;
  if (g.skinned && g.skin_bone_count > 0) format |= 4;
  // A geometry with only the first of these flags keeps a plain key here; AddPassVariants gives
  // its copy the key with 0x80000.
  if ((g.flags & kGeomPassVariant) && (g.flags & kGeomPassVariantOnly)) {
    format |= 0x80000;
  } else if (g.flags & kGeomPassVariantAlt) {
    format |= 0x100000;
  }
  const char* slot = g.material_index >= 0 ? materials_[g.material_index].slot_name.c_str() : "";
  // Without a material the value is -1 cast to UINT32_MAX. Finish finds it past the end of
  // materials_ and uses an empty resource name.
  const uint32_t usage = usages_.FindOrAdd(slot, format, static_cast<uint32_t>(g.material_index));
  if (usage > UINT8_MAX) return false;
  g.material_usage = static_cast<uint8_t>(usage);
  return in.Ok();
}

bool XobLoader::ReadVolumes(XobCursor& in, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.Holds(1, kXobVolumeSize)) return false;
    MeshVolume volume;
    volume.box = in.Box();
    const Vector3 position = in.Vec3();
    const Quaternion rotation{in.F32(), in.F32(), in.F32(), in.F32()};
    in.U8();
    const uint32_t points = in.U8();
    in.U16();
    rotation.ToMatrix34(volume.transform, position);
    if (!in.Holds(points, kXobPointSize)) return false;
    for (uint32_t k = 0; k < points; ++k) volume.points.push_back(in.Vec3());
    // A volume with points gets the box around them in place of the one in the file; without
    // points the file's box stays.
    if (!volume.points.empty()) {
      Aabb box{volume.points[0], volume.points[0]};
      for (const Vector3& p : volume.points) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
      }
      volume.box = box;
    }
    mesh_.memory_size_ += uint64_t{kXobPointSize} * points + sizeof(MeshVolume);
    mesh_.volumes_.push_back(std::move(volume));
  }
  return true;
}

bool XobLoader::ReadOccupancyGrid(XobCursor& in) {
  // Whoever still holds a reference to the old grid can see from this flag that the mesh has let
  // go of it, so it is cleared before the release.
  if (mesh_.occupancy_ != nullptr) mesh_.occupancy_->attached = false;
  mesh_.occupancy_.Release();
  in.U16();
  const uint16_t counts[3] = {in.U16(), in.U16(), in.U16()};
  const uint32_t data_size = in.U32();
  if (!in.Ok() || data_size > in.Remaining()) return false;
  const Aabb& bounds = mesh_.model_bounds_;
  const Vector3 extent = bounds.max - bounds.min;
  // Written as a negated comparison so that a NaN extent also counts as no volume. The mesh then
  // has no grid, which is not an error. The bounds come from HEAD, so that chunk has to precede
  // this one.
  if (data_size == 0 || !(extent.x * extent.y * extent.z > 0.0f)) {
    in.Take(in.Remaining());
    return true;
  }
  RefPtr<MeshOccupancyGrid> grid(new MeshOccupancyGrid());
  uint64_t cells = 1;
  for (int axis = 0; axis < 3; ++axis) {
    grid->counts[axis] = std::max<uint16_t>(counts[axis], 1);
    cells *= grid->counts[axis];
  }
  // The bits the data can hold, and no more, are allocated.
  if (cells > 8ull * data_size) return false;
  grid->origin = bounds.min;
  // Divided by the raised count: a count of 0 is one cell.
  grid->cell_size = {extent.x / grid->counts[0], extent.y / grid->counts[1],
                     extent.z / grid->counts[2]};
  grid->bits.assign((cells + 63) / 64, 0);
  const size_t taken = std::min<size_t>(grid->bits.size() * 8, data_size);
  in.Read(grid->bits.data(), taken);
  in.Take(in.Remaining());
  grid->attached = true;
  mesh_.occupancy_ = grid;
  return true;
}

bool XobLoader::ReadProbes(IffInput& iff) {
  if (iff.GetChunkRemaining() < 2) return false;
  const uint32_t count = iff.ReadU16();
  auto probes = std::make_unique<std::vector<MeshProbe>>();
  // The old probes go first and the new list is handed over only when it is complete, so a failure
  // part way leaves the mesh with none.
  mesh_.probes_.reset();
  // Each probe is at least a chunk header and its fixed record.
  if (count > iff.GetChunkRemaining() / (8 + kXobProbeSize)) return false;
  probes->resize(count);
  char id[4];
  for (MeshProbe& probe : *probes) {
    uint32_t size = 0;
    if (iff.EnterChunk(id, size) != ReadStatus::kOk) return false;
    std::vector<uint8_t> payload;
    if (std::memcmp(id, "PRBD", 4) != 0 || !ReadChunkPayload(iff, size, payload)) {
      return false;
    }
    XobCursor in(payload.data(), payload.size());
    probe.position = in.Vec3();
    probe.box = in.Box();
    const uint32_t items = in.U8();
    probe.flags = in.U8() & 1u;
    // Stored in hundredths: 250 becomes 2.5.
    probe.value = static_cast<float>(in.U16()) * 0.01f;
    // Also catches a record too short for the fixed fields above, since a failed cursor holds
    // nothing, even when `items` was read as 0.
    if (!in.Holds(items, kXobProbeItemSize)) return false;
    probe.items.resize(size_t{items} * kXobProbeItemSize);
    in.Read(probe.items.data(), probe.items.size());
    iff.LeaveChunk(false);
  }
  mesh_.probes_ = std::move(probes);
  return true;
}

bool XobLoader::ReadLODsNow(IffInput& iff) {
  // From the last LOD to the first, the order in which the chunk holds them. Positions are not
  // looked up: each LOD is expected to start where the one before it ended.
  for (size_t i = mesh_.lods_.size(); i-- > 0;) {
    MeshLOD& lod = *mesh_.lods_[i];
    if (lod.storedSize > iff.GetChunkRemaining()) return false;
    if (!ReadLOD(mesh_, lod, *iff.GetStream())) return false;
  }
  return true;
}

bool XobLoader::ReadLOD(const MeshObject& mesh, MeshLOD& lod, CInputStream& stream) {
  lod.BeginLoad();
  const bool read =
      ReadLODData(lod, stream, ResourceName::GetPath(mesh.GetName()).c_str(), mesh.part_names_);
  if (read) {
    // Set only once all arrays have been read and checked. BeginLoad and EndLoad enclose success
    // and failure alike, so no return may be added between them.
    lod.SetLoaded();
  } else {
    FreeGeometries(lod);
  }
  lod.EndLoad();
  return read;
}

void XobLoader::AddPassVariants() {
  for (auto& lod_holder : mesh_.lods_) {
    MeshLOD& lod = *lod_holder;
    // Taken before the loop because the copies are appended to the same list. They carry the flag
    // that is looked for, so visiting them would copy them again.
    const size_t count = lod.GetGeomCount();
    for (size_t i = 0; i < count; ++i) {
      const MeshGeometry& source = lod.GetGeom(static_cast<uint32_t>(i));
      if ((source.flags & kGeomPassVariant) == 0 || (source.flags & kGeomPassVariantOnly) != 0) {
        continue;
      }
      // Filled field by field so that the arrays stay with the source. share_source leads to them
      // and tells the readers above to pass this geometry over.
      MeshGeometry copy;
      copy.vertex_count = source.vertex_count;
      copy.index_count = source.index_count;
      copy.triangle_count = source.triangle_count;
      copy.uv_set_count = source.uv_set_count;
      copy.material_slot = source.material_slot;
      copy.uv_range = source.uv_range;
      copy.skinned = source.skinned;
      copy.attribute_flags = source.attribute_flags;
      copy.part_index = source.part_index;
      copy.kept_index = source.kept_index;
      copy.material_index = source.material_index;
      copy.render_vertex_count = source.render_vertex_count;
      copy.skin_weight_count = source.skin_weight_count;
      copy.index_start = source.index_start;
      copy.vertex_offset = source.vertex_offset;
      copy.skin_bone_count = source.skin_bone_count;
      copy.max_influences = source.max_influences;
      copy.skin_bones = source.skin_bones;
      copy.bounds = source.bounds;
      std::copy(source.uv_ranges, source.uv_ranges + 2, copy.uv_ranges);
      std::copy(source.uv_scales, source.uv_scales + 2, copy.uv_scales);
      copy.share_source = static_cast<int16_t>(i);
      // The source's vertex-data mark comes with it only once its arrays were read; a streamed
      // LOD's copies get it when the LOD is (ReadGeometries).
      copy.flags = source.flags | kGeomPositionTrianglesChanged | kGeomVertexTrianglesChanged;
      const MaterialNameTable::Entry& usage = usages_[source.material_usage];
      // Copied out because `usage` refers into the table that FindOrAdd may grow.
      const std::string name = usage.name;
      copy.material_usage =
          static_cast<uint8_t>(usages_.FindOrAdd(name.c_str(), usage.key | 0x80000, usage.value));
      mesh_.memory_size_ += sizeof(MeshGeometry) + source.skin_bone_count;
      // Appending can move the list and leave `source` dangling, so this is the last statement of
      // the loop body.
      lod.Geoms().push_back(std::move(copy));
    }
  }
}

bool XobLoader::Finish() {
  // LODs asked for now that never came (a file cut before or inside LODS) fail the load.
  if ((load_flags_ & kMeshLoadLODsNow) != 0) {
    for (const auto& lod : mesh_.lods_) {
      if (!lod->IsLoaded()) return Fail();
    }
  }
  std::vector<int32_t> lod_values(mesh_.lods_.size(), 0);
  // With a single LOD the value stays 0. Otherwise it is the triangle count, taken before
  // AddPassVariants so that the copies do not count their source's triangles twice.
  if (mesh_.lods_.size() > 1) {
    for (size_t i = 0; i < mesh_.lods_.size(); ++i) {
      uint64_t triangles = 0;
      for (const MeshGeometry& g : mesh_.lods_[i]->Geoms()) triangles += g.triangle_count;
      lod_values[i] = static_cast<int32_t>(std::min<uint64_t>(triangles, INT32_MAX));
    }
  }
  mesh_.SetLODValues(lod_values);
  AddPassVariants();
  if (usages_.Count() > UINT8_MAX + 1) return Fail();
  std::vector<ResourceName> resources;
  for (uint32_t i = 0; i < usages_.Count(); ++i) {
    // Names and resources are added in the order of usages_, so that entry i of `resources`
    // belongs to usage i, the number the geometries keep in material_usage.
    mesh_.FindOrAddMaterialName(usages_[i].name.c_str(), usages_[i].key);
    const uint32_t material = usages_[i].value;
    resources.push_back(material < materials_.size() ? materials_[material].resource
                                                     : ResourceName());
  }
  mesh_.material_slot_count_ = usages_.Count();
  auto* data = new MeshObjectComponentData(mesh_, resources);
  if (!data->BindMaterials(Path())) {
    // Until AddComponentData takes the data it belongs to this function, so the failing path has
    // to delete it.
    delete data;
    return Fail();
  }
  mesh_.AddComponentData(data);
  // Done only when some LOD has bone boxes, and after OrderBones has set all the bones.
  if (any_bone_boxes_ && mesh_.skeleton_ != nullptr) mesh_.skeleton_->InvertBindPose();
  mesh_.ComputeMeanHalfExtent();
  materials_.clear();
  return true;
}

}  // namespace tsr
