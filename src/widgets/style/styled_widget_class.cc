/*
 * Builds the named styles of a widget kind from its style resource and publishes them as the
 * options of the "style" property. LoadStyles walks the entries, and LoadStyle turns each into a
 * WidgetStyle, resolving state, part and image names to indices. AddStyle then appends the style
 * and its option. The style list and the option list run in parallel, so one position serves both,
 * and the property's declaration points into the option list. A kind must have its state and part
 * names registered before it loads styles, since their counts size each new style.
 */
#include "widgets/style/styled_widget_class.h"

#include <cstring>

#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "system/strings/text.h"
#include "widgets/imageset/image_set_loader.h"
#include "widgets/style/style_definition_classes.h"
#include "widgets/style/widget_image_set_source.h"

namespace tsr {

bool CompareTextGreater::Greater(const char* a, const char* b) {
  // Both texts must be non-null. "normal" and "Normal" are different names here, unlike in
  // FindStyle.
  return std::strcmp(a, b) > 0;
}

namespace {

const ParmEnumInteger kDeclaredStyleOptions[] = {{"Default", 0}, {}};

// A string value of a container as the engine string it is stored in ("" when unset), so that
// a style's name shares the container's text.
DynStringBase StringValue(const BaseContainer* container, uint32_t index) {
  // The value comes back untyped, so the cast holds only for the index of a string variable.
  const auto* value = static_cast<const DynStringBase*>(container->FindEffectiveValue(index));
  return value != nullptr ? *value : DynStringBase();
}

const GenericArray<ObjectRef>* ObjectArray(const BaseContainer* container, uint32_t index) {
  return container->GetArray<VariableType::kObjectArray>(index);
}

// True when the container's class is `Class`: the loader reads values by the indices of the
// definition classes, which would be out of range or of another type in any other class.
template <class Class>
bool IsOfClass(const BaseContainer* container) {
  return container != nullptr && container->GetClass() != nullptr &&
         container->GetClass()->IsA(Class::kClassHash);
}

// The elements of an object array that are containers of `Class`, in order.
template <class Class, class Body>
void ForEachContainer(const BaseContainer* container, uint32_t index, Body body) {
  const GenericArray<ObjectRef>* elements = ObjectArray(container, index);
  // An array without a value counts as empty, and elements of another class are passed over
  // without a message.
  if (elements == nullptr) return;
  for (const ObjectRef& element : *elements) {
    auto* child = ItemCast<BaseContainer>(element.Get());
    if (IsOfClass<Class>(child)) body(child);
  }
}

ResourceName ResourceValue(const BaseContainer* container, uint32_t index) {
  const ResourceName* value = container->GetValue<VariableType::kResourceName>(index);
  return value != nullptr ? *value : ResourceName();
}

}  // namespace

StyledWidgetClass::~StyledWidgetClass() {
  // Drops the references from the last style to the first, before any of the storage goes.
  for (uint32_t i = styles_.Count(); i > 0; --i) styles_[i - 1].Release();
  styles_.Clear();
  // The declaration must not keep pointing at options that are about to be freed.
  if (style_index < GetVariableCount()) GetVariable(style_index).options.Clear();
  style_options_.FreeStorage();
  styles_.FreeStorage();
  state_names_.FreeStorage();
  part_names_.FreeStorage();
}

void StyledWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    // When the parent's variables already include "style", declaring it again would duplicate it.
    if (InheritVariables(parent)) return;
  } else {
    WidgetClass::RegisterVariables(registry, nullptr);
  }
  SetCategory("Widget", -45);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kInteger, "style", 0, "Default", "combobox", nullptr, "Style",
                        kDeclaredStyleOptions, 0);
  // The index is static and so shared by the styled kinds; code that uses it checks it against the
  // variable count first.
  style_index = RegisterVariable(decl);
  // Leaves the "Widget" category, so that variables declared afterwards do not fall into it.
  VariableCategories::SetCurrentCategory(-1);
}

RefPtr<WidgetStyle> StyledWidgetClass::CreateStyle(uint32_t state_count, uint32_t part_count,
                                                   BaseContainer* style_source) {
  // This default ignores the source entry; a kind with its own style type can read extra values
  // from it.
  return RefPtr<WidgetStyle>(new WidgetStyle(state_count, part_count));
}

void StyledWidgetClass::AddStyle(WidgetStyle* style, int32_t value) {
  // The style list holds no nulls: lookups read every style's name.
  if (style == nullptr) return;
  styles_.Push(RefPtr<WidgetStyle>(style));
  const char* name = style->GetNameText();
  // The option gets the same position as the style pushed above, which LoadStyle relies on when it
  // replaces a style.
  style_options_.Push(ParmEnumInteger(name, value, name));
  RefreshStyleDeclarationOptions();
}

void StyledWidgetClass::RefreshStyleDeclarationOptions() {
  if (style_index >= GetVariableCount()) return;
  GenericArray<const ParmEnum*>& options = GetVariable(style_index).options;
  // Pushing an option can move the whole array, which would leave the old addresses dangling, so
  // the list is rebuilt rather than extended. The first rebuild also drops the declared "Default"
  // placeholder.
  options.Clear();
  for (const ParmEnumInteger& option : style_options_) options.Push(&option);
}

WidgetStyle* StyledWidgetClass::FindStyle(const char* name) const {
  for (const RefPtr<WidgetStyle>& style : styles_) {
    const char* text = style->GetNameText();
    // A null name is compared as an empty one. Since LoadStyle matches names exactly, "Dark" and
    // "dark" can both be loaded, and a search for either returns the one loaded first.
    if (text == name || StrICmp(text, name != nullptr ? name : "") == 0) return style.Get();
  }
  return nullptr;
}

WidgetStyle* StyledWidgetClass::GetStyle(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= styles_.Count()) return nullptr;
  return styles_[static_cast<uint32_t>(index)].Get();
}

DynStringBase StyledWidgetClass::GetKindName() const {
  const StringView class_name(GetClassName());
  // The ending is cut by length and not checked: the 17 characters of "ButtonWidgetClass" leave
  // 12, and a name of five characters or fewer leaves an empty kind.
  const uint32_t length = class_name.length > 5 ? class_name.length - 5 : 0;
  return DynStringBase(StringView(class_name.text, length));
}

int32_t StyledWidgetClass::FindStateIndex(const char* name) const {
  const uint32_t at = state_names_.Find(name);
  // The set is sorted by name, so the place found is not the state's index; that is the number
  // stored beside the name.
  return at == StyleNameSet::kNotFound ? -1 : state_names_[at].second;
}

int32_t StyledWidgetClass::FindPartIndex(const char* name) const {
  const uint32_t at = part_names_.Find(name);
  return at == StyleNameSet::kNotFound ? -1 : part_names_[at].second;
}

void StyledWidgetClass::RegisterNames(StyleNameSet& set, const char* const* names) {
  if (names == nullptr) return;
  // The set's key is the pointer, so the texts must outlive the set. The list {"Normal", "Hover",
  // null} gives Normal 0 and Hover 1.
  for (int32_t i = 0; names[i] != nullptr; ++i) set.Insert(names[i], i);
}

RefPtr<ImageSet> StyledWidgetClass::FindImageSet(const ResourceName& name) const {
  // An installed source has the final word: when it returns null, the resource is not loaded
  // directly instead.
  if (WidgetImageSetSource* source = GetImageSetSource()) return source->GetImageSet(name);
  return LoadImageSetResource(name);
}

void StyledWidgetClass::LoadStyles(BaseContainer* styles) {
  if (!IsOfClass<WSWidgetClass>(styles)) return;
  const DynStringBase kind = GetKindName();
  // The value given to a new style must equal its position, so it advances only when one was
  // appended. With two styles loaded, a new A, a replacement of an old one and a new C give A
  // value 2 and C value 3.
  int32_t next = static_cast<int32_t>(styles_.Count());
  ForEachContainer<WSStyleClass>(styles, WSWidgetClass::styles_index, [&](BaseContainer* entry) {
    if (LoadStyle(entry, kind, next)) ++next;
  });
}

bool StyledWidgetClass::LoadStyle(BaseContainer* entry, const DynStringBase& kind, int32_t next) {
  const char* K = kind.c_str();
  const DynStringBase name = StringValue(entry, WSStyleClass::name_index);
  if (name.IsEmpty()) {
    LogPrintf(ERROR, GUI, "Widget style for class '%s' has no 'Name' attribute", K);
    return false;
  }
  // This text belongs to the local string, which has to live until the last message below is
  // printed.
  const char* S = name.c_str();
  RefPtr<WidgetStyle> style = CreateStyle(state_names_.Count(), part_names_.Count(), entry);
  if (style.Get() == nullptr) return false;
  style->SetName(name);
  style->SetFont(ResourceValue(entry, WSStyleClass::font_index));

  // A later definition of a name replaces the earlier style in place (names compared exactly).
  bool replaced = false;
  for (uint32_t i = 0; i < styles_.Count(); ++i) {
    const char* text = styles_[i]->GetNameText();
    if (text != S && std::strcmp(text, S) != 0) continue;
    // Replacing in place keeps the style's position and option value, so widgets that store the
    // number select the new definition. It happens before the images are read, which works because
    // the list and this function share one style object.
    styles_[i] = style;
    // The texts are equal, yet the option takes the new style's own, as the old style may just
    // have lost its last reference.
    style_options_[i].name = style->GetNameText();
    style_options_[i].description = style->GetNameText();
    if (style_index < GetVariableCount()) {
      GenericArray<const ParmEnum*>& options = GetVariable(style_index).options;
      if (i < options.Count()) options[i] = &style_options_[i];
    }
    replaced = true;
    break;
  }

  const ResourceName image_set_name = ResourceValue(entry, WSStyleClass::image_set_index);
  // A style may name no image set; that is reported only if one of its items names an image.
  if (image_set_name.Get() != nullptr) {
    RefPtr<ImageSet> image_set = FindImageSet(image_set_name);
    if (image_set.Get() == nullptr) {
      LogPrintf(ERROR, GUI,
                "Widget style '%s' for class '%s' cannot find ImageSet - wrong resource?", S, K);
    }
    // A set that was not found is stored as null, and loading goes on, so the style keeps its name
    // and font.
    style->SetImageSet(image_set.Get());
  }

  bool valid = true;
  ForEachContainer<
      WSStateClass>(entry, WSStyleClass::states_index, [&](BaseContainer* state_entry) {
    const char* N = state_entry->GetValue<VariableType::kString>(WSStateClass::name_index);
    if (N[0] == '\0') {
      LogPrintf(ERROR, GUI, "Widget style '%s' for class '%s' has no State/Name attribute", S, K);
      valid = false;
      // Ends only this state; the remaining ones are still read, so one load reports all their
      // errors.
      return;
    }
    const int32_t state = FindStateIndex(N);
    if (state == -1) {
      LogPrintf(ERROR, GUI, "Widget style '%s' for class '%s' has unknown State '%s'", S, K, N);
      // An unknown state is skipped but, unlike a nameless one, does not keep the style from being
      // added.
      return;
    }
    if (style->GetStateItemCount(state) != 0) {
      // A repeated state is only reported; its items are applied as well.
      LogPrintf(ERROR, GUI, "Widget style '%s' for class '%s' has duplicate State '%s'", S, K, N);
    }
    ForEachContainer<WSItemClass>(state_entry, WSStateClass::items_index, [&](BaseContainer* item) {
      const char* I = item->GetValue<VariableType::kString>(WSItemClass::name_index);
      if (I[0] == '\0') {
        LogPrintf(ERROR, GUI, "Widget style '%s' for class '%s' has no Item/Name attribute", S, K);
        return;
      }
      const int32_t part = FindPartIndex(I);
      if (part == -1) {
        LogPrintf(ERROR, GUI, "Widget style '%s' for class '%s' using unknown item '%s'", S, K, I);
        return;
      }
      const char* M = item->GetValue<VariableType::kString>(WSItemClass::image_index);
      // An item without an image is allowed and leaves its part as the style was created.
      if (M[0] == '\0') return;
      ImageSet* image_set = style->GetImageSet();
      if (image_set == nullptr) {
        LogPrintf(ERROR, GUI,
                  "Widget style '%s' for class '%s' is referencing image '%s' of invalid "
                  "ImageSet '%s'",
                  S, K, M, ResourceName::GetPath(image_set_name).c_str());
        return;
      }
      const int32_t image = image_set->FindImage(M);
      if (image == -1) {
        LogPrintf(ERROR, GUI,
                  "Widget style '%s' for class '%s' has Item '%s' referencing unknown Image '%s'",
                  S, K, I, M);
        return;
      }
      style->SetStateImage(state, part, image);
    });
  });

  // A replacement also returns false, because it is already in the list and must not use up an
  // option value.
  if (!valid || replaced) return false;
  AddStyle(style.Get(), next);
  return true;
}

}  // namespace tsr
