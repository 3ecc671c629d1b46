/*
 * Appends variable-sized commands into linked blocks and reads them back in order. Alloc reserves
 * a command and patches the previous header's link to reach it; Restart rewinds to the first block
 * so the chain is used again, and the reader follows the links. Init must succeed before Alloc can
 * return anything.
 */
#include "animation/stream/anim_command_stream.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr {

AnimCommandStream::~AnimCommandStream() {
  FreeChain();
}

// The old chain goes first because its blocks have the old capacity. After a failure the capacity
// is 0, so Alloc refuses any size.
bool AnimCommandStream::Init(uint32_t block_capacity) {
  FreeChain();
  // A command never spans blocks, so the largest one must fit a block.
  if (block_capacity < kLargestAnimCommand) {
    capacity_ = 0;
    return false;
  }
  capacity_ = block_capacity;
  return true;
}

void AnimCommandStream::Restart() {
  current_ = first_;
  used_ = 0;
  last_header_ = nullptr;
  total_requested_ = 0;
}

const uint8_t* AnimCommandStream::FirstPayload() const {
  return first_ ? first_ + kBlockHeaderSize : nullptr;
}

uint8_t* AnimCommandStream::NextOf(uint8_t* block) {
  uint8_t* next;
  std::memcpy(&next, block, sizeof(next));
  return next;
}

// Writes the low three bytes only, so the type the caller put in byte 3 survives later patching.
void AnimCommandStream::SetLink(uint8_t* header, uint32_t link) {
  header[0] = static_cast<uint8_t>(link);
  header[1] = static_cast<uint8_t>(link >> 8);
  header[2] = static_cast<uint8_t>(link >> 16);
}

// The first bytes of a block hold the pointer to the next one, null here; the caller links the
// block in.
uint8_t* AnimCommandStream::NewBlock() {
  auto* block = static_cast<uint8_t*>(MemAllocAligned(uint64_t{capacity_} + kBlockHeaderSize, 16));
  uint8_t* none = nullptr;
  std::memcpy(block, &none, sizeof(none));
  total_block_bytes_ += capacity_ + kBlockHeaderSize;
  return block;
}

uint8_t* AnimCommandStream::Alloc(uint32_t size) {
  if (size == 0 || size > capacity_) return nullptr;
  total_requested_ += size;
  if (current_ == nullptr) {
    if (first_ == nullptr) first_ = NewBlock();
    current_ = first_;
    used_ = 0;
  }
  // With 12 bytes used, a 40-byte command starts at 16 and leaves 56 used. Later offsets are
  // therefore at least 16 and never clash with links 0 and 1.
  used_ = (used_ + 15u) & ~15u;
  uint8_t* header;
  if (used_ + size > capacity_) {
    uint8_t* next = NextOf(current_);
    if (next == nullptr) {
      next = NewBlock();
      std::memcpy(current_, &next, sizeof(next));
    }
    if (last_header_ != nullptr) SetLink(last_header_, 0);
    current_ = next;
    header = current_ + kBlockHeaderSize;
    used_ = size;
  } else {
    if (last_header_ != nullptr) SetLink(last_header_, used_);
    header = current_ + kBlockHeaderSize + used_;
    used_ += size;
  }
  // The newest command ends the stream until another is added.
  SetLink(header, 1);
  last_header_ = header;
  return header;
}

void AnimCommandStream::FreeChain() {
  for (uint8_t* block = first_; block != nullptr;) {
    // Read before the block holding it is freed.
    uint8_t* next = NextOf(block);
    MemFreeAligned(block);
    block = next;
  }
  first_ = current_ = last_header_ = nullptr;
  used_ = total_requested_ = total_block_bytes_ = 0;
}

const uint8_t* AnimCommandReader::Next() {
  const uint8_t* header = header_;
  if (header == nullptr) return nullptr;
  uint32_t link = AnimCommandStream::LinkOf(header);
  if (link == 1) {
    header_ = nullptr;
  } else if (link == 0) {
    // The next-block pointer sits just ahead of the payload.
    const uint8_t* block = payload_ - AnimCommandStream::kBlockHeaderSize;
    std::memcpy(&payload_, block, sizeof(payload_));
    payload_ += AnimCommandStream::kBlockHeaderSize;
    header_ = payload_;
  } else {
    header_ = payload_ + link;
  }
  return header;
}

}  // namespace tsr
