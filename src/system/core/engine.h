#pragma once
// The process-wide engine object. A program that runs the engine creates one and
// installs it; the crash reporter never does, so everything that needs an engine
// (the engine's log files, for one) is skipped there.
//
// The services the container readers and writers ask of the engine are
// interfaces a host fills in; each may be null, and so is the engine itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/core/base_item.h"
#include "system/log/log_history.h"
#include "system/strings/dyn_string.h"
#include "system/threads/critical_section.h"
#include "system/time/date_time.h"

namespace tsr {

class BaseClass;
class Event;
class ResourceName;
struct RenderTargetCopy;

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

// The engine's output mode. A width of 0 stands for no mode.
struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh_rate = 0;
  uint32_t format = 0;
  // 1 for a super-sampled capture.
  uint32_t kind = 0;
  uint32_t flags = 0;
};

// One screenshot on its way: prepared, then counted down once per frame by its
// owner until the capture call.
struct ScreenshotRequest {
  // Countdown calls left: 2 for an ordinary capture, 60 for a super-sampled one; 0 when done.
  uint32_t countdown = 0;
  // The mode to restore after a super-sampled capture; width 0 when there is none.
  DisplayMode savedMode;
  DynStringBase path;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Command-line names hash and compare with ASCII letters folded to lower case.
struct CommandLineParamTraits {
  // h = h * 37 + c from 0 over the folded characters taken as signed bytes; null hashes to 0.
  static uint32_t Hash(const char* name);
  static uint32_t Hash(const DynStringBase& name) { return Hash(name.data()); }
  // The same pointer, or both non-null and equal under StrICmp.
  static bool Equal(const DynStringBase& key, const char* name);
  static bool Equal(const DynStringBase& key, const DynStringBase& other) {
    return Equal(key, other.data());
  }
};

using CommandLineParamMap = HashMap<DynStringBase, DynStringBase, CommandLineParamTraits>;

class Engine {
 public:
  // The longest default screenshot name (the local date and time).
  static constexpr uint32_t kScreenshotNameCapacity = 255;
  // Super-sampled captures run for this many countdown calls; ordinary ones for 2.
  static constexpr uint32_t kSuperSampledCountdown = 60;
  static constexpr uint32_t kMaxCaptureSize = 16384;

  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  virtual ~Engine();

  // The installed engine, or null when none was created.
  static Engine* Get();
  static bool Exists() { return Get() != nullptr; }

  // Installs `engine` (null removes it) and returns the one it replaces. The
  // caller keeps ownership and keeps it alive while installed.
  static Engine* Install(Engine* engine);

  // Switches the output to `mode`. Here it only becomes the current mode; a
  // host with a display switches it.
  virtual void ApplyDisplayMode(const DisplayMode& mode);
  // Writes the image to `path` (which may be empty). Here nothing is written;
  // a host encodes and writes the file.
  virtual void SaveScreenshot(const RenderTargetCopy& copy, const char* path);

  // Appends a module; the searches and the broadcast ask the modules in the
  // order they were added. Not owned; null is ignored. Modules are added while
  // the engine starts, before any thread searches.
  void AddModule(EngineModule* module);
  // Appends a module of the engine's own that holds only `registry` (not
  // owned; null is ignored), for hosts whose modules are bare registries.
  void AddModuleClassRegistry(ModuleClassRegistry* registry);

  // The first descriptor named `name` in the modules' registries, skipping
  // the registry `skip` (null skips none); null when none has it.
  BaseClass* FindClass(const ModuleClassRegistry* skip, const char* name);
  // The first module whose type test accepts `class_hash`; null when none does.
  EngineModule* FindModule(uint32_t class_hash);

  // Handlers are not owned; null is ignored and an absent one is not removed.
  void AddEventHandler(EventHandler* handler);
  void RemoveEventHandler(EventHandler* handler);
  // Hands `event` to every event handler under the handler lock, then, with
  // the lock left, to every module.
  void BroadcastEvent(Event& event);

  // Replaces the command-line parameters with those of an argc/argv pair;
  // argv[0], the program, is not a parameter. "-name value" sets a value,
  // "-flag" (followed by another "-" word or nothing) is present with the
  // empty value, and a word that follows no name is ignored. A name given
  // twice keeps its last value.
  void SetCommandLine(int argc, const char* const* argv);
  // The value of the parameter `name` (ASCII letters match in either case);
  // null when it was not given. Valid until the next SetCommandLine.
  const char* GetCommandLineParam(const char* name) const;

  // Screenshots. These four are defined in the visual library
  // (visual/screenshot), which sees the render target copy's type.
  //
  // Fills `request`: super-sampled captures take the size from the video user
  // settings and, with `applyMode`, switch the display mode until the capture.
  void PrepareScreenshotRequest(ScreenshotRequest& request, const char* path, bool superSampled,
                                bool applyMode);
  // Counts the request down; at the capture call copies the render target,
  // restores a saved mode and hands the copy to SaveScreenshot. True only
  // when an image was handed over.
  bool TakeScreenshotCountdown(ScreenshotRequest& request);
  // Takes an ordinary screenshot at once. Engine callers may name any path.
  void RequestScreenshot(const char* path);
  // The form for script paths: "$screenshot", a relative name (no root, no
  // ':', no "..") or a "$profile:" path without "..". Anything else is refused
  // with an ERROR line; false then and no screenshot is taken.
  bool RequestScriptScreenshot(const char* path);

  // True when the host limits resolutions: the modes offered must be
  // strictly smaller than the maximum width and height. Without a limit the
  // outputs receive 0.
  bool GetResolutionLimit(uint32_t& max_width, uint32_t& max_height) const;
  void SetResolutionLimit(uint32_t max_width, uint32_t max_height);
  void ClearResolutionLimit();

  // The local date and time now, through `local_clock` when it is set.
  DateTime GetLocalDateTime() const;

  // The current output mode.
  DisplayMode display_mode;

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
  UserSettingsReader* user_settings = nullptr;
  // Seeds new object ids (its CRC-32); null or empty counts as no text.
  const char* id_seed_text = nullptr;
  // Replaces the system clock for screenshot names (tests); null reads the system clock.
  void (*local_clock)(DateTime* out) = nullptr;

 private:
  class RegistryModule;

  CommandLineParamMap command_line_;
  GenericArray<EngineModule*> modules_;
  GenericArray<EventHandler*> handlers_;
  CriticalSection handler_lock_;
  std::vector<std::unique_ptr<RegistryModule>> own_modules_;
  bool resolution_limited_ = false;
  uint32_t max_width_ = 0;
  uint32_t max_height_ = 0;
};

}  // namespace tsr
