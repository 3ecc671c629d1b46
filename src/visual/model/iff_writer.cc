/*
 * Builds the whole file in memory, writing a zero placeholder for each size and patching it once
 * the contents are known. open_sizes_ is a stack of those placeholders' offsets, with the form's
 * at the bottom. EndChunk patches from the top, and Finish closes whatever is left before the
 * form.
 */
#include "visual/model/iff_writer.h"

#include <cstring>

namespace tsr {

IffWriter::IffWriter(const char form_type[4]) {
  WriteBytes("FORM", 4);
  open_sizes_.push_back(bytes_.size());
  WriteU32(0);
  WriteBytes(form_type, 4);
}

void IffWriter::BeginChunk(const char id[4]) {
  WriteBytes(id, 4);
  // An offset rather than a pointer, because the buffer may move as it grows.
  open_sizes_.push_back(bytes_.size());
  WriteU32(0);
}

void IffWriter::EndChunk() {
  // The form's own size stays open until Finish.
  if (open_sizes_.size() <= 1) return;
  PatchSize(open_sizes_.back());
  open_sizes_.pop_back();
}

void IffWriter::PatchSize(size_t size_at) {
  // Counts what follows the 4-byte size field: a form holding only its type has 12 bytes with the
  // field at 4, giving 4.
  const auto size = static_cast<uint32_t>(bytes_.size() - size_at - 4);
  const uint8_t big_endian[4] = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
  std::memcpy(&bytes_[size_at], big_endian, 4);
}

void IffWriter::WriteBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void IffWriter::WriteU16(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  WriteBytes(bytes, 2);
}

void IffWriter::WriteU32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  WriteBytes(bytes, 4);
}

void IffWriter::WriteF32(float value) {
  uint32_t bits;
  // Copies the bit pattern, so the float is stored exactly.
  std::memcpy(&bits, &value, 4);
  WriteU32(bits);
}

void IffWriter::PatchU32(size_t offset, uint32_t value) {
  if (offset + 4 > bytes_.size()) return;
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> IffWriter::Finish() {
  while (open_sizes_.size() > 1) EndChunk();
  // The form goes last, as its size covers all the chunks.
  if (!open_sizes_.empty()) {
    PatchSize(open_sizes_.front());
    open_sizes_.clear();
  }
  return std::move(bytes_);
}

}  // namespace tsr
