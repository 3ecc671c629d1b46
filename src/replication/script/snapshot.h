#pragma once
// A snapshot: a block of bytes in which scripts keep the last replicated form of their state.
// Its bytes beyond what was written read as zero, so a comparison or a reader never sees
// leftovers of the heap.

#include <cstdint>

namespace tsr::il {

// Largest snapshot block. Snapshots hold a script's replicated state, far below this; the cap
// keeps a script-given capacity or a peer-given string length from asking for gigabytes.
inline constexpr uint64_t kMaxSnapshotBytes = uint64_t{1} << 26;

class Snapshot {
 public:
  // A capacity below 0 or above kMaxSnapshotBytes is refused: the snapshot starts empty.
  explicit Snapshot(int64_t capacity);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  uint64_t capacity() const { return capacity_; }
  // The highest byte offset written so far.
  uint64_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  uint8_t* data() { return data_; }

  // Grows the block to the smallest power of two not below `bytes`; false beyond the cap.
  bool Reserve(uint64_t bytes);
  void MarkWritten(uint64_t end) {
    if (end > size_) size_ = end;
  }

 private:
  uint64_t capacity_ = 0;
  uint64_t size_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace tsr::il
