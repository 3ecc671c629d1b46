#pragma once
// Iff and IffInput: readers of chunked files in the IFF layout. A file is a "FORM" header (its
// big-endian size and a 4-byte form type) followed by chunks, each a 4-byte identifier and a
// big-endian 32-bit size, which may nest. Payload values are little-endian.
//
// Chunk sizes come from the file, so a chunk is entered only when it fits its parent, the form
// and the stream; at most kMaxIffDepth chunks are open at once. The walk tells the end of the
// chunks from a file cut short or a size that does not fit: only kEnded is a clean end.
//
//   IffInput iff;
//   char form[4];
//   if (!iff.Open(&stream, form)) return false;
//   char id[4];
//   uint32_t size;
//   ReadStatus status;
//   while ((status = iff.EnterChunk(id, size)) == ReadStatus::kOk) {
//     ... read the payload ...
//     iff.LeaveChunk(true);
//   }
//   if (status != ReadStatus::kEnded) return false;

#include <cstdint>

#include "system/io/read_status.h"

namespace tsr {

class CInputStream;

inline constexpr uint32_t kMaxIffDepth = 16;

class Iff {
 public:
  Iff() = default;
  Iff(const Iff&) = delete;
  Iff& operator=(const Iff&) = delete;
  virtual ~Iff() = default;

  virtual uint64_t Seek(uint64_t position) = 0;
  virtual uint64_t Tell() const = 0;
  virtual void Reset() = 0;

  // Enters the next chunk: kOk with its payload size in `size`. kEnded where the parent (the
  // form at depth 0) ends; kEndedEarly where the stream stops before that, inside a chunk's
  // header or payload; kMalformed for a chunk that does not fit its parent or the form, or one
  // more than kMaxIffDepth deep. Nothing is entered and the position stays unless kOk.
  ReadStatus EnterChunk(char id[4], uint32_t& size);
  // Leaves the innermost chunk. With `check`, false when its payload was not read to the end;
  // the position is then moved to the end, so reading goes on after it. False at depth 0.
  bool LeaveChunk(bool check);
  // Leaves the innermost chunk with the position just past it, however much of it was read:
  // how a chunk nobody reads is passed over.
  void SkipChunk();

  uint32_t GetDepth() const { return depth_; }
  bool IsOpened() const { return opened_; }
  // The stream position just past the innermost chunk, or the end of the form at depth 0.
  uint64_t GetChunkEnd() const;
  // Bytes between the position and GetChunkEnd() (0 past it).
  uint64_t GetChunkRemaining() const;

 protected:
  virtual uint64_t ReadBytes(void* destination, uint64_t count) = 0;
  // Where the form ends, clipped to the end of the stream.
  virtual uint64_t GetInputEnd() const = 0;
  // Where the form says it ends, which may lie past the end of the stream.
  virtual uint64_t GetFormEnd() const = 0;
  void ClearChunks() { depth_ = 0; }

  bool opened_ = false;

 private:
  struct Slot {
    char id[4];
    uint64_t end;
  };

  Slot slots_[kMaxIffDepth] = {};
  uint32_t depth_ = 0;
};

class IffInput : public Iff {
 public:
  IffInput() = default;
  // A reader over a stream already positioned inside a form of `form_size` bytes from here.
  IffInput(CInputStream* stream, uint32_t form_size);
  ~IffInput() override;

  // Reads the "FORM" header; the form type goes to `form_type`. False for a null or closed
  // stream, a header that is not "FORM" or a form size too small for its type.
  bool Open(CInputStream* stream, char form_type[4]);

  uint64_t Seek(uint64_t position) override;
  uint64_t Tell() const override;
  void Reset() override;

  // Reads `count` bytes; false when fewer were there.
  bool Read(void* destination, uint64_t count);
  uint32_t ReadU32BE();
  uint16_t ReadU16();
  void Skip(uint64_t count);
  CInputStream* GetStream() const { return stream_; }

 protected:
  uint64_t ReadBytes(void* destination, uint64_t count) override;
  uint64_t GetInputEnd() const override;
  uint64_t GetFormEnd() const override { return form_end_; }

 private:
  CInputStream* stream_ = nullptr;
  uint64_t form_end_ = 0;
};

}  // namespace tsr
