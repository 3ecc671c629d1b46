#pragma once
// The byte layout of XOB model files: an IFF form "XOB" + version character whose chunks hold
// the model description (HEAD), an occupancy grid (VOLM), a BSP tree (BSP0), probes (PRBV with
// one PRBD per probe), the collision geometry (COLL) and the LOD data blocks (LODS, coarsest
// LOD first, each stored or an LZ4 block stream). Values in chunks are little-endian; only the
// IFF sizes are big-endian. XobWriter writes it, XobLoader reads it.

#include <cstdint>

namespace tsr {

inline constexpr uint32_t kXobMinVersion = 8;
inline constexpr uint32_t kXobMaxVersion = 35;

// Record sizes.
inline constexpr uint32_t kXobHeaderSize = 60;
inline constexpr uint32_t kXobBoneSize = 36;
inline constexpr uint32_t kXobLODHeaderSize = 32;
inline constexpr uint32_t kXobGeometryHeaderSize = 64;
inline constexpr uint32_t kXobUVRecordSize = 20;
inline constexpr uint32_t kXobMorphRefSize = 8;
inline constexpr uint32_t kXobBoneBoxSize = 28;
inline constexpr uint32_t kXobVolumeSize = 56;
inline constexpr uint32_t kXobPointSize = 12;
inline constexpr uint32_t kXobVolmHeaderSize = 12;
inline constexpr uint32_t kXobProbeSize = 40;
inline constexpr uint32_t kXobProbeItemSize = 16;
inline constexpr uint32_t kXobSkinWeightSize = 16;
inline constexpr uint32_t kXobMorphDeltaSize = 20;

// Name index 0xFFFF in a 16-bit field: none.
inline constexpr uint16_t kXobNoIndex = 0xFFFF;
// A skin bone list longer than this is stored as 16-bit values.
inline constexpr uint32_t kXobByteSkinBoneLimit = 255;

// Geometry attribute flags.
inline constexpr uint8_t kXobPositions = 0x01;
inline constexpr uint8_t kXobNormals = 0x02;
inline constexpr uint8_t kXobUVs = 0x04;
inline constexpr uint8_t kXobRenderVertices = 0x08;
inline constexpr uint8_t kXobSkinned = 0x10;
inline constexpr uint8_t kXobColours = 0x20;
// Added in memory for two UV sets.
inline constexpr uint8_t kXobTwoUVSets = 0x40;
inline constexpr uint8_t kXobWideRenderVertices = 0x80;

// Part flags (geometry header offset 2).
inline constexpr uint8_t kXobPartOrientedBox = 0x01;

// Most UV sets and bone influences a geometry may have.
inline constexpr uint32_t kXobMaxUVSets = 2;
inline constexpr uint32_t kXobMaxInfluences = 4;
// The path buffer a material path is turned into a resource name in.
inline constexpr uint32_t kXobMaxPathLength = 256;

// The 32-bit vector packing of normals and tangent frames.
uint32_t XobPackVector(float x, float y, float z);
void XobUnpackVector(uint32_t word, float& x, float& y, float& z);

}  // namespace tsr
