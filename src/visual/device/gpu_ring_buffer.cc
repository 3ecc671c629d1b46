/*
 * Hands out write pointers into renderer buffers and reuses a buffer once the renderer reports it
 * idle. Allocate lets Reserve place the range, and Reserve calls NextItem when the current buffer
 * is missing or too full; Allocate then maps the buffer and remembers it until Unmap. The active
 * list runs from the current item to the one that became current longest ago, and the free list
 * takes what is cut off its tail. Each reuse raises the buffer's generation, which CanAppend
 * compares to see whether an old range still stands.
 */
#include "visual/device/gpu_ring_buffer.h"

#include <algorithm>
#include <utility>

#include "platform/render.h"
#include "system/log/log.h"

namespace tsr {
namespace {

uint32_t CurrentFrame() {
  const Renderer* renderer = GetRenderer();
  return renderer != nullptr ? renderer->GetFrameCounter() : 0;
}

// An item without a buffer is never idle, so the search in NextItem passes over it and may use the
// buffer of the item it finds unchecked.
bool IsIdle(const GpuBuffer* buffer) {
  const Renderer* renderer = GetRenderer();
  return buffer != nullptr && renderer != nullptr && renderer->IsBufferIdle(*buffer);
}

}  // namespace

GPURingBufferBase::~GPURingBufferBase() {
  DeleteList(active_);
  DeleteList(free_);
}

void GPURingBufferBase::DeleteList(QueuedFrameItem* item) {
  while (item != nullptr) delete std::exchange(item, item->next);
}

GpuBuffer* GPURingBufferBase::GetCurrentBuffer() const {
  return active_ != nullptr ? active_->buffer.get() : nullptr;
}

int32_t GPURingBufferBase::CountActive() const {
  int32_t count = 0;
  for (const QueuedFrameItem* item = active_; item != nullptr; item = item->next) ++count;
  return count;
}

int32_t GPURingBufferBase::CountFree() const {
  int32_t count = 0;
  for (const QueuedFrameItem* item = free_; item != nullptr; item = item->next) ++count;
  return count;
}

GPURingBufferBase::QueuedFrameItem* GPURingBufferBase::CreateItem() {
  auto* item = new QueuedFrameItem();
  ++item_count_;
  Renderer* renderer = GetRenderer();
  // Without a renderer or a positive size the item still joins the ring and the count, only with
  // no buffer; Allocate then answers null.
  if (renderer == nullptr || config_.buffer_size <= 0) return item;
  const uint32_t flags = config_.creation_flags + kGpuBufferDynamic;
  const auto size = static_cast<uint32_t>(config_.buffer_size);
  item->buffer = config_.kind == kStructuredBufferKind
                     ? renderer->CreateBuffer(size / 16, flags)
                     : renderer->CreateBuffer(config_.kind, size, config_.element_size, flags);
  return item;
}

// Items behind the first idle one became current earlier, so they go to the free list without a
// test of their own. With A, B, C active and B idle, C moves to the free list and the active list
// becomes B, A.
GpuBuffer* GPURingBufferBase::NextItem() {
  QueuedFrameItem* chosen = nullptr;
  QueuedFrameItem** link = &active_;
  while (*link != nullptr && !IsIdle((*link)->buffer.get())) link = &(*link)->next;
  if (*link != nullptr) {
    chosen = *link;
    *link = nullptr;  // the active list ends before it
    if (chosen->next != nullptr) {
      QueuedFrameItem* last = chosen->next;
      while (last->next != nullptr) last = last->next;
      last->next = free_;
      free_ = chosen->next;
    }
    chosen->next = nullptr;
    chosen->buffer->generation += 1;
    const uint32_t frame = CurrentFrame();
    // The chosen item is on neither list at this point, so Trim can neither count nor drop it. The
    // signed difference keeps the comparison right when the frame counter wraps.
    if (static_cast<int32_t>(frame - next_trim_frame_) > 0) Trim(frame);
  } else if (free_ != nullptr) {
    chosen = std::exchange(free_, free_->next);
    chosen->next = nullptr;
    if (chosen->buffer) chosen->buffer->generation += 1;
  } else {
    chosen = CreateItem();
  }
  chosen->next = active_;
  active_ = chosen;
  if (chosen->buffer) chosen->buffer->Touch(CurrentFrame());
  return chosen->buffer.get();
}

void GPURingBufferBase::Trim(uint32_t frame) {
  next_trim_frame_ = frame + kRingTrimInterval;
  const int32_t active = CountActive();
  if (active > kRingActiveWarning) {
    LogPrintf(ERROR, RENDER, "Too many active items in GPU ring buffer, %d", active);
  }
  // Active items use up part of keep_count: with 4 to keep and 1 active, the first three free
  // items pass untested.
  int32_t keep = config_.keep_count - active;
  QueuedFrameItem** link = &free_;
  for (; *link != nullptr; link = &(*link)->next) {
    if (keep-- > 0) continue;
    const uint32_t last_used = (*link)->buffer ? (*link)->buffer->last_used_frame.load() : 0;
    // At frame 5000 an item last used at 3999 is dropped and one used at 4000 stays. The first
    // item found too old ends the walk, and everything behind it is dropped with it.
    if (static_cast<int32_t>(frame - kRingTrimInterval - last_used) > 0) break;
  }
  QueuedFrameItem* dropped = std::exchange(*link, nullptr);
  for (QueuedFrameItem* item = dropped; item != nullptr; item = item->next) --item_count_;
  DeleteList(dropped);
}

// Division instead of a bit mask lets the alignment be any number, such as a stride of 48: offset
// 100 becomes 147 / 48 * 48 = 144. The cursor moves only to the start of the range; Allocate adds
// the size once mapping has succeeded.
GPURingBufferBase::QueuedFrameItem* GPURingBufferBase::Reserve(uint32_t size, uint32_t alignment) {
  const uint32_t a = std::max({config_.alignment, alignment, 1u});
  uint64_t offset = (uint64_t{write_offset_} + a - 1) / a * a;
  if (active_ == nullptr || offset + size > static_cast<uint64_t>(config_.buffer_size)) {
    NextItem();
    offset = 0;
  }
  write_offset_ = static_cast<uint32_t>(offset);
  if (active_->buffer) active_->buffer->Touch(CurrentFrame());
  return active_;
}

uint8_t* GPURingBufferBase::Allocate(uint32_t size, uint32_t alignment, Allocation& record) {
  record = Allocation();
  // Larger than a whole buffer: no buffer could hold it, a fresh one neither.
  if (config_.buffer_size <= 0 || size > static_cast<uint32_t>(config_.buffer_size)) return nullptr;
  QueuedFrameItem* item = Reserve(size, alignment);
  GpuBuffer* buffer = item->buffer.get();
  if (buffer == nullptr || config_.element_size == 0) return nullptr;
  mapped_ = buffer;
  // MapAt takes an element index, so offset 40 with 16-byte elements maps element 2 and leaves 8
  // bytes to add.
  uint8_t* write = buffer->MapAt(write_offset_ / config_.element_size, CurrentFrame());
  if (write == nullptr) return nullptr;
  // A range aligned to a stride that is not a whole number of elements starts inside one: the
  // pointer must land where the record's byte offset says.
  write += write_offset_ % config_.element_size;
  record = {buffer, static_cast<int32_t>(write_offset_), buffer->generation};
  write_offset_ += size;
  return write;
}

// A range in an older active buffer is refused as well, even if nothing has overwritten it.
bool GPURingBufferBase::CanAppend(const Allocation& record) {
  GpuBuffer* buffer = GetCurrentBuffer();
  if (buffer == nullptr || record.buffer != buffer || record.generation == -1 ||
      record.generation != buffer->generation) {
    return false;
  }
  buffer->Touch(CurrentFrame());
  return true;
}

void GPURingBufferBase::Unmap() {
  Renderer* renderer = GetRenderer();
  if (renderer != nullptr && mapped_ != nullptr) renderer->UnmapBuffer(*mapped_);
  // Cleared so that a second Unmap does nothing.
  mapped_ = nullptr;
}

}  // namespace tsr
