#pragma once
// BspTree: the spatial tree a model file may carry in its "BSP0" chunk: split nodes, leaves
// with index lists, quads with a material slot, and cells bounded by 16-byte elements. Read
// checks every count, position and index of the payload against the chunk and each other
// before it allocates anything: a payload that does not add up gives no tree.
//
//   RefPtr<BspTree> tree = BspTree::Read(iff, material_names, loader_materials);

#include <cstdint>
#include <string>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

class IffInput;
class MaterialNameTable;

inline constexpr uint32_t kBspHeaderSize = 36;
inline constexpr uint32_t kBspNodeSize = 24;
inline constexpr uint32_t kBspLeafHeaderSize = 28;
inline constexpr uint32_t kBspQuadSize = 72;
inline constexpr uint32_t kBspCellHeaderSize = 40;
inline constexpr uint32_t kBspElementSize = 16;
// A cell's element count is one byte; elements past it are read and dropped.
inline constexpr uint32_t kMaxBspCellElements = 255;
inline constexpr uint16_t kBspNoMaterial = 0xFFFF;

struct BspNode {
  uint32_t values[4];
  uint16_t words[2];
  int16_t children[2];
};

struct BspLeaf {
  std::vector<uint16_t> indices;
  uint8_t bytes[16];
  uint32_t values[2];
  uint16_t number;
};

struct BspQuad {
  Vector3 corners[4];
  float values[4];
  int16_t material_slot;  // -1: none
  uint16_t a, b, c;
};

struct BspElement {
  uint8_t bytes[kBspElementSize];
};

struct BspCell {
  uint32_t values[3];
  uint8_t bytes[24];
  std::vector<BspElement> elements;
};

class BspTree : public RefCountObject {
 public:
  // Reads the payload of the entered "BSP0" chunk. `loader_materials` are the model's material
  // names by file index; quads take their slot in `material_names`. Null for a payload that is
  // short, inconsistent or names a material the list does not have.
  static RefPtr<BspTree> Read(IffInput& iff, MaterialNameTable& material_names,
                              const std::vector<std::string>& loader_materials);

  const uint8_t* GetHeader() const { return header_; }
  uint32_t GetTerminalCount() const { return terminal_count_; }
  const std::vector<BspNode>& GetNodes() const { return nodes_; }
  const std::vector<BspLeaf>& GetLeaves() const { return leaves_; }
  const std::vector<BspQuad>& GetQuads() const { return quads_; }
  const std::vector<BspCell>& GetCells() const { return cells_; }

 private:
  std::vector<BspNode> nodes_;
  std::vector<BspLeaf> leaves_;
  std::vector<BspQuad> quads_;
  std::vector<BspCell> cells_;
  uint8_t header_[24] = {};
  uint32_t terminal_count_ = 0;
};

}  // namespace tsr
