#pragma once
// Static registrators: each native class, enumeration and function set offered to scripts is one
// static object that links itself into a process-wide list while static initialisers run. The
// code that builds a script context walks the list (registrator_walk.h).

#include <cstdint>

namespace tsr {

class CParser;
class ScriptContext;

// Pass flag: bind natives and record the classes found or made. A pass without it changes
// nothing.
inline constexpr uint32_t kScriptRegistratorBind = 0x10;

// What the walker hands to Declare and Link.
struct ScriptRegistratorArgs {
  CParser* parser = nullptr;  // link errors are reported through it; may be null before compiling
  ScriptContext* context = nullptr;
  uint32_t flags = 0;
};

// The text every registrator of this module carries.
extern const char* const kScriptModuleName;

class ScriptRegistrator {
 public:
  // Inserts the object into `list` (the process list unless given). Taking the priority here
  // matters: the derived GetPriority cannot be called while the base is being constructed.
  explicit ScriptRegistrator(uint32_t priority = 0, ScriptRegistrator** list = nullptr);
  // Static objects end at process exit: nothing to free, and unlinking would only reorder a list
  // nobody walks any more.
  virtual ~ScriptRegistrator() = default;
  ScriptRegistrator(const ScriptRegistrator&) = delete;
  ScriptRegistrator& operator=(const ScriptRegistrator&) = delete;

  virtual void Declare(ScriptRegistratorArgs& args);
  // False when a link error was reported through `args.parser`.
  virtual bool Link(ScriptRegistratorArgs& args);
  virtual uint32_t GetPriority();

  const char* module;
  ScriptRegistrator* next = nullptr;

 private:
  uint32_t priority_;
};

// Links `entry` (of `priority`) before the first entry of `*head` whose priority is >= its own:
// the list stays ascending and equal priorities stand newest first.
void InsertScriptRegistrator(ScriptRegistrator** head, ScriptRegistrator* entry, uint32_t priority);

// The head of the process-wide list. Filled during static initialisation only; no lock.
ScriptRegistrator** GetScriptRegistratorList();

}  // namespace tsr
