// The searches of a widget's subtree by name, id and path.
#include <cstring>

#include "widgets/core/widget.h"

namespace tsr {
namespace {

// Takes a length so that part of a longer string can be compared: for "menu.ok" with length 4 only
// "menu" matches. The length test comes first and keeps memcmp inside both strings.
bool NameIs(const Widget* widget, const char* name, size_t length) {
  const char* own = widget->GetName();
  return std::strlen(own) == length && std::memcmp(own, name, length) == 0;
}

// Pre-order below `widget`: each child, then its subtree, then the next sibling.
template <typename Match>
Widget* FindInSubtree(const Widget* widget, const Widget* excluded_child, const Match& match) {
  for (Widget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    // The skip drops the child's whole subtree too. Deeper calls pass null, so only a direct child
    // can be excluded.
    if (child == excluded_child) continue;
    if (match(child)) return child;
    if (Widget* found = FindInSubtree(child, nullptr, match)) return found;
  }
  return nullptr;
}

}  // namespace

Widget* Widget::FindAnyWidgetIf(const char* name, const Widget* excluded_child) {
  // A null name searches like "", which matches a widget whose name is empty.
  const char* text = name != nullptr ? name : "";
  const size_t length = std::strlen(text);
  return FindInSubtree(this, excluded_child,
                       [text, length](const Widget* w) { return NameIs(w, text, length); });
}

Widget* Widget::FindAnyWidget(const char* name) {
  return FindAnyWidgetIf(name, nullptr);
}

Widget* Widget::FindAnyWidgetExcept(const char* name, const Widget* excluded_child) {
  return FindAnyWidgetIf(name, excluded_child);
}

Widget* Widget::FindWidgetNear(const char* name, const Widget* excluded_child) {
  Widget* current = this;
  const Widget* excluded = excluded_child;
  // Each step up excludes the branch just searched. That skip covers the branch's root as well, so
  // neither this widget nor an ancestor is ever returned.
  while (current != nullptr) {
    if (Widget* found = current->FindAnyWidgetExcept(name, excluded)) return found;
    excluded = current;
    current = current->GetParent();
  }
  return nullptr;
}

Widget* Widget::FindNearestWidget(const char* name) {
  if (Widget* found = FindAnyWidget(name)) return found;
  Widget* parent = GetParent();
  return parent != nullptr ? parent->FindWidgetNear(name, this) : nullptr;
}

Widget* Widget::FindAnyWidgetById(int32_t id) {
  return FindInSubtree(this, nullptr, [id](const Widget* w) { return w->GetUserId() == id; });
}

// Each component must name a direct child. The path "a.b" looks for "a" with length 1, then for
// "b" below it. The first "a" is final: if a later sibling of the same name holds "b", the result
// is still null.
Widget* Widget::FindWidget(const char* path) {
  if (path == nullptr || *path == '\0') return GetFirstChild();
  Widget* current = this;
  const char* component = path;
  while (true) {
    const char* dot = std::strchr(component, '.');
    const size_t length =
        dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
    Widget* match = nullptr;
    for (Widget* child = current->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
      if (NameIs(child, component, length)) {
        match = child;
        break;
      }
    }
    if (match == nullptr) return nullptr;
    if (dot == nullptr) return match;
    if (match->GetFirstChild() == nullptr) return nullptr;
    current = match;
    component = dot + 1;
  }
}

}  // namespace tsr
