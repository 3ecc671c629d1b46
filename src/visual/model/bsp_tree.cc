/*
 * Builds a BSP tree from a chunk in stored order: header, then nodes, leaf headers and quads as
 * one block, then leaf indices, cell headers and cell elements. ReadBlock checks each block
 * against what the chunk has left and reads it whole before a Cursor takes it apart. Leaves and
 * cells store only where their entries start, and CountsFromPositions turns those starts into
 * lengths. A failed check or read returns null and releases the partly built tree, but names
 * already added to the material table are not taken back.
 */
#include "visual/model/bsp_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "visual/model/iff.h"
#include "visual/model/material_name_table.h"

namespace tsr {
namespace {

// Little-endian values out of a block read whole.
class Cursor {
 public:
  // Keeps a reference, not a copy. Once ReadBlock refills the vector, an earlier Cursor over it
  // must not be used, so Read makes a new one for each block. There is no bounds check here; the
  // block's size has to cover what is taken.
  explicit Cursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v;
    std::memcpy(&v, &bytes_[at_], 4);  // little-endian host
    at_ += 4;
    return v;
  }
  float F32() {
    float v;
    std::memcpy(&v, &bytes_[at_], 4);
    at_ += 4;
    return v;
  }
  void Bytes(void* out, size_t n) {
    std::memcpy(out, &bytes_[at_], n);
    at_ += n;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// Reads `size` bytes of the chunk, after checking they are there; false otherwise.
bool ReadBlock(IffInput& iff, uint64_t size, std::vector<uint8_t>& out) {
  // Tested before the resize, so a size the chunk cannot hold causes no allocation.
  if (size > iff.GetChunkRemaining()) return false;
  out.resize(size);
  return size == 0 || iff.Read(out.data(), size);
}

// Counts from rising first positions: position i + 1 (or the total after the last) minus
// position i. False when a position falls or passes the total.
bool CountsFromPositions(const std::vector<uint32_t>& first, uint32_t total,
                         std::vector<uint32_t>& counts, uint64_t& sum) {
  // Starts 0, 4, 4 with a total of 10 give counts 4, 0, 6 and a sum of 10; equal neighbours mean
  // an empty entry. With no starts the sum is 0 whatever the total.
  counts.resize(first.size());
  sum = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    const uint32_t next = i + 1 < first.size() ? first[i + 1] : total;
    if (first[i] > next || next > total) return false;
    counts[i] = next - first[i];
    sum += counts[i];
  }
  return true;
}

struct Header {
  uint8_t kept[24];
  uint16_t nodes, leaves, quads, indices, cells, elements;
};

}  // namespace

RefPtr<BspTree> BspTree::Read(IffInput& iff, MaterialNameTable& material_names,
                              const std::vector<std::string>& loader_materials) {
  std::vector<uint8_t> block;
  if (!ReadBlock(iff, kBspHeaderSize, block)) return nullptr;
  Header h;
  Cursor header(block);
  header.Bytes(h.kept, sizeof(h.kept));
  h.nodes = header.U16();
  h.leaves = header.U16();
  h.quads = header.U16();
  h.indices = header.U16();
  h.cells = header.U16();
  h.elements = header.U16();

  RefPtr<BspTree> tree(new BspTree());
  std::memcpy(tree->header_, h.kept, sizeof(h.kept));

  // Nodes, leaf headers and quads have sizes fixed by the header: all checked at once.
  const uint64_t fixed = uint64_t{h.nodes} * kBspNodeSize +
                         uint64_t{h.leaves} * kBspLeafHeaderSize + uint64_t{h.quads} * kBspQuadSize;
  if (!ReadBlock(iff, fixed, block)) return nullptr;
  Cursor in(block);
  tree->nodes_.resize(h.nodes);
  for (BspNode& node : tree->nodes_) {
    for (uint32_t& v : node.values) v = in.U32();
    for (uint16_t& w : node.words) w = in.U16();
    // The cast turns a stored 0xFFFF into -1, which the test below looks for.
    for (int16_t& c : node.children) c = static_cast<int16_t>(in.U16());
    // Both children must hold the same marker; a node with one marker and one other child is not
    // counted.
    if ((node.children[0] == -1 && node.children[1] == -1) ||
        (node.children[0] == 0x7FFF && node.children[1] == 0x7FFF)) {
      ++tree->terminal_count_;
    }
  }
  tree->leaves_.resize(h.leaves);
  std::vector<uint32_t> first_index(h.leaves);
  for (uint32_t i = 0; i < h.leaves; ++i) {
    BspLeaf& leaf = tree->leaves_[i];
    in.Bytes(leaf.bytes, sizeof(leaf.bytes));
    leaf.values[0] = in.U32();
    leaf.values[1] = in.U32();
    first_index[i] = in.U32();
    leaf.number = static_cast<uint16_t>(i);
  }
  tree->quads_.resize(h.quads);
  for (BspQuad& quad : tree->quads_) {
    quad.a = in.U16();
    quad.b = in.U16();
    const uint16_t material = in.U16();
    quad.c = in.U16();
    for (float& v : quad.values) v = in.F32();
    // Braced values are evaluated left to right, so the three reads follow the stream's order;
    // arguments of an ordinary call would not promise that.
    for (Vector3& corner : quad.corners) corner = {in.F32(), in.F32(), in.F32()};
    // The marker is no index into loader_materials, so it is handled before the range check.
    if (material == kBspNoMaterial) {
      quad.material_slot = -1;
      continue;
    }
    if (material >= loader_materials.size()) return nullptr;
    // The file's number selects a name in loader_materials; the quad keeps that name's slot in the
    // shared table instead.
    const uint32_t slot = material_names.FindOrAdd(loader_materials[material].c_str(), 0, material);
    if (slot > static_cast<uint32_t>(INT16_MAX)) return nullptr;  // a slot is 16 bits, signed
    quad.material_slot = static_cast<int16_t>(slot);
  }

  std::vector<uint32_t> counts;
  uint64_t total = 0;
  if (!CountsFromPositions(first_index, h.indices, counts, total)) return nullptr;
  if (!ReadBlock(iff, total * 2, block)) return nullptr;
  Cursor indices(block);
  // Leaves take their indices one after another. The counts add up to the block's length, so the
  // last leaf ends exactly at its end.
  for (uint32_t i = 0; i < h.leaves; ++i) {
    tree->leaves_[i].indices.resize(counts[i]);
    for (uint16_t& index : tree->leaves_[i].indices) index = indices.U16();
  }

  if (!ReadBlock(iff, uint64_t{h.cells} * kBspCellHeaderSize, block)) return nullptr;
  Cursor cells(block);
  tree->cells_.resize(h.cells);
  std::vector<uint32_t> first_element(h.cells);
  for (uint32_t d = 0; d < h.cells; ++d) {
    BspCell& cell = tree->cells_[d];
    for (uint32_t& v : cell.values) v = cells.U32();
    cells.Bytes(cell.bytes, sizeof(cell.bytes));
    first_element[d] = cells.U32();
  }
  if (!CountsFromPositions(first_element, h.elements, counts, total)) return nullptr;
  if (!ReadBlock(iff, total * kBspElementSize, block)) return nullptr;
  Cursor elements(block);
  for (uint32_t d = 0; d < h.cells; ++d) {
    BspCell& cell = tree->cells_[d];
    cell.elements.resize(std::min(counts[d], kMaxBspCellElements));
    // Runs over the full count, not the capped one: elements past the cap must still be taken from
    // the cursor, or the next cell would start in the middle of this one's data.
    for (uint32_t e = 0; e < counts[d]; ++e) {
      BspElement element;
      elements.Bytes(element.bytes, sizeof(element.bytes));
      if (e < kMaxBspCellElements) cell.elements[e] = element;
    }
  }
  return tree;
}

}  // namespace tsr
