#pragma once
// A script virtual machine with one module context, for tests: classes, members and functions
// are added the way the script compiler would, without script text. The VM becomes
// MainScriptVM and CurrentScriptVM for the builder's life.
//
//   ScriptModule m;
//   ManagedClass* node = m.AddManagedClass("Node");
//   Variable* next = m.AddMember(node, "next", node, VAR_STRONG);
//   Instance* a = node->NewInstance(false);

#include <cstdint>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"

namespace tsr::test {

class ScriptModule {
 public:
  ScriptModule() : root_(ScriptContext::CreateRoot()) {
    MainScriptVM = root_;
    CurrentScriptVM = root_.Get();
    module_ = ScriptContext::CreateChild(root_.Get());
  }
  ~ScriptModule() {
    module_.Release();
    MainScriptVM.Release();
    CurrentScriptVM = nullptr;
  }
  ScriptModule(const ScriptModule&) = delete;
  ScriptModule& operator=(const ScriptModule&) = delete;

  ScriptContext* root() const { return root_.Get(); }
  ScriptContext* module() const { return module_.Get(); }

  Class* AddClass(const char* name, Class* base = nullptr) {
    auto* type = new Class(module(), name, sizeof(Instance), base ? base : root()->rootClass);
    Register(type);
    return type;
  }
  ManagedClass* AddManagedClass(const char* name, Class* base = nullptr) {
    auto* type = new ManagedClass(module(), name, sizeof(ManagedScriptInstance),
                                  base ? base : root()->managedRootClass);
    Register(type);
    return type;
  }
  // A member of the type: `count` 0 is a single value, more a static array (vectors pass the
  // number of vectors, 0 for one).
  Variable* AddMember(Class* type, const char* name, VarType* member_type, uint32_t flags = 0,
                      uint32_t count = 0) {
    uint32_t var_flags = VAR_MEMBER | flags;
    if (count > 0 && member_type->GetKind() != KIND_VECTOR) var_flags |= VAR_STATIC_ARRAY;
    const uint32_t dims = member_type->GetKind() == KIND_VECTOR ? count : (count ? count : 1);
    Variable* member = module()->NewVariable(
        member_type, var_flags, dims, (flags & VAR_STATIC) != 0, module()->InternString(name));
    type->AddVariable(member);
    return member;
  }
  Funct* AddMethod(Class* type, const char* name, uint32_t flags, void* entry = nullptr) {
    Funct* funct = NewFunction(name, flags, entry);
    type->AddFunction(funct);
    return funct;
  }
  Funct* AddFunction(const char* name, uint32_t flags, void* entry = nullptr) {
    Funct* funct = NewFunction(name, flags, entry);
    module()->AddGlobalFunction(funct);
    return funct;
  }
  // The next parameter of the function, its value cell filled like a fresh variable's.
  Variable* AddParam(Funct* funct, VarType* type, uint32_t flags, const char* name) {
    const uint32_t count = type->GetKind() == KIND_VECTOR ? 0 : 1;
    Variable* param = module()->NewVariable(type, flags, count, true, module()->InternString(name));
    funct->variables.Push(param);
    ++funct->paramCount;
    return param;
  }
  // A result variable of its own for the function.
  Variable* SetResult(Funct* funct, VarType* type) {
    const uint32_t count = type->GetKind() == KIND_VECTOR ? 0 : 1;
    funct->result = module()->NewVariable(type, 0, count, true, module()->InternString("result"));
    return funct->result;
  }

 private:
  void Register(Class* type) { module()->AddType(type, 0); }
  Funct* NewFunction(const char* name, uint32_t flags, void* entry) {
    Funct* funct = module()->NewFunct(flags, module()->InternString(name));
    funct->code = entry;
    funct->result = root()->voidResult;
    return funct;
  }

  RefPtr<ScriptContext> root_;
  RefPtr<ScriptContext> module_;
};

}  // namespace tsr::test
