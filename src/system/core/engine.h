#pragma once
// The process-wide engine object. A program that runs the engine creates one and
// installs it; the crash reporter never does, so everything that needs an engine
// (the engine's log files, for one) is skipped there.
//
// The services the container readers and writers ask of the engine are
// interfaces a host fills in; each may be null, and so is the engine itself.

#include <cstdint>
#include <string>
#include <vector>

#include "system/containers/generic_array.h"
#include "system/threads/critical_section.h"

namespace tsr {

class BaseClass;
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

  // Appends the class registry of the next module; the search asks them in
  // the order they were added. Not owned; null is ignored. Modules are added
  // while the engine starts, before any thread searches.
  void AddModuleClassRegistry(ModuleClassRegistry* registry);

  // The first descriptor named `name` in the modules' registries, skipping
  // `skip` (null skips none); null when none has it.
  BaseClass* FindClass(const ModuleClassRegistry* skip, const char* name);

  // Replaces the command-line parameters with those of an argc/argv pair;
  // argv[0], the program, is not a parameter. "-name value" sets a value,
  // "-flag" (followed by another "-" word or nothing) is present with the
  // empty value, and a word that follows no name is ignored. A name given
  // twice keeps its last value.
  void SetCommandLine(int argc, const char* const* argv);
  // The value of the parameter `name` (ASCII letters match in either case);
  // null when it was not given. Valid until the next SetCommandLine.
  const char* GetCommandLineParam(const char* name) const;

  // Queues a screenshot to `path` for the frame loop; a null or empty path
  // asks for nothing.
  void RequestScreenshot(const char* path);
  // Moves the queued screenshot paths, oldest first, into `paths` (which is
  // cleared first); false when none was queued.
  bool TakeScreenshotRequests(std::vector<std::string>& paths);

  // True when the host limits resolutions: the modes offered must be
  // strictly smaller than the maximum width and height. Without a limit the
  // outputs receive 0.
  bool GetResolutionLimit(uint32_t& max_width, uint32_t& max_height) const;
  void SetResolutionLimit(uint32_t max_width, uint32_t max_height);
  void ClearResolutionLimit();

  // Written by the frame loop, read by scripts: the duration of the last
  // frame and three further timings of the host's choice, in seconds.
  double last_frame_time = 0.0;
  double frame_timings[3] = {0.0, 0.0, 0.0};
  // Not owned; each may be null.
  const char* profile_name = nullptr;
  const char* machine_name = nullptr;

  // Not owned; null when the host has none.
  ResourceNameTable* name_table = nullptr;
  ResourceDatabase* resource_database = nullptr;
  ResourceService* resource_service = nullptr;
  // Seeds new object ids (its CRC-32); null or empty counts as no text.
  const char* id_seed_text = nullptr;

 private:
  struct CommandLineParam {
    std::string name;
    std::string value;
  };

  std::vector<ModuleClassRegistry*> class_registries_;
  std::vector<CommandLineParam> command_line_;
  // Scripts and the frame loop may run on different threads.
  mutable CriticalSection screenshot_lock_;
  std::vector<std::string> screenshot_requests_;
  bool resolution_limited_ = false;
  uint32_t max_width_ = 0;
  uint32_t max_height_ = 0;
};

}  // namespace tsr
