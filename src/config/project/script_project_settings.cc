#include "config/project/script_project_settings.h"

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "system/containers/generic_array.h"
#include "system/containers/string_hash_map.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

using ObjectArray = GenericArray<RefPtr<SharedItem>>;

// True when the container's class declares variable `index` with `type`: the
// process-wide indices fit only containers of the classes that made them.
bool Declares(const BaseContainer* container, uint32_t index, VariableType type) {
  const BaseClass* container_class = container->GetClass();
  return container_class != nullptr && index < container_class->GetVariableCount() &&
         container_class->GetVariable(index).type == type;
}

// The name an item is matched by: its path, the empty text when it has none.
const char* ItemName(const BaseContainer* item) {
  const char* path = ResourceName::GetPath(item->GetName()).data();
  return path != nullptr ? path : "";
}

// The container's own array of variable `index`. When it sets none yet but
// inherits one, the inherited entries are taken over first, so appending
// never hides what the container saw before.
template <VariableType kType>
typename ContainerValue<kType>::Type* OwnArray(BaseContainer* container, uint32_t index) {
  if (container->IsSetHere(index) || !container->IsSet(index)) {
    return container->GetWritableArray<kType>(index);
  }
  const auto inherited = *container->GetArray<kType>(index);
  auto* own = container->GetWritableArray<kType>(index);
  if (own != nullptr) *own = inherited;
  return own;
}

// Appends the later item's effective array of `index` to the earlier item's
// own one. The two may be one array (an item merged into itself through a
// source that inherits the first's objects): the entries are then copied
// before the array grows.
template <VariableType kType>
void AppendArray(BaseContainer* earlier, const BaseContainer* later, uint32_t index) {
  if (!Declares(earlier, index, kType) || !Declares(later, index, kType)) return;
  const auto* entries = later->GetArray<kType>(index);
  if (entries == nullptr || entries->IsEmpty()) return;
  auto* own = OwnArray<kType>(earlier, index);
  if (own == nullptr) return;
  if (own == entries) {
    const auto copy = *entries;
    for (const auto& entry : copy) own->Push(entry);
    return;
  }
  for (const auto& entry : *entries) own->Push(entry);
}

void MergeModule(BaseContainer* module, const BaseContainer* later) {
  AppendArray<VariableType::kResourceNameArray>(module, later, ScriptModulePathClass::paths_index);
  const uint32_t entry_point = ScriptModulePathClass::entry_point_index;
  if (!Declares(module, entry_point, VariableType::kString) ||
      !Declares(later, entry_point, VariableType::kString)) {
    return;
  }
  const void* value = later->FindValueInherited(entry_point);
  if (value == nullptr) return;
  auto* own = module->GetWritableValue<VariableType::kString>(entry_point);
  if (own != nullptr) *own = *static_cast<const DynStringBase*>(value);
}

void MergeConfiguration(BaseContainer* configuration, const BaseContainer* later) {
  AppendArray<VariableType::kStringArray>(configuration, later,
                                          ScriptConfigurationClass::defines_index);
}

// The first source's own array of `index`, with its items indexed by name
// (the first of equal names only), merged with each later source's items.
class NamedItemMerge {
 public:
  NamedItemMerge(BaseContainer* first, uint32_t index) : index_(index) {
    if (!Declares(first, index, VariableType::kObjectArray)) return;
    if (!first->IsSetHere(index) && first->IsSet(index)) {
      // Items only inherited are shared with the ancestor: merging into
      // them would change it, so the first source takes clones.
      const ObjectArray inherited = *first->GetArray<VariableType::kObjectArray>(index);
      items_ = first->GetWritableArray<VariableType::kObjectArray>(index);
      if (items_ == nullptr) return;
      for (const RefPtr<SharedItem>& entry : inherited) AddClone(entry.Get());
      return;
    }
    items_ = first->GetWritableArray<VariableType::kObjectArray>(index);
    if (items_ == nullptr) return;
    for (const RefPtr<SharedItem>& entry : *items_) {
      if (BaseContainer* item = ItemCast<BaseContainer>(entry.Get())) Index(item);
    }
  }

  template <class Merge>
  void MergeFrom(const BaseContainer* later, Merge merge) {
    if (items_ == nullptr || !Declares(later, index_, VariableType::kObjectArray)) return;
    const ObjectArray* entries = later->GetArray<VariableType::kObjectArray>(index_);
    // A later source that sees the first's own array through its ancestor
    // holds nothing the first lacks; walking it while clones are appended
    // would also read moved entries.
    if (entries == nullptr || entries == items_) return;
    for (const RefPtr<SharedItem>& entry : *entries) {
      const BaseContainer* item = ItemCast<BaseContainer>(entry.Get());
      if (item == nullptr) continue;
      BaseContainer** match = by_name_.Get(ItemName(item));
      if (match == nullptr) {
        AddClone(entry.Get());
      } else if (*match != item) {
        // An item merged into itself would only repeat its own entries.
        merge(*match, item);
      }
    }
  }

 private:
  void AddClone(SharedItem* entry) {
    const auto* source = ItemCast<BaseSource>(entry);
    if (source == nullptr) return;
    RefPtr<BaseContainer> clone = source->Clone();
    if (!clone) return;
    items_->Push(RefPtr<SharedItem>(clone.Get()));
    Index(clone.Get());
  }

  void Index(BaseContainer* item) {
    const char* name = ItemName(item);
    if (!by_name_.Contains(name)) by_name_.Insert(name, item);
  }

  uint32_t index_;
  ObjectArray* items_ = nullptr;
  // Keys are the paths of the items, which the array keeps alive.
  StringKeyHashMap<BaseContainer*> by_name_;
};

}  // namespace

void ScriptModulePathClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceNameArray,
       .name = "Paths",
       .editor_kind = "resourcePickerSimple",
       .range_text = "folders",
       .description = "Module paths",
       .index = &paths_index},
      {.type = VariableType::kString,
       .name = "EntryPoint",
       .editor_kind = "editbox",
       .description = "Module entry point",
       .index = &entry_point_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ScriptConfigurationClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kStringArray,
       .name = "Defines",
       .editor_kind = "editbox",
       .description = "Defines for configuration",
       .index = &defines_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ScriptProjectManagerSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                          const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "Modules",
       .editor_kind = "object",
       .object_class = "ScriptModulePathClass",
       .index = &modules_index},
      {.type = VariableType::kObjectArray,
       .name = "Configurations",
       .editor_kind = "object",
       .object_class = "ScriptConfigurationClass",
       .index = &configurations_index},
  };
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

BaseContainer* ScriptProjectManagerSettingsClass::ChainSources(
    std::span<BaseContainer* const> sources) const {
  if (sources.empty() || sources[0] == nullptr) return nullptr;
  BaseContainer* first = sources[0];
  const auto later_sources = sources.subspan(1);
  auto is_merged = [first](const BaseContainer* source) {
    return source != nullptr && source != first && source->GetClass() != nullptr &&
           source->GetClass()->IsA(kClassHash);
  };

  NamedItemMerge modules(first, modules_index);
  for (const BaseContainer* source : later_sources) {
    if (is_merged(source)) modules.MergeFrom(source, &MergeModule);
  }
  NamedItemMerge configurations(first, configurations_index);
  for (const BaseContainer* source : later_sources) {
    if (is_merged(source)) configurations.MergeFrom(source, &MergeConfiguration);
  }
  return first;
}

}  // namespace tsr
