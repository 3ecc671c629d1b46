#pragma once
// GPURingBufferBase: hands out ranges of renderer buffers for geometry that changes every frame.
// Ranges come from the current buffer until it is full; then the ring moves on to a buffer the
// GPU has finished with (the renderer's idle test), recycling buffers through its active and
// free lists and making new ones only when none is idle. Now and then free buffers that have
// not been used for a long time are given back. The ring has no lock of its own.
//
//   GPURingBufferBase ring({kStructuredBufferKind, 64 * 1024, 16, 16, 4, 0});
//   GPURingBufferBase::Allocation range;
//   if (uint8_t* write = ring.Allocate(bytes, 16, range)) { ... ring.Unmap(); }

#include <cstdint>

#include "platform/gpu_buffer.h"

namespace tsr {

// Frames between trims, and how long a free buffer may stay unused before a trim drops it.
inline constexpr uint32_t kRingTrimInterval = 1000;
// More active buffers than this at a trim is logged: the ring is being drained too slowly.
inline constexpr int32_t kRingActiveWarning = 49;

// The base of the records a ring keeps queued, so that they are freed through one destructor.
struct RingItem {
  virtual ~RingItem() = default;
};

class GPURingBufferBase {
 public:
  struct Config {
    uint32_t kind = 0;          // kStructuredBufferKind: 16-byte elements by count
    int32_t buffer_size = 0;    // bytes per buffer
    uint32_t element_size = 0;  // bytes
    uint32_t alignment = 1;     // least alignment of ranges
    int32_t keep_count = 0;     // free buffers a trim always keeps
    uint32_t creation_flags = 0;
  };
  // What a range was cut from; generation -1 names none.
  struct Allocation {
    GpuBuffer* buffer = nullptr;
    int32_t offset = 0;
    int32_t generation = -1;
  };

  explicit GPURingBufferBase(const Config& config) : config_(config) {}
  ~GPURingBufferBase();
  GPURingBufferBase(const GPURingBufferBase&) = delete;
  GPURingBufferBase& operator=(const GPURingBufferBase&) = delete;

  // The write pointer of `size` bytes at `alignment` (or the ring's, when larger), described in
  // `record`; null (record emptied) for a request larger than a whole buffer or when no buffer
  // can be had or mapped.
  uint8_t* Allocate(uint32_t size, uint32_t alignment, Allocation& record);
  // Whether `record`'s range is still in the current buffer, unrecycled; touches it when so.
  bool CanAppend(const Allocation& record);
  // Ends the writes into the mapped buffer.
  void Unmap();
  // Moves to a new current buffer (idle, free or made) and returns it (null when none can be
  // made).
  GpuBuffer* NextItem();

  int32_t GetItemCount() const { return item_count_; }
  int32_t CountActive() const;
  int32_t CountFree() const;
  uint32_t GetWriteOffset() const { return write_offset_; }
  GpuBuffer* GetCurrentBuffer() const;

 private:
  // One buffer of the ring, on the active or the free list.
  struct QueuedFrameItem : RingItem {
    QueuedFrameItem* next = nullptr;
    GpuBufferRef buffer;
  };

  QueuedFrameItem* CreateItem();
  QueuedFrameItem* Reserve(uint32_t size, uint32_t alignment);
  void Trim(uint32_t frame);
  static void DeleteList(QueuedFrameItem* item);

  Config config_;
  QueuedFrameItem* active_ = nullptr;  // the current item first
  QueuedFrameItem* free_ = nullptr;
  int32_t item_count_ = 0;
  uint32_t next_trim_frame_ = 0;
  uint32_t write_offset_ = 0;
  GpuBuffer* mapped_ = nullptr;
};

}  // namespace tsr
