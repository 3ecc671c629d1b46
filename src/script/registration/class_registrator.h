#pragma once
// The registrator of one native class: the Declare pass makes the class in the context (on the
// root class of its kind, or on the class another registrator declared) and binds its natives;
// the Link pass takes the class the natives will use and, in the verifying form, reports a class
// the scripts never declared. NativeClassRegistrator (native_class_registrator.h) makes the class
// object; a registrator is then its class, its name and its natives:
//
//   RandomGeneratorClassRegistratorType RandomGeneratorClassRegistrator("RandomGenerator",
//                                                                       kNatives);

#include <cstdint>
#include <span>

#include "script/registration/class_natives.h"
#include "script/registration/script_registrator.h"

namespace tsr {

class Class;
class ClassRegistrator;

enum class ClassLinkForm {
  kVerify,  // a class still carrying TYPE_NATIVE after compiling is a link error
  kPlain,   // the scripts need not declare the class
};

// The root class a class derives from when no other registrator's class is its base.
enum class ClassRoot {
  kPlain,    // the root class
  kManaged,  // the managed root class
};

// Where a registrator's class stands and how it is linked.
struct ClassPlacement {
  ClassLinkForm link = ClassLinkForm::kVerify;
  // The registrator whose class is the base (walked after every root-based class, at priority
  // 2); null: the root class of the class's kind (priority 1).
  const ClassRegistrator* base = nullptr;
  // Without the base class in the context, the root class stands in; otherwise the class is not
  // made (its natives would find no base part).
  bool root_without_base = false;
  // The list the registrator joins; the process list unless given.
  ScriptRegistrator** list = nullptr;
};

class ClassRegistrator : public ScriptRegistrator {
 public:
  ClassRegistrator(const char* class_name, ClassRoot root, std::span<const ClassNative> natives,
                   const ClassPlacement& placement);

  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override;

  // The class of the last Declare (null when the context refused it or had no base for it), and
  // the class the last Link with kScriptRegistratorBind took: the one the natives use.
  Class* declared_class() const { return declared_; }
  Class* linked_class() const { return linked_; }
  // Drops `type` from both: a class object that tells its registrator as it goes leaves no
  // dangling class behind for native code.
  void ForgetClass(const Class* type);

 protected:
  // A new class object named class_name() on `base`; the context owns it once registered.
  virtual Class* CreateClass(ScriptContext* context, Class* base) = 0;

  const char* class_name() const { return class_name_; }

 private:
  // The base of the class in this context; null when there is none to make it on.
  Class* BaseIn(ScriptContext* context) const;

  const char* class_name_;
  ClassRoot root_;
  std::span<const ClassNative> natives_;
  ClassPlacement placement_;
  Class* declared_ = nullptr;
  Class* linked_ = nullptr;
  // The context of the last Declare, by serial number: a Link in another context, or after that
  // one is gone, must not take the (possibly freed) class declared there.
  uint64_t declared_in_ = 0;
};

}  // namespace tsr
