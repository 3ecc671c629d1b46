#pragma once
// The registrator of a function set on a class the scripts declare: the Link pass finds the
// class and binds its natives. A class the scripts lack only leaves the natives unbound.

#include "script/registration/script_registrator.h"

namespace tsr {

class Class;

class APIRegistrator : public ScriptRegistrator {
 public:
  explicit APIRegistrator(const char* class_name, ScriptRegistrator** list = nullptr);

  bool Link(ScriptRegistratorArgs& args) override;

  // The class the last pass with kScriptRegistratorBind found; null before, or when absent.
  Class* scriptClass = nullptr;

 protected:
  // Binds the natives of the set to the found class, in the set's order.
  virtual void BindNatives(ScriptContext* context, Class* type) = 0;

 private:
  const char* class_name_;
};

}  // namespace tsr
