#pragma once
// Script constructors and destructors whose bodies are test code, for tests of the paths that run
// script: each body runs on the instance as a script constructor or destructor would (a native
// method in the class's constructor or destructor slot), so it can change or release what the
// caller is walking at that moment. Bodies are dropped with the hooks object.
//
//   LifecycleHooks hooks(m);
//   hooks.SetDestructor(node, [&](Instance* self) { list.Clear(); });

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"

namespace tsr::test {

class LifecycleHooks {
 public:
  using Body = std::function<void(Instance* self)>;

  explicit LifecycleHooks(ScriptModule& module) : module_(module) {}
  ~LifecycleHooks() {
    for (const Funct* funct : added_) Bodies().erase(funct);
  }
  LifecycleHooks(const LifecycleHooks&) = delete;
  LifecycleHooks& operator=(const LifecycleHooks&) = delete;

  void SetConstructor(Class* type, Body body) {
    type->constructorIndex = Add(type, "ctor", std::move(body));
  }
  void SetDestructor(Class* type, Body body) {
    type->destructorIndex = Add(type, "dtor", std::move(body));
  }

 private:
  static std::map<const Funct*, Body>& Bodies() {
    static std::map<const Funct*, Body> bodies;
    return bodies;
  }
  static void Run(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
    const auto found = Bodies().find(funct);
    if (found == Bodies().end()) return;
    const Body body = found->second;  // a body may add or drop hooks
    body(self);
  }

  // The function's 1-based index in the class's table, as the constructor and destructor slots
  // hold it.
  uint16_t Add(Class* type, const char* name, Body body) {
    ScriptMethodNative entry = &Run;
    Funct* funct = module_.AddMethod(type, name, FUNC_NATIVE, reinterpret_cast<void*>(entry));
    Bodies()[funct] = std::move(body);
    added_.push_back(funct);
    return static_cast<uint16_t>(type->functions.Count());
  }

  ScriptModule& module_;
  std::vector<const Funct*> added_;
};

}  // namespace tsr::test
