#pragma once
// Script variables for tests that call natives directly: arguments and result cells made in one
// module, each its own cell. Every variable made here has its value cleared (owned texts
// freed, tracked references dropped) when the holder goes, so declare it after the module.
//
//   test::ScriptValues values{m.module()};
//   Variable* found = values.BoolResult();    // kUnwritten until the native writes it
//   Call(native, {values.Text("name"), values.Int(3)}, found);

#include <cstdint>
#include <vector>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/variable.h"

namespace tsr::test {

class ScriptValues {
 public:
  // What result variables hold before a native writes them.
  static constexpr uint64_t kUnwritten = 0xDEAD;

  explicit ScriptValues(ScriptContext* module) : module_(module), root_(module->root) {}
  ~ScriptValues() { Clear(); }
  ScriptValues(const ScriptValues&) = delete;
  ScriptValues& operator=(const ScriptValues&) = delete;

  // A fresh variable: `count` is the element count of a static array (1 for a single value).
  Variable* Var(VarType* type, uint32_t flags = 0, uint32_t count = 1) {
    return Own(module_->NewVariable(type, flags, count, true, "v"));
  }
  // A variable made elsewhere whose value is cleared with the rest (a text a native copied in).
  Variable* Own(Variable* v) {
    owned_.push_back(v);
    return v;
  }
  Variable* Int(int32_t value, uint32_t flags = 0) {
    Variable* v = Var(root_->intType, flags);
    v->value.i = value;
    return v;
  }
  Variable* Float(float value) {
    Variable* v = Var(root_->floatType);
    v->value.f = value;
    return v;
  }
  Variable* Bool(bool value) {
    Variable* v = Var(root_->boolType);
    v->value.bits = value ? 1 : 0;
    return v;
  }
  // A text of its own (a VM block), freed with the holder.
  Variable* Text(const char* text, uint32_t flags = 0) {
    Variable* v = Var(root_->stringType, flags);
    root_->AssignStringValue(text, &v->value.text, true);
    return v;
  }
  // A native handle: the raw address in an int static array without elements.
  Variable* Handle(const void* object = nullptr) {
    Variable* v = Var(root_->intType, VAR_STATIC_ARRAY, 0);
    v->value.pointer = const_cast<void*>(object);
    return v;
  }

  // Results start as kUnwritten, so a native that writes none is seen.
  Variable* BoolResult() { return Unwritten(Var(root_->boolType)); }
  Variable* IntResult() { return Unwritten(Var(root_->intType)); }
  Variable* HandleResult() { return Unwritten(Handle()); }

  // A strong object variable of the class (holding `instance` when given), released by
  // assigning null when the holder goes.
  Variable* Object(VarType* type, Instance* instance = nullptr) {
    Variable* v = module_->NewVariable(type, VAR_STRONG, 1, true, "v");
    v->value.pointer = nullptr;
    if (instance != nullptr) AssignObjectValue(v, v, instance);
    objects_.push_back(v);
    return v;
  }

  // Lets go of what every variable made so far holds; for fixtures that must do so before they
  // restore what the natives used (the file system, the engine).
  void Clear() {
    for (Variable* v : owned_) v->ClearValue(v);
    for (Variable* v : objects_) AssignObjectValue(v, v, nullptr);
    owned_.clear();
    objects_.clear();
  }

 private:
  static Variable* Unwritten(Variable* v) {
    v->value.bits = kUnwritten;
    return v;
  }

  ScriptContext* module_;
  ScriptContext* root_;
  std::vector<Variable*> owned_;
  std::vector<Variable*> objects_;
};

}  // namespace tsr::test
