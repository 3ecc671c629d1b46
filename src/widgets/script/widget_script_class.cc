#include "widgets/script/widget_script_class.h"

#include <cinttypes>
#include <cstdio>

#include "script/context/script_context.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "widgets/core/widget.h"

namespace tsr {
namespace {

// The class new widgets get. Cleared when the class goes with its context, so a widget made
// afterwards gets none instead of a freed one.
Class* g_widget_class = nullptr;

}  // namespace

WidgetScriptClass::~WidgetScriptClass() {
  if (g_widget_class == this) g_widget_class = nullptr;
}

void WidgetScriptClass::DeleteInstance(Instance* instance) {
  auto* widget = dynamic_cast<Widget*>(instance);
  // An object a script made with `new` is a plain script object: the VM frees it.
  if (widget == nullptr) {
    ManagedClass::DeleteInstance(instance);
    return;
  }
  // Held while it leaves the tree: the parent's reference may be the last one.
  AddReference(widget);
  widget->RemoveFromHierarchy();
  ReleaseReference(widget);
}

uint32_t WidgetScriptClass::GetNativeTypeKeys(uint32_t* keys) const {
  keys[0] = BaseItem::kClassHash;
  keys[1] = Widget::kClassHash;
  return 2;
}

int32_t WidgetScriptClass::FormatInstance(const Instance* instance, char* buffer,
                                          uint32_t capacity) const {
  const auto* widget = dynamic_cast<const Widget*>(instance);
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instance));
  const char* widget_name = widget != nullptr ? widget->GetName() : nullptr;
  if (widget_name == nullptr || widget_name[0] == '\0') {
    return std::snprintf(buffer, capacity, "%s<0x%016" PRIX64 ">", name, address);
  }
  return std::snprintf(buffer, capacity, "%s<0x%016" PRIX64 "> { Name: '%s' }", name, address,
                       widget_name);
}

Class* DeclareWidgetKindClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                              Class* base) {
  Class* type = context->FindClass(class_name);
  if (type != nullptr) return type;
  type = new WidgetScriptClass(context, class_name, native_size, base);
  if (!context->RegisterClass(type)) {
    delete type;
    return nullptr;
  }
  return type;
}

Class* GetWidgetScriptClass() {
  return g_widget_class;
}

void SetWidgetScriptClass(Class* type) {
  g_widget_class = type;
}

}  // namespace tsr
