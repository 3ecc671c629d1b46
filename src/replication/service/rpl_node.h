#pragma once
// A replication node: items grouped for insertion into the replication service, in a tree of
// nodes (first child, next sibling). Inserting a node registers its items and those of its
// subtree; each item gets a composed layout, an id and a record that remembers the node.
//
// The hooks may delete nodes while an insertion walks the tree: a node leaves its parent's list
// when it goes, a walk over that list steps past it, and a node deleted in its own hook stops
// its insertion there.

#include <cstdint>
#include <vector>

#include "system/core/ref_count.h"

namespace tsr {
class BaseItem;
}

namespace tsr::il {

class ItemTable;

// The items of a node. A node's list is shared (with the node that made it, or a prototype)
// until the node is inserted; then the node takes a private copy that item records hold.
class RplItemList : public RefCountObject {
 public:
  struct Entry {
    BaseItem* item;
    uint32_t id;
  };
  std::vector<Entry> entries;
};

struct NodeInsertInfo {
  bool is_server = false;
  // 0, 1 load time, 2 runtime, 3 deferred.
  uint8_t state = 0;
  bool proxy = false;
  bool authority = false;
  uint8_t row = 0;
};

class RplNode {
 public:
  static constexpr uint8_t kAuthority = 1;
  static constexpr uint8_t kProxy = 2;
  static constexpr uint8_t kInserted = 4;

  RplNode();
  virtual ~RplNode();
  RplNode(const RplNode&) = delete;
  RplNode& operator=(const RplNode&) = delete;

  virtual const char* GetName() const { return "RplNode"; }
  // Called before the node's items register; true at load time inserts this subtree as at
  // runtime.
  virtual bool OnInsert(const NodeInsertInfo& info, ItemTable& table) { return false; }
  virtual void OnProxyChanged() {}
  virtual void OnAuthorityChanged() {}

  // Sets the proxy and authority bits, telling the node of each change.
  void SetFlags(bool proxy, bool authority);
  void Insert(NodeInsertInfo& info, ItemTable& table);
  // False when the node's items are registered already.
  bool RegisterItems(const NodeInsertInfo& info, ItemTable& table);

  void AddItem(BaseItem* item);
  // Shares `list` (as it is) until the node is inserted.
  void ShareItems(RplItemList* list);
  // The node becomes a child of this one (the first child). Refused (false) for null, this node,
  // a node that already has a parent and an ancestor of this one: the tree would loop.
  bool AddChild(RplNode* child);
  // Gives the node its inserted bit and a private list, without registering anything.
  void MarkInsertedOnly();

  uint8_t flags() const { return flags_; }
  RplItemList* items() const { return items_.Get(); }
  RplNode* first_child() const { return first_child_; }
  RplNode* next_sibling() const { return next_sibling_; }
  RplNode* parent() const { return parent_; }

 private:
  // A call on this node that runs hooks; it learns whether the node went meanwhile and, for a
  // walk over the children, which child comes next.
  struct Frame {
    explicit Frame(RplNode* node);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    RplNode* node;
    Frame* outer;
    RplNode* next = nullptr;
    bool gone = false;
  };

  void MakeItemsPrivate();
  void Unlink(RplNode* child);

  uint8_t flags_ = 0;
  bool items_private_ = false;
  RplNode* next_sibling_ = nullptr;
  RplNode* first_child_ = nullptr;
  RplNode* parent_ = nullptr;
  // The innermost running call (see Frame); null when none runs.
  Frame* frames_ = nullptr;
  RefPtr<RplItemList> items_;
};

}  // namespace tsr::il
