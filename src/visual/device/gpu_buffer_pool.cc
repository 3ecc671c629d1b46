/*
 * Cuts 16-byte aligned ranges from a small ring of CPU-writable GPU buffers and can tell later
 * whether a range is still intact. Fill and Copy reach AllocateLocked under the mutex; it advances
 * the current block's cursor or moves on to the next block. IsValid and Resolve run IsCurrent
 * under the same mutex. Raising a block's generation is what makes older handles stale, so a
 * handle has to be checked again before each use of its offset.
 */
#include "visual/device/gpu_buffer_pool.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu_buffer.h"

namespace tsr {
namespace {

constexpr uint32_t kPoolAlignment = 16;
constexpr uint32_t kVertexBufferKind = 2;
// A slot keeps the block index in its low byte and 23 bits of the generation above it, so it
// stays a non-negative 32-bit value.
constexpr uint32_t kMaxBlocks = 256;
constexpr uint32_t kGenerationMask = 0x7FFFFF;

}  // namespace

GpuBufferPool::GpuBufferPool(const Config& config) : config_(config) {
  // The upper bound keeps a block index within the slot's low byte; the lower one keeps the modulo
  // in MoveToNextBlock from dividing by zero.
  config_.block_count = std::clamp<uint32_t>(config_.block_count, 1, kMaxBlocks);
  config_.block_bytes = std::max<uint32_t>(config_.block_bytes, kPoolAlignment);
  blocks_.resize(config_.block_count);
}

// Defined here because destroying the blocks needs the complete GpuBuffer type, which the header
// only declares.
GpuBufferPool::~GpuBufferPool() = default;

// Block 2 at generation 3 gives 3 << 8 | 2 = 770.
int32_t GpuBufferPool::MakeSlot(uint32_t block, uint32_t generation) {
  return static_cast<int32_t>((generation & kGenerationMask) << 8 | block);
}

bool GpuBufferPool::IsCurrent(const GpuPoolHandle& handle, uint32_t& block) const {
  if (handle.slot < 0) return false;
  block = static_cast<uint32_t>(handle.slot) & 0xFF;
  if (block >= blocks_.size() || blocks_[block].buffer == nullptr) return false;
  return handle.address == reinterpret_cast<uintptr_t>(blocks_[block].buffer->GetData()) &&
         (static_cast<uint32_t>(handle.slot) >> 8) == (blocks_[block].generation & kGenerationMask);
}

void GpuBufferPool::MoveToNextBlock() {
  current_ = (current_ + 1) % static_cast<uint32_t>(blocks_.size());
  Block& next = blocks_[current_];
  next.used = 0;
  ++next.generation;
}

uint8_t* GpuBufferPool::AllocateLocked(uint32_t bytes, GpuPoolHandle& handle) {
  handle = {};
  if (bytes == 0 || bytes > config_.block_bytes) return nullptr;
  Block* block = &blocks_[current_];
  // Rounds up to the next multiple of 16: a cursor at 20 gives (20 + 15) & ~15 = 32.
  uint32_t start = (block->used + kPoolAlignment - 1) & ~(kPoolAlignment - 1);
  if (block->buffer != nullptr && uint64_t{start} + bytes > config_.block_bytes) {
    MoveToNextBlock();
    block = &blocks_[current_];
    start = 0;
  }
  // Buffers are made on the first allocation that reaches their block and are then kept; recycling
  // resets only the cursor and the generation.
  if (block->buffer == nullptr) {
    block->buffer = std::make_unique<GpuBuffer>(kVertexBufferKind, config_.block_bytes, 1,
                                                kGpuBufferCpuWritable);
    block->used = 0;
    start = 0;
  }
  block->used = start + bytes;
  handle.address = reinterpret_cast<uintptr_t>(block->buffer->GetData());
  handle.offset = start;
  handle.slot = MakeSlot(current_, block->generation);
  return block->buffer->mapped + start;
}

bool GpuBufferPool::Copy(const void* data, uint32_t bytes, GpuPoolHandle& handle) {
  return Fill(bytes, handle, [&](uint8_t* write) { std::memcpy(write, data, bytes); });
}

bool GpuBufferPool::IsValid(const GpuPoolHandle& handle) const {
  std::lock_guard<std::mutex> guard(lock_);
  uint32_t block = 0;
  return IsCurrent(handle, block);
}

const GpuBuffer* GpuBufferPool::Resolve(const GpuPoolHandle& handle) const {
  std::lock_guard<std::mutex> guard(lock_);
  uint32_t block = 0;
  return IsCurrent(handle, block) ? blocks_[block].buffer.get() : nullptr;
}

void GpuBufferPool::BeginFrame() {
  if (!config_.per_frame) return;
  std::lock_guard<std::mutex> guard(lock_);
  for (Block& block : blocks_) {
    block.used = 0;
    ++block.generation;
  }
  current_ = 0;
}

}  // namespace tsr
