#pragma once
// The replication service's table of items: three rows of item records addressed by
// replication id, each row with a queue of freed indices that new items take first, and a map
// from item to id.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "replication/service/rpl_ids.h"
#include "replication/service/rpl_node.h"
#include "system/strings/dyn_string.h"

namespace tsr {
class BaseItem;
}

namespace tsr::il {

struct ComposedLayout;

struct ItemRecord {
  BaseItem* item = nullptr;
  RplNode* node = nullptr;
  // The node's item list, held while the record names the node.
  RefPtr<RplItemList> item_list;
  const ComposedLayout* layout = nullptr;
  uint64_t word = 0;
  int32_t owners[2] = {-1, -1};
  uint32_t insert_count = 0;
  DynStringBase name;

  // The owner queries report.
  int32_t owner() const { return owners[1]; }
  bool IsLive() const { return item != nullptr || insert_count != 0; }
};

// A ring of freed indices of power-of-two capacity.
class FreeIndexQueue {
 public:
  void Push(uint32_t index);
  bool Pop(uint32_t* index);
  bool empty() const { return read_ == write_; }

 private:
  std::vector<uint32_t> ring_;
  uint64_t read_ = 0;
  uint64_t write_ = 0;
};

class ItemTable {
 public:
  ItemTable() = default;
  ItemTable(const ItemTable&) = delete;
  ItemTable& operator=(const ItemTable&) = delete;

  // A record for `item` in `row`, reusing a freed index first; kInvalidRplId when the row is
  // full or the row does not exist.
  uint32_t AllocateItemId(BaseItem* item, uint32_t row);
  uint32_t FindItemId(const BaseItem* item) const;
  // Null for row 3, an index past the row, or a record that is not live.
  ItemRecord* GetItemRecord(uint32_t id) const;
  BaseItem* FindItem(uint32_t id) const;
  int32_t FindOwner(uint32_t id) const;
  // Frees the record of `id` for reuse; false when it names no live record.
  bool RemoveItem(uint32_t id);
  uint32_t RowCount(uint32_t row) const {
    return row < kRplRowCount ? static_cast<uint32_t>(rows_[row].size()) : 0;
  }

 private:
  std::vector<std::unique_ptr<ItemRecord>> rows_[kRplRowCount];
  FreeIndexQueue freed_[kRplRowCount];
  std::unordered_map<const BaseItem*, uint32_t> ids_;
};

}  // namespace tsr::il
