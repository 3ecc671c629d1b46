/*
 * Fills a compiled control template with the variables, commands and IK chains of a source
 * template. BuildCompiledControlTemplate empties those lists first, so the result does not mix
 * with an earlier build, and a null source leaves them empty and counts as success. A wrong class
 * or too many variables stops it with an error before anything is read from the lists concerned.
 */
#include "animation/compile/control_template_build.h"

#include <algorithm>

#include "animation/compile/anim_compile_context.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/names/anim_system.h"
#include "reflection/variables/typed_variable.h"

namespace tsr {
namespace {

const GenericArray<RefPtr<SharedItem>>* ItemsOf(const BaseContainer& source, uint32_t index) {
  // Guards the array read against an index the class does not have; the caller then skips that
  // list.
  if (index >= source.GetClass()->GetVariableCount()) return nullptr;
  return source.GetArray<VariableType::kObjectArray>(index);
}

int32_t NameIdOf(const SharedItem& item) {
  const auto* container = ItemCast<BaseContainer>(&item);
  if (container == nullptr) return kNoNameId;
  const DynStringBase& name = ResourceName::GetPath(container->GetName());
  return AnimSystem::NameIdN(name.c_str(), name.Length());
}

}  // namespace

bool BuildCompiledControlTemplate(const BaseContainer* source, CompiledControlTemplate& out,
                                  AnimCompileContext& context) {
  out.variables.clear();
  out.variablesByName.clear();
  out.commands.clear();
  out.commandsByName.clear();
  out.ikChains.clear();
  if (source == nullptr) return true;
  if (!HasClassOf<AnimSrcGCTClass>(*source)) {
    context.ErrorF("The control template is not of class AnimSrcGCT");
    return false;
  }
  if (const auto* variables = ItemsOf(*source, AnimSrcGCTClass::variables_index)) {
    if (variables->Count() > kAnimMaxVariables) {
      context.ErrorF("Too many variables (%u, at most %u)", variables->Count(), kAnimMaxVariables);
      return false;
    }
    for (const RefPtr<SharedItem>& item : *variables) {
      const auto* variable = ItemCast<AnimSrcGCTVar>(item.Get());
      if (variable == nullptr) continue;
      AnimVariableInfo info;
      variable->FillVariableInfo(info);
      // Only the name id and kind go through AddVariable, so the full info is written over the
      // entry at the index it returns.
      const uint32_t index = out.AddVariable(info.nameId, info.kind);
      out.variables[index] = info;
    }
  }
  if (const auto* commands = ItemsOf(*source, AnimSrcGCTClass::commands_index)) {
    // The list has no cap: its names are sorted once, as one at a time into a sorted list
    // each could move all those before it. Equal names keep their order: the first is found.
    for (const RefPtr<SharedItem>& item : *commands) {
      if (!item) continue;
      const int32_t name_id = NameIdOf(*item);
      // The size before the append is the index the command is about to get. Name ids 9, 4, 9 give
      // the pairs (9,0), (4,1), (9,2), sorted below to (4,1), (9,0), (9,2).
      out.commandsByName.push_back({name_id, static_cast<uint32_t>(out.commands.size())});
      out.commands.push_back({name_id});
    }
    std::stable_sort(
        out.commandsByName.begin(), out.commandsByName.end(),
        [](const AnimNameIndex& a, const AnimNameIndex& b) { return a.nameId < b.nameId; });
  }
  if (const auto* chains = ItemsOf(*source, AnimSrcGCTClass::ik_chains_index)) {
    for (const RefPtr<SharedItem>& item : *chains) {
      if (item) out.ikChains.push_back({NameIdOf(*item)});
    }
  }
  return true;
}

}  // namespace tsr
