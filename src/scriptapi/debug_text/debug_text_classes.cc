#include "scriptapi/debug_text/debug_text_classes.h"

#include <cstddef>
#include <iterator>
#include <new>

#include "script/context/script_context.h"
#include "scriptapi/debug_text/debug_text.h"
#include "scriptapi/debug_text/debug_text_natives.h"

namespace tsr {
namespace {

Class* g_declared_text = nullptr;
Class* g_linked_text = nullptr;
Class* g_declared_screen = nullptr;
Class* g_linked_screen = nullptr;
Class* g_declared_world = nullptr;
Class* g_linked_world = nullptr;

const DebugTextInit* InitOf(const NativeConstruct& record) {
  return static_cast<const DebugTextInit*>(record.native_arg);
}

struct Native {
  const char* name;
  ScriptNative entry;
};

void BindAll(ScriptContext* context, Class* type, const Native* natives, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    context->RegisterNativeMethod(type, natives[i].name, reinterpret_cast<void*>(natives[i].entry),
                                  0, true);
  }
}

}  // namespace

DebugTextClass::DebugTextClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                               Class* base)
    : ManagedClass(context, class_name, native_size, base) {}

Instance* DebugTextClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) DebugText(record.type, InitOf(record));
}

Class* DebugTextClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                            uint32_t /*flags*/) {
  return new DebugTextClass(owner, class_name, sizeof(DebugText), this);
}

Instance* DebugTextScreenSpaceClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) DebugTextScreenSpace(record.type, InitOf(record));
}

Class* DebugTextScreenSpaceClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                                       uint32_t /*flags*/) {
  return new DebugTextScreenSpaceClass(owner, class_name, sizeof(DebugTextScreenSpace), this);
}

Instance* DebugTextWorldSpaceClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) DebugTextWorldSpace(record.type, InitOf(record));
}

Class* DebugTextWorldSpaceClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                                      uint32_t /*flags*/) {
  return new DebugTextWorldSpaceClass(owner, class_name, sizeof(DebugTextWorldSpace), this);
}

DebugTextClassRegistratorType::DebugTextClassRegistratorType(ScriptRegistrator** list)
    : ClassRegistrator("DebugText", &g_declared_text, &g_linked_text, ClassLinkForm::kVerify, 1,
                       list) {}

Class* DebugTextClassRegistratorType::CreateClass(ScriptContext* context) {
  Class* base = context->root->managedRootClass;
  return new DebugTextClass(context, class_name(), sizeof(DebugText),
                            base != nullptr ? base : GetManagedRootClass());
}

void DebugTextClassRegistratorType::BindNatives(ScriptContext* context, Class* type) {
  namespace natives = DebugTextNatives;
  static constexpr Native kNatives[] = {
      {"GetText", natives::GetText},
      {"GetFontSize", natives::GetFontSize},
      {"GetTextColor", natives::GetTextColor},
      {"GetBackgroundColor", natives::GetBackgroundColor},
      {"GetPriority", natives::GetPriority},
      {"SetText", natives::SetText},
      {"SetTextColor", natives::SetTextColor},
      {"SetFontSize", natives::SetFontSize},
      {"SetBackgroundColor", natives::SetBackgroundColor},
      {"SetPriority", natives::SetPriority},
  };
  BindAll(context, type, kNatives, std::size(kNatives));
}

DebugTextScreenSpaceClassRegistratorType::DebugTextScreenSpaceClassRegistratorType(
    ScriptRegistrator** list)
    : DerivedClassRegistrator("DebugTextScreenSpace", &g_declared_screen, &g_linked_screen,
                              ClassLinkForm::kVerify, &g_declared_text, list) {}

Class* DebugTextScreenSpaceClassRegistratorType::CreateClass(ScriptContext* context) {
  // Without its base in this context the class is not made (its natives need a text).
  if (base_class() == nullptr) return nullptr;
  return new DebugTextScreenSpaceClass(context, class_name(), sizeof(DebugTextScreenSpace),
                                       base_class());
}

void DebugTextScreenSpaceClassRegistratorType::BindNatives(ScriptContext* context, Class* type) {
  namespace natives = DebugTextScreenSpaceNatives;
  static constexpr Native kNatives[] = {
      {"SetPosition", natives::SetPosition},
      {"GetPosition", natives::GetPosition},
      {"Create", natives::Create},
  };
  BindAll(context, type, kNatives, std::size(kNatives));
}

DebugTextWorldSpaceClassRegistratorType::DebugTextWorldSpaceClassRegistratorType(
    ScriptRegistrator** list)
    : DerivedClassRegistrator("DebugTextWorldSpace", &g_declared_world, &g_linked_world,
                              ClassLinkForm::kVerify, &g_declared_text, list) {}

Class* DebugTextWorldSpaceClassRegistratorType::CreateClass(ScriptContext* context) {
  if (base_class() == nullptr) return nullptr;
  return new DebugTextWorldSpaceClass(context, class_name(), sizeof(DebugTextWorldSpace),
                                      base_class());
}

void DebugTextWorldSpaceClassRegistratorType::BindNatives(ScriptContext* context, Class* type) {
  namespace natives = DebugTextWorldSpaceNatives;
  static constexpr Native kFirst[] = {
      {"GetPosition", natives::GetPosition},
      {"SetPosition", natives::SetPosition},
      {"SetTransform", natives::SetTransform},
  };
  BindAll(context, type, kFirst, std::size(kFirst));
  context->RegisterManagedMethod(type, "GetTransform",
                                 reinterpret_cast<void*>(natives::GetTransform), 0);
  static constexpr Native kCreators[] = {
      {"Create", natives::Create},
      {"CreateInWorld", natives::CreateInWorld},
  };
  BindAll(context, type, kCreators, std::size(kCreators));
}

Class* LinkedDebugTextScreenSpaceClass() {
  return g_linked_screen;
}

Class* LinkedDebugTextWorldSpaceClass() {
  return g_linked_world;
}

DebugTextClassRegistratorType DebugTextClassRegistrator;
DebugTextScreenSpaceClassRegistratorType DebugTextScreenSpaceClassRegistrator;
DebugTextWorldSpaceClassRegistratorType DebugTextWorldSpaceClassRegistrator;

}  // namespace tsr
