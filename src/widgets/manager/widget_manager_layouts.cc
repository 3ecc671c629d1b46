// The widget manager's loading: layout files into widget trees, and the string tables of a
// language into the localization table. Files are read through the engine's file system.
#include <vector>

#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "system/strings/text.h"
#include "widgets/classes/widget_class.h"
#include "widgets/manager/container_file.h"
#include "widgets/manager/user_interface_settings.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {
// Releases `out` before reading, so each failed exit leaves it empty; the layout is handed over
// only once it holds at least one widget source.
void WidgetManager::LoadLayout(RefPtr<WidgetLayout>& out, const ResourceName& name,
                               uint32_t flags) {
  out.Release();
  GenericArray<RefPtr<BaseContainer>> created;
  if (!ReadContainerFile(name, &classes_, &created, "")) return;
  RefPtr<WidgetLayout> layout(new WidgetLayout());
  layout->name_ = name;
  for (RefPtr<BaseContainer>& source : created) {
    // The test comes before the move, so null entries and containers of a non-widget class stay in
    // `created` and go away with it on return.
    if (source && source->GetClass() != nullptr &&
        source->GetClass()->IsA(WidgetClass::kClassHash)) {
      layout->sources_.Push(std::move(source));
    }
  }
  if (layout->sources_.IsEmpty()) {
    LogPrintf(ERROR, GUI, "Layout \"%s\" holds no widgets", name ? name->path.c_str() : "");
    return;
  }
  out = std::move(layout);
}

// Every source is built and attached under `parent`, or as a root when `parent` is null, but `out`
// receives just the first widget that could be made. If the first source of three fails, `out`
// holds the second's widget.
void WidgetManager::CreateWidgetsFromLayout(RefPtr<Widget>& out, WidgetLayout* layout,
                                            Widget* parent, uint32_t flags) {
  out.Release();
  if (layout == nullptr) return;
  for (const RefPtr<BaseContainer>& source : layout->GetSources()) {
    RefPtr<Widget> made = CreateWidgetFromSource(source.Get(), parent);
    if (!out) out = std::move(made);
  }
}

// Builds one widget and, by recursion, its subtree. A source whose class is not a WidgetClass
// gives null and its children are not visited.
RefPtr<Widget> WidgetManager::CreateWidgetFromSource(BaseContainer* source, Widget* parent) {
  auto* kind = source != nullptr ? ItemCast<WidgetClass>(source->GetClass()) : nullptr;
  if (kind == nullptr) return nullptr;
  Widget* made = kind->CreateWidget();
  if (made == nullptr) {
    LogPrintf(ERROR, GUI, "The widget class %s makes no widgets", kind->GetName());
    return nullptr;
  }
  // This reference keeps the widget alive while the raw `made` is registered, attached and used as
  // the parent of its children.
  RefPtr<Widget> widget(made);
  widget->SetWidgetClass(kind);
  RegisterWidget(made);
  widget->LoadFromSource(source);
  if (parent != nullptr) {
    // The parent's default slot, read from the entry's slot source when it has one.
    WidgetSlotPtr slot = parent->CreateChildSlot();
    BaseContainer* slot_source = source->GetValue<VariableType::kObject>(WidgetClass::slot_index);
    if (slot && slot_source != nullptr) slot->LoadFromSource(slot_source);
    parent->AddChild(made, slot);
  } else {
    AddRootWidget(made);
  }
  // The widget is attached before its children are made, so the returned references can be dropped
  // here. A child that fails does not stop its siblings.
  if (const GenericArray<BaseContainer*>* children = source->GetChildren()) {
    for (BaseContainer* child : *children) CreateWidgetFromSource(child, made);
  }
  // Runs after the recursion, so setup goes from the leaves up: with A holding B and B holding C,
  // the order is C, B, A.
  widget->OnSetup();
  return widget;
}

// Collects the strings in a local table, so an unknown code returns false with the current
// language untouched.
bool WidgetManager::SetLanguage(const char* code) {
  if (settings_ == nullptr || code == nullptr) return false;
  const auto* tables = settings_->GetArray<VariableType::kObjectArray>(
      WidgetManagerSettingsClass::string_tables_index);
  if (tables == nullptr) return false;
  bool found = false;
  LocalizationTable table;
  for (const RefPtr<SharedItem>& held : *tables) {
    auto* definition = ItemCast<BaseContainer>(held.Get());
    if (definition == nullptr) continue;
    const auto* languages = definition->GetArray<VariableType::kObjectArray>(
        StringTableDefinitionClass::languages_index);
    if (languages == nullptr) continue;
    for (const RefPtr<SharedItem>& entry : *languages) {
      auto* language = ItemCast<BaseContainer>(entry.Get());
      if (language == nullptr ||
          StrCmp(language->GetValue<VariableType::kString>(LanguageDefinitionClass::code_index),
                 code) != 0) {
        continue;
      }
      // Set before the file is read: a matching language counts as found even when it names no
      // file or its table cannot be added.
      found = true;
      language_group_ = static_cast<LanguageGroup>(language->GetValue<VariableType::kInteger>(
          LanguageDefinitionClass::language_group_index));
      const ResourceName* runtime = language->GetValue<VariableType::kResourceName>(
          LanguageDefinitionClass::string_table_runtime_index);
      if (runtime == nullptr || !*runtime) continue;
      RefPtr<BaseContainer> loaded = ReadContainerFile(*runtime, &classes_, nullptr, "");
      if (!table.AddRuntimeTable(loaded.Get())) {
        LogPrintf(WARNING, GUI, "No runtime string table in \"%s\"", (*runtime)->path.c_str());
      }
    }
  }
  if (!found) return false;
  // The code is set after the move, which replaces the whole table and would overwrite a code set
  // earlier.
  localization_ = std::move(table);
  localization_.SetLanguageCode(code);
  return true;
}

}  // namespace tsr
