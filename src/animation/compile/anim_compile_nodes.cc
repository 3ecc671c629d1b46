// The node half of the compile context: runtime nodes of definitions, their compile, links
// between nodes and source ids.
#include <cstdint>

#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/definitions/anim_src_node.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "reflection/variables/typed_variable.h"

namespace tsr {
namespace {

const char* DefinitionName(const AnimSrcNode& definition) {
  return ResourceName::GetPath(definition.GetName()).c_str();
}

// The tags are cleared ahead of the early returns, so a definition with no tag list, or a short
// one, leaves no old ids in the node.
void InternTags(const AnimSrcNode& definition, AnimNode& node, AnimCompileContext& context) {
  ClearNodeTags(node);
  if (!HasClassOf<AnimSrcNodeClass>(definition)) return;
  const GenericArray<DynStringBase>* tags =
      definition.GetArray<VariableType::kStringArray>(AnimSrcNodeClass::tags_index);
  if (tags == nullptr) return;
  for (uint32_t i = 0; i < tags->Count(); ++i) {
    // Slots 0 to kAnimNodeTagCount - 1 are taken by now. The surplus tags are dropped with a
    // single warning, and the node still compiles.
    if (i == kAnimNodeTagCount) {
      context.AddWarning("Too many tags");
      return;
    }
    node.tags[i] = AnimSystem::NameId((*tags)[i].c_str());
  }
}

}  // namespace

AnimNode* AnimCompileContext::CreateRuntimeNode(AnimSrcNode& definition) {
  AnimNode* node = graph ? definition.CreateRuntimeNode(graph->GetNodeAllocator(), *this) : nullptr;
  if (node == nullptr) {
    SetCurrentNodeName("");
    ErrorF("Cannot create animation node %s.", DefinitionName(definition));
    return nullptr;
  }
  const int32_t index = graph->AddNode(node);
  // The invalid bit stays until CompileNode rewrites the status, so a node that was created but
  // not compiled does not pass for a good one.
  definition.status = static_cast<uint32_t>(index) | kAnimNodeStatusInvalid;
  return node;
}

bool AnimCompileContext::CompileNode(AnimSrcNode& definition, AnimNode* node) {
  const auto* node_class = ItemCast<AnimSrcNodeClass>(definition.GetClass());
  if (graph != nullptr && node->runtimeIndex != -1 && node_class != nullptr &&
      node_class->GetRequiredParentClass(nullptr)) {
    graph->SetNodeNameId(static_cast<uint32_t>(node->runtimeIndex),
                         AnimSystem::NameId(DefinitionName(definition)));
  }
  InternTags(definition, *node, *this);
  // The context counts over all nodes, so only the growth during this Compile belongs to this
  // node: warnings going from 3 to 5 set its warnings bit.
  const int32_t errors_before = errorCount;
  const int32_t warnings_before = warningCount;
  const bool ok = definition.Compile(node, *this);
  // The word is replaced whole, which drops the invalid bit of CreateRuntimeNode on success. The
  // mask keeps an index of -1 from setting the flag bits.
  definition.status = (warningCount > warnings_before ? kAnimNodeStatusWarnings : 0) |
                      (ok ? 0 : kAnimNodeStatusInvalid) |
                      (static_cast<uint32_t>(node->runtimeIndex) & kAnimNodeStatusIndexMask);
  // CompileAnimGraph ignores the returned bool and judges by errorCount, so a failure that
  // reported nothing must still add an error.
  if (!ok && errorCount == errors_before) AddError("Node is invalid.");
  return ok;
}

void ResolveNodeLink(int32_t& out, const char* name, AnimCompileContext& context) {
  if (name == nullptr || name[0] == '\0') {
    out = AnimCompiledGraph::DefaultLink().runtimeIndex;
    context.WarningF("Link to child node is unset");
    return;
  }
  const int32_t index = context.graph ? context.graph->FindNodeByName(name) : -1;
  if (index == -1) {
    out = AnimCompiledGraph::DefaultLink().runtimeIndex;
    context.WarningF("Link to unknown node %s", name);
    return;
  }
  out = index;
}

bool ResolveSourceId(int32_t& out, const char* id, AnimCompileContext& context,
                     const AnimSetTemplate* anim_set_template) {
  // Set first, so that an empty id, a null template and a failed lookup all end in the same error
  // below.
  out = -1;
  if (id != nullptr && id[0] != '\0' && anim_set_template != nullptr) {
    out = anim_set_template->FindAnimationByPath(id);
  }
  if (out != -1) return true;
  context.ErrorF("Invalid source id %s", id ? id : "");
  return false;
}

}  // namespace tsr
