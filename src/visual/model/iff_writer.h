#pragma once
// IffWriter: writes a chunked file in the layout IffInput reads: "FORM", its big-endian size and
// form type, then nested chunks whose big-endian sizes are filled in when they end. Payload
// values are written little-endian.
//
//   IffWriter writer("XOB0");
//   writer.BeginChunk("BSP0");
//   WriteBspPayload(writer, payload);
//   writer.EndChunk();
//   std::vector<uint8_t> file = writer.Finish();

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsr {

class IffWriter {
 public:
  explicit IffWriter(const char form_type[4]);

  void BeginChunk(const char id[4]);
  // Ends the innermost open chunk; nothing when none is open.
  void EndChunk();
  void WriteBytes(const void* data, size_t size);
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteF32(float value);
  // Bytes written so far (the file offset of what comes next).
  size_t Size() const { return bytes_.size(); }
  // Overwrites a little-endian 32-bit value written earlier at `offset`.
  void PatchU32(size_t offset, uint32_t value);
  // Ends every open chunk and the form, and hands the bytes out.
  std::vector<uint8_t> Finish();

 private:
  void PatchSize(size_t size_at);

  std::vector<uint8_t> bytes_;
  std::vector<size_t> open_sizes_;
};

}  // namespace tsr
