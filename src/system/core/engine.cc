#include "system/core/engine.h"

#include <atomic>

namespace tsr {
namespace {

// Constant-initialised, so any thread may ask at any time, even from static
// constructors and destructors.
std::atomic<Engine*> g_engine{nullptr};

}  // namespace

Engine* Engine::Get() {
  return g_engine.load(std::memory_order_acquire);
}

Engine* Engine::Install(Engine* engine) {
  return g_engine.exchange(engine, std::memory_order_acq_rel);
}

}  // namespace tsr
