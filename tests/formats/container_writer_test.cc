// The write driver over container trees in the text format: the layout of
// members, arrays, nested objects and object arrays, the header's own name
// and ancestor, the "+" form and the children block.

#include "formats/containers/container_output_adapter.h"

#include <string>

#include <gtest/gtest.h>

#include "formats/writer_test_classes.h"
#include "support/files/resource_names.h"

namespace tsr {
namespace {

using test::LightClass;
using test::MakeContainer;
using test::MakeName;
using test::Set;
using test::ThingClass;

// A class without variables: its containers count as holding no values.
struct MarkerClass : BaseClass {
  MarkerClass() : BaseClass("Marker", nullptr) {}
};

class NamedChildFilter : public ContainerChildFilter {
 public:
  // The text is compared later through this pointer and not copied, so it must outlive the filter;
  // the literal used below does.
  explicit NamedChildFilter(const char* rejected) : rejected_(rejected) {}
  bool Accepts(const BaseContainer* child) const override {
    return !(ResourceName::GetPath(child->GetName()) == rejected_);
  }

 private:
  const char* rejected_;
};

class ContainerWriterTest : public ::testing::Test {
 protected:
  // thing_ takes the address of part_, which is declared before it and so is built first and
  // destroyed after it.
  ContainerWriterTest() : thing_(&part_) {}

  static std::string Write(const BaseContainer* container, uint32_t flags = 0,
                           const ContainerChildFilter* filter = nullptr,
                           const ResourceName& file_name = {}) {
    return test::WriteFile(container, false, flags, filter, file_name);
  }

  RefPtr<BaseContainer> Light(const ResourceName& name = {}) {
    return MakeContainer(&light_, name);
  }

  // Clearing first makes a second call replace the list, which lets one container serve several
  // cases in a row.
  static void SetIds(BaseContainer* light, std::initializer_list<int32_t> ids) {
    auto& array = Set<VariableType::kIntegerArray>(light, LightClass::kIds);
    array.Clear();
    for (int32_t id : ids) array.Push(id);
  }

  LightClass light_;
  test::PartClass part_;
  ThingClass thing_;
  MarkerClass marker_;
};

TEST_F(ContainerWriterTest, LightExampleByteForByte) {
  RefPtr<BaseContainer> light = Light();
  Set<VariableType::kScalar>(light.Get(), LightClass::kRange) = 2.5f;
  SetIds(light.Get(), {1, 2, 3});
  // A line feed inside a string ends the quoted piece: the text goes on after a backslash, in a
  // second quoted piece on the next line.
  Set<VariableType::kString>(light.Get(), LightClass::kLabel) = "a\nb";
  EXPECT_EQ(Write(light.Get()),
            "Light {\n"
            " range 2.5\n"
            " ids {\n"
            "  1 2 3\n"
            " }\n"
            " label \"a\"\\\n"
            " \"b\"\n"
            "}");
}

TEST_F(ContainerWriterTest, ObjectWithoutMembersIsHeaderAndClosingBrace) {
  EXPECT_EQ(Write(Light().Get()), "Light {\n}");
}

TEST_F(ContainerWriterTest, NestedObjectsAndObjectArrays) {
  RefPtr<BaseContainer> thing = MakeContainer(&thing_);
  Set<VariableType::kInteger>(thing.Get(), ThingClass::kMode) = 1;
  RefPtr<BaseContainer> part = MakeContainer(&part_);
  Set<VariableType::kInteger>(part.Get(), 0) = 3;
  Set<VariableType::kObject>(thing.Get(), ThingClass::kPart) = part;
  // The elements differ in their headers: this one is named and gives "Part first", the next has
  // no name and gives only "Part", with nothing between its braces.
  RefPtr<BaseContainer> first = MakeContainer(&part_, MakeName(0, "first"));
  Set<VariableType::kInteger>(first.Get(), 0) = 1;
  auto& parts = Set<VariableType::kObjectArray>(thing.Get(), ThingClass::kParts);
  parts.Push(first);
  parts.Push(MakeContainer(&part_));
  EXPECT_EQ(Write(thing.Get()),
            "Thing {\n"
            " mode On\n"
            " part Part {\n"
            "  size 3\n"
            " }\n"
            " parts {\n"
            "  Part first {\n"
            "   size 1\n"
            "  }\n"
            "  Part {\n"
            "  }\n"
            " }\n"
            "}");
}

TEST_F(ContainerWriterTest, ValuesWithoutFormAndEmptyArrays) {
  RefPtr<BaseContainer> thing = MakeContainer(&thing_);
  Set<VariableType::kMatrix>(thing.Get(), ThingClass::kMatrix);
  // Set without a Push makes a value array that is present but empty; it still gets its name and
  // braces, unlike the empty object array below.
  Set<VariableType::kScalarArray>(thing.Get(), ThingClass::kWeights);
  Set<VariableType::kMatrixArray>(thing.Get(), ThingClass::kMats).Push(Matrix44{});
  Set<VariableType::kObjectArray>(thing.Get(), ThingClass::kParts);  // empty: left out
  // A matrix is its name alone; a matrix array only its braces.
  EXPECT_EQ(Write(thing.Get()),
            "Thing {\n"
            " m\n"
            " weights {\n"
            " }\n"
            " mats {\n"
            " }\n"
            "}");

  test::CustomClass custom_class;
  RefPtr<BaseContainer> custom = MakeContainer(&custom_class);
  Set<VariableType::kPointer>(custom.Get(), 0) = nullptr;
  EXPECT_EQ(Write(custom.Get()), "Custom {\n p \"a b\" 5\n}");
}

TEST_F(ContainerWriterTest, ArraysOverAnAncestorUsePlus) {
  RefPtr<BaseContainer> base = Light(MakeName(0, "base.et"));
  SetIds(base.Get(), {1, 2});
  RefPtr<BaseContainer> light = Light();
  SetAncestor(light.Get(), base.Get());
  struct Case {
    // The arrays behind these lists live as long as cases, which is initialized in place; a Case
    // copied out to outlive it would point at dead elements.
    std::initializer_list<int32_t> ids;
    uint32_t flags;
    const char* body;
  };
  // Each list is matched against the ancestor's 1 2. Lists that begin with it write only the rest
  // after a plus: 1 2 3 leaves 3, and 1 2 leaves nothing between the braces. 5 2 3 differs in its
  // first element and 1 is shorter, so both are written whole.
  const Case cases[] = {
      {{1, 2, 3}, 0, " ids + {\n  3\n }"},
      {{1, 2, 3, 4}, ContainerSerializeOutputAdapter::kOneElementPerLine, " ids +{\n  3\n  4\n }"},
      {{1, 2}, 0, " ids +{\n }"},
      {{5, 2, 3}, 0, " ids {\n  5 2 3\n }"},
      {{1}, 0, " ids {\n  1\n }"},
      {{5, 2, 3}, ContainerSerializeOutputAdapter::kOneElementPerLine, " ids {\n  5\n  2\n  3\n }"},
  };
  for (const Case& c : cases) {
    SetIds(light.Get(), c.ids);
    EXPECT_EQ(Write(light.Get(), c.flags), std::string("Light : \"base.et\" {\n") + c.body + "\n}");
  }
}

TEST_F(ContainerWriterTest, HeaderNamesOwnNameAndAncestor) {
  const ResourceName file = MakeName(0, "self.et");
  RefPtr<BaseContainer> grand = Light(MakeName(0xCD, "b.et"));
  RefPtr<BaseContainer> other_record = Light(MakeName(0xAB, "a.et", 0));
  // Same name as other_record but without an ancestor of its own, so passing over it leaves
  // nothing to write after a colon.
  RefPtr<BaseContainer> lone_record = Light(MakeName(0xAB, "a.et", 0));
  SetAncestor(other_record.Get(), grand.Get());
  RefPtr<BaseContainer> unnamed = Light();
  RefPtr<BaseContainer> id_only = Light(MakeName(0x77, ""));
  RefPtr<BaseContainer> same_path = Light(MakeName(0, "x.et"));

  struct Case {
    const char* what;
    ResourceName own;
    BaseContainer* ancestor;
    const char* header;
  };
  // The third argument of MakeName tells records of one id and path apart. With own record 1 over
  // ancestor record 0 of the same name, the ancestor is passed over and the header names the next
  // one up, grand. An ancestor with a different id and path, as in the last case, is named
  // directly.
  const Case cases[] = {
      {"own name is the file's", MakeName(0, "self.et"), nullptr, "Light {"},
      {"own name quoted", MakeName(0, "other.et"), nullptr, "Light \"other.et\" {"},
      {"own name bare", MakeName(0, "self"), nullptr, "Light self {"},
      {"other record passed over", MakeName(0xAB, "a.et", 1), other_record.Get(),
       "Light \"{00000000000000AB}a.et\" : \"{00000000000000CD}b.et\" {"},
      {"no ancestor left", MakeName(0xAB, "a.et", 1), lone_record.Get(),
       "Light \"{00000000000000AB}a.et\" {"},
      {"same record is named", MakeName(0xAB, "a.et", 0), lone_record.Get(),
       "Light \"{00000000000000AB}a.et\" {"},
      {"unnamed ancestor", ResourceName(), unnamed.Get(), "Light {"},
      {"ancestor without path", ResourceName(), id_only.Get(), "Light {"},
      {"ancestor of the same path", MakeName(0, "x.et"), same_path.Get(), "Light \"x.et\" {"},
      {"ancestor by id", ResourceName(), grand.Get(), "Light : \"{00000000000000CD}b.et\" {"},
  };
  for (const Case& c : cases) {
    RefPtr<BaseContainer> light = Light(c.own);
    if (c.ancestor != nullptr) SetAncestor(light.Get(), c.ancestor);
    // The container is written under the file name self.et, so one that carries this very name
    // prints only its class, while "self" differs from it and is printed.
    EXPECT_EQ(Write(light.Get(), 0, nullptr, file), std::string(c.header) + "\n}") << c.what;
  }
}

TEST_F(ContainerWriterTest, ObjectArrayLeavesInheritedElementsToTheAncestor) {
  RefPtr<BaseContainer> base = MakeContainer(&thing_, MakeName(0, "base.et"));
  RefPtr<BaseContainer> shared = MakeContainer(&part_, MakeName(0, "one"));
  RefPtr<BaseContainer> marker = MakeContainer(&marker_, MakeName(0, "m"));
  auto& base_parts = Set<VariableType::kObjectArray>(base.Get(), ThingClass::kParts);
  base_parts.Push(shared);
  base_parts.Push(marker);

  RefPtr<BaseContainer> restated = MakeContainer(&marker_, MakeName(0, "m"));
  // A separate container that has marker as its ancestor and no values of its own adds nothing, so
  // it can be left out just like shared, which is the very same object in both arrays.
  SetAncestor(restated.Get(), marker.Get());
  RefPtr<BaseContainer> added = MakeContainer(&part_, MakeName(0, "added"));
  Set<VariableType::kInteger>(added.Get(), 0) = 5;

  RefPtr<BaseContainer> thing = MakeContainer(&thing_);
  SetAncestor(thing.Get(), base.Get());
  auto& parts = Set<VariableType::kObjectArray>(thing.Get(), ThingClass::kParts);
  parts.Push(shared);
  parts.Push(restated);
  // With both elements left to the ancestor, the parts member vanishes as a whole, braces
  // included.
  EXPECT_EQ(Write(thing.Get()), "Thing : \"base.et\" {\n}");

  // One new element brings the member back, and only that element is listed; unlike an integer
  // list that extends its ancestor's, no plus marks it.
  parts.Push(added);
  EXPECT_EQ(Write(thing.Get()),
            "Thing : \"base.et\" {\n"
            " parts {\n"
            "  Part added {\n"
            "   size 5\n"
            "  }\n"
            " }\n"
            "}");
}

TEST_F(ContainerWriterTest, ChildrenThatTheFilterAccepts) {
  RefPtr<BaseContainer> root = Light();
  Set<VariableType::kScalar>(root.Get(), LightClass::kRange) = 1;
  // The RefPtr that made each child ends with its statement, so the test relies on the parent to
  // keep the child alive.
  for (const char* name : {"a", "b", "c"}) root->AttachChild(Light(MakeName(0, name)).Get());

  const NamedChildFilter no_b("b");
  EXPECT_EQ(Write(root.Get(), 0, &no_b),
            "Light {\n"
            " range 1\n"
            " {\n"
            "  Light a {\n"
            "  }\n"
            "  Light c {\n"
            "  }\n"
            " }\n"
            "}");

  // The block depends on the accepted children, not on the attached ones: with b rejected there is
  // not even an empty pair of braces, and without the filter the block appears.
  RefPtr<BaseContainer> only_b = Light();
  only_b->AttachChild(Light(MakeName(0, "b")).Get());
  EXPECT_EQ(Write(only_b.Get(), 0, &no_b), "Light {\n}");
  EXPECT_EQ(Write(only_b.Get()),
            "Light {\n"
            " {\n"
            "  Light b {\n"
            "  }\n"
            " }\n"
            "}");
}

}  // namespace
}  // namespace tsr
