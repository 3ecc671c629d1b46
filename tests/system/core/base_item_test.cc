/*
 * Tests reference counting and the class identity that typed items report at run time. Counted and
 * Resource make the end of an object's life visible through counters, while Resource and Texture
 * form a chain below SharedItem for checking depth, hashes, names, sizes and ItemCast. Plain shows
 * what BaseItem answers when a class adds no identity of its own.
 */
#include "system/core/base_item.h"

#include <gtest/gtest.h>

#include "system/core/ref_count.h"
#include "system/log/on_log_added.h"

namespace tsr {
namespace {

// djb2 of "tsr::" + name, worked out by hand once.
static_assert(BaseItem::kClassHash == 0x3A969DBCu);
static_assert(Event::kClassHash == 0x90CF35D4u);
static_assert(SharedItem::kClassHash == 0x3B038F18u);
static_assert(OnLogAdded::kClassHash == 0x9FAE45A3u);

class Counted : public RefCountObject {
 public:
  // Counts instead of deleting, so the object can be referenced again.
  void Delete() override { ++deletes; }
  void OnFirstReference() override { ++first_references; }
  int deletes = 0;
  int first_references = 0;
};

// The counter belongs to the test and must outlive the object, because the destructor writes
// through the pointer.
class Resource : public SharedItem {
  TSR_TYPED_ITEM(Resource, SharedItem);

 public:
  explicit Resource(int* destroyed) : destroyed_(destroyed) {}
  ~Resource() override { ++*destroyed_; }

 private:
  int* destroyed_;
  // Makes Resource larger than SharedItem, so a size reported for the base class would not match.
  char payload_[24] = {};
};

class Texture : public Resource {
  TSR_TYPED_ITEM(Texture, Resource);

 public:
  using Resource::Resource;
};

// Overrides GetTypeKey alone and does not use TSR_TYPED_ITEM, so the other type queries are
// answered by BaseItem.
class Plain : public BaseItem {
 public:
  uint32_t GetTypeKey() const override { return 0; }
};

TEST(RefCountTest, FirstReferenceAndDeleteRunOncePerCycle) {
  Counted object;
  RefPtr<Counted> a(&object);
  RefPtr<Counted> b = a;
  EXPECT_EQ(object.RefCount(), 2);
  EXPECT_EQ(object.first_references, 1);
  a.Release();
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(object.deletes, 0);
  b.Release();
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(object.deletes, 1);

  // The object still exists because Delete only counted, so a new holder raises the count from 0
  // to 1 again and starts a second cycle.
  RefPtr<Counted> again(&object);
  EXPECT_EQ(object.first_references, 2);
  again = nullptr;
  EXPECT_EQ(object.deletes, 2);

  RefPtr<Counted> empty;
  empty.Release();
  EXPECT_EQ(empty.Get(), nullptr);
}

TEST(RefCountTest, LastHolderDestroysTheWholeSharedItem) {
  int destroyed = 0;
  RefPtr<Texture> texture(new Texture(&destroyed));
  RefPtr<Resource> resource = texture;
  RefPtr<Resource> moved = std::move(resource);
  EXPECT_EQ(resource.Get(), nullptr);
  // After the move there are two holders, texture and moved, so this release must not destroy the
  // item; the Reset of moved does.
  texture.Release();
  EXPECT_EQ(destroyed, 0);
  moved.Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(BaseItemTest, BaseItemMatchesNoHash) {
  Plain plain;
  EXPECT_FALSE(plain.IsA(BaseItem::kClassHash));
  EXPECT_FALSE(plain.IsA(Event::kClassHash));
  EXPECT_STREQ(plain.GetClassName().c_str(), "BaseItem");
  EXPECT_EQ(plain.GetDepth(), 1u);
  // GetDepth is 1, so only the first slot may be written; the second is a guard.
  uint64_t chain[2] = {0, 0xDEAD};
  plain.GetClassHashes(chain);
  EXPECT_EQ(chain[0], BaseItem::kClassHash);
  EXPECT_EQ(chain[1], 0xDEADu);
}

TEST(BaseItemTest, OnLogAddedIsTheModelTypedItem) {
  OnLogAdded event(nullptr);
  const BaseItem& item = event;
  EXPECT_TRUE(item.IsA(OnLogAdded::kClassHash));
  EXPECT_TRUE(item.IsA(Event::kClassHash));
  // BaseItem's hash is refused by IsA even though GetClassHashes lists it first in the chain
  // below.
  EXPECT_FALSE(item.IsA(BaseItem::kClassHash));
  EXPECT_FALSE(item.IsA(SharedItem::kClassHash));
  // The low 32 bits equal the class hash but bit 32 is set, so the comparison must use the full
  // 64-bit argument.
  EXPECT_FALSE(item.IsA(uint64_t{OnLogAdded::kClassHash} | (uint64_t{1} << 32)));
  EXPECT_EQ(item.GetTypeKey(), OnLogAdded::kClassHash);
  EXPECT_STREQ(item.GetClassName().c_str(), "OnLogAdded");
  EXPECT_EQ(item.GetSize(), sizeof(OnLogAdded));
  ASSERT_EQ(item.GetDepth(), 3u);
  uint64_t chain[4] = {0, 0, 0, 0xDEAD};
  item.GetClassHashes(chain);
  EXPECT_EQ(chain[0], BaseItem::kClassHash);
  EXPECT_EQ(chain[1], Event::kClassHash);
  EXPECT_EQ(chain[2], OnLogAdded::kClassHash);
  EXPECT_EQ(chain[3], 0xDEADu);
}

TEST(BaseItemTest, DeeperChainsAndCasts) {
  int destroyed = 0;
  RefPtr<Texture> texture(new Texture(&destroyed));
  BaseItem* item = texture.Get();
  // GetClassHashes is given no buffer size, so the depth must be confirmed before a buffer of four
  // is passed.
  ASSERT_EQ(item->GetDepth(), 4u);
  uint64_t chain[4];
  item->GetClassHashes(chain);
  const uint64_t expected[4] = {BaseItem::kClassHash, SharedItem::kClassHash, Resource::kClassHash,
                                Texture::kClassHash};
  EXPECT_TRUE(std::equal(std::begin(chain), std::end(chain), std::begin(expected)));
  EXPECT_EQ(item->GetSize(), sizeof(Texture));
  EXPECT_STREQ(item->GetClassName().c_str(), "Texture");

  EXPECT_EQ(ItemCast<Texture>(item), texture.Get());
  EXPECT_EQ(ItemCast<Resource>(item), texture.Get());
  EXPECT_NE(ItemCast<SharedItem>(item), nullptr);
  EXPECT_EQ(ItemCast<Event>(item), nullptr);
  EXPECT_EQ(ItemCast<Texture>(static_cast<BaseItem*>(nullptr)), nullptr);

  int other = 0;
  RefPtr<Resource> resource(new Resource(&other));
  // The object is a plain Resource, so a cast down to Texture fails, unlike the casts above on a
  // real Texture.
  EXPECT_EQ(ItemCast<Texture>(static_cast<const BaseItem*>(resource.Get())), nullptr);
  EXPECT_EQ(resource->GetDepth(), 3u);
}

}  // namespace
}  // namespace tsr
