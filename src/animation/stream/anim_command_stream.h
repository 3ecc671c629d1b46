#pragma once
// AnimCommandStream: the pose commands of one evaluation, appended into a chain of reused
// blocks. Each command starts at a multiple of 16 in its block's payload; its header's low 24
// bits link to the next command (1 ends the stream, 0 continues at the next block's start, any
// other value is the offset in this payload) and its top byte is the command type.
//
//   AnimCommandStream stream;
//   stream.Init(1024);
//   uint8_t* command = stream.Alloc(12);   // then write the type at 3 and the payload at 8

#include <cstdint>

#include "animation/stream/anim_command_type.h"

namespace tsr {

class AnimCommandStream {
 public:
  static constexpr uint32_t kBlockHeaderSize = 16;

  AnimCommandStream() = default;
  ~AnimCommandStream();
  AnimCommandStream(const AnimCommandStream&) = delete;
  AnimCommandStream& operator=(const AnimCommandStream&) = delete;

  // Sets the payload size of every block; false (and no blocks) for a capacity below the
  // largest command. Frees an earlier chain.
  bool Init(uint32_t block_capacity);
  // Starts a new evaluation at the first block; the chain is kept.
  void Restart();
  // The header of a new command of `size` bytes, or null for a size the blocks cannot hold.
  uint8_t* Alloc(uint32_t size);

  uint32_t BlockCapacity() const { return capacity_; }
  uint32_t TotalRequested() const { return total_requested_; }
  uint32_t TotalBlockBytes() const { return total_block_bytes_; }
  // The first block's payload, where reading starts; null before any command.
  const uint8_t* FirstPayload() const;
  bool IsEmpty() const { return last_header_ == nullptr; }

  // The type byte of a header, and its link.
  static uint8_t TypeOf(const uint8_t* header) { return header[3]; }
  static uint32_t LinkOf(const uint8_t* header) {
    return header[0] | (uint32_t{header[1]} << 8) | (uint32_t{header[2]} << 16);
  }

 private:
  static uint8_t* NextOf(uint8_t* block);
  static void SetLink(uint8_t* header, uint32_t link);
  uint8_t* NewBlock();
  void FreeChain();

  uint32_t capacity_ = 0;
  uint8_t* first_ = nullptr;
  uint8_t* current_ = nullptr;
  uint32_t used_ = 0;
  uint8_t* last_header_ = nullptr;
  uint32_t total_requested_ = 0;
  uint32_t total_block_bytes_ = 0;
};

// Walks a finished stream command by command, as the pose executor does.
class AnimCommandReader {
 public:
  explicit AnimCommandReader(const AnimCommandStream& stream)
      : payload_(stream.IsEmpty() ? nullptr : stream.FirstPayload()), header_(payload_) {}

  // The next command's header, or null at the end.
  const uint8_t* Next();

 private:
  const uint8_t* payload_;
  const uint8_t* header_;
};

}  // namespace tsr
