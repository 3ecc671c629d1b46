// The graph compile: two graph files become runtime nodes whose links and sources resolve; the
// node compile's status words, tags and messages; links that form cycles; the control template.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "animation/anim_definition_world.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/compile/test_node_classes.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/definitions/graph_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"

namespace tsr {
namespace {

using test::TestNodeClass;
using test::TestRuntimeNode;

// The fixture joins a definition world, the two test node classes, a built anim-set template and
// one compiled graph with its context. A test gives graph text or a fixture to CompileAnimGraph,
// which asks the loader from Files() for each graph file. It then reads the runtime side through
// Node(), the definitions through Definition() and the reports through Messages().
class GraphCompileTest : public ::testing::Test {
 protected:
  // The tests compare whole message texts, so the context must keep them and not just count them.
  GraphCompileTest() { context_.keepMessages = 1; }

  // Graph files by path: the fixtures, or texts a test gives.
  AnimGraphFileLoader Files(std::map<std::string, std::string> texts = {}) {
    // The map is captured by value because the loader is used after the parameter is gone.
    // Capturing `this` ties the loader to the fixture, whose world_ and loaded_ it uses. A path in
    // neither the texts nor the two fixtures gives a null file.
    return [this, texts](const ResourceName& name) -> RefPtr<BaseContainer> {
      const std::string path = ResourceName::GetPath(name).c_str();
      auto found = texts.find(path);
      RefPtr<BaseContainer> file;
      if (found != texts.end()) {
        file = world_.LoadText(found->second);
      } else if (path == "graphs/main.agf") {
        file = world_.LoadFixture("graph_main.agf");
      } else if (path == "graphs/moves.agf") {
        file = world_.LoadFixture("graph_moves.agf");
      }
      // This extra reference keeps the definitions alive after the compile, so that Definition()
      // can still read the status words written into them.
      if (file) loaded_.push_back(file);
      return file;
    };
  }

  // A graph of one file whose one sheet holds `nodes` (container text).
  bool CompileNodes(const std::string& nodes) { return CompileNodes(nodes, compiled_, context_); }
  // A test that compiles several graphs passes its own graph and context here, so that indices and
  // messages start afresh. The anim-set template and loaded_ are still the fixture's.
  bool CompileNodes(const std::string& nodes, AnimCompiledGraph& compiled,
                    AnimCompileContext& context) {
    RefPtr<BaseContainer> graph = world_.LoadText(
        "AnimSrcGraph {\n GraphFilesResourceNames {\n  \"{00000000000000E9}graphs/t.agf\"\n "
        "}\n}\n");
    const std::string file =
        "AnimSrcGraphFile {\n Sheets {\n  AnimSrcGraphSheet S {\n   Nodes {\n" + nodes +
        "   }\n  }\n }\n}\n";
    return CompileAnimGraph(*graph, compiled, context, &template_, Files({{"graphs/t.agf", file}}));
  }

  // The definition of that name in the files the compiles loaded.
  AnimSrcNode* Definition(const char* name) {
    // Files are searched in the order they were loaded and the first match wins. After several
    // compiles that reuse a node name, this finds the oldest definition. The pointer returned is a
    // plain one, good only while something still holds the file.
    for (const RefPtr<BaseContainer>& file : loaded_) {
      // Sheets and nodes are both read by position: array 0 of a file is its sheets, array 0 of a
      // sheet its nodes. A variable declared ahead of either would break this lookup.
      const auto* sheets = file->GetArray<VariableType::kObjectArray>(0);
      for (uint32_t s = 0; sheets && s < sheets->Count(); ++s) {
        const auto* nodes =
            ItemCast<BaseContainer>((*sheets)[s].Get())->GetArray<VariableType::kObjectArray>(0);
        for (uint32_t n = 0; nodes && n < nodes->Count(); ++n) {
          auto* node = ItemCast<AnimSrcNode>((*nodes)[n].Get());
          if (node && ResourceName::GetPath(node->GetName()) == name) return node;
        }
      }
    }
    return nullptr;
  }

  TestRuntimeNode* Node(const char* name) {
    // The cast is unchecked, so this may only be used for graphs whose nodes are TestBlend or
    // TestLeaf.
    return static_cast<TestRuntimeNode*>(compiled_.GetNode(compiled_.FindNodeByName(name)));
  }

  // Each message becomes "location: text" on a line of its own. A message without a location
  // therefore starts with ": ", as several expected strings below do.
  std::string Messages(const std::vector<AnimCompileMessage>& list) {
    std::string text;
    for (const AnimCompileMessage& m : list) {
      text += std::string(m.location.c_str()) + ": " + m.message.c_str() + "\n";
    }
    return text;
  }

  test::AnimDefinitionWorld world_;
  // The initializer reads the registry out of world_, so this member has to stay declared after
  // it.
  test::TestNodeClasses node_classes_{world_.walk().registry()};
  // After the classes: their containers go first.
  std::vector<RefPtr<BaseContainer>> loaded_;
  AnimSetTemplate template_;
  AnimCompiledGraph compiled_;
  AnimCompileContext context_{&compiled_};

  void SetUp() override {
    // The template is built with the same context the tests compile with. Any message from this
    // build would land in front of those the tests compare exactly.
    ASSERT_TRUE(template_.Build(*world_.LoadFixture("graph_template.ast"), context_));
  }
};

TEST_F(GraphCompileTest, AGraphOfTwoFilesCompilesIntoLinkedNodesWithSources) {
  RefPtr<BaseContainer> graph = world_.LoadFixture("graph_two_files.agr");
  ASSERT_TRUE(graph);
  ASSERT_TRUE(CompileAnimGraph(*graph, compiled_, context_, &template_, Files()))
      << Messages(context_.errors) << Messages(context_.warnings);
  EXPECT_EQ(context_.warningCount, 0) << Messages(context_.warnings);

  ASSERT_EQ(compiled_.GetNodeCount(), 3u);
  TestRuntimeNode* root = Node("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->runtimeIndex, 0);
  EXPECT_EQ(compiled_.defaultRunNode, 0);
  // Walk lives in the second file: a link forward across files.
  EXPECT_EQ(root->children[0], compiled_.FindNodeByName("Walk"));
  EXPECT_EQ(root->children[1], compiled_.FindNodeByName("Idle"));
  // Root has index 0 and Walk, from the second file, index 2, which leaves 1 for Idle. Root is
  // compiled before Walk, so the link resolves only if Walk can already be found by name at that
  // time.
  EXPECT_EQ(root->children[0], 2);
  EXPECT_EQ(root->tags[0], AnimSystem::FindNameId("Locomotion"));
  EXPECT_EQ(root->tags[1], AnimSystem::FindNameId("Ground"));
  EXPECT_EQ(root->tags[2], -1);
  // Groups Idle (0), Walk (1); Walk's animations bwd, fwd.
  EXPECT_EQ(Node("Walk")->source, 1 | 0 << 16 | kAnimRefColumnGiven | 1 << 24);
  // Idle's reference is to group 0 and nothing more, so the whole word is 0. Walk's word above
  // holds a 1 for the second group, a 1 for the second animation in it, a 0 at bit 16 and the
  // flag.
  EXPECT_EQ(Node("Idle")->source, 0);

  const CompiledControlTemplate& controls = compiled_.controlTemplate;
  ASSERT_EQ(controls.variables.size(), 3u);
  EXPECT_EQ(controls.variables[0].nameId, AnimSystem::FindNameId("Speed"));
  // The defaults are stored as raw 32-bit words. A float variable keeps its bit pattern here,
  // while the limit on the next line is a plain integer.
  EXPECT_EQ(controls.variables[0].defaultValue, 0x3FC00000u);  // 1.5f
  EXPECT_EQ(controls.variables[1].maxValue, 5u);
  EXPECT_EQ(controls.variables[2].kind, kAnimVariableBool);
  EXPECT_EQ(controls.FindVariable(AnimSystem::FindNameId("Armed")), 2);
  EXPECT_EQ(controls.FindCommand(AnimSystem::FindNameId("Crouch")), 1);
  ASSERT_EQ(controls.ikChains.size(), 1u);
  EXPECT_EQ(controls.ikChains[0].nameId, AnimSystem::FindNameId("LeftArm"));
}

// The definitions must outlive their file's own references. The first node compiled drops the
// sheets and the fixture's references, and the two nodes after it must still compile correctly.
TEST_F(GraphCompileTest, ANodeThatEmptiesItsFileWhileCompilingLeavesTheRestToCompile) {
  int compiles = 0;
  test::TestNode::on_compile = [&](test::TestNode&) {
    // The counter goes up on every call but only the first call clears anything, so it ends at the
    // number of nodes compiled, 3.
    if (compiles++ > 0) return;
    // Every sheet goes, and with it the file's references to the definitions.
    for (const RefPtr<BaseContainer>& file : loaded_) {
      file->GetWritableArray<VariableType::kObjectArray>(0)->Clear();
    }
    // This comes after the loop because the loop walks the same vector. The sheets go first, while
    // loaded_ still holds their files.
    loaded_.clear();
  };
  RefPtr<BaseContainer> graph = world_.LoadFixture("graph_two_files.agr");
  const bool compiled = CompileAnimGraph(*graph, compiled_, context_, &template_, Files());
  // The hook is static and its lambda refers to the local counter. Left in place, it would be
  // called by later tests after that counter is gone.
  test::TestNode::on_compile = nullptr;
  EXPECT_TRUE(compiled) << Messages(context_.errors);
  EXPECT_EQ(compiles, 3);
  // Only the compiled graph can be checked from here on, since Definition() has no files left to
  // search.
  EXPECT_EQ(Node("Root")->children[0], compiled_.FindNodeByName("Walk"));
  EXPECT_EQ(Node("Walk")->source, 1 | 0 << 16 | kAnimRefColumnGiven | 1 << 24);
}

TEST_F(GraphCompileTest, StatusWordsAndMessagesOfOneNodeCompile) {
  ASSERT_FALSE(CompileNodes(
      "    TestLeaf Four {\n     Tags {\n      \"a\" \"b\" \"c\" \"d\"\n     }\n    }\n"
      "    TestLeaf Five {\n     Tags {\n      \"a\" \"b\" \"c\" \"d\" \"e\"\n     }\n    }\n"
      "    TestLeaf Warns {\n     Mode 3\n    }\n"
      "    TestLeaf OwnError {\n     Mode 1\n    }\n"
      "    TestLeaf Silent {\n     Mode 2\n    }\n"
      "    TestLeaf Unmade {\n     Mode 4\n    }\n"
      "    TestLeaf BadSource {\n     Source \"bad\"\n    }\n"));
  // Four tags fit, so Four passes without a word and Five loses only its last. Warnings alone
  // would not fail the compile; the errors below do.
  EXPECT_EQ(Messages(context_.warnings),
            "Five: Too many tags\n"
            "Warns: Careful\n");
  // Unmade stands sixth in the text but its error comes first, because the runtime nodes are all
  // created before the first one is compiled. A node that fails with its own message, such as
  // OwnError, gets no second one. Silent fails without a message, so the compile adds the general
  // text.
  EXPECT_EQ(Messages(context_.errors),
            ": Cannot create animation node Unmade.\n"
            "OwnError: Own error\n"
            "Silent: Node is invalid.\n"
            "BadSource: Invalid source id bad\n");

  struct Case {
    const char* name;
    uint32_t flags;  // status bits besides the runtime index
  };
  // Unmade is left out because it has no runtime node to take an index from; its status is checked
  // after the loop.
  const Case kCases[] = {
      {"Four", 0},
      {"Five", 0},  // the tag warning comes before the node's own compile
      {"Warns", kAnimNodeStatusWarnings},
      {"OwnError", kAnimNodeStatusInvalid},
      {"Silent", kAnimNodeStatusInvalid},
      {"BadSource", kAnimNodeStatusInvalid},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestRuntimeNode* node = Node(c.name);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(Definition(c.name), nullptr);
    // The status word is the runtime index with flag bits added. Warns, the third node made,
    // should hold 2 | kAnimNodeStatusWarnings.
    EXPECT_EQ(Definition(c.name)->status, static_cast<uint32_t>(node->runtimeIndex) | c.flags);
  }
  EXPECT_EQ(Node("Five")->tags[3], AnimSystem::FindNameId("d"));
  // With no runtime node there is no index to add, so the word is the flag alone.
  EXPECT_EQ(Definition("Unmade")->status, kAnimNodeStatusInvalid);
  // A new TestRuntimeNode starts with source -2, so -1 shows that the failed lookup wrote its
  // result and did not just leave the field alone.
  EXPECT_EQ(Node("BadSource")->source, -1);
  EXPECT_EQ(compiled_.GetNodeCount(), 6u);  // Unmade has none
}

TEST_F(GraphCompileTest, BadAndCyclicLinksAreRefusedNamingTheNode) {
  struct Case {
    const char* nodes;
    bool compiles;
    const char* warning;
    const char* error;
  };
  // A link that is unset or names no node gets a warning and falls back to index 0, so the order
  // of the nodes decides the outcome. With Idle at 0 the fallback ends in a leaf and the compile
  // succeeds. With Root at 0, its missing Child2 makes Root its own child. In the last case the
  // walk goes from A to B, passes the leaf C, and then meets A again while A is still in the
  // chain, so B is named.
  const Case kCases[] = {
      // A leaf first: bad links point at it and form no cycle.
      {"    TestLeaf Idle {\n    }\n    TestBlend Root {\n     Child \"Idle\"\n    }\n", true,
       "Root: Link to child node is unset\n", ""},
      {"    TestLeaf Idle {\n    }\n    TestBlend Root {\n     Child \"Idle\"\n     Child2 "
       "\"Nope\"\n    }\n",
       true, "Root: Link to unknown node Nope\n", ""},
      // The root first: an unset link points back at it.
      {"    TestBlend Root {\n     Child \"Idle\"\n    }\n    TestLeaf Idle {\n    }\n", false,
       "Root: Link to child node is unset\n",
       "Root: Node Root links back into its own chain of parents (at Root)\n"},
      // Valid names forming a cycle.
      {"    TestBlend A {\n     Child \"B\"\n     Child2 \"C\"\n    }\n"
       "    TestBlend B {\n     Child \"C\"\n     Child2 \"A\"\n    }\n    TestLeaf C {\n    }\n",
       false, "", "B: Node B links back into its own chain of parents (at A)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nodes);
    // Each case needs a new graph and context, or nodes and messages of the case before would be
    // counted again.
    AnimCompiledGraph compiled;
    AnimCompileContext context(&compiled);
    context.keepMessages = 1;
    EXPECT_EQ(CompileNodes(c.nodes, compiled, context), c.compiles);
    EXPECT_EQ(Messages(context.warnings), c.warning);
    EXPECT_EQ(Messages(context.errors), c.error);
  }
}

TEST_F(GraphCompileTest, ATemplateOfMoreVariablesThanAnIndexByteIsAnError) {
  RefPtr<BaseContainer> controls = world_.New("AnimSrcGCT");
  auto* variables =
      controls->GetWritableArray<VariableType::kObjectArray>(AnimSrcGCTClass::variables_index);
  // The bound is inclusive on purpose: i runs from 0 to 255, which makes 256 variables, one more
  // than allowed. Each has its own name, so only the count can be at fault.
  for (uint32_t i = 0; i <= kAnimMaxVariables; ++i) {
    variables->Push(RefPtr<SharedItem>(
        world_.New("AnimSrcGCTVarInt", ("v" + std::to_string(i)).c_str()).Get()));
  }
  RefPtr<BaseContainer> graph = world_.New("AnimSrcGraph");
  *graph->GetWritableValue<VariableType::kObject>(AnimSrcGraphClass::control_template_index) =
      RefPtr<SharedItem>(controls.Get());
  // The graph names no files, so the control template is all that can fail.
  EXPECT_FALSE(CompileAnimGraph(*graph, compiled_, context_, &template_, Files()));
  EXPECT_EQ(Messages(context_.errors), ": Too many variables (256, at most 255)\n");
}

// Commands are found by name whatever the order their names were first pooled in; of two of one
// name, the first.
TEST_F(GraphCompileTest, CommandsAreFoundByNameInAnyOrder) {
  const char* kNames[] = {"Zeta", "Alpha", "Mid", "Alpha", "Beta"};
  // Pooled in another order than the template lists them.
  for (const char* name : {"Beta", "Mid", "Alpha", "Zeta"}) AnimSystem::NameId(name);
  std::string commands;
  for (const char* name : kNames)
    commands += "   AnimSrcGCTCmd " + std::string(name) + " {\n   }\n";
  RefPtr<BaseContainer> graph = world_.LoadText(
      "AnimSrcGraph {\n ControlTemplate AnimSrcGCT {\n  Commands {\n" + commands + "  }\n }\n}\n");
  ASSERT_TRUE(graph);
  ASSERT_TRUE(CompileAnimGraph(*graph, compiled_, context_, &template_, Files()))
      << Messages(context_.errors);
  const CompiledControlTemplate& controls = compiled_.controlTemplate;
  ASSERT_EQ(controls.commands.size(), 5u);
  // The indices are places in the template's list, where Alpha stands at 1 and 3. Gamma is not in
  // the list and gives -1.
  const struct {
    const char* name;
    int32_t index;
  } kCases[] = {{"Zeta", 0}, {"Alpha", 1}, {"Mid", 2}, {"Beta", 4}, {"Gamma", -1}};
  for (const auto& c : kCases) {
    EXPECT_EQ(controls.FindCommand(AnimSystem::FindNameId(c.name)), c.index) << c.name;
  }
  // The second Alpha keeps its place although no name lookup reaches it. Were it dropped, Beta
  // would move from 4 to 3.
  EXPECT_EQ(controls.commands[3].nameId, AnimSystem::FindNameId("Alpha"));
}

TEST_F(GraphCompileTest, AControlTemplateOfAnotherClassIsAnErrorNotARead) {
  // A file may give the object any class; a variable's floats are not the template's arrays.
  RefPtr<BaseContainer> graph = world_.LoadText(
      "AnimSrcGraph {\n ControlTemplate AnimSrcGCTVarFloat Speed {\n  MinValue 1.5\n"
      "  MaxValue 2\n }\n}\n");
  ASSERT_TRUE(graph);
  EXPECT_FALSE(CompileAnimGraph(*graph, compiled_, context_, &template_, Files()));
  EXPECT_EQ(Messages(context_.errors), ": The control template is not of class AnimSrcGCT\n");
  // The class is checked before anything is taken from the object, so the compiled template stays
  // empty.
  EXPECT_TRUE(compiled_.controlTemplate.variables.empty());
}

}  // namespace
}  // namespace tsr
