/*
 * Gathers decal draw commands by pass over a frame and returns them in key order. A caller takes a
 * command from AllocateCommand, fills it, and passes its pointer to QueueCommand. BeginFrame drops
 * the commands, so pointers from the previous frame must not be used after it. The lock guards the
 * lists, not the contents of a command being filled.
 */
#include "visual/render/decal_renderer.h"

#include <algorithm>

#include "visual/materials/material.h"

namespace tsr {
namespace {

constexpr GpuBufferPool::Config kStaticPool{8 * 1024 * 1024, 8, false};
constexpr GpuBufferPool::Config kDynamicPool{2 * 1024 * 1024, 4, true};
constexpr GpuBufferPool::Config kTransientPool{2 * 1024 * 1024, 4, true};

}  // namespace

DecalRenderer::DecalRenderer()
    : static_pool_(kStaticPool), dynamic_pool_(kDynamicPool), transient_(kTransientPool) {}

DecalRenderer::~DecalRenderer() = default;

void DecalRenderer::BeginFrame() {
  dynamic_pool_.BeginFrame();
  transient_.BeginFrame();
  {
    // Cleared under one lock, because the buckets point into the command memory.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& memory : memory_) memory.clear();
    for (auto& bucket : buckets_) bucket.clear();
  }
  statistics_.decals = 0;
  statistics_.static_bytes = 0;
  statistics_.dynamic_bytes = 0;
}

DecalDrawCommand* DecalRenderer::AllocateCommand(uint32_t pass) {
  if (pass >= kDecalPassCount) return nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  return &memory_[pass].emplace_back();
}

void DecalRenderer::QueueCommand(uint32_t pass, uint64_t key, const DecalDrawCommand* command) {
  if (pass >= kDecalPassCount || command == nullptr) return;
  std::lock_guard<std::mutex> guard(lock_);
  buckets_[pass].push_back({key, command});
}

std::vector<QueuedDecalCommand> DecalRenderer::SortedCommands(uint32_t pass) const {
  if (pass >= kDecalPassCount) return {};
  std::vector<QueuedDecalCommand> sorted;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Copied under the lock and sorted outside it, so that sorting does not hold up threads that
    // are queuing.
    sorted = buckets_[pass];
  }
  // Stable, so commands with equal keys keep their queuing order.
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const QueuedDecalCommand& a, const QueuedDecalCommand& b) { return a.key < b.key; });
  return sorted;
}

}  // namespace tsr
