// The writers and the readers agree: a tree written as text or TBIN and read
// back by LoadContainer writes the same file again, and its text form is the
// original's. One table: every case runs in both formats.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "formats/containers/container_output_adapter.h"
#include "formats/reader_test_support.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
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

// A stored ancestor found by name, and the trees the round trips write.
class TreeWorld {
 public:
  static constexpr uint64_t kBaseGuid = 0x00000000000000ABull;

  TreeWorld() {
    base_ = world_.thing.CreateContainer(names_.table.names[0]);
    auto& base_ids = Set<VariableType::kIntegerArray>(base_.Get(), kIds);
    base_ids.Push(1);
    base_ids.Push(2);
    Set<VariableType::kBooleanArray>(base_.Get(), kSwitches).Push(true);
    auto& base_parts = Set<VariableType::kObjectArray>(base_.Get(), kParts);
    base_parts.Push(RefPtr<SharedItem>(Part("a", 1).Get()));
    base_parts.Push(RefPtr<SharedItem>(Part("b", 2).Get()));
    world_.thing.ancestors->push_back(base_);
  }

  RefPtr<BaseContainer> Part(const ResourceName& name, int32_t count) {
    RefPtr<BaseContainer> part = world_.thing.CreateContainer(name);
    Set<VariableType::kInteger>(part.Get(), kCount) = count;
    return part;
  }
  RefPtr<BaseContainer> Part(const char* name, int32_t count) {
    return Part(MakeName(0, name), count);
  }

  // A name the engine knows: TBIN keeps only the GUIDs of resource values and
  // of header names that have one, and the readers find the paths here.
  ResourceName Registered(uint64_t guid, const char* path) {
    names_.table.names.push_back(MakeName(guid, path));
    return names_.table.names.back();
  }

  // A tree that inherits from the stored ancestor, holding every type the
  // writers give a form to: "+" arrays, overridden and new array objects.
  RefPtr<BaseContainer> MakeInheritingTree() {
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

  void CheckInheritingTree(const std::string& written, const BaseContainer* original,
                           const BaseContainer* read, bool binary) {
    if (binary) {
      EXPECT_EQ(written.substr(0, 8), std::string("TBIN\1\0\0\0", 8));
    } else {
      EXPECT_NE(written.find("Ids +"), std::string::npos) << written;
    }
    EXPECT_EQ(read->GetAncestor(), base_.Get());
    EXPECT_EQ(Show(read, kLabel), "line \"one\"\nline two\n");
    EXPECT_EQ(Show(read, kIds), "[1|2|-3]");
    // An empty array over an inherited one stays empty: it is not inherited again.
    EXPECT_EQ(Show(read, kSwitches), "[]");
    EXPECT_EQ(Show(read, kNames), Show(original, kNames));
    EXPECT_EQ(Show(read, kParts), "[a|b|fresh]");
  }

  // A tree without an ancestor with a value of every written kind. Resource
  // values have GUIDs: TBIN keeps no path without one.
  RefPtr<BaseContainer> MakeTreeOfEveryKind() {
    RefPtr<BaseContainer> thing = world_.thing.CreateContainer(ResourceName());
    BaseContainer* t = thing.Get();
    Set<VariableType::kScalar>(t, kSpeed) = -0.125f;
    Set<VariableType::kInteger>(t, kMode) = 2;  // an option named by two words
    Set<VariableType::kVector3>(t, kOffset) = {1.5f, -2, 1000.25f};
    Set<VariableType::kColor>(t, kTint) = {1, 0.5f, 0.25f, 0};
    Set<VariableType::kBoolean>(t, kEnabled) = true;
    Set<VariableType::kFlags>(t, kMask) = 0x80000001u;
    Set<VariableType::kString>(t, kLabel) = "first \"line\"\nsecond\n";
    Set<VariableType::kResourceName>(t, kModel) = Registered(0x1AB, "m.xob");
    Set<VariableType::kScalarArray>(t, kWeights).Push(0.5f);
    auto& names = Set<VariableType::kStringArray>(t, kNames);
    names.Push("a b");
    names.Push("");
    Set<VariableType::kResourceNameArray>(t, kModels).Push(Registered(0x1CD, "x.et"));
    RefPtr<BaseContainer> part = Part(Registered(0x33, "part.et"), 3);
    Set<VariableType::kObject>(t, kChild) = part;
    RefPtr<BaseContainer> element = Part(Registered(0x11, "one.et"), 4);
    Set<VariableType::kObjectArray>(t, kParts).Push(element);
    Set<VariableType::kVector2Array>(t, kPoints2).Push({0.25f, 0.75f});
    auto& bits = Set<VariableType::kBooleanArray>(t, kSwitches);
    bits.Push(false);
    bits.Push(true);
    RefPtr<BaseContainer> child = world_.other.CreateContainer(Registered(0x22, "child.et"));
    Set<VariableType::kString>(child.Get(), kLabel) = "c";
    t->AttachChild(child.Get());
    return thing;
  }

  void CheckTreeOfEveryKind(const std::string& written, const BaseContainer*,
                            const BaseContainer* read, bool binary) {
    if (!binary) {
      EXPECT_NE(written.find("Mode \"two words\""), std::string::npos) << written;
    }
    EXPECT_EQ(Show(read, kMode), "2");
  }

  // Matrices have no written form; the readers pass over their empty form
  // without losing what follows.
  RefPtr<BaseContainer> MakeMatrices() {
    RefPtr<BaseContainer> thing = world_.thing.CreateContainer(ResourceName());
    Set<VariableType::kMatrix>(thing.Get(), kTransform);
    Set<VariableType::kScalarArray>(thing.Get(), kWeights).Push(2);
    Set<VariableType::kMatrixArray>(thing.Get(), kMatrices).Push(Matrix44{});
    Set<VariableType::kBooleanArray>(thing.Get(), kSwitches).Push(true);
    return thing;
  }

  void CheckMatrices(const std::string&, const BaseContainer*, const BaseContainer* read, bool) {
    const auto* weights = read->GetArray<VariableType::kScalarArray>(kWeights);
    const auto* bits = read->GetArray<VariableType::kBooleanArray>(kSwitches);
    ASSERT_TRUE(weights != nullptr && bits != nullptr);
    EXPECT_EQ(weights->Count(), 1u);
    EXPECT_EQ(bits->Count(), 1u);
  }

  ReadResult Read(const std::string& bytes) { return world_.Read(bytes); }

 private:
  ThingWorld world_;
  // TBIN keeps only the GUID of a header reference: the name table gives the
  // stored ancestor's name back.
  ScopedNameTable names_{
      {MakeName(kBaseGuid, "base.et"), MakeName(0xCD, "mesh/x.et"), MakeName(0xEF, "m.et")}};
  RefPtr<BaseContainer> base_;
};

// One tree and what the read-back copy must show beyond being written again
// unchanged.
struct RoundTripCase {
  const char* name;
  RefPtr<BaseContainer> (TreeWorld::*make)();
  void (TreeWorld::*check)(const std::string& written, const BaseContainer* original,
                           const BaseContainer* read, bool binary);
  // False where a value has no written form (a matrix): it is not read back.
  bool writes_again;
};

class RoundTripTest : public ::testing::TestWithParam<std::tuple<RoundTripCase, bool>> {
 protected:
  TreeWorld tree_;
};

TEST_P(RoundTripTest, ReadsBackToTheSameFile) {
  const auto& [test_case, binary] = GetParam();
  RefPtr<BaseContainer> original = (tree_.*test_case.make)();
  const std::string written = WriteContainerFile(original.Get(), binary);
  ReadResult read = tree_.Read(written);
  ASSERT_TRUE(read.success) << read.messages[0];
  ASSERT_TRUE(read.root);
  (tree_.*test_case.check)(written, original.Get(), read.root.Get(), binary);
  if (!test_case.writes_again) return;
  EXPECT_EQ(WriteContainerFile(read.root.Get(), binary), written);
  EXPECT_EQ(WriteContainerFile(read.root.Get(), false), WriteContainerFile(original.Get(), false));
}

const RoundTripCase kRoundTripCases[] = {
    {"InheritingTree", &TreeWorld::MakeInheritingTree, &TreeWorld::CheckInheritingTree, true},
    {"EveryKind", &TreeWorld::MakeTreeOfEveryKind, &TreeWorld::CheckTreeOfEveryKind, true},
    {"Matrices", &TreeWorld::MakeMatrices, &TreeWorld::CheckMatrices, false},
};

INSTANTIATE_TEST_SUITE_P(TextAndTbin, RoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kRoundTripCases),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RoundTripCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Tbin" : "Text");
                         });

// Files stored with the inheriting tree stay readable and are written back
// unchanged.
TEST(StoredTreeTest, ReadsBackUnchanged) {
  TreeWorld tree;
  for (const char* file : {"tree.txt", "tree.tbin"}) {
    SCOPED_TRACE(file);
    const std::string stored = test::ReadFile(test::TestDataDir() + "/formats/" + file);
    ASSERT_FALSE(stored.empty());
    ReadResult read = tree.Read(stored);
    ASSERT_TRUE(read.success) << read.messages[0];
    const bool binary = stored.compare(0, 4, "TBIN") == 0;
    EXPECT_EQ(WriteContainerFile(read.root.Get(), binary), stored);
  }
}

TEST(GroupRoundTripTest, GroupsReadBackAsChildren) {
  TreeWorld tree;
  const std::string text =
      "Thing {\n"
      " {\n"
      "  $grp Thing : \"{00000000000000AB}base.et\" {\n"
      "   one {\n    Count 1\n   }\n"
      "  }\n"
      " }\n"
      "}";
  ReadResult read = tree.Read(text);
  ASSERT_TRUE(read.success) << read.messages[0];
  const std::string written = WriteContainerFile(read.root.Get(), false);
  EXPECT_NE(written.find("Thing one : \"{00000000000000AB}base.et\" {"), std::string::npos)
      << written;
  ReadResult again = tree.Read(written);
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
