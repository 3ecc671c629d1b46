#pragma once
// The process-wide engine object. A program that runs the engine creates one and
// installs it; the crash reporter never does, so everything that needs an engine
// (the engine's log files, for one) is skipped there.
//
// The services the container readers and writers ask of the engine are
// interfaces a host fills in; each may be null, and so is the engine itself.

#include <cstdint>

#include "system/containers/generic_array.h"

namespace tsr {

class ResourceName;

// The names registered in the engine, found by GUID or by path.
class ResourceNameTable {
 public:
  virtual ~ResourceNameTable() = default;
  // The registered name of `guid` (not 0); false when there is none.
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

class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The installed engine, or null when none was created.
  static Engine* Get();
  static bool Exists() { return Get() != nullptr; }

  // Installs `engine` (null removes it) and returns the one it replaces. The
  // caller keeps ownership and keeps it alive while installed.
  static Engine* Install(Engine* engine);

  // Not owned; null when the host has none.
  ResourceNameTable* name_table = nullptr;
  ResourceDatabase* resource_database = nullptr;
  ResourceService* resource_service = nullptr;
  // Seeds new object ids (its CRC-32); null or empty counts as no text.
  const char* id_seed_text = nullptr;
};

}  // namespace tsr
