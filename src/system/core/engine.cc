#include "system/core/engine.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "system/strings/text.h"

namespace tsr {
namespace {

// Constant-initialised, so any thread may ask at any time, even from static
// constructors and destructors.
std::atomic<Engine*> g_engine{nullptr};

bool IsParamName(const char* word) {
  return word != nullptr && word[0] == '-' && word[1] != '\0';
}

}  // namespace

// A module that is nothing but a class registry.
class Engine::RegistryModule final : public EngineModule {
  TSR_TYPED_ITEM(RegistryModule, EngineModule);

 public:
  explicit RegistryModule(ModuleClassRegistry* registry) : registry_(registry) {}
  ModuleClassRegistry* GetClassRegistry() override { return registry_; }

 private:
  ModuleClassRegistry* registry_;
};

Engine::Engine() = default;
Engine::~Engine() = default;

Engine* Engine::Get() {
  return g_engine.load(std::memory_order_acquire);
}

Engine* Engine::Install(Engine* engine) {
  return g_engine.exchange(engine, std::memory_order_acq_rel);
}

void Engine::ApplyDisplayMode(const DisplayMode& mode) {
  display_mode = mode;
}

void Engine::SaveScreenshot(const RenderTargetCopy& /*copy*/, const char* /*path*/) {}

void Engine::AddModule(EngineModule* module) {
  if (module != nullptr) modules_.Push(module);
}

void Engine::AddModuleClassRegistry(ModuleClassRegistry* registry) {
  if (registry == nullptr) return;
  own_modules_.push_back(std::make_unique<RegistryModule>(registry));
  AddModule(own_modules_.back().get());
}

BaseClass* Engine::FindClass(const ModuleClassRegistry* skip, const char* name) {
  if (name == nullptr) return nullptr;
  for (EngineModule* module : modules_) {
    ModuleClassRegistry* registry = module->GetClassRegistry();
    if (registry == nullptr || registry == skip) continue;
    if (BaseClass* found = registry->FindModuleClass(name)) return found;
  }
  return nullptr;
}

EngineModule* Engine::FindModule(uint32_t class_hash) {
  for (EngineModule* module : modules_) {
    if (module->IsA(class_hash)) return module;
  }
  return nullptr;
}

void Engine::AddEventHandler(EventHandler* handler) {
  if (handler == nullptr) return;
  CriticalSectionGuard guard(handler_lock_);
  handlers_.Add(handler);
}

void Engine::RemoveEventHandler(EventHandler* handler) {
  CriticalSectionGuard guard(handler_lock_);
  handlers_.Remove(handler);
}

void Engine::BroadcastEvent(Event& event) {
  {
    CriticalSectionGuard guard(handler_lock_);
    handlers_.Notify([&](EventHandler* handler) { handler->OnEvent(event); });
  }
  // Modules may broadcast or add handlers themselves, so they run unlocked; a module added
  // meanwhile may move the array, so it is walked by index.
  for (uint32_t i = 0; i < modules_.Count(); ++i) modules_[i]->OnEvent(event);
}

void Engine::SetCommandLine(int argc, const char* const* argv) {
  command_line_.Clear();
  if (argv == nullptr) return;
  for (int i = 1; i < argc; ++i) {
    if (!IsParamName(argv[i])) continue;  // a stray word, or a lone "-"
    const char* name = argv[i] + 1;
    const char* value = "";
    if (i + 1 < argc && argv[i + 1] != nullptr && !IsParamName(argv[i + 1])) value = argv[++i];
    // Replaced in place, so that a lookup finds one answer: the last one given.
    if (DynStringBase* existing = command_line_.Get(name)) {
      *existing = value;
    } else {
      command_line_.Insert(DynStringBase(name), DynStringBase(value));
    }
  }
}

const char* Engine::GetCommandLineParam(const char* name) const {
  const DynStringBase* value = command_line_.Get(name);
  if (value == nullptr) return nullptr;
  // The empty engine string holds no text; a flag without a value still answers "".
  return value->data() != nullptr ? value->data() : "";
}

bool Engine::GetResolutionLimit(uint32_t& max_width, uint32_t& max_height) const {
  max_width = max_width_;
  max_height = max_height_;
  return resolution_limited_;
}

void Engine::SetResolutionLimit(uint32_t max_width, uint32_t max_height) {
  resolution_limited_ = true;
  max_width_ = max_width;
  max_height_ = max_height;
}

void Engine::ClearResolutionLimit() {
  resolution_limited_ = false;
  max_width_ = 0;
  max_height_ = 0;
}

DateTime Engine::GetLocalDateTime() const {
  DateTime now;
  if (local_clock != nullptr) {
    local_clock(&now);
    return now;
  }
  uint64_t file_time = 0;
  GetSystemFileTime(&file_time);
  FileTimeToLocalDateTime(file_time, &now);
  return now;
}

}  // namespace tsr
