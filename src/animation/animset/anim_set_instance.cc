/*
 * Fills a flat table with one animation per template slot from the lines of an instance and its
 * parents. Build walks the parents depth first, so a later line, nearer to the instance, replaces
 * an earlier one in the same slot. Slots still empty then get the shared animation, and the
 * lookups read the finished table. animations_ holds the references that keep the raw pointers in
 * table_ valid, so the two must change together.
 */
#include "animation/animset/anim_set_instance.h"

#include <algorithm>

#include "animation/animset/anim_ref.h"
#include "animation/animset/anim_set_source_classes.h"
#include "animation/definitions/anim_resource_container_class.h"
#include "animation/messages/anim_compile_messages.h"
#include "animation/names/anim_system.h"
#include "reflection/variables/typed_variable.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

RefPtr<SharedItem> LoadFromManager(const ResourceName& name) {
  if (!name || GetResourceManager() == nullptr) return nullptr;
  return GetResourceManager()->LoadResource(name, 0);
}

uint32_t IndexOf(const BaseContainer& container, const char* variable, VariableType type) {
  return FindTypedVariable(container, variable, type);
}

// The line's own value of a slot part, else the part its object name gives.
const char* PartOf(const BaseContainer& line, const char* variable, const std::string& from_name) {
  const uint32_t index = IndexOf(line, variable, VariableType::kString);
  if (index != BaseClass::kNotFound && line.IsSet(index)) return line.GetString(index);
  return from_name.c_str();
}

}  // namespace

void AnimSetInstance::Build(const BaseContainer& source, const AnimSetTemplate& anim_set_template,
                            AnimCompileMessages& context) {
  // Only the address is kept, so the template must outlive this object; it must also be built
  // already, as its slot count sizes the table.
  template_ = &anim_set_template;
  animations_.assign(anim_set_template.GetSlotCount(), nullptr);
  std::vector<const BaseContainer*> visited;
  AddLines(source, context, 0, visited);
  held_.clear();
  AnimSystem* system = GetAnimSystem();
  Animation* empty = system ? system->GetSharedEmptyAnimation() : nullptr;
  table_.assign(animations_.size(), nullptr);
  for (size_t i = 0; i < animations_.size(); ++i) {
    // Without an animation system `empty` is null and so is the table entry, so GetAnimation can
    // answer null even inside the table.
    if (!animations_[i]) animations_[i] = RefPtr<Animation>(empty);
    table_[i] = animations_[i] ? &animations_[i]->GetData() : nullptr;
  }
}

void AnimSetInstance::AddLines(const BaseContainer& source, AnimCompileMessages& context,
                               uint32_t depth, std::vector<const BaseContainer*>& visited) {
  // Parents may name each other: each instance contributes once, down to a bounded depth.
  if (depth > kAnimMaxAncestorDepth ||
      std::find(visited.begin(), visited.end(), &source) != visited.end()) {
    return;
  }
  visited.push_back(&source);
  const uint32_t parents_index =
      IndexOf(source, "ParentTemplates", VariableType::kResourceNameArray);
  // Loading runs the resource manager: the arrays are walked as counted copies.
  std::vector<ResourceName> parents;
  if (parents_index != BaseClass::kNotFound) {
    if (const auto* names = source.GetArray<VariableType::kResourceNameArray>(parents_index)) {
      parents.assign(names->begin(), names->end());
    }
  }
  // If parents B and C both name D, lines are added in the order D, B, C, then the source; the
  // second visit to D returns at once.
  for (const ResourceName& name : parents) {
    RefPtr<SharedItem> parent = LoadFromManager(name);
    if (const auto* container = ItemCast<BaseContainer>(parent.Get())) {
      // If a parent were freed during the walk, a later one could get its address and be taken for
      // already visited.
      held_.push_back(parent);  // its address stays in `visited`
      AddLines(*container, context, depth + 1, visited);
    }
  }
  const uint32_t lines_index = IndexOf(source, "Lines", VariableType::kObjectArray);
  if (lines_index == BaseClass::kNotFound) return;
  std::vector<RefPtr<SharedItem>> lines;
  if (const auto* items = source.GetArray<VariableType::kObjectArray>(lines_index)) {
    lines.assign(items->begin(), items->end());
  }
  for (const RefPtr<SharedItem>& item : lines) {
    if (const auto* line = ItemCast<BaseContainer>(item.Get())) AddLine(*line, context);
  }
}

void AnimSetInstance::AddLine(const BaseContainer& line, AnimCompileMessages& context) {
  AnimRefParts from_name;
  // The pointers below may point into from_name, so it must live until the end of the function. If
  // the object name does not split, its parts stay empty.
  SplitAnimRef(ResourceName::GetPath(line.GetName()).c_str(), from_name);
  const char* group = PartOf(line, "Group", from_name.group);
  // A name with one dot gives an empty column text, not null, so it is looked up as a column with
  // the empty name.
  const char* column = PartOf(line, "Column", from_name.column);
  const char* animation = PartOf(line, "Animation", from_name.animation);
  const int64_t flat = template_->FlatIndex(template_->FindAnimation(group, column, animation));
  if (flat < 0) {
    context.WarningF("Anim set line %s.%s.%s names no slot of the template", group, column,
                     animation);
    return;
  }
  const uint32_t resource_index = IndexOf(line, "Resource", VariableType::kResourceName);
  if (resource_index == BaseClass::kNotFound) return;
  const ResourceName* resource = line.GetResourceName(resource_index);
  RefPtr<SharedItem> loaded = resource ? LoadFromManager(*resource) : nullptr;
  // An empty name, a failed load or an item that is no Animation stores null over any inherited
  // animation; Build then puts the shared empty one there.
  animations_[flat] = RefPtr<Animation>(ItemCast<Animation>(loaded.Get()));
}

AnimData* AnimSetInstance::GetAnimationById(int32_t reference) const {
  if (template_ == nullptr) return nullptr;
  // The -1 for a reference outside the template becomes 4294967295 as uint32_t, which is past the
  // table, so the answer is null.
  return GetAnimation(static_cast<uint32_t>(template_->FlatIndex(reference)));
}

AnimData* AnimSetInstance::GetAnimation(uint32_t flat_index) const {
  return flat_index < table_.size() ? table_[flat_index] : nullptr;
}

}  // namespace tsr
