// The graph, control-template, event and debug-control classes as declared, what a control
// template variable tells the compiled template, and how parent files are read.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "animation/anim_definition_world.h"
#include "animation/definitions/anim_resource_container_class.h"
#include "animation/definitions/anim_src_node.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/definitions/event_classes.h"
#include "animation/definitions/graph_classes.h"
#include "animation/names/anim_system.h"
#include "formats/containers/container_output_adapter.h"
#include "reflection/containers/base_container.h"
#include "support/process/capture_log.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::CountOf;

// The tests use definitions in three ways: made by class name, read from text, or read from
// fixture files. All three go through one world, whose registry holds the classes.
class DefinitionClassesTest : public ::testing::Test {
 protected:
  RefPtr<BaseContainer> New(const char* class_name, const char* name = nullptr) {
    return world_.New(class_name, name);
  }
  RefPtr<BaseContainer> LoadText(const std::string& text) { return world_.LoadText(text); }
  RefPtr<BaseContainer> LoadFixture(const char* file) { return world_.LoadFixture(file); }

  test::AnimDefinitionWorld world_;
  // This refers into world_, so world_ must be declared first.
  test::ModuleWalk& walk_ = world_.walk();
};

TEST_F(DefinitionClassesTest, TheClassesDeclareTheirVariablesInOrder) {
  // The whole declaration of these classes is compared with a stored text, order included. Order
  // counts because some code reads variables by position, so a change to a class needs the same
  // change in the fixture.
  EXPECT_EQ(test::DumpClasses(walk_, {"AnimResourceContainer",
                                      "AnimSrcGraph",
                                      "AnimSrcGraphFile",
                                      "AnimSrcGraphSheet",
                                      "AnimSrcGraphNodeGroup",
                                      "AnimSrcGraphSheetClipboard",
                                      "AnimSrcGCT",
                                      "AnimSrcGCTVar",
                                      "AnimSrcGCTVarInt",
                                      "AnimSrcGCTVarFloat",
                                      "AnimSrcGCTVarString",
                                      "AnimSrcGCTVarBool",
                                      "AnimSrcGCTCmd",
                                      "AnimSrcGCTIkChain",
                                      "AnimSrcGCTBoneMask",
                                      "AnimSrcIkBinding",
                                      "AnimSrcIkTargetBinding",
                                      "AnimSrcVarCmdTempStorage",
                                      "AnimSrcEvent",
                                      "AnimSrcDebugCtl",
                                      "AnimSrcDebugCtlCmd",
                                      "AnimSrcDebugCtlVar",
                                      "AnimSrcDebugCtlGroup",
                                      "AnimSrcGD",
                                      "AnimSrcNode",
                                      "AnimSrcNodeEdit"}),
            test::ReadFixture("animation/definition_classes.txt"));
}

TEST_F(DefinitionClassesTest, ADescriptorInheritingFromItselfDeclaresNothingNew) {
  BaseClass* clipboard = walk_.registry().FindByName("AnimSrcGraphSheetClipboard");
  ASSERT_EQ(clipboard->GetVariableCount(), 3u);
  // The class is passed as its own parent. Taking over the parent's three variables once more
  // would make six.
  clipboard->RegisterVariables(&walk_.registry(), clipboard);
  EXPECT_EQ(clipboard->GetVariableCount(), 3u);

  // This second descriptor has the same name but is a separate object outside the registry. It
  // must recognize the parent as its own class by something other than its address, and still end
  // with three variables.
  AnimSrcGraphSheetClipboardClass copy("AnimSrcGraphSheetClipboard", nullptr);
  copy.RegisterVariables(&walk_.registry(), clipboard);
  EXPECT_EQ(copy.GetVariableCount(), 3u);
  EXPECT_STREQ(copy.GetVariable(0).name, "Nodes");
}

TEST_F(DefinitionClassesTest, VariablesDescribeThemselvesWithInheritedValues) {
  struct Case {
    const char* class_name;
    const char* set_variable;  // null: nothing set
    const char* set_text;
    int32_t default_value, min_value, max_value;
    uint8_t synchronized;
  };
  const int32_t kOne = 0x3F800000;  // 1.0f
  // Limits are given as raw words read as signed integers. An Int or Float with nothing set has
  // zeros throughout, and a Bool has a maximum of 1 without being told. A String has no range, so
  // both limits are -1, as is its empty default, and it is the only kind here not synchronized
  // unless told otherwise.
  const Case kCases[] = {
      {"AnimSrcGCTVarInt", nullptr, nullptr, 0, 0, 0, 1},
      {"AnimSrcGCTVarInt", "MaxValue", "9", 0, 0, 9, 1},
      {"AnimSrcGCTVarFloat", nullptr, nullptr, 0, 0, 0, 1},
      {"AnimSrcGCTVarFloat", "DefaultValue", "1", kOne, 0, 0, 1},
      {"AnimSrcGCTVarString", "DefaultValue", "", -1, -1, -1, 0},
      {"AnimSrcGCTVarBool", nullptr, nullptr, 0, 0, 1, 1},
      {"AnimSrcGCTVarBool", "Synchronized", "0", 0, 0, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.class_name) + " " + (c.set_variable ? c.set_variable : "-"));
    // The container's own name serves as the variable's name, which is why nameId is compared with
    // "Speed" in every case.
    RefPtr<BaseContainer> var = New(c.class_name, "Speed");
    if (c.set_variable)
      var->SetValueText(var->GetClass()->FindVariable(c.set_variable), c.set_text);
    AnimVariableInfo info;
    ASSERT_TRUE(ItemCast<AnimSrcGCTVar>(var.Get())->FillVariableInfo(info));
    EXPECT_EQ(info.nameId, AnimSystem::FindNameId("Speed"));
    EXPECT_EQ(info.kind, ItemCast<AnimSrcGCTVar>(var.Get())->kind);
    EXPECT_EQ(static_cast<int32_t>(info.defaultValue), c.default_value);
    EXPECT_EQ(static_cast<int32_t>(info.minValue), c.min_value);
    EXPECT_EQ(static_cast<int32_t>(info.maxValue), c.max_value);
    EXPECT_EQ(info.synchronized, c.synchronized);
  }

  // A string default becomes a pooled name; a minimum only an ancestor sets is inherited.
  RefPtr<BaseContainer> text = New("AnimSrcGCTVarString", "Stance");
  text->SetValueText(AnimSrcGCTVarStringClass::default_value_index, "crouch");
  AnimVariableInfo info;
  ItemCast<AnimSrcGCTVar>(text.Get())->FillVariableInfo(info);
  // The word holds a name id here, not a number, so it has to be turned back into text to be
  // compared.
  EXPECT_STREQ(AnimNameText(static_cast<int32_t>(info.defaultValue)), "crouch");

  RefPtr<BaseContainer> base = New("AnimSrcGCTVarInt", "Gear");
  base->SetValueText(AnimSrcGCTVarIntClass::min_value_index, "-3");
  RefPtr<BaseContainer> derived = New("AnimSrcGCTVarInt", "Gear");
  // derived sets no minimum of its own, so the -3 can only come through this link. It has to be in
  // place before FillVariableInfo reads the values.
  SetAncestor(derived.Get(), base.Get());
  ItemCast<AnimSrcGCTVar>(derived.Get())->FillVariableInfo(info);
  EXPECT_EQ(static_cast<int32_t>(info.minValue), -3);
}

TEST_F(DefinitionClassesTest, NewChainsAndEventsReadTheirDefaults) {
  RefPtr<BaseContainer> chain = New("AnimSrcGCTIkChain", "LeftArm");
  // The default is the number 0, and the check after it makes sure that number still stands for
  // "+x". Reordering the enum names would change what existing data means.
  EXPECT_EQ(chain->GetInt(AnimSrcGCTIkChainClass::chain_axis_index), 0);
  EXPECT_STREQ(
      chain->GetClass()->GetVariable(AnimSrcGCTIkChainClass::chain_axis_index).FindEnumNameByInt(0),
      "+x");
  EXPECT_TRUE(chain->GetBool(AnimSrcGCTIkChainClass::is_hierarchy_index));

  RefPtr<BaseContainer> event = New("AnimSrcEvent");
  EXPECT_EQ(event->GetInt(AnimSrcEventClass::user_int_index), -1);
  // Of the three flags, only init_only is on when an event says nothing about it.
  EXPECT_TRUE(event->GetBool(AnimSrcEventClass::init_only_index));
  EXPECT_FALSE(event->GetBool(AnimSrcEventClass::main_path_only_index));
  EXPECT_FALSE(event->GetBool(AnimSrcEventClass::once_index));
  EXPECT_STREQ(event->GetString(AnimSrcEventClass::condition_index), "");

  RefPtr<BaseContainer> graph = New("AnimSrcGraph");
  // The cast shows that the registry made a real AnimSrcGraph, with its C++ members, and not just
  // a plain container of that class.
  ASSERT_NE(ItemCast<AnimSrcGraph>(graph.Get()), nullptr);
  EXPECT_TRUE(ItemCast<AnimSrcGraph>(graph.Get())->containers.empty());
  EXPECT_TRUE(ItemCast<AnimSrcGraph>(graph.Get())->name_map.empty());
  EXPECT_EQ(New("AnimSrcGraphFile")->GetResourceTypeIndex(), -1);
}

TEST_F(DefinitionClassesTest, ANodeEditSavesThePropertiesButNotTheName) {
  auto* node_class = ItemCast<AnimSrcNodeClass>(walk_.registry().FindByName("AnimSrcNode"));
  ASSERT_NE(node_class, nullptr);
  // These are the answers of the base node class, which a real node type is expected to replace.
  EXPECT_STREQ(node_class->GetDisplayName(), "<invalid node>");
  EXPECT_STREQ(node_class->GetCategory(), "Other");
  EXPECT_EQ(node_class->GetColor(), 0xFF808080u);
  EXPECT_TRUE(node_class->GetRequiredParentClass(nullptr));

  RefPtr<BaseContainer> edit = New("AnimSrcNodeEdit");
  // Both variables of the edit are set, the name here and the properties below, so that a missing
  // name in the output cannot come from it being empty.
  edit->SetValueText(AnimSrcNodeEditClass::node_name_index, "Walk");
  RefPtr<BaseContainer> properties = New("AnimSrcNode");
  properties->SetValueText(AnimSrcNodeClass::tags_index, "Moving");
  *edit->GetWritableValue<VariableType::kObject>(AnimSrcNodeEditClass::node_properties_index) =
      RefPtr<SharedItem>(properties.Get());
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    // The adapter lives in its own block so that it is finished before the buffer is read.
    ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, false);
    ASSERT_TRUE(adapter.WriteContainer(edit.Get()));
  }
  // The length is passed along because the buffer is raw bytes and need not end in a zero.
  const std::string text(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
  EXPECT_NE(text.find("Node Properties"), std::string::npos) << text;
  EXPECT_NE(text.find("Moving"), std::string::npos) << text;
  // The search is for the label as saved, "Node Name" with a space. Finding "Node Properties"
  // above shows that labels are written in this form, so this check is not empty.
  EXPECT_EQ(text.find("Node Name"), std::string::npos) << text;
}

TEST_F(DefinitionClassesTest, EachLoadReadsItsOwnParents) {
  std::string log;
  RefPtr<BaseContainer> first, second;
  log = test::CaptureLog([&] {
    first = LoadFixture("graph_child.agr");
    second = LoadFixture("graph_child.agr");
  });
  ASSERT_TRUE(first && second) << log;
  ASSERT_NE(first->GetAncestor(), nullptr) << log;
  ASSERT_NE(second->GetAncestor(), nullptr);
  // The same file loaded twice gives two separate parent objects. Nothing is shared between loads,
  // so a change to one parent cannot show up in the other graph.
  EXPECT_NE(first->GetAncestor(), second->GetAncestor());
  const ResourceName* inherited =
      first->GetResourceName(AnimSrcGraphClass::anim_set_template_index);
  // The value is asked of the child and found through its parent, which shows that the parent was
  // read and not just linked.
  ASSERT_NE(inherited, nullptr);
  EXPECT_STREQ(ResourceName::GetPath(*inherited).c_str(), "sets/human.ast");
  EXPECT_EQ(CountOf(log, "Cannot open file"), 0u) << log;
}

// Objects of one load that name the same parent share one read of it, however deep the chain;
// a file naming itself under other GUIDs is a cycle all the same.
TEST_F(DefinitionClassesTest, EachParentFileIsReadOncePerLoad) {
  // Builds `count` graphs that all name the same parent file, each under a different GUID.
  // objects(1, "f2.agr") gives a graph G0 whose parent is "{00000000000000C0}f2.agr". The
  // differing GUIDs mean that parents can only be matched by path.
  auto objects = [](int count, const std::string& parent) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      // Sixteen hex digits and the closing zero.
      char guid[17];
      std::snprintf(guid, sizeof(guid), "%016X", 0xC0 + i);
      text += "AnimSrcGraph G" + std::to_string(i) + " : \"{" + guid + "}" + parent + "\" {\n}\n";
    }
    return text;
  };
  {
    test::TextFileSystem files;
    // f2 to f6 hold three graphs each, all naming the next file, and f7 ends the chain with a
    // graph that has no parent.
    for (int k = 2; k < 7; ++k)
      files.Add("f" + std::to_string(k) + ".agr", objects(3, "f" + std::to_string(k + 1) + ".agr"));
    files.Add("f7.agr", "AnimSrcGraph {\n}\n");
    std::string log;
    RefPtr<BaseContainer> graph;
    log = test::CaptureLog([&] { graph = LoadText(objects(3, "f2.agr")); });
    ASSERT_TRUE(graph) << log;
    // One open for each of f2 to f7. If every graph read its parent for itself, the opens would
    // triple at each level: 3 + 9 + 27 + 81 + 243 + 729 = 1092.
    EXPECT_EQ(files.opens(), 6u);
    int depth = 0;
    for (BaseContainer* at = graph.Get(); at != nullptr; at = at->GetAncestor()) ++depth;
    // The loaded graph itself and one ancestor from each of the six files.
    EXPECT_EQ(depth, 7);
    EXPECT_EQ(CountOf(log, "ERROR"), 0u) << log;
  }
  {
    // A second file system in its own block, so that its open count starts at zero.
    test::TextFileSystem files;
    const std::string self = objects(7, "self.agr");
    files.Add("self.agr", self);
    std::string log;
    RefPtr<BaseContainer> graph;
    log = test::CaptureLog([&] { graph = LoadText(self); });
    ASSERT_TRUE(graph) << log;
    EXPECT_EQ(files.opens(), 1u);
    // The text loaded first has no path of its own, so its seven graphs may share one read of
    // self.agr. The seven graphs inside that file then name the file being read, and each is
    // refused with its own message.
    EXPECT_EQ(CountOf(log, "is its own ancestor"), 7u) << log;
  }
}

TEST_F(DefinitionClassesTest, AMissingOrCyclicParentIsOneErrorAndNoParent) {
  struct Case {
    const char* file;
    const char* message;
  };
  // Two of these cannot be opened and two lead back to themselves. In all four the graph itself
  // must still load.
  const Case kCases[] = {
      {"graph_missing_parent.agr", "Cannot open file"},
      {"graph_escaping_parent.agr", "Cannot open file"},
      {"graph_self.agr", "is its own ancestor"},
      {"graph_cycle_a.agr", "is its own ancestor"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    RefPtr<BaseContainer> graph;
    const std::string log = test::CaptureLog([&] { graph = LoadFixture(c.file); });
    ASSERT_TRUE(graph) << log;
    // Exactly one message: a refused parent must not be reported again at every level above it.
    EXPECT_EQ(CountOf(log, c.message), 1u) << log;
    EXPECT_NE(log.find("Load parent resource"), std::string::npos) << log;
    // The chain ends: at most the refused level is missing its parent.
    int depth = 0;
    for (BaseContainer* at = graph.Get(); at != nullptr; at = at->GetAncestor()) ++depth;
    // This walk would not end if a cycle had been linked up, so reaching this line is part of the
    // check. The bound is loose because the cases may be cut off at different levels.
    EXPECT_LE(depth, 3);
  }
}

TEST_F(DefinitionClassesTest, ParentNamesOutsideTheDataRootsAreNotOpened) {
  // An absolute name of a file that exists is still refused.
  const std::string absolute = test::TestDataDir() + "/animation/graph_parent.agr";
  RefPtr<BaseContainer> graph;
  const std::string log = test::CaptureLog(
      [&] { graph = LoadText("AnimSrcGraph : \"{00000000000000A7}" + absolute + "\" {\n}\n"); });
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->GetAncestor(), nullptr);
  // A refused name gives the same message as a file that is not there.
  EXPECT_EQ(CountOf(log, "Cannot open file"), 1u) << log;

  struct Case {
    const char* path;
    bool accepted;
  };
  // Dots inside a name are fine, as in "a..b.agr"; only a whole ".." step is refused. The "$data:"
  // prefix is allowed, but the path behind it follows the same rules. Backslashes do not hide a
  // step: "graphs\..\a" is refused even though it would end up inside the root. Absolute paths,
  // drive letters, network paths and the empty name are refused too.
  const Case kCases[] = {
      {"graphs/a.agr", true},
      {"$data:animation/a.agr", true},
      {"a..b.agr", true},
      {"../a.agr", false},
      {"graphs/../../a.agr", false},
      {"/etc/passwd", false},
      {"\\\\host\\a", false},
      {"C:\\a.agr", false},
      {"$data:../a.agr", false},
      {"graphs\\..\\a", false},
      {"", false},
  };
  // This calls the path check directly and opens nothing, so the accepted names need not exist.
  for (const Case& c : kCases) EXPECT_EQ(IsDataRelativePath(c.path), c.accepted) << c.path;
}

}  // namespace
}  // namespace tsr
