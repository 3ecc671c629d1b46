#pragma once
// The process-wide engine object. A program that runs the engine creates one and
// installs it; the crash reporter never does, so everything that needs an engine
// (the engine's log files, for one) is skipped there.

namespace tsr {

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
};

}  // namespace tsr
