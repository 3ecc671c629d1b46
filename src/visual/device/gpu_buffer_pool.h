#pragma once
// GpuBufferPool: GPU memory for decal geometry, handed out by handle. The pool cycles through
// a fixed number of blocks; an allocation that does not fit the current block moves on to the
// next one, which is emptied, and every handle into it goes stale. A handle names its block
// and the block's generation, so a caller can ask whether its copy is still there and make it
// again when not. The static pool is large and rarely cycles; the dynamic pool is emptied at
// every frame, so its copies last one frame.
//
//   GpuPoolHandle handle;
//   if (!pool.IsValid(handle)) pool.Copy(data, bytes, handle);
//   const GpuBuffer* buffer = pool.Resolve(handle);  // buffer->GetData() + handle.offset

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tsr {

class GpuBuffer;

// Where a copy lives: the block's base address, the byte offset in it, and the slot (block
// index and generation; -1 when nothing was allocated).
struct GpuPoolHandle {
  uint64_t address = 0;
  uint32_t offset = 0;
  int32_t slot = -1;
};

class GpuBufferPool {
 public:
  struct Config {
    uint32_t block_bytes = 4 * 1024 * 1024;
    uint32_t block_count = 4;
    // Emptied by BeginFrame (the dynamic pool).
    bool per_frame = false;
  };

  explicit GpuBufferPool(const Config& config);
  ~GpuBufferPool();
  GpuBufferPool(const GpuBufferPool&) = delete;
  GpuBufferPool& operator=(const GpuBufferPool&) = delete;

  // Room for `bytes` (aligned to 16), filled by `write(pointer)` under the pool's lock, so no
  // other thread can cycle the block meanwhile. False (handle cleared, nothing written) when
  // the request is empty or larger than a block.
  template <class Writer>
  bool Fill(uint32_t bytes, GpuPoolHandle& handle, Writer&& write) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t* pointer = AllocateLocked(bytes, handle);
    if (pointer == nullptr) return false;
    write(pointer);
    return true;
  }
  // Fill with a copy of `bytes` from `data`.
  bool Copy(const void* data, uint32_t bytes, GpuPoolHandle& handle);
  // Whether the handle still names what was copied through it.
  bool IsValid(const GpuPoolHandle& handle) const;
  // The buffer a valid handle lies in, or null.
  const GpuBuffer* Resolve(const GpuPoolHandle& handle) const;
  // The dynamic pool forgets everything at the start of a frame; the static pool keeps it.
  void BeginFrame();

  uint32_t GetBlockBytes() const { return config_.block_bytes; }

 private:
  struct Block {
    std::unique_ptr<GpuBuffer> buffer;
    uint32_t used = 0;
    uint32_t generation = 0;
  };
  uint8_t* AllocateLocked(uint32_t bytes, GpuPoolHandle& handle);
  static int32_t MakeSlot(uint32_t block, uint32_t generation);
  // The handle's block when the handle is current in this pool (slot and address both match,
  // so a handle of another pool never passes).
  bool IsCurrent(const GpuPoolHandle& handle, uint32_t& block) const;
  void MoveToNextBlock();

  Config config_;
  mutable std::mutex lock_;
  std::vector<Block> blocks_;
  uint32_t current_ = 0;
};

}  // namespace tsr
