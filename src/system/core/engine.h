#pragma once
// The process-wide engine object. A program that runs the engine creates one and
// installs it; the crash reporter never does, so everything that needs an engine
// (the engine's log files, for one) is skipped there.
// The services it hands out (engine_services.h) may each be null, and so may
// the engine itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render_target_copy.h"
#include "system/containers/generic_array.h"
#include "system/containers/listener_list.h"
#include "system/core/command_line_params.h"
#include "system/core/display_mode.h"
#include "system/core/engine_services.h"
#include "system/core/screenshot_request.h"
#include "system/log/log_history.h"
#include "system/threads/critical_section.h"
#include "system/time/date_time.h"

namespace tsr {

class AudioService;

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

  // Handlers are not owned; null and one already added are ignored, an absent one is not
  // removed. A handler may add or remove handlers (itself included) while it is called.
  void AddEventHandler(EventHandler* handler);
  void RemoveEventHandler(EventHandler* handler);
  // Hands `event` to every event handler under the handler lock, then, with
  // the lock left, to every module (one added meanwhile is called too).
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

  // Screenshots (engine_screenshot.cc).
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
  // The game side of audio; set by the host that made it (not owned), null without sound.
  AudioService* audio_system = nullptr;
  // Diagnostic menu widgets in a user-interface tree now.
  uint32_t diag_menu_widget_count = 0;
  // Seeds new object ids (its CRC-32); null or empty counts as no text.
  const char* id_seed_text = nullptr;
  // Replaces the system clock for screenshot names (tests); null reads the system clock.
  void (*local_clock)(DateTime* out) = nullptr;

 private:
  class RegistryModule;

  CommandLineParamMap command_line_;
  GenericArray<EngineModule*> modules_;
  ListenerList<EventHandler*> handlers_;
  CriticalSection handler_lock_;
  std::vector<std::unique_ptr<RegistryModule>> own_modules_;
  bool resolution_limited_ = false;
  uint32_t max_width_ = 0;
  uint32_t max_height_ = 0;
};

}  // namespace tsr
