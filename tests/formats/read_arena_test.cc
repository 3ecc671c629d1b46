// A read places its containers in one arena. Pieces a caller keeps beyond
// the root (an array element, a nested object, a child, values copied out)
// stay valid after the root and everything else of the read is released;
// ASan reports any use of freed memory.

#include <gtest/gtest.h>

#include <string>

#include "formats/containers/container_output_adapter.h"
#include "formats/reader_test_support.h"
#include "reflection/containers/container_arena.h"
#include "system/memory/memory_buffer.h"

namespace tsr::reader_testing {
namespace {

constexpr const char kTree[] =
    "Thing {\n"
    " Label \"root\"\n"
    " Parts {\n"
    "  Thing first {\n   Label \"first label\"\n   Names { \"x\" \"y\" }\n  }\n"
    "  Thing second {\n   Label \"second label\"\n   Ids { 4 5 6 }\n"
    "   Model \"{00000000000000C1}models/second.xob\"\n   Transform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 "
    "1\n  }\n"
    " }\n"
    " Child Thing nested {\n  Label \"nested label\"\n }\n"
    " {\n  Thing kid {\n   Count 9\n  }\n }\n"
    "}";

std::string AsTbin(const std::string& text, ThingWorld& world) {
  ReadResult read = world.Read(text);
  EXPECT_TRUE(read.success);
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, /*binary=*/true);
    EXPECT_TRUE(adapter.WriteContainer(read.root.Get()));
  }
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

BaseContainer* Part(const BaseContainer* root, uint32_t i) {
  return ItemCast<BaseContainer>((*root->GetArray<VariableType::kObjectArray>(kParts))[i].Get());
}

class ReadArenaTest : public ::testing::TestWithParam<bool> {
 protected:
  ReadResult ReadTree() {
    const std::string input = GetParam() ? AsTbin(kTree, world_) : std::string(kTree);
    ReadResult read = world_.Read(input);
    EXPECT_TRUE(read.success) << testing::PrintToString(read.messages);
    return read;
  }

  ThingWorld world_;
};

TEST_P(ReadArenaTest, PiecesKeptBeyondTheRootStayValid) {
  RefPtr<BaseContainer> second, nested, kid;
  DynStringBase label_copy;
  GenericArray<DynStringBase> names_copy;
  {
    ReadResult read = ReadTree();
    ASSERT_TRUE(read.root);
    EXPECT_NE(read.root->GetArena(), nullptr);
    second = RefPtr<BaseContainer>(Part(read.root.Get(), 1));
    nested = RefPtr<BaseContainer>(read.root->GetObject(kChild));
    ASSERT_NE(read.root->GetChildren(), nullptr);
    kid = RefPtr<BaseContainer>((*read.root->GetChildren())[0]);
    label_copy = *Part(read.root.Get(), 0)->GetWritableValue<VariableType::kString>(kLabel);
    names_copy = *Part(read.root.Get(), 0)->GetArray<VariableType::kStringArray>(kNames);
  }
  // The root, the first part and the read's own holds are gone.
  EXPECT_EQ(label_copy, StringView("first label"));
  EXPECT_EQ(names_copy.Count(), 2u);
  EXPECT_EQ(names_copy[1], StringView("y"));
  EXPECT_EQ(Show(second.Get(), kLabel), "second label");
  EXPECT_EQ(Show(second.Get(), kIds), "[4|5|6]");
  // TBIN keeps only the GUID of a resource value.
  EXPECT_EQ(Show(second.Get(), kModel).substr(0, 18), "{00000000000000C1}");
  EXPECT_EQ(Show(nested.Get(), kLabel), "nested label");
  EXPECT_EQ(Show(kid.Get(), kCount), "9");
  // After the read, values are set, replaced and cleared as on any container.
  *second->GetWritableValue<VariableType::kString>(kLabel) = "changed";
  second->ClearValue(kIds);
  second->GetWritableArray<VariableType::kIntegerArray>(kIds)->Push(1);
  *nested->GetWritableValue<VariableType::kVector2>(kSize) = {1, 2};
  EXPECT_EQ(Show(second.Get(), kLabel), "changed");
  EXPECT_EQ(Show(second.Get(), kIds), "[1]");
  EXPECT_EQ(Show(nested.Get(), kSize), "1 2");
  // Released one by one, in an order unlike the tree's.
  nested.Release();
  second.Release();
  EXPECT_EQ(Show(kid.Get(), kCount), "9");
}

// A caller's allocator still takes the values; the arena only the containers.
TEST_P(ReadArenaTest, ACallersValueAllocatorKeepsTheValues) {
  struct CountingAllocator final : ValueAllocator {
    void* Allocate(uint64_t size, uint32_t alignment) override {
      ++live;
      return MemAllocAligned(size, alignment < 8 ? 8 : alignment);
    }
    void Free(void* block) override {
      --live;
      MemFreeAligned(block);
    }
    int live = 0;
  } values;
  const std::string input = GetParam() ? AsTbin(kTree, world_) : std::string(kTree);
  {
    ContainerSerializeInputAdapter adapter(&values, nullptr, nullptr);
    CBufferInputStream stream(input.data(), input.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &world_.registry, nullptr);
    ASSERT_TRUE(adapter.Succeeded());
    EXPECT_NE(root->GetArena(), nullptr);
    EXPECT_EQ(root->GetValueAllocator(), &values);
    EXPECT_GT(values.live, 0);
  }
  EXPECT_EQ(values.live, 0);
}

INSTANTIATE_TEST_SUITE_P(TextAndTbin, ReadArenaTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tbin" : "Text"; });

}  // namespace
}  // namespace tsr::reader_testing
