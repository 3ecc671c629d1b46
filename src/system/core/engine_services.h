#pragma once
// The services the engine object hands to the container readers and writers: interfaces a host
// fills in, each of which may be missing.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/core/base_item.h"

namespace tsr {

class BaseClass;
class Event;
class ResourceName;

// One engine module's class registry as the engine's class search sees it.
// The reflection library's registry implements it; the engine holds only
// this view because the class types live above the engine's layer.
class ModuleClassRegistry {
 public:
  virtual ~ModuleClassRegistry() = default;
  // The descriptor registered under exactly `name`; null when none is.
  virtual BaseClass* FindModuleClass(const char* name) = 0;
};

// One engine module: the owner of a group of reflected classes, told about
// engine events after the event handlers.
class EngineModule : public BaseItem {
  TSR_TYPED_BASE(EngineModule, BaseItem);

 public:
  // The registry of the module's classes; null when it has none.
  virtual ModuleClassRegistry* GetClassRegistry() { return nullptr; }
  virtual int32_t OnEvent(Event& event) { return 0; }
};

// The names registered in the engine, found by GUID or by path.
class ResourceNameTable {
 public:
  virtual ~ResourceNameTable() = default;
  // The name registered under the id at `id` (a GUID, or the path hash of a
  // bare path; 0 is looked up like any other); false when there is none.
  bool FindById(const uint64_t* id, ResourceName& out) const { return FindByGuid(*id, out); }
  // The registered name of `guid`; false when there is none.
  virtual bool FindByGuid(uint64_t guid, ResourceName& out) const = 0;
  // The registered name of `path`; false when there is none.
  virtual bool FindByPath(const char* path, ResourceName& out) const = 0;
};

// The records that hold a resource, for the readers' first-object ancestor.
class ResourceDatabase {
 public:
  virtual ~ResourceDatabase() = default;
  // The ordered list of records that hold the resource of `guid`, each as its
  // resource name; false when the database gives no list.
  virtual bool GetRecordChain(const uint64_t* guid, GenericArray<ResourceName>& records) const = 0;
};

// Per resource name: whether the binary writer stores its GUID as a table index.
class ResourceService {
 public:
  virtual ~ResourceService() = default;
  virtual bool WritesGuidAsIndex(const ResourceName& name) const = 0;
};

// The user settings of the running game project as the engine reads them: the
// settings container of a settings class (by class hash) and one of its
// integer variables. A host answers from its game project.
class UserSettingsReader {
 public:
  virtual ~UserSettingsReader() = default;
  // False when there is no such container or variable.
  virtual bool GetSettingsInt(uint32_t class_hash, const char* variable, int32_t& value) const = 0;
};

}  // namespace tsr
