/*
 * Exercises the collection that makes entity sources, keeps them sorted by ID, indexes their names
 * and releases them. Most tests load a small entity file: the loader picks an ID for each entity
 * and asks the collection for a source, and the test then reads the sources back by ID, by name or
 * as a list. The fixture shares one registry and one collection within a test and enables the
 * collection before anything is loaded. The last test covers a prefab base on its own, without the
 * collection.
 */
#include "entity/sources/entity_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "entity/entity_file_loader.h"
#include "entity/entity_test_classes.h"
#include "entity/sources/entity_prefab_base.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

using test::CaptureLog;
using test::EntityFileLoader;
using test::TestEntityClass;

// Counts the blocks it hands out and takes back.
class CountingAllocator : public BlockAllocator {
 public:
  void* Allocate(uint64_t size, uint32_t alignment) override {
    ++allocated;
    // aligned_alloc expects a size that is a multiple of the alignment, so the size is rounded up
    // to the next 16: for 20 bytes, 35 / 16 * 16 gives 32.
    return std::aligned_alloc(16, (size + 15) / 16 * 16);
  }
  void Free(void* block) override {
    ++freed;
    std::free(block);
  }
  // Tests compare the two counters after a clear; when they are equal, no block is still out.
  int allocated = 0;
  int freed = 0;
};

class EntityDataTest : public test::EntityClassesTest {
 protected:
  EntityDataTest() {
    // The loader resolves class names from the file through this registry, so both the entity
    // class and its component class have to be in it.
    registry_.AddClass(&entity_class_);
    registry_.AddClass(&component_class_);
    data_->enabled = 1;
  }

  // Each entity takes the next ID of `ids`; when the list is used up, the loader's own counter
  // supplies them. That counter starts at 1000 and moves on for listed IDs too, so after two
  // listed IDs the third entity gets 1002.
  bool Load(const char* file, std::deque<uint64_t> ids = {}) {
    EntityFileLoader loader(*data_, {&entity_class_}, std::move(ids));
    return loader.Load(file, &registry_);
  }
  std::vector<uint64_t> Ids() const {
    std::vector<uint64_t> ids;
    for (const RefPtr<EntitySource>& source : data_->sources) ids.push_back(source->GetEntityId());
    return ids;
  }
  std::vector<int32_t> Healths() const {
    std::vector<int32_t> healths;
    for (const RefPtr<EntitySource>& source : data_->sources) {
      healths.push_back(source->GetInt(TestEntityClass::kHealth));
    }
    return healths;
  }

  ClassRegistry registry_;
  RefPtr<EntityData> data_{new EntityData};
};

TEST_F(EntityDataTest, KeepsSourcesSortedByIdAndRefusesARepeatedId) {
  std::string log;
  // The fourth entity repeats ID 5 and is dropped; its name is free for the fifth.
  log = CaptureLog([&] { ASSERT_TRUE(Load("ids.et", {5, 1, 9, 5, 7})); });
  EXPECT_EQ(Ids(), (std::vector<uint64_t>{1, 5, 7, 9}));
  // Each entity that stays has a health equal to its ID, so this shows that the values moved with
  // their sources when the list was sorted.
  EXPECT_EQ(Healths(), (std::vector<int32_t>{1, 5, 7, 9}));
  EXPECT_EQ(log.find("Duplicate entity"), std::string::npos) << log;
  ASSERT_NE(data_->FindSourceByName("late"), nullptr);
  EXPECT_EQ(data_->FindSourceByName("late")->GetInt(TestEntityClass::kHealth), 7);
  EXPECT_EQ(data_->FindSource(9)->GetInt(TestEntityClass::kHealth), 9);
  EXPECT_EQ(data_->FindSource(2), nullptr);

  // IDs compare unsigned: the top bit sorts last.
  RefPtr<EntitySource> high =
      data_->CreateSource(&entity_class_, {}, 0x8000000000000000ull, nullptr);
  RefPtr<EntitySource> again = data_->CreateSource(&entity_class_, {}, 7, nullptr);
  ASSERT_TRUE(again);  // made for the caller, not collected
  // Adding by hand is refused for a repeated ID as well, so the list still has one 7 and has grown
  // by the high ID alone.
  EXPECT_FALSE(data_->AddSource(again.Get()));
  EXPECT_EQ(Ids(), (std::vector<uint64_t>{1, 5, 7, 9, 0x8000000000000000ull}));
}

TEST_F(EntityDataTest, DuplicateNamesAreLoggedUnlessTheFlagSaysNot) {
  const struct {
    uint32_t flags;
    bool logged;
  } cases[] = {{0, true}, {EntityData::kNoNameCheck, false}};
  for (const auto& c : cases) {
    // The second case loads the same IDs again, and they would be refused as repeats if the first
    // case's sources were still there.
    data_->Clear(true);
    data_->flags = c.flags;
    const std::string log = CaptureLog([&] { ASSERT_TRUE(Load("doors.et", {1, 2, 3})); });
    EXPECT_EQ(Healths(), (std::vector<int32_t>{1, 2, 3})) << "both doors are kept";
    const bool logged =
        log.find("Duplicate entity of type 'TestEntity' name 'door'") != std::string::npos;
    EXPECT_EQ(logged, c.logged) << c.flags << log;
    // With the check on, the three entities give two names, because both doors share one. With the
    // flag set, no names are collected.
    EXPECT_EQ(data_->names.Count(), c.logged ? 2u : 0u);
  }
}

TEST_F(EntityDataTest, NothingIsMadeOrAddedWhileDisabled) {
  data_->enabled = 0;
  EXPECT_FALSE(data_->CreateSource(&entity_class_, {}, 1, nullptr));
  // Made by the fixture and not by the collection, so there is a real source to refuse.
  RefPtr<EntitySource> source = Source();
  EXPECT_FALSE(data_->AddSource(source.Get()));
  EXPECT_TRUE(data_->sources.IsEmpty());
}

TEST_F(EntityDataTest, SourcesComeFromTheCollectionsAllocatorAndGoBackToIt) {
  // This local is destroyed before the fixture's collection, so every block has to be back by the
  // end of the test body.
  CountingAllocator allocator;
  data_->allocator = &allocator;
  // With this flag the collection makes prefab bases, as the class check on `placed` shows.
  data_->flags = EntityData::kMakePrefabBases;
  RefPtr<EntitySource> base = data_->CreateSource(&entity_class_, {}, 1, nullptr);
  RefPtr<EntitySource> placed = data_->CreateSource(&entity_class_, {}, 2, base.Get());
  ASSERT_TRUE(base && placed);
  EXPECT_TRUE(placed->IsA(EntityPrefabBase::kClassHash));
  EXPECT_EQ(placed->GetAncestor(), base.Get());
  EXPECT_EQ(placed->GetValueAllocator(), &allocator);
  *placed->GetWritableValue<VariableType::kInteger>(TestEntityClass::kHealth) = 3;
  EXPECT_GE(allocator.allocated, 3);  // two sources and a value
  // The local references go before the clear; a source still held here would keep its block and
  // leave `freed` behind `allocated`.
  base.Release();
  placed.Release();
  data_->Clear(true);
  EXPECT_EQ(allocator.freed, allocator.allocated);
}

TEST_F(EntityDataTest, ClearReleasesParentsAndChildren) {
  CountingAllocator allocator;
  data_->allocator = &allocator;
  ASSERT_TRUE(Load("house.et"));
  ASSERT_EQ(data_->sources.Count(), 3u);
  // A plain pointer that holds no reference, so it must not be followed after the clear below.
  EntitySource* house = data_->FindSourceByName("house");
  ASSERT_NE(house, nullptr);
  ASSERT_NE(house->GetChildren(), nullptr);
  EXPECT_EQ(house->GetChildren()->Count(), 2u);
  EXPECT_EQ(house->GetComponentCount(), 1);

  data_->Clear(true);
  EXPECT_TRUE(data_->sources.IsEmpty());
  EXPECT_EQ(data_->names.Count(), 0u);
  EXPECT_EQ(data_->FindSourceByName("house"), nullptr);
  EXPECT_EQ(allocator.freed, allocator.allocated);
}

TEST_F(EntityDataTest, TheChildrenHolderIsTheNearestSourceWithChildren) {
  ASSERT_TRUE(Load("house.et"));
  EntitySource* house = data_->FindSourceByName("house");
  EntitySource* door = data_->FindSourceByName("door");
  RefPtr<EntitySource> placed = Source();
  RefPtr<EntitySource> placed_twice = Source();
  // The chain is placed_twice to placed to house. The first two have no children, so the search
  // takes two steps along the ancestors before it answers; a chain that ends without children
  // gives null.
  SetAncestor(placed.Get(), house);
  SetAncestor(placed_twice.Get(), placed.Get());
  EXPECT_EQ(EntitySource::FindChildrenHolder(house), house);
  EXPECT_EQ(EntitySource::FindChildrenHolder(placed_twice.Get()), house);
  EXPECT_EQ(EntitySource::FindChildrenHolder(door), nullptr);
  EXPECT_EQ(EntitySource::FindChildrenHolder(nullptr), nullptr);
}

TEST_F(EntityDataTest, PrefabBaseIdentitySizeAndUsers) {
  RefPtr<EntityPrefabBase> base(new EntityPrefabBase(&entity_class_, ResourceName()));
  EXPECT_STREQ(base->GetClassName(), "EntityPrefabBase");
  EXPECT_EQ(base->GetDepth(), 7u);
  EXPECT_TRUE(base->IsA(EntitySource::kClassHash));
  EXPECT_FALSE(base->IsA(BaseItem::kClassHash));
  EXPECT_EQ(base->GetResourceTypeIndex(), -1);
  // The type index is a global that the object reads at each call, so a change after construction
  // counts at once. It goes back to -1 afterwards for the tests that follow.
  g_entity_prefab_type_index = 4;
  EXPECT_EQ(base->GetResourceTypeIndex(), 4);
  g_entity_prefab_type_index = -1;

  EXPECT_EQ(base->GetMemorySize(), sizeof(EntityPrefabBase));
  *base->GetWritableValue<VariableType::kInteger>(TestEntityClass::kHealth) = 1;
  SetComponents(base.Get(), {1});
  // The health value and the array with one component add 32 bytes together; a base that sets
  // nothing counts as the bare object.
  EXPECT_EQ(base->GetMemorySize(), sizeof(EntityPrefabBase) + 32);

  int marker = 0;
  // The address of a local is enough here, as the pointer is just compared with null. Users go 2,
  // 1, 0: the first release leaves the pointer and the second clears it.
  base->prefabData = reinterpret_cast<EntityPrefabData*>(&marker);
  base->users = 2;
  base->buildState = EntityPrefabBase::kBuildFailed;
  base->ReleaseUser();
  EXPECT_NE(base->prefabData, nullptr);
  base->ReleaseUser();
  EXPECT_EQ(base->prefabData, nullptr);
  EXPECT_EQ(base->buildState, EntityPrefabBase::kBuildFailed) << "the build state outlives users";
}

}  // namespace
}  // namespace tsr
