#pragma once
// ClassRegistry: one engine module's class descriptors, in registration order
// with a name index, searched by class hash or by name under the registry's
// critical section. Also the list of named factories searched by name.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/containers/string_hash_map.h"
#include "system/core/engine.h"
#include "system/threads/critical_section.h"

namespace tsr {

class BaseClass;

// A module adds its registry to the engine (Engine::AddModuleClassRegistry)
// so that the engine's class search reaches it.
class ClassRegistry : public ModuleClassRegistry {
 public:
  ClassRegistry() = default;
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;
  ~ClassRegistry() override = default;

  // The lookup by name that descriptors use while they register variables.
  virtual BaseClass* FindClass(const char* name) { return FindByName(name); }

  // Appends the descriptor and indexes its name; null is ignored. The
  // registry does not own it.
  void AddClass(BaseClass* descriptor);

  // The first descriptor, in registration order, whose class hash is `hash`.
  BaseClass* FindByClassHash(uint64_t hash);
  BaseClass* FindByName(const char* name);
  // FindByName, kept only when the found descriptor answers IsA for BaseClass.
  BaseClass* FindBaseClass(const char* name);
  // The engine's search asks by exact name, past any resolver override.
  BaseClass* FindModuleClass(const char* name) final { return FindByName(name); }

  uint32_t GetCount();
  BaseClass* GetClass(uint32_t index);

 private:
  GenericArray<BaseClass*> descriptors_;
  StringKeyHashMap<BaseClass*> name_index_;
  CriticalSection lock_;
};

// A factory of the named-factory list.
class NamedFactory {
 public:
  virtual void* Create() = 0;
  virtual ~NamedFactory() = default;
  // Writes the factory's name into *slot and returns slot.
  virtual const char** GetName(const char** slot) const = 0;
};

struct NamedFactoryItem {
  uint64_t key = 0;  // not read by the search
  NamedFactory* factory = nullptr;
};

// What the first factory named `name` creates; null when none has the name.
void* CreateClassByName(const GenericArray<NamedFactoryItem>& factories, const char* name);

}  // namespace tsr
