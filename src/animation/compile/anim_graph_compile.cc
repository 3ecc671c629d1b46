/*
 * Compiles a source graph and the files it lists into a runtime graph, in passes that depend on
 * each other. CompileAnimGraph prepares the control template and table functions, gathers the node
 * definitions into one list, creates and names a runtime node for each, compiles them, and then
 * walks their links for cycles. The Definition list ties the passes together: it keeps the sources
 * alive and pairs each with its runtime node. Most failures are only reported to the context and
 * the work goes on, so that one run shows many errors; the growth of the error count decides the
 * result.
 */
#include "animation/compile/anim_graph_compile.h"

#include <vector>

#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_expression_table_compile.h"
#include "animation/compile/control_template_build.h"
#include "animation/definitions/anim_src_node.h"
#include "animation/definitions/graph_classes.h"
#include "animation/expr/anim_context_functions.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "reflection/variables/typed_variable.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

const char* NameOf(const BaseContainer& container) {
  return ResourceName::GetPath(container.GetName()).c_str();
}

// Null when the container has no object array of that name. Callers treat this like an empty list,
// so a file without sheets adds no nodes and no error.
const GenericArray<RefPtr<SharedItem>>* ObjectsOf(const BaseContainer& container,
                                                  const char* variable) {
  const uint32_t index = FindTypedVariable(container, variable, VariableType::kObjectArray);
  if (index == BaseClass::kNotFound) return nullptr;
  return container.GetArray<VariableType::kObjectArray>(index);
}

RefPtr<BaseContainer> LoadFromManager(const ResourceName& name) {
  if (GetResourceManager() == nullptr) return nullptr;
  RefPtr<SharedItem> loaded = GetResourceManager()->LoadResource(name, 0);
  return RefPtr<BaseContainer>(ItemCast<BaseContainer>(loaded.Get()));
}

// `node` is a plain pointer to the object `holder` keeps, needed because the file it came from is
// released after its turn in the collecting loop. `runtime` stays null when creation failed, and
// the later passes skip such an entry.
struct Definition {
  RefPtr<BaseContainer> holder;  // keeps the definition alive through its compile
  AnimSrcNode* node;
  AnimNode* runtime = nullptr;
};

// Gathers the node definitions of the graph files; false when there are too many.
bool CollectDefinitions(const BaseContainer& graph, const AnimGraphFileLoader& load_file,
                        AnimCompileContext& context, std::vector<Definition>& out) {
  const GenericArray<ResourceName>* listed =
      graph.GetArray<VariableType::kResourceNameArray>(AnimSrcGraphClass::graph_files_index);
  if (listed == nullptr) return true;
  // The loader runs outside code: the list is walked as a copy.
  const std::vector<ResourceName> files(listed->begin(), listed->end());
  for (const ResourceName& name : files) {
    RefPtr<BaseContainer> file = load_file ? load_file(name) : LoadFromManager(name);
    // The remaining files are still read. The error counted here is enough to make
    // CompileAnimGraph return false.
    if (!file) {
      context.SetCurrentNodeName("");
      context.ErrorF("Cannot load graph file %s", ResourceName::GetPath(name).c_str());
      continue;
    }
    const auto* sheets = ObjectsOf(*file, "Sheets");
    for (uint32_t s = 0; sheets != nullptr && s < sheets->Count(); ++s) {
      const auto* sheet = ItemCast<BaseContainer>((*sheets)[s].Get());
      const auto* nodes = sheet ? ObjectsOf(*sheet, "Nodes") : nullptr;
      for (uint32_t n = 0; nodes != nullptr && n < nodes->Count(); ++n) {
        auto* container = ItemCast<BaseContainer>((*nodes)[n].Get());
        if (container == nullptr) continue;
        auto* node = ItemCast<AnimSrcNode>(container);
        if (node == nullptr) {
          context.SetCurrentNodeName(NameOf(*container));
          context.ErrorF("Node %s is of no node class", NameOf(*container));
          continue;
        }
        // Tested before the append, so exactly kAnimMaxGraphNodes definitions are accepted. One
        // more ends the whole compile before a runtime node is made.
        if (out.size() == kAnimMaxGraphNodes) {
          context.SetCurrentNodeName("");
          context.ErrorF("Too many nodes (more than %u)", kAnimMaxGraphNodes);
          return false;
        }
        out.push_back({RefPtr<BaseContainer>(container), node});
      }
    }
  }
  return true;
}

// The runtime index a link text stands for, by the rule of ResolveNodeLink but silent.
int32_t LinkTarget(const AnimCompiledGraph& graph, const char* name) {
  // Must stay in step with ResolveNodeLink, or the cycle walk would follow other links than the
  // runtime does. Unset and unknown links lead to the default node and can close a cycle too.
  const int32_t index = name && name[0] ? graph.FindNodeByName(name) : -1;
  return index == -1 ? AnimCompiledGraph::DefaultLink().runtimeIndex : index;
}

// Reports every node at which a walk along links returns to a node still being walked.
void RefuseCycles(const std::vector<Definition>& definitions, AnimCompiledGraph& graph,
                  AnimCompileContext& context) {
  const size_t count = graph.GetNodeCount();
  // Maps a runtime index back to its definition. An entry left null has no links to follow, and
  // the walk treats it as a leaf.
  std::vector<const Definition*> by_index(count, nullptr);
  for (const Definition& definition : definitions) {
    if (definition.runtime) by_index[definition.runtime->runtimeIndex] = &definition;
  }
  // kOnPath marks the nodes on the current path, kDone those whose links are all followed. A
  // finished node is not entered again, so shared children are walked once and are not mistaken
  // for cycles.
  enum : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<uint8_t> state(count, kUnseen);
  struct Frame {
    int32_t index;
    uint32_t next_child;
  };
  std::vector<Frame> path;  // explicit, so a long chain of links cannot exhaust the stack
  // Each index serves as a root unless an earlier walk reached it, so cycles in parts that nothing
  // else links to are found as well.
  for (size_t root = 0; root < count; ++root) {
    if (state[root] != kUnseen) continue;
    path.push_back({static_cast<int32_t>(root), 0});
    state[root] = kOnPath;
    while (!path.empty()) {
      Frame& frame = path.back();
      const Definition* definition = by_index[frame.index];
      if (definition == nullptr || frame.next_child >= definition->node->GetChildCount()) {
        state[frame.index] = kDone;
        path.pop_back();
        continue;
      }
      // The counter moves on before the push_back below, which can move the frames and invalidate
      // `frame`. When the child is finished, the walk resumes at the next link.
      const int32_t child = LinkTarget(graph, definition->node->GetChild(frame.next_child++));
      if (child < 0 || static_cast<size_t>(child) >= count) continue;
      // With links 0 to 1, 1 to 2 and 2 to 0, the walk from 0 has all three on its path when it
      // follows the last link, and reports node 2 at node 0. A node linking to itself is caught
      // the same way.
      if (state[child] == kOnPath) {
        const char* name = NameOf(*by_index[frame.index]->node);
        context.SetCurrentNodeName(name);
        context.ErrorF("Node %s links back into its own chain of parents (at %s)", name,
                       by_index[child] ? NameOf(*by_index[child]->node) : "?");
      } else if (state[child] == kUnseen) {
        state[child] = kOnPath;
        path.push_back({child, 0});
      }
    }
  }
}

// The functions of the graph's expression table, before any node's expression may call them.
void CompileExpressionTable(const BaseContainer& graph, const AnimGraphFileLoader& load_file,
                            AnimCompileContext& context) {
  const ResourceName* name = graph.GetResourceName(AnimSrcGraphClass::anim_expression_table_index);
  if (name == nullptr || ResourceName::GetPath(*name).c_str()[0] == '\0') return;
  RefPtr<BaseContainer> table = load_file ? load_file(*name) : LoadFromManager(*name);
  context.SetCurrentNodeName("");
  if (!table) {
    context.ErrorF("Cannot load expression table %s", ResourceName::GetPath(*name).c_str());
    return;
  }
  CompileAnimExpressionTable(*table, context);
}

}  // namespace

bool CompileAnimGraph(const BaseContainer& graph, AnimCompiledGraph& out,
                      AnimCompileContext& context, const AnimSetTemplate* anim_set_template,
                      const AnimGraphFileLoader& load_file) {
  // Expressions of the graph's nodes may call them.
  RegisterAnimContextFunctions();
  // The context may already hold errors from earlier use; only those added from here on make this
  // compile fail.
  const int32_t errors_before = context.errorCount;
  // Set before the passes below, since node creation, expression compiles and link lookups all
  // reach the graph through the context.
  context.graph = &out;
  out.animSetTemplate = anim_set_template;
  if (graph.GetClass() == nullptr || !graph.GetClass()->IsA(AnimSrcGraphClass::kClassHash)) {
    context.ErrorF("Not an animation graph");
    return false;
  }
  context.SetCurrentNodeName("");
  BuildCompiledControlTemplate(graph.GetObject(AnimSrcGraphClass::control_template_index),
                               out.controlTemplate, context);

  CompileExpressionTable(graph, load_file, context);

  std::vector<Definition> definitions;
  if (!CollectDefinitions(graph, load_file, context, definitions)) return false;
  for (Definition& definition : definitions) {
    context.SetCurrentNodeName(NameOf(*definition.node));
    definition.runtime = context.CreateRuntimeNode(*definition.node);
    const auto* node_class = ItemCast<AnimSrcNodeClass>(definition.node->GetClass());
    if (definition.runtime != nullptr && node_class != nullptr &&
        node_class->GetRequiredParentClass(nullptr)) {
      // CompileNode sets the same name under the same condition, but that would come too late for
      // a link from a node compiled earlier.
      out.SetNodeNameId(static_cast<uint32_t>(definition.runtime->runtimeIndex),
                        AnimSystem::NameId(NameOf(*definition.node)));
    }
  }
  for (Definition& definition : definitions) {
    if (definition.runtime == nullptr) continue;
    context.SetCurrentNodeName(NameOf(*definition.node));
    context.CompileNode(*definition.node, definition.runtime);
  }
  RefuseCycles(definitions, out, context);

  const ResourceName* run_node = graph.GetResourceName(AnimSrcGraphClass::default_run_node_index);
  const char* run_name = run_node ? ResourceName::GetPath(*run_node).c_str() : "";
  if (run_name[0] != '\0') {
    out.defaultRunNode = out.FindNodeByName(run_name);
    if (out.defaultRunNode == -1) {
      context.SetCurrentNodeName("");
      context.ErrorF("Default run node %s not found", run_name);
    }
  }
  return context.errorCount == errors_before;
}

}  // namespace tsr
