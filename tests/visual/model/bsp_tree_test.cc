// BSP trees read from a written chunk: the records, the terminal count, material slots, the
// list lengths taken from the header's totals; and payloads that do not add up give no tree.

#include "visual/model/bsp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/files/test_paths.h"
#include "system/io/stream.h"
#include "visual/model/bsp_writer.h"
#include "visual/model/iff.h"
#include "visual/model/iff_writer.h"
#include "visual/model/material_name_table.h"

namespace tsr {
namespace {

// Writes a small BSP tree to bytes, reads it back and compares the result, then damages those
// bytes and expects no tree. SmallTree describes the tree, Payload turns it into bare chunk
// contents, File wraps those in a form with one chunk, and ReadFile opens that and hands the chunk
// to BspTree::Read. Damage is applied between Payload and File. The same bytes are compared with a
// stored model file, and a last test covers the material name table that the tree reader fills.
BspPayload SmallTree() {
  BspPayload payload;
  payload.header[0] = 0xAB;
  // The one node with children of -1, matching the terminal count of 1 that the read test expects.
  payload.nodes.push_back(BspNode{{1, 2, 3, 4}, {5, 6}, {-1, -1}});
  payload.nodes.push_back(BspNode{{0, 0, 0, 0}, {0, 0}, {0, 1}});
  BspLeaf first{{7, 8, 9}, {}, {10, 11}, 0};
  // The leaves hold 3 and 1 indices, 4 in total. The last leaf has no successor to mark its end,
  // so its length must come out as 4 - 3 = 1.
  BspLeaf last{{12}, {}, {13, 14}, 0};
  payload.leaves = {first, last};
  BspQuad quad{};
  quad.corners[2] = {1.0f, 2.0f, 3.0f};
  quad.a = 21;
  quad.c = 23;
  payload.quads = {quad, quad};
  payload.quad_materials = {kBspNoMaterial, 1};
  BspCell cell{};
  cell.values[0] = 99;
  cell.elements.resize(2);
  cell.elements[1].bytes[15] = 0x5A;
  payload.cells = {cell};
  return payload;
}

// Drops the form tag, the 32-bit size and the form type, 4 bytes each, so that offset 0 is the
// first byte of the BSP header and damage can be placed by payload offset.
std::vector<uint8_t> Payload(const BspPayload& payload) {
  IffWriter writer("TEST");
  WriteBspPayload(writer, payload);
  std::vector<uint8_t> bytes = writer.Finish();
  return {bytes.begin() + 12, bytes.end()};  // without the form header
}

// The chunk size is taken from the payload as passed in, so a damaged or shortened payload still
// sits in a well-formed chunk and must be refused for its contents.
std::vector<uint8_t> File(const std::vector<uint8_t>& payload) {
  IffWriter writer("XOB0");
  writer.BeginChunk("BSP0");
  writer.WriteBytes(payload.data(), payload.size());
  writer.EndChunk();
  return writer.Finish();
}

struct ReadResult {
  RefPtr<BspTree> tree;
  bool left_at_end = false;
};

// A form or chunk that cannot be entered leaves the tree null, just like a refused payload. The
// stream and the input end with this call while the tree lives on, so the tree must not point into
// them.
ReadResult ReadFile(const std::vector<uint8_t>& file, MaterialNameTable& names) {
  CBufferInputStream stream(file.data(), file.size());
  IffInput iff;
  char form[4], id[4];
  ReadResult result;
  uint32_t size = 0;
  if (!iff.Open(&stream, form) || iff.EnterChunk(id, size) != ReadStatus::kOk) return result;
  result.tree = BspTree::Read(iff, names, {"stone", "grass"});
  result.left_at_end = iff.LeaveChunk(true);
  return result;
}

TEST(BspTreeTest, ReadsWhatWasWritten) {
  MaterialNameTable names;
  names.FindOrAdd("wood", 0, 9);
  const ReadResult result = ReadFile(File(Payload(SmallTree())), names);
  ASSERT_TRUE(result.tree);
  EXPECT_TRUE(result.left_at_end);
  const BspTree& tree = *result.tree;
  EXPECT_EQ(tree.GetHeader()[0], 0xAB);
  ASSERT_EQ(tree.GetNodes().size(), 2u);
  EXPECT_EQ(tree.GetTerminalCount(), 1u);
  EXPECT_EQ(tree.GetNodes()[1].children[1], 1);
  ASSERT_EQ(tree.GetLeaves().size(), 2u);
  EXPECT_EQ(tree.GetLeaves()[0].indices, (std::vector<uint16_t>{7, 8, 9}));
  EXPECT_EQ(tree.GetLeaves()[1].indices, (std::vector<uint16_t>{12}));  // from the total
  EXPECT_EQ(tree.GetLeaves()[1].values[1], 14u);
  // SmallTree gives no leaf the number 1; it follows from the leaf's place in the list.
  EXPECT_EQ(tree.GetLeaves()[1].number, 1);
  ASSERT_EQ(tree.GetQuads().size(), 2u);
  EXPECT_EQ(tree.GetQuads()[0].material_slot, -1);
  EXPECT_EQ(tree.GetQuads()[1].material_slot, 1);  // appended after "wood"
  // "wood" and "grass" make two: no quad uses "stone", so it is not added to the table.
  ASSERT_EQ(names.Count(), 2u);
  EXPECT_EQ(names[1].name, "grass");
  EXPECT_EQ(names[1].value, 1u);
  EXPECT_EQ(tree.GetQuads()[0].corners[2].z, 3.0f);
  EXPECT_EQ(tree.GetQuads()[0].c, 23);
  ASSERT_EQ(tree.GetCells().size(), 1u);
  ASSERT_EQ(tree.GetCells()[0].elements.size(), 2u);
  EXPECT_EQ(tree.GetCells()[0].elements[1].bytes[15], 0x5A);
  EXPECT_EQ(tree.GetCells()[0].values[0], 99u);

  MaterialNameTable empty_names;
  const ReadResult empty = ReadFile(File(Payload(BspPayload())), empty_names);
  // Zero counts are valid input and give an empty tree; null is kept for payloads that are
  // refused.
  ASSERT_TRUE(empty.tree);
  EXPECT_TRUE(empty.tree->GetNodes().empty());
  EXPECT_TRUE(empty.tree->GetCells().empty());
}

// Low byte first, so 900 (0x0384) is stored as 84 03. Chunk sizes in the surrounding form are
// big-endian instead.
void SetU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(BspTreeTest, PayloadsThatDoNotAddUpGiveNoTree) {
  // Offsets into SmallTree's payload.
  const size_t leaf_headers = kBspHeaderSize + 2 * kBspNodeSize;
  const size_t quads = leaf_headers + 2 * kBspLeafHeaderSize;
  // The 4 * 2 bytes are the four 16-bit leaf indices, which lie between the quads and the cells.
  const size_t cell_headers = quads + 2 * kBspQuadSize + 4 * 2;
  // Each damage breaks one rule. The leaf starts are 0 and 3 of 4 indices: raising the first to 4
  // makes them fall, and setting the second to 5 passes the total. Likewise element start 3
  // exceeds the cell's 2 elements, and material 2 exceeds a list whose last index is 1.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"node count past the chunk", [](auto& b) { SetU16(b, 24, 0xFFFF); }},
      {"quad count past the chunk", [](auto& b) { SetU16(b, 28, 900); }},
      {"index total past the chunk", [](auto& b) { SetU16(b, 30, 0xFFFF); }},
      {"element total past the chunk", [](auto& b) { SetU16(b, 34, 0xFFFF); }},
      {"falling first index",
       [&](auto& b) { SetU32(b, leaf_headers + kBspLeafHeaderSize - 4, 4); }},
      {"first index past the total",
       [&](auto& b) { SetU32(b, leaf_headers + 2 * kBspLeafHeaderSize - 4, 5); }},
      {"first element past the total", [&](auto& b) { SetU32(b, cell_headers + 36, 3); }},
      {"material past the list", [&](auto& b) { SetU16(b, quads + kBspQuadSize + 4, 2); }},
      {"short payload", [](auto& b) { b.resize(b.size() - 1); }},
      {"header only in part", [](auto& b) { b.resize(20); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that damages do not add up.
    std::vector<uint8_t> payload = Payload(SmallTree());
    c.damage(payload);
    MaterialNameTable names;
    EXPECT_FALSE(ReadFile(File(payload), names).tree);
  }
}

// The fuzz target is seeded with this file; it has to stay what the writer makes. Set
// TSR_WRITE_FIXTURES=1 to write it anew.
TEST(BspTreeTest, TheStoredModelIsWhatTheWriterMakes) {
  const std::vector<uint8_t> written = File(Payload(SmallTree()));
  const std::string path = test::TestDataDir() + "/model/small_bsp.xob";
  if (std::getenv("TSR_WRITE_FIXTURES") != nullptr) {
    // The temporary stream is closed at the end of this statement, so the read below sees the
    // complete file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()),
               static_cast<std::streamsize>(written.size()));
  }
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
  // A file that is absent reads as an empty vector and fails here instead of passing unnoticed.
  EXPECT_EQ(stored, written);
}

TEST(MaterialNameTableTest, FindsByNameAndKeyPastTheInlineEntries) {
  MaterialNameTable table;
  for (uint32_t i = 0; i < 70; ++i) {
    EXPECT_EQ(table.FindOrAdd(("m" + std::to_string(i)).c_str(), 0, i), i);
  }
  // The name and key decide the match, not the value: passing 0 still finds the entry added with
  // 65.
  EXPECT_EQ(table.FindOrAdd("m65", 0, 0), 65u);
  EXPECT_EQ(table.FindOrAdd("m3", 0, 0), 3u);
  EXPECT_EQ(table.FindOrAdd("m3", 1, 7), 70u);  // another key is another entry
  EXPECT_EQ(table[70].value, 7u);
  // The 70 entries of the loop plus the one with key 1; the two repeated lookups added nothing.
  EXPECT_EQ(table.Count(), 71u);
}

}  // namespace
}  // namespace tsr
