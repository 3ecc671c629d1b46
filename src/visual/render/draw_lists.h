#pragma once
// DrawLists: a view's numbered lists of draw items, one block of lists per face (face 0 is the
// view itself, faces 0-5 also the cube faces of a local light's shadow). Each face keeps a
// summary word of the high key bits filed into its list 0, so the renderer can skip work no
// item asks for. Lists are kept across frames and emptied by Clear, so their memory is reused.
//
//   PushDrawItem(view.Lists(), record, instance, material_pass + 1, key, 0);
//   for (const DrawItem& item : view.Lists().List(0, 1)) ...

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "visual/render/draw_records.h"

namespace tsr {

inline constexpr uint32_t kDrawFaceCount = 6;

// List numbers the mesh side files into (the main pass lists are the material pass + 1).
inline constexpr uint32_t kCascadeShadowList = 10;
inline constexpr uint32_t kNearPassListBase = 1978;
inline constexpr uint32_t kRainOcclusionList = 1987;
inline constexpr uint32_t kFurtherPassList = 1988;
inline constexpr uint32_t kFurtherPassAltList = 1989;
inline constexpr uint32_t kWetnessList = 1990;
// Decals drawn through their mesh's vertices (skinned decals).
inline constexpr uint32_t kDecalList = 1991;
inline constexpr uint32_t kExtraMainList = 1992;
// Lists above this number are refused: list numbers come from code, not data, and this bounds
// the per-face table.
inline constexpr uint32_t kMaxDrawList = 4095;

class DrawLists {
 public:
  DrawLists() = default;
  DrawLists(const DrawLists&) = delete;
  DrawLists& operator=(const DrawLists&) = delete;

  // Appends; false (nothing filed) for a face or list number out of range.
  bool Push(uint32_t face, uint32_t list, const DrawItem& item);
  // Empty for a list nothing was filed into.
  std::span<const DrawItem> List(uint32_t face, uint32_t list) const;
  // The list numbers of `face` holding items, ascending.
  std::vector<uint32_t> UsedLists(uint32_t face) const;
  uint32_t Summary(uint32_t face) const { return face < kDrawFaceCount ? summary_[face] : 0; }
  void OrSummary(uint32_t face, uint32_t bits) {
    if (face < kDrawFaceCount) summary_[face] |= bits;
  }
  // Empties every list and summary word; the lists keep their memory.
  void Clear();

 private:
  std::array<std::vector<std::vector<DrawItem>>, kDrawFaceCount> faces_;
  std::array<uint32_t, kDrawFaceCount> summary_{};
};

// Files {record, instance, key << 16 | 1} into list `list` of `face`; for list 0 the key's
// bits from 27 up also go into the face's summary word.
void PushDrawItem(DrawLists& lists, const GeometryDrawRecord* record,
                  const InstanceDrawRecord* instance, uint32_t list, uint64_t key, uint32_t face);

}  // namespace tsr
