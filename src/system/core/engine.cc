#include "system/core/engine.h"

#include <atomic>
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

Engine* Engine::Get() {
  return g_engine.load(std::memory_order_acquire);
}

Engine* Engine::Install(Engine* engine) {
  return g_engine.exchange(engine, std::memory_order_acq_rel);
}

void Engine::AddModuleClassRegistry(ModuleClassRegistry* registry) {
  if (registry != nullptr) class_registries_.push_back(registry);
}

BaseClass* Engine::FindClass(const ModuleClassRegistry* skip, const char* name) {
  if (name == nullptr) return nullptr;
  for (ModuleClassRegistry* registry : class_registries_) {
    if (registry == skip) continue;
    if (BaseClass* found = registry->FindModuleClass(name)) return found;
  }
  return nullptr;
}

void Engine::SetCommandLine(int argc, const char* const* argv) {
  command_line_.clear();
  if (argv == nullptr) return;
  for (int i = 1; i < argc; ++i) {
    if (!IsParamName(argv[i])) continue;  // a stray word, or a lone "-"
    CommandLineParam param{argv[i] + 1, ""};
    if (i + 1 < argc && argv[i + 1] != nullptr && !IsParamName(argv[i + 1])) {
      param.value = argv[++i];
    }
    // Replaced in place, so that a lookup finds one answer: the last one given.
    bool replaced = false;
    for (CommandLineParam& existing : command_line_) {
      if (StrICmp(existing.name.c_str(), param.name.c_str()) == 0) {
        existing.value = std::move(param.value);
        replaced = true;
        break;
      }
    }
    if (!replaced) command_line_.push_back(std::move(param));
  }
}

const char* Engine::GetCommandLineParam(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const CommandLineParam& param : command_line_) {
    if (StrICmp(param.name.c_str(), name) == 0) return param.value.c_str();
  }
  return nullptr;
}

void Engine::RequestScreenshot(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  CriticalSectionGuard guard(screenshot_lock_);
  screenshot_requests_.emplace_back(path);
}

bool Engine::TakeScreenshotRequests(std::vector<std::string>& paths) {
  paths.clear();
  CriticalSectionGuard guard(screenshot_lock_);
  paths.swap(screenshot_requests_);
  return !paths.empty();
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

}  // namespace tsr
