/*
 * Turns a class name and a table of natives into a script class, registering each entry as managed
 * or plain according to which pointer it holds.
 */
#include "widgets/library/script/library_kind_registrator.h"

#include "script/context/script_context.h"
#include "widgets/script/widget_script_class.h"

namespace tsr {

LibraryKindRegistrator::LibraryKindRegistrator(const char* class_name,
                                               std::span<const LibraryNative> natives,
                                               ScriptRegistrator** list)
    : ScriptRegistrator(0, list), class_name_(class_name), natives_(natives) {}

void LibraryKindRegistrator::Declare(ScriptRegistratorArgs& args) {
  ScriptContext* context = args.context;
  Class* type = DeclareWidgetKindClass(context, class_name_, kNativePartSize);
  if (type == nullptr) return;
  // A pass without the bind flag still registers the natives below, but script_class_ keeps its
  // earlier value.
  if ((args.flags & kScriptRegistratorBind) != 0) script_class_ = type;
  for (const LibraryNative& native : natives_) {
    // A null managed pointer means the entry was built from a plain native.
    if (native.managed != nullptr) {
      context->RegisterManagedMethod(type, native.name, reinterpret_cast<void*>(native.managed), 0);
    } else {
      context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.plain), 0,
                                    true);
    }
  }
}

}  // namespace tsr
