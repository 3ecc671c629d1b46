/*
 * Walks nested chunks over a stream by keeping a stack of end positions. EnterChunk reads a header
 * and pushes the payload's end once it fits; LeaveChunk and SkipChunk pop it, so every successful
 * enter needs one of them. The enclosing end bounds the next enter, with the form's end serving at
 * depth 0. Reads themselves are not held to the chunk's end, which is why leaving can compare the
 * position with it.
 */
#include "visual/model/iff.h"

#include <algorithm>
#include <cstring>

#include "system/io/stream.h"

namespace tsr {
namespace {

uint32_t BigEndian32(const uint8_t bytes[4]) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         bytes[3];
}

}  // namespace

uint64_t Iff::GetChunkEnd() const {
  return depth_ > 0 ? slots_[depth_ - 1].end : GetInputEnd();
}

uint64_t Iff::GetChunkRemaining() const {
  const uint64_t end = GetChunkEnd();
  const uint64_t position = Tell();
  // Compared before subtracting, since a position past the end would wrap the unsigned difference.
  return position < end ? end - position : 0;
}

ReadStatus Iff::EnterChunk(char id[4], uint32_t& size) {
  size = 0;
  if (depth_ >= kMaxIffDepth) return ReadStatus::kMalformed;
  const uint64_t start = Tell();
  const uint64_t parent_end = depth_ > 0 ? slots_[depth_ - 1].end : GetFormEnd();
  const uint64_t input_end = GetInputEnd();
  // Tested against the parent before the stream, so a parent read exactly to its end gives kEnded,
  // not an error.
  if (start >= parent_end) return ReadStatus::kEnded;
  // A chunk reaching past its parent contradicts the file; one reaching only past the stream
  // was cut off with the file.
  auto not_fitting = [&](uint64_t end) {
    return end > parent_end ? ReadStatus::kMalformed : ReadStatus::kEndedEarly;
  };
  constexpr uint64_t kHeaderSize = 8;
  // With a start of 96, a parent ending at 100 gives kMalformed; a parent ending at 120 in a
  // stream ending at 100 gives kEndedEarly.
  if (start + kHeaderSize > parent_end || start + kHeaderSize > input_end) {
    return not_fitting(start + kHeaderSize);
  }
  char read_id[4];
  uint8_t size_bytes[4];
  if (ReadBytes(read_id, 4) != 4 || ReadBytes(size_bytes, 4) != 4) {
    Seek(start);
    return ReadStatus::kEndedEarly;
  }
  const uint32_t read_size = BigEndian32(size_bytes);
  // The sum is 64-bit, so even a size of 0xFFFFFFFF cannot wrap round and appear to fit.
  const uint64_t end = start + kHeaderSize + read_size;
  if (end > parent_end || end > input_end) {
    Seek(start);
    return not_fitting(end);
  }
  Slot& slot = slots_[depth_++];
  std::memcpy(slot.id, read_id, 4);
  std::memcpy(id, read_id, 4);
  slot.end = end;
  size = read_size;
  return ReadStatus::kOk;
}

bool Iff::LeaveChunk(bool check) {
  if (depth_ == 0) return false;
  const uint64_t end = slots_[--depth_].end;
  if (!check) return true;
  if (Tell() == end) return true;
  // Moves forward over unread bytes or back after an overread.
  Seek(end);
  return false;
}

void Iff::SkipChunk() {
  if (depth_ == 0) return;
  Seek(slots_[--depth_].end);
}

// Takes the form as already begun: no header is read, and the end is counted from the stream's
// current position.
IffInput::IffInput(CInputStream* stream, uint32_t form_size) : stream_(stream) {
  form_end_ = (stream != nullptr ? stream->Tell() : 0) + form_size;
  opened_ = true;
}

IffInput::~IffInput() {
  ClearChunks();
  opened_ = false;
}

bool IffInput::Open(CInputStream* stream, char form_type[4]) {
  Reset();
  stream_ = stream;
  if (stream_ == nullptr || !stream_->IsOpen()) return false;
  char magic[4];
  if (stream_->Read(magic, 4) != 4 || std::memcmp(magic, "FORM", 4) != 0) return false;
  uint8_t size_bytes[4];
  if (stream_->Read(size_bytes, 4) != 4) return false;
  const uint32_t form_size = BigEndian32(size_bytes);
  if (form_size < 4) return false;
  // Taken before the form type is read because the size includes those 4 bytes: a size of 12 read
  // from offset 0 puts the end at 20.
  form_end_ = stream_->Tell() + form_size;
  if (stream_->Read(form_type, 4) != 4) return false;
  opened_ = true;
  return true;
}

uint64_t IffInput::Seek(uint64_t position) {
  return stream_ != nullptr ? stream_->Seek(position) : 0;
}

uint64_t IffInput::Tell() const {
  return stream_ != nullptr ? stream_->Tell() : 0;
}

// Drops the open chunks but keeps the stream and form end; Open replaces the stream itself.
void IffInput::Reset() {
  ClearChunks();
  opened_ = false;
}

uint64_t IffInput::ReadBytes(void* destination, uint64_t count) {
  return stream_ != nullptr ? stream_->Read(destination, count) : 0;
}

uint64_t IffInput::GetInputEnd() const {
  if (stream_ == nullptr) return 0;
  // Derived from the current position plus what remains, and compared with the form's end so a
  // truncated file yields the smaller one.
  const uint64_t stream_end = stream_->Tell() + stream_->GetRemaining();
  return std::min(form_end_, stream_end);
}

bool IffInput::Read(void* destination, uint64_t count) {
  return ReadBytes(destination, count) == count;
}

uint32_t IffInput::ReadU32BE() {
  // Zeroed first, so a reader without a stream yields 0.
  uint8_t bytes[4] = {};
  ReadBytes(bytes, 4);
  return BigEndian32(bytes);
}

uint16_t IffInput::ReadU16() {
  uint8_t bytes[2] = {};
  ReadBytes(bytes, 2);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void IffInput::Skip(uint64_t count) {
  if (stream_ != nullptr) stream_->Skip(count);
}

}  // namespace tsr
