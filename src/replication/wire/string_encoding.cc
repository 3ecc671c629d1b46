// Strings on the bit stream: a length, then the text raw or LZ4-compressed, whichever is
// shorter by more than one byte.
#include <cstring>
#include <memory>

#include "replication/wire/bit_stream.h"
#include "system/codec/lz4_stream.h"
#include "system/memory/memory.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

constexpr uint32_t kLocalScratchBytes = 1024;
// LZ4 finds no match in fewer bytes than this and stores them as a token and literals
// (n + 1 bytes), which never beats the raw form: compressing them would only cost time.
constexpr uint32_t kShortestCompressible = 13;
// An LZ4 block expands at most about 255-fold (one length byte per 255 output bytes).
constexpr uint64_t kLz4MaxExpansion = 256;

// A 1024-byte local area, or a heap block for more.
class Scratch {
 public:
  explicit Scratch(uint64_t bytes)
      : heap_(bytes > kLocalScratchBytes ? static_cast<uint8_t*>(MemAlloc(bytes)) : nullptr) {}
  ~Scratch() { MemFree(heap_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  uint8_t* data() { return heap_ ? heap_ : local_; }

 private:
  uint8_t local_[kLocalScratchBytes];
  uint8_t* heap_;
};

uint64_t BitsLeft(const BitStream& s) {
  const uint64_t end = s.size * 8;
  return end > s.TellBits() ? end - s.TellBits() : 0;
}

}  // namespace

bool BitStream::WriteString(const char* text, uint32_t length) {
  if (!text) length = 0;
  // What a peer's reader refuses is never sent: it would fail the whole packet there.
  if (length > kMaxWireStringLength) return false;
  if (length < kShortestCompressible) {
    // Length and the raw choice as one field (two 8-bit variable-length values).
    if (!WriteValue(uint64_t{length} << 1, length == 0 ? 8 : 16)) return false;
    return length == 0 || WriteBits(text, uint64_t{length} * 8);
  }
  if (!WriteVarUInt(length)) return false;
  int32_t compressed_size = -1;
  const int32_t bound = length <= 0x7FFFFFFFu ? Lz4CompressBound(static_cast<int32_t>(length)) : 0;
  Scratch scratch(bound > 0 ? static_cast<uint64_t>(bound) : 0);
  if (bound > 0) {
    compressed_size =
        Lz4CompressBlockFast(text, static_cast<int32_t>(length), scratch.data(), bound, 0);
  }
  const bool compressed = compressed_size > 0 && uint64_t{uint32_t(compressed_size)} + 1 < length;
  if (!WriteVarUInt(compressed ? 1 : 0)) return false;
  if (!compressed) return WriteBits(text, uint64_t{length} * 8);
  return WriteVarUInt(static_cast<uint32_t>(compressed_size)) &&
         WriteBits(scratch.data(), uint64_t{uint32_t(compressed_size)} * 8);
}

bool BitStream::ReadString(DynStringBase* target) {
  uint32_t length = 0;
  if (!ReadVarUInt(&length)) return false;
  if (length == 0) {
    target->Release();
    return true;
  }
  // Lengths are checked against what the packet can hold before anything is allocated.
  if (length > kMaxWireStringLength) return false;
  uint32_t compressed = 0;
  if (!ReadVarUInt(&compressed)) return false;
  if (compressed == 0) {
    if (uint64_t{length} * 8 > BitsLeft(*this)) return false;
    if (!target->Reserve(length + 1, 0, false)) return false;
    char* text = target->MakeUnique();
    if (!text || !ReadBits(text, uint64_t{length} * 8)) return false;
    target->SetLength(length);
    return true;
  }
  uint32_t compressed_size = 0;
  if (!ReadVarUInt(&compressed_size)) return false;
  // No valid block for `length` bytes is larger than LZ4's bound or empty.
  if (compressed_size == 0 ||
      compressed_size > static_cast<uint32_t>(Lz4CompressBound(static_cast<int32_t>(length))) ||
      uint64_t{length} > uint64_t{compressed_size} * kLz4MaxExpansion ||
      uint64_t{compressed_size} * 8 > BitsLeft(*this)) {
    return false;
  }
  Scratch scratch(compressed_size);
  if (!ReadBits(scratch.data(), uint64_t{compressed_size} * 8)) return false;
  if (!target->Reserve(length + 1, 0, false)) return false;
  char* text = target->MakeUnique();
  if (!text) return false;
  if (Lz4DecompressBlock(scratch.data(), static_cast<int32_t>(compressed_size), text,
                         static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
    target->SetLength(0);
    return false;
  }
  target->SetLength(length);
  return true;
}

}  // namespace tsr::il
