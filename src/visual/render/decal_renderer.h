#pragma once
// DecalRenderer: the renderer's side of decal drawing. It owns the static and dynamic GPU
// buffer pools that decal geometry is copied into, the transient memory skinned decals write
// their per-frame vertices into, and the per-pass command memory: each drawn decal gets one
// command, queued under a sort key in its pass's bucket, which the renderer reads in key
// order. A view reaches it through RenderView::decal_renderer; the host fills that in, tests
// use the recording form.
//
//   DecalRenderer decals;
//   view.decal_renderer = &decals;
//   decals.BeginFrame();
//   DrawDecalList(view, kDecalPassMain, transform, list, 0);
//   for (const QueuedDecalCommand& queued : decals.SortedCommands(kDecalPassMain)) ...

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/device/gpu_buffer_pool.h"
#include "visual/materials/material.h"

namespace tsr {

// Command kind of a decal: indexed triangles.
inline constexpr uint32_t kDecalCommandKind = 4;
// Flags of every decal command, and what a track adds.
inline constexpr uint32_t kDecalCommandFlags = 0x818;
inline constexpr uint32_t kDecalCommandTrack = 0x20;
// Bytes per decal vertex in the pools: 24 in the first block, 8 in the second.
inline constexpr uint32_t kDecalVertexMainBytes = 24;
inline constexpr uint32_t kDecalVertexFrameBytes = 8;
inline constexpr uint32_t kDecalVertexBytes = kDecalVertexMainBytes + kDecalVertexFrameBytes;
// The passes decal commands are queued in.
inline constexpr uint32_t kDecalPassMain = 0;
inline constexpr uint32_t kDecalPassSecondary = 1;
inline constexpr uint32_t kDecalPassCount = 2;

struct DecalDrawCommand {
  uint32_t kind = kDecalCommandKind;
  uint32_t flags = 0;
  // Texture coordinates are stored divided by this (all four the same).
  std::array<float, 4> uv_scale{1, 1, 1, 1};
  uint32_t triangle_count = 0;
  uint32_t vertex_count = 0;
  // The copies the command draws from, and whether they lie in the dynamic pool.
  GpuPoolHandle vertices;
  GpuPoolHandle indices;
  bool dynamic_pool = false;
  float alpha = 1.0f;
  uint32_t draw_param = 0;
  // Counted: the command outlives the decal's draw call.
  RefPtr<Material> material;
  // Owner space to world.
  Matrix34 transform;
};

struct QueuedDecalCommand {
  uint64_t key = 0;
  const DecalDrawCommand* command = nullptr;
};

// What decal drawing added this frame.
struct DecalDrawStatistics {
  std::atomic<uint32_t> decals{0};
  std::atomic<uint64_t> static_bytes{0};
  std::atomic<uint64_t> dynamic_bytes{0};
};

class DecalRenderer {
 public:
  DecalRenderer();
  virtual ~DecalRenderer();
  DecalRenderer(const DecalRenderer&) = delete;
  DecalRenderer& operator=(const DecalRenderer&) = delete;

  // Empties the command memory, the dynamic pool, the transient memory and the statistics.
  virtual void BeginFrame();

  GpuBufferPool& StaticPool() { return static_pool_; }
  GpuBufferPool& DynamicPool() { return dynamic_pool_; }
  const GpuBufferPool& StaticPool() const { return static_pool_; }
  const GpuBufferPool& DynamicPool() const { return dynamic_pool_; }
  // Per-frame vertex memory of skinned decals.
  GpuBufferPool& TransientVertices() { return transient_; }
  const GpuBufferPool& TransientVertices() const { return transient_; }
  // The pool a command's handles lie in.
  const GpuBufferPool& PoolOf(const DecalDrawCommand& command) const {
    return command.dynamic_pool ? dynamic_pool_ : static_pool_;
  }

  // A new command of `pass`'s memory, good until the next BeginFrame; null for an unknown
  // pass.
  virtual DecalDrawCommand* AllocateCommand(uint32_t pass);
  // Files a command of this frame into `pass`'s bucket under `key`.
  virtual void QueueCommand(uint32_t pass, uint64_t key, const DecalDrawCommand* command);
  // The pass's queued commands in ascending key order (filing order among equal keys).
  std::vector<QueuedDecalCommand> SortedCommands(uint32_t pass) const;

  DecalDrawStatistics& Statistics() { return statistics_; }
  const DecalDrawStatistics& Statistics() const { return statistics_; }

 private:
  GpuBufferPool static_pool_;
  GpuBufferPool dynamic_pool_;
  GpuBufferPool transient_;
  mutable std::mutex lock_;
  std::array<std::deque<DecalDrawCommand>, kDecalPassCount> memory_;
  std::array<std::vector<QueuedDecalCommand>, kDecalPassCount> buckets_;
  DecalDrawStatistics statistics_;
};

}  // namespace tsr
