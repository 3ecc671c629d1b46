// Containers written by the writers and read back by LoadContainer: the tree
// read back writes the same bytes again.

#include <gtest/gtest.h>

#include <string>

#include "formats/container_output_adapter.h"
#include "formats/reader_test_support.h"
#include "support/temp_dir.h"
#include "system/memory/memory_buffer.h"

namespace tsr::reader_testing {
namespace {

std::string WriteContainerFile(const BaseContainer* container, bool binary) {
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, binary);
    EXPECT_TRUE(adapter.WriteContainer(container));
  }
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// A stored ancestor and a tree that inherits from it, holding every type the
// writers give a form to.
class TreeRoundTripTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kBaseGuid = 0x00000000000000ABull;

  void SetUp() override {
    base_ = world_.thing.CreateContainer(names_.table.names[0]);
    auto& base_ids = Set<VariableType::kIntegerArray>(base_.Get(), kIds);
    base_ids.Push(1);
    base_ids.Push(2);
    Set<VariableType::kBooleanArray>(base_.Get(), kSwitches).Push(true);
    auto& base_parts = Set<VariableType::kObjectArray>(base_.Get(), kParts);
    base_parts.Push(RefPtr<SharedItem>(Part("a", 1).Get()));
    base_parts.Push(RefPtr<SharedItem>(Part("b", 2).Get()));
    world_.thing.ancestors->push_back(base_);
    root_ = BuildTree();
  }

  RefPtr<BaseContainer> Part(const char* name, int32_t count) {
    RefPtr<BaseContainer> part = world_.thing.CreateContainer(MakeName(0, name));
    Set<VariableType::kInteger>(part.Get(), kCount) = count;
    return part;
  }

  RefPtr<BaseContainer> BuildTree() {
    RefPtr<BaseContainer> root = world_.thing.CreateContainer(ResourceName());
    BaseContainer* r = root.Get();
    SetAncestor(r, base_.Get());
    Set<VariableType::kScalar>(r, kSpeed) = 5.0f;  // an option's value: written by name
    Set<VariableType::kInteger>(r, kCount) = INT32_MIN;
    Set<VariableType::kBoolean>(r, kEnabled) = true;
    Set<VariableType::kString>(r, kLabel) = "line \"one\"\nline two\n";
    Set<VariableType::kVector3>(r, kOffset) = {1.5f, -2.25f, 0};
    Set<VariableType::kResourceName>(r, kModel) = names_.table.names[1];
    Set<VariableType::kFlags>(r, kMask) = 6;
    Set<VariableType::kVector2>(r, kSize) = {0.125f, 8};
    Set<VariableType::kVector4>(r, kPlane) = {0, 1, 0, -3};
    Set<VariableType::kColor>(r, kTint) = {1, 0.5f, 0.25f, 1};
    auto& weights = Set<VariableType::kScalarArray>(r, kWeights);
    weights.Push(0.25f);
    weights.Push(-7);
    Set<VariableType::kBooleanArray>(r, kSwitches);  // empty, over the ancestor's [1]
    auto& names = Set<VariableType::kStringArray>(r, kNames);
    names.Push(DynStringBase("a \"quoted\" one"));
    names.Push(DynStringBase("two\nlines"));
    names.Push(DynStringBase());
    auto& models = Set<VariableType::kResourceNameArray>(r, kModels);
    models.Push(names_.table.names[2]);
    models.Push(ResourceName());
    auto& ids = Set<VariableType::kIntegerArray>(r, kIds);
    for (int32_t v : {1, 2, -3}) ids.Push(v);  // continues the ancestor's 1 2
    Set<VariableType::kVector2Array>(r, kPoints2).Push({1, 2});
    Set<VariableType::kVector3Array>(r, kPoints3).Push({1, 2, 3});
    Set<VariableType::kVector4Array>(r, kPoints4).Push({1, 2, 3, 4});
    Set<VariableType::kColorArray>(r, kColors).Push({0, 0, 1, 0.5f});
    Set<VariableType::kMatrixArray>(r, kMatrices);  // set and empty
    // A nested object named by a new object id.
    RefPtr<BaseContainer> child = world_.thing.CreateContainer(MakeName(0x1234, ""));
    Set<VariableType::kInteger>(child.Get(), kCount) = 3;
    auto& switches = Set<VariableType::kBooleanArray>(child.Get(), kSwitches);
    switches.Push(true);
    switches.Push(false);
    Set<VariableType::kObject>(r, kChild) = RefPtr<SharedItem>(child.Get());
    // The inherited parts in their order, "b" overridden, and a new one.
    const auto* base_parts = base_->GetArray<VariableType::kObjectArray>(kParts);
    RefPtr<BaseContainer> own_b = Part("b", 20);
    SetAncestor(own_b.Get(), ItemCast<BaseContainer>((*base_parts)[1].Get()));
    auto& parts = Set<VariableType::kObjectArray>(r, kParts);
    parts.Push((*base_parts)[0]);
    parts.Push(RefPtr<SharedItem>(own_b.Get()));
    parts.Push(RefPtr<SharedItem>(Part("fresh", 4).Get()));
    // Children.
    RefPtr<BaseContainer> kid = Part("kid", 7);
    r->AttachChild(kid.Get());
    RefPtr<BaseContainer> other = world_.other.CreateContainer(MakeName(0, "other"));
    r->AttachChild(other.Get());
    return root;
  }

  ThingWorld world_;
  // TBIN keeps only the GUID of a header reference: the name table gives the
  // stored ancestor's name back.
  ScopedNameTable names_{
      {MakeName(kBaseGuid, "base.et"), MakeName(0xCD, "mesh/x.et"), MakeName(0xEF, "m.et")}};
  RefPtr<BaseContainer> base_;
  RefPtr<BaseContainer> root_;
};

TEST_F(TreeRoundTripTest, TextReadsBackToTheSameFile) {
  const std::string written = WriteContainerFile(root_.Get(), /*binary=*/false);
  ASSERT_NE(written.find("Ids +"), std::string::npos) << written;
  ReadResult read = world_.Read(written);
  ASSERT_TRUE(read.success) << read.messages[0];
  EXPECT_EQ(read.root->GetAncestor(), base_.Get());
  EXPECT_EQ(Show(read.root.Get(), kLabel), "line \"one\"\nline two\n");
  EXPECT_EQ(Show(read.root.Get(), kIds), "[1|2|-3]");
  EXPECT_EQ(Show(read.root.Get(), kSwitches), "[]");
  EXPECT_EQ(Show(read.root.Get(), kParts), "[a|b|fresh]");
  EXPECT_EQ(WriteContainerFile(read.root.Get(), false), written);
}

TEST_F(TreeRoundTripTest, BinaryReadsBackToTheSameFile) {
  const std::string written = WriteContainerFile(root_.Get(), /*binary=*/true);
  ASSERT_EQ(written.substr(0, 8), std::string("TBIN\1\0\0\0", 8));
  ReadResult read = world_.Read(written);
  ASSERT_TRUE(read.success) << read.messages[0];
  EXPECT_EQ(read.root->GetAncestor(), base_.Get());
  EXPECT_EQ(Show(read.root.Get(), kIds), "[1|2|-3]");
  // An empty array over an inherited one stays empty: it is not inherited again.
  EXPECT_EQ(Show(read.root.Get(), kSwitches), "[]");
  EXPECT_EQ(Show(read.root.Get(), kNames), Show(root_.Get(), kNames));
  EXPECT_EQ(Show(read.root.Get(), kParts), "[a|b|fresh]");
  EXPECT_EQ(WriteContainerFile(read.root.Get(), true), written);
}

// Files stored with this tree stay readable and are written back unchanged.
TEST_F(TreeRoundTripTest, StoredFilesReadBackUnchanged) {
  for (const char* file : {"tree.txt", "tree.tbin"}) {
    SCOPED_TRACE(file);
    const std::string stored =
        test::ReadFile(std::string(TSR_TEST_DATA_DIR) + "/formats/" + file);
    ASSERT_FALSE(stored.empty());
    ReadResult read = world_.Read(stored);
    ASSERT_TRUE(read.success) << read.messages[0];
    const bool binary = stored.compare(0, 4, "TBIN") == 0;
    EXPECT_EQ(WriteContainerFile(read.root.Get(), binary), stored);
  }
}

TEST_F(TreeRoundTripTest, GroupsReadBackAsChildren) {
  const std::string text =
      "Thing {\n"
      " {\n"
      "  $grp Thing : \"{00000000000000AB}base.et\" {\n"
      "   one {\n    Count 1\n   }\n"
      "  }\n"
      " }\n"
      "}";
  ReadResult read = world_.Read(text);
  ASSERT_TRUE(read.success) << read.messages[0];
  const std::string written = WriteContainerFile(read.root.Get(), false);
  EXPECT_NE(written.find("Thing one : \"{00000000000000AB}base.et\" {"), std::string::npos)
      << written;
  ReadResult again = world_.Read(written);
  ASSERT_TRUE(again.success);
  EXPECT_EQ(WriteContainerFile(again.root.Get(), false), written);
}

// The text format has no escape for a backslash before the closing quote:
// the reader takes that quote as an escaped one and the string runs to the
// end of its line. Stored files rely on the format, so it stays as it is;
// TBIN keeps such a string.
TEST(StringEndingInBackslashTest, TextReadsItBackWithAQuoteTbinKeepsIt) {
  ThingWorld world;
  RefPtr<BaseContainer> thing = world.thing.CreateContainer(ResourceName());
  Set<VariableType::kString>(thing.Get(), kLabel) = "a\\";
  Set<VariableType::kInteger>(thing.Get(), kCount) = 3;
  const std::string text = WriteContainerFile(thing.Get(), false);
  ASSERT_NE(text.find("\"a\\\""), std::string::npos) << text;
  ReadResult read = world.Read(text);
  EXPECT_EQ(Show(read.root.Get(), kLabel), "a\"");
  EXPECT_EQ(Show(read.root.Get(), kCount), "3");
  read = world.Read(WriteContainerFile(thing.Get(), true));
  EXPECT_EQ(Show(read.root.Get(), kLabel), "a\\");
}

}  // namespace
}  // namespace tsr::reader_testing
