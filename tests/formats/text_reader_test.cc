/*
 * Checks how the text form is read, and how LoadContainer chooses a reader, an ancestor and a
 * target object. Most cases are rows of a table: a helper wraps the member lines in a "Thing"
 * object, reads them and compares one member's text, the success flag and the messages. Separate
 * tests build a stored ancestor first and then read objects that inherit from it, or look at the
 * list of completed objects to see which ones were finished and in what order. The last test
 * replaces the class itself, to follow members it does not declare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/reader_test_support.h"

namespace tsr::reader_testing {
namespace {

// Looks for a substring, which lets the tables name the fixed part of a message and leave out its
// offset.
bool ContainsMessage(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& m : messages) {
    if (m.find(text) != std::string::npos) return true;
  }
  return false;
}

// `message` also decides the expected result: with null the read must succeed silently, otherwise
// it must fail and give a message containing this text.
struct MemberCase {
  const char* members;  // member lines inside "Thing {" ... "}"
  uint32_t index;
  const char* expected;
  const char* message;  // a reader message the case gives, or null for none
};

void CheckMemberCase(ThingWorld& world, const MemberCase& c) {
  SCOPED_TRACE(c.members);
  // The line break after the members matters for a row that ends in a backslash: the text then
  // continues onto the line with the closing brace, where no string follows, and "a" is stored as
  // "a\n".
  ReadResult read = world.Read(std::string("Thing {\n ") + c.members + "\n}");
  // The root is required for failing rows too, since an error inside a member must not lose the
  // object.
  ASSERT_TRUE(read.root);
  EXPECT_EQ(Show(read.root.Get(), c.index), c.expected);
  EXPECT_EQ(read.success, c.message == nullptr);
  if (c.message == nullptr) {
    EXPECT_TRUE(read.messages.empty()) << read.messages[0];
  } else {
    EXPECT_TRUE(ContainsMessage(read.messages, c.message));
  }
}

// Every value form the reader accepts, with what it stores.
const MemberCase kValueCases[] = {
    {"Speed 2.5", kSpeed, "2.5", nullptr},
    {"Speed FAST", kSpeed, "5", nullptr},
    {"Speed \"SLOW\"", kSpeed, "1", nullptr},
    {"Speed NONE", kSpeed, "<unset>", nullptr},
    {"Speed .5", kSpeed, "0.5", nullptr},
    {"Speed -3", kSpeed, "-3", nullptr},
    {"Count -2147483648", kCount, "-2147483648", nullptr},
    {"Count HIGH", kCount, "7", nullptr},
    {"Count NONE", kCount, "<unset>", nullptr},
    {"Count {", kCount, "<unset>", "Cannot parse integer value"},
    {"Enabled 1", kEnabled, "true", nullptr},
    {"Enabled 2", kEnabled, "true", nullptr},
    {"Enabled false", kEnabled, "false", nullptr},
    {"Enabled true", kEnabled, "true", nullptr},
    {"Enabled yes", kEnabled, "false", nullptr},
    {"Label \"a\\\"b\"", kLabel, "a\"b", nullptr},
    {"Label \"a\"\\\n  \"b\"", kLabel, "a\nb", nullptr},
    {"Label \"a\"\\", kLabel, "a\n", nullptr},
    {"Label \"\"", kLabel, "", nullptr},
    {"Label word", kLabel, "word", nullptr},
    {"Label \"a // b\"", kLabel, "a // b", nullptr},
    {"Offset 1 2 3", kOffset, "1 2 3", nullptr},
    // Too few numbers: the rest stays 0 and the closing brace is kept.
    {"Offset 1", kOffset, "1 0 0", nullptr},
    {"Size 1.5 -2", kSize, "1.5 -2", nullptr},
    {"Plane 1 2 3 4", kPlane, "1 2 3 4", nullptr},
    {"Tint 0.5 0.25 1 0", kTint, "0.5 0.25 1 0", nullptr},
    {"Mask 6", kMask, "6", nullptr},
    {"Model \"{00000000000000AB}a/b.et\"", kModel, "{00000000000000AB}a/b.et", nullptr},
    {"Model \"{00000000000000AB}\"", kModel, "{00000000000000AB}", nullptr},
    {"Model \"\"", kModel, "<null>", nullptr},
    {"Model plain", kModel, "plain", nullptr},
    {"Model \"{00ab}x\"", kModel, "{00ab}x", nullptr},
    {"Transform 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1", kTransform, "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1",
     nullptr},
    // Matrices have no written form: the name alone leaves the matrix unset.
    {"Transform", kTransform, "<unset>", nullptr},
};

// Rows worth knowing: names such as FAST or HIGH stand for numbers, quoted or not, while NONE
// leaves the member unset. For "Enabled", any number but 0 and the word true give true, and
// another word such as yes gives false. Missing vector components stay 0, so "Offset 1" is 1 0 0.
TEST(TextReaderTest, ReadsEveryValueForm) {
  ThingWorld world;
  for (const MemberCase& c : kValueCases) CheckMemberCase(world, c);
}

// Elements follow each other without separators, and a second block for the same name appends to
// the first: { 1 } and { 2 } give [1|2]. Vectors take their numbers in turn, so four numbers in
// "Points3" make 1 2 3 and 4 0 0. Strings joined by a backslash count as one element.
const MemberCase kArrayCases[] = {
    {"Ids { 1 2 -5 }", kIds, "[1|2|-5]", nullptr},
    // A set array without elements is an empty array, not an unset one.
    {"Ids {\n }", kIds, "[]", nullptr},
    {"Ids { 1 }\n Ids { 2 }", kIds, "[1|2]", nullptr},
    // "+" without an ancestor that sets the array changes nothing.
    {"Ids +{ 1 }", kIds, "[1]", nullptr},
    {"Weights { 1.5 SLOW }", kWeights, "[1.5|1]", nullptr},
    {"Switches { 1 0 true yes 2 }", kSwitches, "[1|0|1|0|1]", nullptr},
    {"Names { \"a\" \"b c\" word }", kNames, "[a|b c|word]", nullptr},
    {"Names { \"a\"\\\n \"b\" \"c\" }", kNames, "[a\nb|c]", nullptr},
    {"Models { \"{00000000000000AB}m.et\" \"\" }", kModels, "[{00000000000000AB}m.et|<null>]",
     nullptr},
    {"Points2 { 1 2 3 4 }", kPoints2, "[1 2|3 4]", nullptr},
    {"Points3 { 1 2 3 4 }", kPoints3, "[1 2 3|4 0 0]", nullptr},
    {"Points4 { 1 2 3 4 }", kPoints4, "[1 2 3 4]", nullptr},
    {"Colors { 1 0 0 1 }", kColors, "[1 0 0 1]", nullptr},
    {"Matrices { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }", kMatrices, "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]",
     nullptr},
    {"MaskList { 1 }", kMaskList, "<unset>", "Unsupported type 13 at offset"},
    // A brace written directly after a name is lost; its "}" has no scope.
    {"Ids{ 1 }", kIds, "[1]", "Unexpected end of scope"},
};

TEST(TextReaderTest, ReadsEveryArrayForm) {
  ThingWorld world;
  for (const MemberCase& c : kArrayCases) CheckMemberCase(world, c);
}

// A stored ancestor with arrays and an object array, found by its name.
class InheritanceTest : public ::testing::Test {
 protected:
  // The ancestor is itself made by the text reader, so a fault in plain reading shows up here,
  // before the inheritance checks run.
  void SetUp() override {
    ReadResult base = world.Read(
        "Thing \"{00000000000000AB}base.et\" {\n"
        " Ids { 1 2 }\n"
        " Names { \"a\" }\n"
        " Parts {\n"
        "  Thing a {\n  }\n"
        "  Thing b {\n   Count 1\n  }\n"
        " }\n"
        " Child Thing nested {\n  Count 4\n }\n"
        "}");
    ASSERT_TRUE(base.success) << base.messages[0];
    // Keeps a reference of its own, as the local result ends with this function and the tests
    // compare pointers with this object.
    base_ = base.root;
    world.thing.ancestors->push_back(base_);
  }

  // Members are destroyed in reverse order, so base_ gives up its reference before the world,
  // whose class the container belongs to, goes away.
  ThingWorld world;
  RefPtr<BaseContainer> base_;
};

TEST_F(InheritanceTest, PlusContinuesInheritedElementsAndObjectArraysMergeInAncestorOrder) {
  // Each array shows a different rule: "Ids" with "+" extends the inherited elements, "Names"
  // without it replaces them, and "Parts" is merged by object name although it has no "+".
  ReadResult read = world.Read(
      "Thing : \"{00000000000000AB}base.et\" {\n"
      " Ids + { 3 }\n"
      " Names { \"x\" }\n"
      " Parts {\n"
      "  Thing fresh {\n  }\n"
      "  Thing b {\n   Count 2\n  }\n"
      " }\n"
      " Child Thing nested {\n }\n"
      "}");
  ASSERT_TRUE(read.success) << read.messages[0];
  BaseContainer* root = read.root.Get();
  EXPECT_EQ(root->GetAncestor(), base_.Get());
  EXPECT_EQ(Show(root, kIds), "[1|2|3]");
  EXPECT_EQ(Show(root, kNames), "[x]");
  // The ancestor's order, its "b" replaced by the own "b", then the new ones.
  EXPECT_EQ(Show(root, kParts), "[a|b|fresh]");
  const auto* parts = root->GetArray<VariableType::kObjectArray>(kParts);
  const auto* base_parts = base_->GetArray<VariableType::kObjectArray>(kParts);
  // An element the file does not mention is the ancestor's own object, shared and not copied.
  // Changing it through the derived array would change the ancestor as well.
  EXPECT_EQ((*parts)[0].Get(), (*base_parts)[0].Get());
  auto* own_b = ItemCast<BaseContainer>((*parts)[1].Get());
  // The own "b" does not simply displace the inherited one: it takes it as ancestor, and its Count
  // of 2 hides the inherited 1.
  EXPECT_EQ(own_b->GetAncestor(), ItemCast<BaseContainer>((*base_parts)[1].Get()));
  EXPECT_EQ(own_b->GetInt(kCount), 2);
  // A nested object of the ancestor's name becomes the nested one's ancestor.
  BaseContainer* nested = root->GetObject(kChild);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->GetAncestor(), base_->GetObject(kChild));
  // "nested" sets no Count in this file, so the 4 can come only through its ancestor.
  EXPECT_EQ(nested->GetInt(kCount), 4);
}

TEST_F(InheritanceTest, AncestorsWithoutFileNameAreNotLoaded) {
  // Only names of stored files (an id and a path with a dot) are loaded.
  ReadResult read = world.Read("Thing : base {\n Ids + { 3 }\n}");
  // An ancestor that is not looked up is no error. "+" then has nothing to extend, and the array
  // holds just its own 3.
  ASSERT_TRUE(read.success);
  EXPECT_EQ(read.root->GetAncestor(), nullptr);
  EXPECT_EQ(Show(read.root.Get(), kIds), "[3]");
}

TEST(LoadContainerTest, FirstObjectTakesItsAncestorFromTheResourceDatabase) {
  ThingWorld world;
  const ResourceName file = MakeName(0xF1, "derived.et");
  ScopedNameTable engine({});
  RefPtr<BaseContainer> other_base = world.other.CreateContainer(MakeName(0xB1, "b1.et"));
  RefPtr<BaseContainer> thing_base = world.thing.CreateContainer(MakeName(0xB2, "b2.et"));
  // Set on the ancestor alone, so that reading 9 from a derived object later shows where the value
  // came from.
  Set<VariableType::kInteger>(thing_base.Get(), kCount) = 9;
  world.thing.ancestors->push_back(other_base);
  world.thing.ancestors->push_back(thing_base);
  // The record of the file is followed by the one its first object inherits from.
  engine.database.chain = {file, other_base->GetName()};
  // The header names b2.et, which is in the ancestor list and has the right class, yet the
  // ancestor stays null. For the first object of a named file the database chain decides, and it
  // points to an object of another class.
  ReadResult read = world.Read("Thing : \"{00000000000000B2}b2.et\" {\n}", file);
  ASSERT_TRUE(read.success);
  EXPECT_EQ(read.root->GetAncestor(), nullptr);  // another class: not taken
  engine.database.chain = {file, thing_base->GetName()};
  // The reverse case: the text names no ancestor and still gets one, because the chain now leads
  // to an object of the same class.
  read = world.Read("Thing {\n Speed 1\n}", file);
  EXPECT_EQ(read.root->GetAncestor(), thing_base.Get());
  EXPECT_EQ(read.root->GetInt(kCount), 9);
  // The binary reader takes it whatever its class: "Thing {}" as TBIN.
  engine.database.chain = {file, other_base->GetName()};
  // The 30 bytes are 12 of header with one word and no GUID, 7 for the word "Thing", 3 for the
  // token that refers to it and 8 for an empty object scope. That scope's size is 7, as it counts
  // its own 4 bytes but not the tag before them.
  const std::string tbin("TBIN\1\0\0\0\1\0\0\0\5\0Thing\x0D\0\0\x0E\7\0\0\0\0\0\0", 30);
  read = world.Read(tbin, file);
  ASSERT_TRUE(read.success);
  EXPECT_EQ(read.root->GetAncestor(), other_base.Get());
  // The ancestor's class does not rub off: the object keeps the class its file names.
  EXPECT_EQ(read.root->GetClass(), &world.thing);
}

TEST(TextReaderTest, MakesObjectsChildrenAndGroups) {
  ThingWorld world;
  ReadResult base = world.Read("Thing \"{00000000000000AB}base.et\" {\n Count 9\n}");
  world.thing.ancestors->push_back(base.root);
  // Reading the base has already put an entry into this list, which would upset the exact
  // comparison at the end.
  world.thing.loaded->clear();
  // The group states class and ancestor once, and each block inside it becomes an object of its
  // own, with or without a name. Group elements land directly among the root's children, so the
  // list holds three objects and no entry for the group.
  ReadResult read = world.Read(
      "Thing root {\n"
      " Child Thing {\n  Count 3\n }\n"
      " {\n"
      "  Thing kid {\n  }\n"
      "  $grp Thing : \"{00000000000000AB}base.et\" {\n"
      "   g1 {\n    Count 1\n   }\n"
      "   {\n   }\n"
      "  }\n"
      " }\n"
      "}");
  ASSERT_TRUE(read.success) << read.messages[0];
  BaseContainer* root = read.root.Get();
  EXPECT_EQ(NameText(root->GetName()), "root");
  // A nested object without name gets a new object id.
  BaseContainer* child = root->GetObject(kChild);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->GetName());
  EXPECT_NE(child->GetName()->guid, 0u);
  EXPECT_EQ(child->GetInt(kCount), 3);
  const GenericArray<BaseContainer*>* children = root->GetChildren();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->Count(), 3u);
  EXPECT_EQ(NameText((*children)[0]->GetName()), "kid");
  EXPECT_EQ(NameText((*children)[1]->GetName()), "g1");
  // Group elements inherit from the group's ancestor and get no made-up name.
  EXPECT_EQ((*children)[1]->GetAncestor(), base.root.Get());
  // The element's own value hides the inherited 9, while the unnamed element, which sets nothing,
  // shows the 9 itself.
  EXPECT_EQ((*children)[1]->GetInt(kCount), 1);
  EXPECT_FALSE((*children)[2]->GetName());
  EXPECT_EQ((*children)[2]->GetInt(kCount), 9);
  // Every object is reported complete, inner ones first.
  const std::vector<const BaseContainer*> expected = {child, (*children)[0], (*children)[1],
                                                      (*children)[2], root};
  EXPECT_EQ(*world.thing.loaded, expected);
}

TEST(TextReaderTest, NamingKindDecidesNamesOfUnnamedObjects) {
  ThingWorld world;
  // Changes how objects without a name are named: with 1 the made-up id is stored as the path and
  // the GUID stays 0, and with 0, set further down, there is no name at all.
  world.thing.naming_kind = 1;
  ReadResult read = world.Read("Thing {\n Child Thing {\n }\n {\n  Thing {\n  }\n }\n}");
  ASSERT_TRUE(read.success);
  // The first object of the file stays unnamed; the others get an id as path.
  EXPECT_FALSE(read.root->GetName());
  const ResourceName& nested = read.root->GetObject(kChild)->GetName();
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->guid, 0u);
  // The id is written with 16 characters, as many as stand between the braces of a name like
  // "{00000000000000AB}".
  EXPECT_EQ(std::string(ResourceName::GetPath(nested).c_str()).size(), 16u);
  world.thing.naming_kind = 0;
  read = world.Read("Thing {\n {\n  Thing {\n  }\n }\n}");
  EXPECT_FALSE((*read.root->GetChildren())[0]->GetName());
}

// The two expectations are independent: a read can fail and still hand over a root, and an empty
// text succeeds without one.
struct ErrorCase {
  const char* text;
  bool has_root;
  const char* message;  // null: the read succeeds without messages
};

// The same stray token is judged by its place. A 5 inside an object is passed over in silence, but
// inside a group or after the last object it is reported. Offsets appear in decimal and hex, so 26
// leading spaces put the brace at 26(0x1a).
const ErrorCase kErrorCases[] = {
    {"", false, nullptr},
    {"  // only a comment\n\n", false, nullptr},
    {"Unknown {\n Count 1\n}", false, "Unknown class 'Unknown' at offset"},
    {"}", false, "Unexpected end of scope at offset 0(0x0)"},
    {"                          }", false, "Unexpected end of scope at offset 26(0x1a)"},
    {"Thing {\n Bogus 1\n}", true, "Unknown keyword/data 'Bogus'"},
    {"Thing {\n Bogus {\n  x {\n  }\n }\n}", true, "Unknown keyword/data 'Bogus'"},
    {"Thing {\n}\n7", true, "Unexpected data '7'"},
    {"Thing {\n}\n:", true, "Unexpected data ':'"},
    {"Thing {\n 5\n}", true, nullptr},
    {"Thing {\n @\n}", true, nullptr},
    // Cut short inside open scopes: an error, and what was read is kept.
    {"Thing {\n Count 2\n", true, "Unexpected end of file"},
    {"Thing {\n Parts {\n  Thing a {", true, "Unexpected end of file"},
    {"Thing", true, "Unexpected end of file"},
    // Unusable tokens in places that end the read are reported.
    {"$foo", false, "Unexpected data 'foo'"},
    {"$\n", false, "Unexpected data 'null'"},
    {"$grp Thing {\n 5\n}", false, "Unexpected data '5'"},
    {"$grp Nope {\n {\n }\n}", false, "Unknown class 'Nope'"},
};

TEST(TextReaderTest, ReportsProblemsAndKeepsWhatWasRead) {
  ThingWorld world;
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.text);
    // One world serves every row, so the entries of the row before are dropped first.
    world.thing.loaded->clear();
    ReadResult read = world.Read(c.text);
    EXPECT_EQ(static_cast<bool>(read.root), c.has_root);
    EXPECT_EQ(read.success, c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_TRUE(ContainsMessage(read.messages, c.message))
          << (read.messages.empty() ? "" : read.messages[0]);
    } else {
      EXPECT_TRUE(read.messages.empty()) << read.messages[0];
    }
  }
}

TEST(TextReaderTest, SkipsUnknownMembersAndReadsOn) {
  ThingWorld world;
  // The unknown name goes together with its value and its whole nested block, and gives one
  // message. The loose 5 and @ add none, and "Count" after them is still stored. The binary
  // reader, in contrast, leaves the object at an unknown name.
  ReadResult read = world.Read("Thing {\n Bogus 1 {\n  deeper {\n  }\n }\n 5\n @ Count 2\n}");
  ASSERT_TRUE(read.root);
  EXPECT_EQ(Show(read.root.Get(), kCount), "2");
  ASSERT_EQ(read.messages.size(), 1u);
  EXPECT_EQ(world.thing.loaded->size(), 1u);
}

TEST(TextReaderTest, FileCutShortKeepsObjectsWithoutCompletingThem) {
  ThingWorld world;
  ReadResult read = world.Read("Thing {\n Count 2\n Child Thing {\n  Count 3\n");
  EXPECT_FALSE(read.success);
  ASSERT_TRUE(read.root);
  EXPECT_EQ(Show(read.root.Get(), kCount), "2");
  // The inner object hangs on its parent before it is finished, so its values can be reached even
  // though neither closing brace was read.
  EXPECT_EQ(read.root->GetObject(kChild)->GetInt(kCount), 3);
  // An object is reported as loaded when its scope closes; here no scope does.
  EXPECT_TRUE(world.thing.loaded->empty());
}

TEST(TextReaderTest, NestingBeyondTheFrameStackIsAnError) {
  ThingWorld world;
  std::string text = "Thing {\n";
  for (int i = 0; i < 100; ++i) text += " Child Thing {\n";
  // With the last brace added below, all 101 scopes are balanced, so the depth is the only
  // possible cause of the error.
  for (int i = 0; i < 100; ++i) text += " }\n";
  text += "}";
  ReadResult read = world.Read(text);
  EXPECT_FALSE(read.success);
  EXPECT_TRUE(ContainsMessage(read.messages, "Nesting too deep"));
  ASSERT_TRUE(read.root);
}

TEST(TextReaderTest, TokensLargerThanAMegabyteAcrossTheFirstMegabyteReadWhole) {
  ThingWorld world;
  // The string starts just before 1 MB and ends well after it.
  std::string text = "Thing {\n Names {\n";
  while (text.size() < (1u << 20) - 100) text += "  \"padding\"\n";
  // 1572864 characters, so this one token is longer than a megabyte and ends beyond 2.5 MB.
  const std::string long_text(1536 * 1024, 'x');
  text += "  \"" + long_text + "\"\n }\n Count 3\n}";
  ReadResult read = world.Read(text);
  ASSERT_TRUE(read.success);
  const auto* names = read.root->GetArray<VariableType::kStringArray>(kNames);
  ASSERT_GT(names->Count(), 1u);
  // The padding strings are elements of the same array, which makes the long text the last one.
  // "Count" is read after it to show that the reader's position is still right.
  EXPECT_EQ(std::string((*names)[names->Count() - 1].c_str()), long_text);
  EXPECT_EQ(read.root->GetInt(kCount), 3);
}

TEST(LoadContainerTest, ChoosesTheReaderByTheMagic) {
  ThingWorld world;
  // Fewer than four bytes, or no magic: the text reader from the start.
  ReadResult read = world.Read("TBI");
  EXPECT_TRUE(ContainsMessage(read.messages, "Unknown class 'TBI'"));
  // A complete binary file with empty tables and no body: reading it works and yields no object.
  read = world.Read(std::string("TBIN\1\0\0\0\0\0\0\0", 12));
  EXPECT_TRUE(read.success);
  EXPECT_FALSE(read.root);
  // Text that starts with the magic is taken for a binary file.
  read = world.Read("TBIN {\n}");
  EXPECT_FALSE(read.success);
}

TEST(LoadContainerTest, RootContainerReceivesEveryTopLevelObject) {
  ThingWorld world;
  // Made by another class on purpose: the check on GetClass() below shows that the target takes
  // over the class named in the file.
  RefPtr<BaseContainer> target = world.other.CreateContainer(ResourceName());
  // Handing the target to the adapter is what makes the reader fill this object instead of
  // creating the root itself.
  ContainerSerializeInputAdapter adapter(nullptr, target.Get(), nullptr);
  GenericArray<RefPtr<BaseContainer>> created;
  const std::string text = "Thing first {\n Count 1\n}\nThing second {\n Speed 2\n}";
  CBufferInputStream stream(text.data(), text.size());
  RefPtr<BaseContainer> root;
  LoadContainer(&adapter, root, ResourceName(), &stream, &world.registry, &created);
  EXPECT_TRUE(adapter.Succeeded());
  EXPECT_EQ(root.Get(), target.Get());
  EXPECT_EQ(target->GetClass(), &world.thing);
  // Both objects go into the one target, so the name left at the end is that of the later one.
  EXPECT_EQ(NameText(target->GetName()), "second");
  EXPECT_EQ(Show(target.Get(), kSpeed), "2");
  // The list has an entry for each top-level object, although the first is the target and was not
  // newly made.
  ASSERT_EQ(created.Count(), 2u);
  EXPECT_EQ(created[0].Get(), target.Get());
}

// A class that takes members it does not declare.
class OpenThingClass : public ThingClass {
 public:
  OpenThingClass() : ThingClass("OpenThing") {
    // These declarations stay outside the class's normal members and are reached through
    // ResolveUnknownVariable alone. Between them they cover a single string, an array of numbers
    // and an array of strings.
    extra_text.ConstructIntEnum(VariableType::kString, "ExtraText", 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0);
    extra_ids.ConstructIntEnum(VariableType::kIntegerArray, "ExtraIds", 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, 0);
    extra_names.ConstructIntEnum(VariableType::kStringArray, "ExtraNames", 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, 0);
  }
  // Gives the reader the type to parse an undeclared member with, or null for a name this class
  // does not take either. The pointer refers to a field of this class object and is valid as long
  // as that object lives.
  const VariableDecl* ResolveUnknownVariable(ContainerSerializeInput& adapter, const char* name,
                                             BaseContainer* container) const override {
    for (const VariableDecl* decl : {&extra_text, &extra_ids, &extra_names}) {
      if (std::string(name) == decl->name) return decl;
    }
    return nullptr;
  }
  void SetUnknownVariable(ContainerSerializeInput& adapter, const void* value,
                          const VariableDecl& decl, BaseContainer* container) const override {
    // The cast holds because values arrive here as strings, either a whole string member or one
    // element of a string array. A class that accepts values of other types would have to look at
    // `decl` before casting.
    received.push_back(std::string(decl.name) + "=" +
                       static_cast<const DynStringBase*>(value)->c_str());
  }

  VariableDecl extra_text, extra_ids, extra_names;
  // Mutable because SetUnknownVariable is const but has to record its calls.
  mutable std::vector<std::string> received;
};

TEST(TextReaderTest, MembersResolvedByTheClassGoToIt) {
  OpenThingClass open;
  ClassRegistry registry;
  // The registry gets a pointer to `open`, which is declared before it and so outlives it.
  registry.AddClass(&open);
  ReadResult read = ReadBytes(
      "OpenThing {\n ExtraText \"t\"\n ExtraIds { 1 2 }\n ExtraNames { \"a\" \"b\" }\n Count 2\n}",
      &registry);
  ASSERT_TRUE(read.success) << read.messages[0];
  EXPECT_EQ(read.root->GetInt(kCount), 2);
  // A string array arrives as one call per element, in file order. "ExtraIds" is resolved and read
  // without a message, but no call is made for its numbers. "Count" is a declared member and takes
  // the normal way into the object.
  const std::vector<std::string> expected = {"ExtraText=t", "ExtraNames=a", "ExtraNames=b"};
  EXPECT_EQ(open.received, expected);
}

}  // namespace
}  // namespace tsr::reader_testing
