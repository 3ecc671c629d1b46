#pragma once
// What the widget library's tests stand on: a widget manager that knows every descriptor of the
// widget manager's group (made and declared as the start-up walk makes them), a workspace of the
// reference size (DPI scale 1), kinds made through their descriptors, and a leaf of a fixed
// desired size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "widgets/core/widget.h"
#include "widgets/imageset/image_set.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/widget_style.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr::test {

// The size is exactly (width, height).
inline ::testing::AssertionResult SizeIs(Vector2 got, float width, float height) {
  if (got.x == width && got.y == height) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << got.x << ", " << got.y << ") is not (" << width << ", " << height << ")";
}

// Asks its size whatever it is offered; counts the measures.
class FixedLeaf : public Widget {
  TSR_TYPED_ITEM(FixedLeaf, Widget);

 public:
  FixedLeaf(float width, float height) : size_{width, height} {}
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override {
    ++measures;
    return size_;
  }
  void SetSize(float width, float height) { size_ = {width, height}; }

  int measures = 0;

 private:
  Vector2 size_;
};

// A style of `states` rows and `parts` parts whose every image is `width` x `height`.
inline RefPtr<WidgetStyle> UniformStyle(int32_t states, int32_t parts, float width, float height) {
  RefPtr<ImageSet> set(new ImageSet());
  const int32_t image = set->AddImage("image", ImageSetEntry{0, 0, 0, 1, 1, width, height});
  RefPtr<WidgetStyle> style(
      new WidgetStyle(static_cast<uint32_t>(states), static_cast<uint32_t>(parts)));
  style->SetImageSet(set.Get());
  for (int32_t state = 0; state < states; ++state) {
    for (int32_t part = 0; part < parts; ++part) style->SetStateImage(state, part, image);
  }
  return style;
}

class LibraryUi {
 public:
  LibraryUi() {
    for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
      if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
      classes.emplace_back(r->CreateClass());
      manager.GetWidgetClasses()->AddClass(classes.back().get());
    }
    for (const std::unique_ptr<BaseClass>& descriptor : classes) {
      descriptor->RegisterVariables(manager.GetWidgetClasses(), nullptr);
    }
    workspace_holder_ = manager.CreateWidget(WorkspaceWidget::kClassHash, nullptr, nullptr,
                                             WidgetFlags::VISIBLE, nullptr, 0);
    workspace = ItemCast<WorkspaceWidget>(workspace_holder_.Get());
    workspace->SetPixelSize(static_cast<int32_t>(manager.reference_width),
                            static_cast<int32_t>(manager.reference_height));
  }
  ~LibraryUi() { workspace_holder_.Release(); }
  LibraryUi(const LibraryUi&) = delete;
  LibraryUi& operator=(const LibraryUi&) = delete;

  // A visible widget of the kind, made by its descriptor, under `parent` (the workspace when
  // null).
  template <class Kind>
  RefPtr<Kind> Make(Widget* parent = nullptr) {
    RefPtr<Widget> made = manager.CreateWidget(Kind::kClassHash, parent ? parent : workspace,
                                               nullptr, WidgetFlags::VISIBLE, nullptr, 0);
    return RefPtr<Kind>(ItemCast<Kind>(made.Get()));
  }

  // A visible leaf of that desired size under `parent`.
  RefPtr<FixedLeaf> Leaf(Widget* parent, float width, float height) {
    RefPtr<FixedLeaf> leaf(new FixedLeaf(width, height));
    leaf->SetVisible(true);
    parent->AddChild(leaf.Get());
    return leaf;
  }

  BaseClass* FindClass(const char* name) { return manager.GetWidgetClasses()->FindBaseClass(name); }

  // The descriptors outlive the manager that lists them.
  std::vector<std::unique_ptr<BaseClass>> classes;
  WidgetManager manager;
  WorkspaceWidget* workspace = nullptr;

 private:
  RefPtr<Widget> workspace_holder_;
};

}  // namespace tsr::test
