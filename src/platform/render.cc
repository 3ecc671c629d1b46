#include "platform/render.h"

#include <atomic>

namespace tsr {
namespace {

std::atomic<Renderer*> g_renderer{nullptr};

}  // namespace

Renderer* GetRenderer() {
  return g_renderer.load(std::memory_order_acquire);
}

Renderer* SetRenderer(Renderer* renderer) {
  return g_renderer.exchange(renderer, std::memory_order_acq_rel);
}

std::unique_ptr<RenderTargetCopy> Renderer::CopyRenderTarget(bool /*wait_for_gpu*/) {
  return nullptr;
}

}  // namespace tsr
