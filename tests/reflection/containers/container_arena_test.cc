#include "reflection/containers/container_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "reflection/container_test_classes.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

using test::ContainerTestClasses;
using namespace test;  // NOLINT: the variable indexes

TEST(ContainerArenaTest, CutsAlignedBlocksAndGrowsForLargeOnes) {
  RefPtr<ContainerArena> arena = ContainerArena::Create(0);
  void* previous = nullptr;
  for (uint32_t alignment : {1u, 8u, 16u, 4u, 64u}) {
    void* block = arena->Allocate(3, alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
    EXPECT_NE(block, previous);
    EXPECT_TRUE(arena->Owns(block));
    previous = block;
  }
  // Larger than any chunk grown so far: a chunk of its own, whole.
  const uint64_t large = arena->GetReservedBytes() * 3;
  auto* block = static_cast<char*>(arena->Allocate(large, 16));
  std::memset(block, 0xAB, large);
  EXPECT_TRUE(arena->Owns(block + large - 1));
  int local = 0;
  EXPECT_FALSE(arena->Owns(&local));
}

// Containers placed in an arena keep it: any one of them outlives the others
// and the holder that made the arena, with every value readable and writable.
TEST(ContainerArenaTest, APlacedContainerKeepsTheArenaAlive) {
  ContainerTestClasses classes;
  RefPtr<BaseContainer> kept;
  {
    RefPtr<ContainerArena> arena = ContainerArena::Create(0);
    RefPtr<BaseContainer> dropped;
    {
      ContainerArenaPlacement placement(arena.Get());
      dropped = classes.full.CreateContainer(ResourceName());
      kept = classes.full.CreateContainer(ResourceName());
    }
    ASSERT_EQ(kept->GetArena(), arena.Get());
    EXPECT_TRUE(arena->Owns(kept.Get()));
    kept->SetValueAllocator(arena.Get());
    *kept->GetWritableValue<VariableType::kString>(kLabel) = "kept";
    kept->GetWritableArray<VariableType::kIntegerArray>(kIds)->Push(7);
    *dropped->GetWritableValue<VariableType::kString>(kLabel) = "dropped";
    arena->Close();
  }
  EXPECT_STREQ(kept->GetString(kLabel), "kept");
  EXPECT_EQ((*kept->GetArray<VariableType::kIntegerArray>(kIds))[0], 7);
  kept->ClearValue(kLabel);
  EXPECT_STREQ(kept->GetString(kLabel), "");
  kept.Release();  // the last count: ASan reports any block used or freed twice
}

// Without a placement the default kind is on the heap, as before; a
// placement ends with its scope.
TEST(ContainerArenaTest, PlacementIsScopedToItsThreadAndLifetime) {
  ContainerTestClasses classes;
  RefPtr<ContainerArena> outer = ContainerArena::Create(0);
  RefPtr<ContainerArena> inner = ContainerArena::Create(0);
  {
    ContainerArenaPlacement first(outer.Get());
    {
      ContainerArenaPlacement second(inner.Get());
      EXPECT_EQ(ContainerArenaPlacement::Current(), inner.Get());
    }
    EXPECT_EQ(ContainerArenaPlacement::Current(), outer.Get());
  }
  EXPECT_EQ(ContainerArenaPlacement::Current(), nullptr);
  EXPECT_EQ(classes.full.CreateContainer(ResourceName())->GetArena(), nullptr);
}

// Once closed, storage made later comes from the heap and goes back there:
// values cleared and set again do not grow the chunks (LeakSanitizer sees a
// block that Free kept).
TEST(ContainerArenaTest, AfterCloseValuesComeFromTheHeap) {
  ContainerTestClasses classes;
  RefPtr<ContainerArena> arena = ContainerArena::Create(0);
  RefPtr<BaseContainer> container;
  {
    ContainerArenaPlacement placement(arena.Get());
    container = classes.full.CreateContainer(ResourceName());
  }
  container->SetValueAllocator(arena.Get());
  *container->GetWritableValue<VariableType::kScalar>(kSpeed) = 1.0f;
  const void* in_arena = container->FindOwnValue(kSpeed);
  EXPECT_TRUE(arena->Owns(in_arena));
  arena->Close();
  const uint64_t reserved = arena->GetReservedBytes();
  for (int i = 0; i < 100; ++i) {
    container->ClearValue(kTransform);
    *container->GetWritableValue<VariableType::kMatrix>(kTransform) = Matrix44();
    EXPECT_FALSE(arena->Owns(container->FindOwnValue(kTransform)));
  }
  container->ClearValue(kSpeed);  // a block of the chunks: not given to the heap
  EXPECT_EQ(arena->GetReservedBytes(), reserved);
  // A class change rebuilds the slot table on the heap.
  static_cast<BaseSource*>(container.Get())->SetClass(&classes.short_class);
  *container->GetWritableValue<VariableType::kScalar>(kSpeed) = 2.0f;
  EXPECT_FLOAT_EQ(container->GetFloat(kSpeed), 2.0f);
}

}  // namespace
}  // namespace tsr
