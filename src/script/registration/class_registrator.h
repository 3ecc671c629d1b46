#pragma once
// The registrator of one native class: the Declare pass makes the class in the context and binds
// its natives; the Link pass takes the class the natives will use and, in the verifying form,
// reports a class the scripts never declared.
//
//   Class* g_declared_event;  // statics of the class's source file, read by its natives
//   Class* g_linked_event;
//   class EventClassRegistrator final : public ClassRegistrator {
//    public:
//     EventClassRegistrator()
//         : ClassRegistrator("Event", &g_declared_event, &g_linked_event,
//                            ClassLinkForm::kVerify) {}
//    protected:
//     Class* CreateClass(ScriptContext* context) override { ... }
//   } g_event_registrator;

#include <cstdint>

#include "script/registration/script_registrator.h"

namespace tsr {

class Class;

enum class ClassLinkForm {
  kVerify,  // a class still carrying TYPE_NATIVE after compiling is a link error
  kPlain,   // the scripts need not declare the class
};

class ClassRegistrator : public ScriptRegistrator {
 public:
  // `declared` and `linked` point at the class's two pointers (statics of its source file).
  ClassRegistrator(const char* class_name, Class** declared, Class** linked, ClassLinkForm form,
                   uint32_t priority = 1, ScriptRegistrator** list = nullptr);

  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override;

 protected:
  // A new class object named class_name() with its native size and base; the context owns it
  // once registered.
  virtual Class* CreateClass(ScriptContext* context) = 0;
  // Binds the class's natives (methods, managed methods, global functions) in its order.
  virtual void BindNatives(ScriptContext* context, Class* type);

  const char* class_name() const { return class_name_; }

 private:
  const char* class_name_;
  Class** declared_;
  Class** linked_;
  ClassLinkForm form_;
  // The context of the last Declare, by serial number: a Link in another context, or after that
  // one is gone, must not take the (possibly freed) class declared there.
  uint64_t declared_in_ = 0;
};

// A class whose base is the class of another registrator: priority 2 walks it after every
// priority-1 class is declared.
class DerivedClassRegistrator : public ClassRegistrator {
 public:
  DerivedClassRegistrator(const char* class_name, Class** declared, Class** linked,
                          ClassLinkForm form, Class* const* base_declared,
                          ScriptRegistrator** list = nullptr);

 protected:
  // The base registrator's declared class in the context being declared.
  Class* base_class() const { return *base_declared_; }

 private:
  Class* const* base_declared_;
};

}  // namespace tsr
