#pragma once
// RenderFrame: per-frame memory of the renderer that is not the view's own: draw items with
// their trailing matrices, and arrays that an object keeps for one frame (FrameArrayHolder), one
// chunked store per render thread slot so threads do not share one. Begin starts a frame and
// makes every chunk reusable; what was handed out before is not to be read after it.
//
//   FrameArrayHolder holder;                          // kept by the object
//   auto* entries = static_cast<Entry*>(frame.GetFrameArray(view_frame, slot, holder, 1));

#include <cstdint>
#include <memory>
#include <vector>

#include "system/containers/chunk_list.h"
#include "system/math/math_types.h"

namespace tsr {

// An array an object keeps for the frame it was made in.
struct FrameArrayHolder {
  void* array = nullptr;
  uint32_t frame = 0;
};

// A draw item of the frame: the object drawn and its n matrices.
struct alignas(16) FrameDrawItem {
  const void* object = nullptr;
  // The item's matrices (48 bytes each) right after it; null without.
  Matrix34* matrices = nullptr;
  uint32_t matrix_count = 0;
  uint8_t words[76] = {};
};
static_assert(sizeof(FrameDrawItem) == 96);

class RenderFrame {
 public:
  // Bytes of each chunk; a request larger than a chunk fails.
  static constexpr uint32_t kChunkBytes = 64 * 1024;

  explicit RenderFrame(uint32_t thread_slots = 1);
  RenderFrame(const RenderFrame&) = delete;
  RenderFrame& operator=(const RenderFrame&) = delete;

  // Starts frame `frame`: the item count goes to 0 and all memory is reusable.
  void Begin(uint32_t frame);
  uint32_t GetFrameNumber() const { return frame_; }
  uint32_t GetItemCount() const { return item_count_; }
  uint32_t GetSlotCount() const { return static_cast<uint32_t>(slots_.size()); }

  // A zeroed item for `object` followed by `n` matrices, 16-byte aligned, from the frame's
  // store; null when it does not fit in a chunk.
  FrameDrawItem* AllocDrawItem(const void* object, uint32_t n);
  // The holder's array when it was made this frame; otherwise `count` zeroed 16-byte entries
  // from the store of thread slot `slot`, remembered in the holder with this frame's number.
  // Null for a slot that does not exist or an array larger than a chunk.
  void* GetFrameArray(uint32_t slot, FrameArrayHolder& holder, uint32_t count);

  // The brightness scale of the frame's exposure.
  float exposure_factor = 1.0f;

 private:
  static void* AllocateAligned(ChunkList& chunks, size_t bytes, size_t alignment);

  ChunkList items_{kChunkBytes};
  std::vector<std::unique_ptr<ChunkList>> slots_;
  uint32_t frame_ = 0;
  uint32_t item_count_ = 0;
};

}  // namespace tsr
