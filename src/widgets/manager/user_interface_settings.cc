/*
 * Declares the configuration variables of the user interface's settings and definition classes,
 * and merges several widget manager settings sources into one. Each RegisterVariables passes a
 * static table of rows to RegisterConfigVariables, and each row carries the address of a static
 * index member. ChainSources reaches the arrays through those same indices, so registration has to
 * run before sources are chained. The definitions nest: the settings hold string table
 * definitions, and each of those holds its language definitions.
 */
#include "widgets/manager/user_interface_settings.h"

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"

namespace tsr {

namespace {

// The numbers equal LanguageGroup::kLatin and LanguageGroup::kEastAsian in widget_manager.h and
// have to stay in step with them, since the manager picks character wrapping by the East Asian
// value.
const ParmEnumInteger kLanguageGroups[] = {{"Latin", 0}, {"EastAsian", 1}, {}};

// Appends copies of the later source's objects to `objects`: each a clone of its own.
void AppendClones(GenericArray<RefPtr<SharedItem>>& objects, const BaseContainer* later,
                  uint32_t index) {
  // A later source without this array adds nothing; the objects gathered so far stay as they are.
  const auto* theirs = later->GetArray<VariableType::kObjectArray>(index);
  if (theirs == nullptr) return;
  // Taken first: the later source may share the storage the clones are appended to.
  GenericArray<BaseSource*> originals;
  // Entries that are empty or are no BaseSource cannot be cloned and are left out, so fewer
  // objects may be appended than the source lists.
  for (const RefPtr<SharedItem>& held : *theirs) {
    if (auto* source = ItemCast<BaseSource>(held.Get())) originals.Push(source);
  }
  // Only the entries counted beforehand are cloned. If both arrays share storage and hold two
  // objects, exactly two clones are added; walking the array itself would also meet the new
  // clones.
  for (BaseSource* source : originals) {
    // A failed clone is skipped rather than stored as an empty entry. The local reference keeps
    // the clone alive until the array holds its own.
    RefPtr<BaseContainer> clone = source->Clone();
    if (clone) objects.Push(RefPtr<SharedItem>(clone.Get()));
  }
}

}  // namespace

void WidgetManagerSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  // Static, so the rows are built once and outlive the call; the index addresses in them point at
  // static members and stay valid as well.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceNameArray,
       .name = "WidgetStyles",
       .editor_kind = "resourcePickerSimple",
       .range_text = "styles",
       .description = "Widget Styles",
       .index = &widget_styles_index},
      {.type = VariableType::kObjectArray,
       .name = "MouseCursors",
       .editor_kind = "object",
       .description = "Cursor at index 0 is used by default",
       .object_class = "WidgetMouseCursor",
       .index = &mouse_cursors_index},
      {.type = VariableType::kObjectArray,
       .name = "StringTables",
       .editor_kind = "object",
       .description = "Localization tables",
       .object_class = "StringTableDefinition",
       .index = &string_tables_index},
  };
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Merges in place: the first source is changed and returned, while the later ones are only read.
// Order is kept and duplicates are not removed, so the styles {a}, {b, c} and {a} become {a, b, c,
// a}.
BaseContainer* WidgetManagerSettingsClass::ChainSources(
    std::span<BaseContainer* const> sources) const {
  // A null first source gives null even when later sources exist, because there is nothing to
  // append to.
  if (sources.empty() || sources[0] == nullptr) return nullptr;
  BaseContainer* first = sources[0];
  auto* styles = first->GetWritableArray<VariableType::kResourceNameArray>(widget_styles_index);
  auto* cursors = first->GetWritableArray<VariableType::kObjectArray>(mouse_cursors_index);
  auto* tables = first->GetWritableArray<VariableType::kObjectArray>(string_tables_index);
  // All three arrays are fetched before anything is appended. If one is unavailable, the first
  // source is returned unchanged instead of partly merged.
  if (styles == nullptr || cursors == nullptr || tables == nullptr) return first;
  for (size_t i = 1; i < sources.size(); ++i) {
    const BaseContainer* later = sources[i];
    // The first source may be listed again; appending it to itself would double its entries.
    if (later == nullptr || later == first) continue;
    if (const auto* names =
            later->GetArray<VariableType::kResourceNameArray>(widget_styles_index)) {
      // The names are copied first for the same reason as in AppendClones: pushing to `styles`
      // while walking an array that shares its storage would disturb the walk.
      GenericArray<ResourceName> taken;
      for (const ResourceName& name : *names) taken.Push(name);
      for (const ResourceName& name : taken) styles->Push(name);
    }
    AppendClones(*cursors, later, mouse_cursors_index);
    AppendClones(*tables, later, string_tables_index);
  }
  return first;
}

// Registered on top of ModuleUserSettingsClass. Unlike the widget manager settings, this class
// does not override ChainSources, so combining sources is left to its base.
void UserInterfaceSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "UseSoftwareCursor",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "If false hardware cursor is used",
       .index = &use_software_cursor_index},
      {.type = VariableType::kString,
       .name = "LanguageCode",
       .default_text = "en_us",
       .editor_kind = "editbox",
       .index = &language_code_index},
      {.type = VariableType::kString,
       .name = "SystemLanguageCode",
       .default_text = "",
       .editor_kind = "editbox",
       .index = &system_language_code_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// Describes one entry of the MouseCursors array. The hotspot defaults to (0, 0), given as text
// like every default in these tables.
void WidgetMouseCursorClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "SourceTexture",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "tdds imageset",
       .description = "Texture or image set",
       .index = &source_texture_index},
      {.type = VariableType::kString,
       .name = "Image",
       .editor_kind = "editbox",
       .description = "Image from selected image set",
       .index = &image_index},
      {.type = VariableType::kInteger,
       .name = "HotspotX",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "Where in the cursor rect is the clicking point",
       .index = &hotspot_x_index},
      {.type = VariableType::kInteger,
       .name = "HotspotY",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "Where in the cursor rect is the clicking point",
       .index = &hotspot_y_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Describes one entry of a string table definition's Languages array. LanguageGroup is stored as
// an integer chosen from kLanguageGroups, and its default "0" selects Latin.
void LanguageDefinitionClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Code",
       .editor_kind = "editbox",
       .index = &code_index},
      {.type = VariableType::kResourceName,
       .name = "FontOverride",
       .editor_kind = "resourcePickerSimple",
       .range_text = "fnt",
       .description = "Use this font for all UI texts instead of fonts set in editor",
       .index = &font_override_index},
      {.type = VariableType::kInteger,
       .name = "LanguageGroup",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Affect line breaking rules etc.",
       .options = kLanguageGroups,
       .index = &language_group_index},
      {.type = VariableType::kResourceName,
       .name = "StringTableRuntime",
       .editor_kind = "resourcePickerSimple",
       .range_text = "conf",
       .description = "Runtime String tables",
       .index = &string_table_runtime_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Pairs one source table with its languages. The object_class text has to name the language
// definition class, as the array's entries are objects of that class.
void StringTableDefinitionClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "StringTableSource",
       .editor_kind = "resourcePickerSimple",
       .range_text = "st",
       .description = "Localization table",
       .index = &string_table_source_index},
      {.type = VariableType::kObjectArray,
       .name = "Languages",
       .editor_kind = "object",
       .object_class = "LanguageDefinition",
       .index = &languages_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
