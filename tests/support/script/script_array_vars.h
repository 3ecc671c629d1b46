#pragma once
// Script arrays held by strong variables, for tests that hand arrays to natives to fill. The
// module gets "array" (and "set", "map") when it has none; every variable made here is
// released when the holder goes. ContainerClass makes the classes alone, for tests that keep
// their containers elsewhere.
//
//   test::ScriptArrayVars arrays(m.module());
//   Variable* names = arrays.Make(m.root()->stringType, "array<string>");
//   GenericArray<ScriptString>& texts = arrays.Elements<ScriptString>(names);

#include <cstdint>
#include <vector>

#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"

namespace tsr::test {

// The class `name` that the container class `container` ("array", "set", "map") makes for the
// type arguments, as a script declaration of it would; made and added to the module on first use.
inline Class* ContainerClass(ScriptContext* module, const char* container, const char* name,
                             VarType* first, VarType* second = nullptr) {
  if (Class* made = module->FindClass(name)) return made;
  auto* made = static_cast<TemplatedClass*>(
      module->FindClass(container)->CreateTemplatedClass(module, name, TYPE_TEMPLATED));
  made->templateArgs.Push({1, first});
  if (second != nullptr) made->templateArgs.Push({1, second});
  module->AddType(made, 0);
  return made;
}

class ScriptArrayVars {
 public:
  explicit ScriptArrayVars(ScriptContext* module) : module_(module) {
    if (module_->FindClass("array") == nullptr) DeclareScriptContainerClasses(module_);
  }
  ~ScriptArrayVars() {
    for (Variable* v : owned_) v->ClearValue(v);
  }
  ScriptArrayVars(const ScriptArrayVars&) = delete;
  ScriptArrayVars& operator=(const ScriptArrayVars&) = delete;

  // The array class of `element` values named `name`, made on first use.
  Class* ArrayClass(VarType* element, const char* name) {
    return ContainerClass(module_, "array", name, element);
  }
  // A new empty array of `element` values (the class named `name`, made on first use).
  Variable* Make(VarType* element, const char* name) {
    Class* made = ArrayClass(element, name);
    Variable* v = module_->NewVariable(made, VAR_STRONG, 1, true, "array");
    owned_.push_back(v);
    AssignObjectValue(v, v, made->NewInstance(false));
    return v;
  }

  static ScriptContainerInstance* Of(Variable* v) {
    return static_cast<ScriptContainerInstance*>(v->value.pointer);
  }
  template <typename T>
  static GenericArray<T>& Elements(Variable* v) {
    return Of(v)->Elements<T>();
  }

 private:
  ScriptContext* module_;
  std::vector<Variable*> owned_;
};

}  // namespace tsr::test
