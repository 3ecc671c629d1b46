/*
 * Hands out per-frame memory for draw records and vertices. Records come zeroed from chunks or,
 * when large, from separate blocks, and BeginFrame releases them together. Transient vertices are
 * packed into a list of GPU buffers that is kept and refilled from the first buffer each frame.
 * Slot tables are kept per owner and also outlast the frame.
 */
#include "visual/render/render_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gpu_buffer.h"

namespace tsr {
namespace {

constexpr uint32_t kFrameChunkBytes = 256 * 1024;
constexpr uint32_t kTransientBufferBytes = 1024 * 1024;
constexpr uint32_t kTransientAlignment = 16;
constexpr uint32_t kViewVertexBufferKind = 2;
// Bounds one request, so a bad count fails instead of exhausting memory.
constexpr size_t kMaxFrameRequest = size_t{256} * 1024 * 1024;

// Needs a power-of-two alignment: with 16, 17 becomes 32 and 32 stays 32.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace

RenderView::RenderView() : chunks_(kFrameChunkBytes) {}
RenderView::~RenderView() = default;

void RenderView::BeginFrame(uint32_t frame) {
  frame_ = frame;
  lists_.Clear();
  shadow_summary = 0;
  chunks_.Reset();
  oversize_.clear();
  transient_current_ = 0;
  transient_used_ = 0;
}

void* RenderView::AllocateFrameBytes(size_t bytes) {
  if (bytes == 0 || bytes > kMaxFrameRequest) return nullptr;
  void* memory = nullptr;
  if (bytes <= kFrameChunkBytes) {
    memory = chunks_.Allocate(static_cast<uint32_t>(bytes));
  } else {
    // A failed allocation leaves a null entry in the list and makes this call return null.
    oversize_.emplace_back(new (std::nothrow) uint8_t[bytes]);
    memory = oversize_.back().get();
  }
  if (memory != nullptr) std::memset(memory, 0, bytes);
  return memory;
}

GeometryDrawRecord* RenderView::AllocateDrawRecord() {
  void* memory = AllocateFrameBytes(sizeof(GeometryDrawRecord));
  return memory == nullptr ? nullptr : new (memory) GeometryDrawRecord();
}

InstanceDrawRecord* RenderView::AllocateInstanceRecords(uint32_t count, uint32_t palette_matrices) {
  if (count == 0) return nullptr;
  // One block holds the records with room for the matrices behind them; widening to size_t first
  // keeps the products from wrapping at 32 bits.
  const size_t bytes =
      size_t{count} * sizeof(InstanceDrawRecord) + size_t{palette_matrices} * sizeof(Matrix34);
  auto* records = static_cast<InstanceDrawRecord*>(AllocateFrameBytes(bytes));
  if (records == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) new (records + i) InstanceDrawRecord();
  return records;
}

Matrix34* RenderView::AllocateSkinPalette(uint32_t count) {
  return static_cast<Matrix34*>(AllocateFrameBytes(size_t{count} * sizeof(Matrix34)));
}

TransientVertices RenderView::AllocateTransientVertices(uint32_t bytes) {
  if (bytes == 0 || bytes > kMaxFrameRequest) return {};
  const uint32_t offset = AlignUp(transient_used_, kTransientAlignment);
  // The sum is taken in 64 bits so that a large request cannot wrap and seem to fit. With 100
  // bytes used, a request for 50 starts at 112 and leaves 162 used.
  bool fits = transient_current_ < transient_buffers_.size() &&
              uint64_t{offset} + bytes <= transient_buffers_[transient_current_]->GetSize();
  if (!fits) {
    // The next buffer that holds the request, kept for the frames after; a request larger than
    // the usual size gets a buffer of its own size.
    if (transient_current_ < transient_buffers_.size() && transient_used_ != 0) {
      ++transient_current_;
    }
    // Buffers too small for this request are passed over and stay unused until BeginFrame returns
    // to the first.
    while (transient_current_ < transient_buffers_.size() &&
           transient_buffers_[transient_current_]->GetSize() < bytes) {
      ++transient_current_;
    }
    if (transient_current_ == transient_buffers_.size()) {
      transient_buffers_.push_back(std::make_unique<GpuBuffer>(
          kViewVertexBufferKind, std::max(bytes, kTransientBufferBytes), 1, kGpuBufferCpuWritable));
    }
    transient_used_ = 0;
  }
  GpuBuffer& buffer = *transient_buffers_[transient_current_];
  const uint32_t start = fits ? offset : 0;
  transient_used_ = start + bytes;
  return {&buffer, start, buffer.mapped + start};
}

RecordSlot* RenderView::GetRecordSlots(const void* owner, uint32_t count) {
  if (count == 0) return nullptr;
  std::vector<RecordSlot>& table = slot_tables_[owner];
  // A different count resets the owner's whole table; the same count keeps its contents across
  // frames.
  if (table.size() != count) table.assign(count, RecordSlot{});
  return table.data();
}

float DistanceFade(const RenderView& /*view*/, float range, float distance) {
  // Keeps a zero range out of the division below. With range 100, distance 25 gives 0.75.
  if (range <= 0.0f) return distance <= 0.0f ? 1.0f : 0.0f;
  return std::clamp(1.0f - distance / range, 0.0f, 1.0f);
}

}  // namespace tsr
