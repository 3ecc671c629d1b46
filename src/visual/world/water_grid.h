#pragma once
// WaterGrid: a spatial index of water bodies. Columns of `cell_size` width in x, sorted by key,
// each list the bodies that reach into it as entries sorted by their minimum z; bodies with equal
// minimum z share an entry through a chain of nodes from the small-block allocator.

#include <cstdint>

#include "system/containers/generic_array.h"

namespace tsr {

class WaterBodyBase;

struct WaterGridNode {
  WaterBodyBase* body = nullptr;
  WaterGridNode* next = nullptr;
};

struct WaterGridEntry {
  float min_z = 0.0f;
  WaterGridNode head;
};

struct WaterGridColumn {
  int32_t key = 0;
  // The largest z extent among the column's bodies.
  float max_depth_extent = 0.0f;
  GenericArray<WaterGridEntry> entries;
};

class WaterGrid {
 public:
  static constexpr float kDefaultCellSize = 64.0f;
  // Keys are limited to ±kMaxKey, so that a body of absurd extent cannot ask for billions of
  // columns; bodies beyond that share the outermost column.
  static constexpr int32_t kMaxKey = 1 << 16;

  explicit WaterGrid(float cell_size = kDefaultCellSize) : cell_size_(cell_size) {}
  WaterGrid(const WaterGrid&) = delete;
  WaterGrid& operator=(const WaterGrid&) = delete;
  ~WaterGrid();

  void Insert(WaterBodyBase* body);
  void Remove(WaterBodyBase* body);
  // The index of the column with `key`, or −1.
  int32_t FindColumn(int32_t key) const;

  float GetCellSize() const { return cell_size_; }
  const GenericArray<WaterGridColumn>& GetColumns() const { return columns_; }
  // The column key of world x.
  int32_t KeyOf(float x) const;

 private:
  // The index of the first column whose key is not below `key`.
  uint32_t LowerBound(int32_t key) const;

  float cell_size_;
  GenericArray<WaterGridColumn> columns_;
};

}  // namespace tsr
