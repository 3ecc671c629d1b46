/*
 * Builds style resources in memory and loads them into a button-like widget class. Plain StyleDef
 * lists go through StyleResources, which turns them into a tree of widget, style, state and item
 * containers, and StyledKind hands the root of that tree to LoadStyles. Image set names in the
 * tree are answered by TestImageSetSource, so the source has to be set before styles are loaded.
 * An empty image set or font name leaves that value of the style unset.
 */
#pragma once
// A user-interface kind with the button's states and parts, an image-set source that knows one
// set, and builders of the style resource containers, for the style and UIWidget tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "support/files/resource_names.h"
#include "widgets/style/style_definition_classes.h"
#include "widgets/style/widget_image_set_source.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr::test {

class TestButtonWidgetClass : public UIWidgetClass {
  TSR_TYPED_ITEM(TestButtonWidgetClass, UIWidgetClass);

 public:
  TestButtonWidgetClass() : UIWidgetClass("TestButtonWidgetClass", nullptr) {
    // No count is passed with either list, so the closing nullptr marks its end and must stay
    // last.
    static const char* const kStates[] = {"Normal",   "Pushed", "Highlight",
                                          "Disabled", "Focus",  nullptr};
    static const char* const kParts[] = {"LeftTop",     "Top",    "RightTop",   "Right",
                                         "RightBottom", "Bottom", "LeftBottom", "Left",
                                         "Center",      nullptr};
    RegisterStateNames(kStates);
    RegisterImagePartNames(kParts);
  }
  Widget* CreateWidget() override {
    auto* widget = new UIWidget();
    // The widget is tied to this class before it is handed out, so the caller gets it ready to use
    // the states and parts registered above.
    widget->SetWidgetClass(this);
    return widget;
  }
};

// Knows the set "ui/buttons.imageset" with the images "button" (1) and "button_pushed" (2).
class TestImageSetSource : public WidgetImageSetSource {
 public:
  TestImageSetSource() : set_(new ImageSet()) {
    set_->AddImage("button", ImageSetEntry{0, 0, 0, 0.5f, 1, 8, 8});
    set_->AddImage("button_pushed", ImageSetEntry{0, 0.5f, 0, 1, 1, 8, 8});
  }
  // Only the path part of the name is compared. Every other path gives null, which lets a test ask
  // for a set that does not exist, and repeated requests share one set.
  RefPtr<ImageSet> GetImageSet(const ResourceName& name) override {
    return ResourceName::GetPath(name).view() == StringView("ui/buttons.imageset") ? set_ : nullptr;
  }
  ImageSet* Set() const { return set_.Get(); }

 private:
  RefPtr<ImageSet> set_;
};

// Holds the text pointers as given, without copying, so the strings must live until the containers
// are built. Literals do.
struct ItemDef {
  const char* name;
  const char* image;
};

struct StateDef {
  const char* name;
  std::vector<ItemDef> items;
};

struct StyleDef {
  const char* name;
  const char* image_set = "ui/buttons.imageset";  // "" for none
  std::vector<StateDef> states = {};
  const char* font = "";
};

// The four style definition descriptors, declared, and builders of their containers.
class StyleResources {
 public:
  StyleResources()
      : widget_("WSWidget", nullptr),
        style_("WSStyle", nullptr),
        state_("WSState", nullptr),
        item_("WSItem", nullptr) {
    // The casts give the list a single element type. Each descriptor must have its variables
    // registered before a container is made from it, because the builders write values by variable
    // index.
    for (BaseClass* kind : {static_cast<BaseClass*>(&widget_), static_cast<BaseClass*>(&style_),
                            static_cast<BaseClass*>(&state_), static_cast<BaseClass*>(&item_)}) {
      kind->RegisterVariables(nullptr, nullptr);
    }
  }

  RefPtr<BaseContainer> Widget(const std::vector<StyleDef>& styles) {
    RefPtr<BaseContainer> widget = widget_.CreateContainer(ResourceName());
    widget->SetValueFromText(WSWidgetClass::name_index, "TestButtonWidget");
    for (const StyleDef& def : styles) {
      Append(widget.Get(), WSWidgetClass::styles_index, Style(def));
    }
    return widget;
  }

 private:
  // The array's reference keeps the child alive once the caller's own RefPtr goes out of scope.
  static void Append(BaseContainer* owner, uint32_t index, const RefPtr<BaseContainer>& child) {
    owner->GetWritableArray<VariableType::kObjectArray>(index)->Push(ObjectRef(child.Get()));
  }

  RefPtr<BaseContainer> Style(const StyleDef& def) {
    RefPtr<BaseContainer> style = style_.CreateContainer(ResourceName());
    style->SetValueFromText(WSStyleClass::name_index, def.name);
    // Skipping the write leaves the variable as the new container has it, instead of storing a
    // name made from an empty path.
    if (def.image_set[0] != '\0') {
      *style->GetWritableValue<VariableType::kResourceName>(WSStyleClass::image_set_index) =
          MakeName(0x51, def.image_set);
    }
    if (def.font[0] != '\0') {
      *style->GetWritableValue<VariableType::kResourceName>(WSStyleClass::font_index) =
          MakeName(0x52, def.font);
    }
    for (const StateDef& state_def : def.states) {
      // Each state gets its items before it joins the style, and both arrays keep the order of the
      // definitions.
      RefPtr<BaseContainer> state = state_.CreateContainer(ResourceName());
      state->SetValueFromText(WSStateClass::name_index, state_def.name);
      for (const ItemDef& item_def : state_def.items) {
        RefPtr<BaseContainer> item = item_.CreateContainer(ResourceName());
        item->SetValueFromText(WSItemClass::name_index, item_def.name);
        item->SetValueFromText(WSItemClass::image_index, item_def.image);
        Append(state.Get(), WSStateClass::items_index, item);
      }
      Append(style.Get(), WSStyleClass::states_index, state);
    }
    return style;
  }

  WSWidgetClass widget_;
  WSStyleClass style_;
  WSStateClass state_;
  WSItemClass item_;
};

// A declared button class that loads its image sets from a TestImageSetSource.
struct StyledKind {
  StyledKind() {
    kind.RegisterVariables(nullptr, nullptr);
    kind.SetImageSetSource(&images);
  }
  void Load(const std::vector<StyleDef>& styles) {
    // The container tree is a temporary that lives until LoadStyles returns.
    kind.LoadStyles(resources.Widget(styles).Get());
  }

  // Declared before the class that holds its address, so it is destroyed after it.
  TestImageSetSource images;
  StyleResources resources;
  TestButtonWidgetClass kind;
};

}  // namespace tsr::test
