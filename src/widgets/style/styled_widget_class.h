#pragma once
// StyledWidgetClass: the class of a widget kind that draws itself from named styles. It turns
// the style resource entries of its kind into WidgetStyles, keeps them in load order (a style's
// index is its value of the "style" property) and offers their names as that property's
// options. The kind's visual states and image parts are the names the style entries use.
//
//   kind->LoadStyles(ws_widget);               // a "WSWidget" container of the kind
//   WidgetStyle* dark = kind->FindStyle("dark");  // case-insensitive
//   WidgetStyle* first = kind->GetStyle(0);

#include <cstdint>

#include "reflection/variables/variable_decl.h"
#include "system/containers/generic_array.h"
#include "system/containers/generic_set.h"
#include "system/strings/dyn_string.h"
#include "widgets/classes/widget_class.h"
#include "widgets/style/widget_style.h"

namespace tsr {

// Orders name texts byte-wise, case-sensitively.
struct CompareTextGreater {
  static bool Greater(const char* a, const char* b);
};

// Names of a kind's states or image parts with their indices, sorted by name.
using StyleNameSet = GenericSet<const char*, int32_t, CompareTextGreater>;

class StyledWidgetClass : public WidgetClass {
  TSR_TYPED_ITEM(StyledWidgetClass, WidgetClass);

 public:
  using WidgetClass::WidgetClass;
  ~StyledWidgetClass() override;

  // The common properties, then "style" (category "Widget"). With a parent: its variables,
  // and nothing more when it is a descriptor of this same class.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // Adds the styles of a "WSWidget" container; a style of a name already loaded replaces that
  // one in place. Malformed entries are logged and skipped.
  void LoadStyles(BaseContainer* styles) override;
  // A new style of those counts with one reference; kinds with their own style type override
  // this (the container is the "WSStyle" entry).
  virtual RefPtr<WidgetStyle> CreateStyle(uint32_t state_count, uint32_t part_count,
                                          BaseContainer* style_source);

  // Appends the style (with a reference) and an option named after it with `value`.
  void AddStyle(WidgetStyle* style, int32_t value);
  // The first style whose name equals `name`, ASCII case-insensitively; null when none.
  WidgetStyle* FindStyle(const char* name) const;
  // The style at `index`, or null unless 0 <= index < count.
  WidgetStyle* GetStyle(int32_t index) const;
  uint32_t GetStyleCount() const { return styles_.Count(); }
  const GenericArray<ParmEnumInteger>& GetStyleOptions() const { return style_options_; }

  // The class name without its "Class" ending ("ButtonWidgetClass" gives "ButtonWidget").
  DynStringBase GetKindName() const;

  const StyleNameSet& GetStateNames() const { return state_names_; }
  const StyleNameSet& GetPartNames() const { return part_names_; }
  // The index of a state or part name, or -1 when the kind has none of that name.
  int32_t FindStateIndex(const char* name) const;
  int32_t FindPartIndex(const char* name) const;

  // The index of "style" among the declared variables.
  inline static uint32_t style_index = 0;

 protected:
  // Gives each text of the null-ended list its position and inserts it; a name already present
  // keeps its first index.
  static void RegisterNames(StyleNameSet& set, const char* const* names);

  StyleNameSet state_names_;
  StyleNameSet part_names_;

 private:
  // The "style" declaration's options become the addresses of the style options.
  void RefreshStyleDeclarationOptions();
  // Loads one "WSStyle" entry as the style of option value `next`; true when it was added.
  bool LoadStyle(BaseContainer* entry, const DynStringBase& kind, int32_t next);
  RefPtr<ImageSet> FindImageSet(const ResourceName& name) const;

  GenericArray<ParmEnumInteger> style_options_;
  GenericArray<RefPtr<WidgetStyle>> styles_;
};

}  // namespace tsr
