#pragma once
// The script class "FileSerializer": a serializer that keeps its values in a file. The file has
// no header and nothing between values; numbers are little-endian 32-bit, a vector is three
// floats and a text is its 32-bit length followed by its bytes. Short reads and writes fail the
// "Read" or "Write" that met them.
//
// Primitives are 4 bytes: the file is read and written through one buffer (BufferedFile) so that
// they cost no call into the file each, and the walk takes them from that buffer directly. What
// one "Write" wrote reaches the file before the native returns.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/registration/native_class_registrator.h"
#include "script/serializer/script_serializer.h"
#include "script/types/native_script_class.h"
#include "system/io/buffered_file.h"
#include "system/io/file_system.h"

namespace tsr::API {

inline constexpr uint32_t kFileSerializerBuffer = tsr::BufferedFile::kCapacity;

class FileScriptSerializer final : public ScriptSerializer {
 public:
  explicit FileScriptSerializer(Class* type) : ScriptSerializer(type) {}
  ~FileScriptSerializer() override;

  // Closes any open file first; the mode is kept even when the open fails or is refused.
  bool Open(const char* path, int32_t open_mode);
  void Close();
  bool IsOpen() const { return file != nullptr; }

  bool ReadValue(void* cell, const Variable* variable) override;
  bool ReadText(std::string* text) override;
  bool CanRead() override;
  bool CanWrite() override;
  bool ReadInt(int32_t* value) override;
  bool ReadFloat(float* value) override;
  bool ReadVector(float* xyz) override;
  bool ReadArrayCount(uint32_t* count) override { return ReadWord(count); }
  bool ReadMapCount(uint32_t* count) override { return ReadWord(count); }
  bool ReadMemberCount(uint32_t* count) override { return ReadWord(count); }
  bool WriteInt(int32_t value) override { return WriteWord(static_cast<uint32_t>(value)); }
  bool WriteFloat(float value) override;
  bool WriteVector(const float* xyz) override;
  bool WriteText(const char* text) override;
  bool WriteArrayCount(uint32_t count) override { return WriteWord(count); }
  bool WriteMapCount(uint32_t count) override { return WriteWord(count); }
  bool WriteMemberCount(uint32_t count) override { return WriteWord(count); }
  uint64_t BytesLeft() override;
  bool FinishWrite() override;

  // Installs a file object directly (tests, hosts with files of their own).
  void Attach(std::unique_ptr<FileSystemFile> opened, int32_t open_mode);

  std::unique_ptr<FileSystemFile> file;
  int32_t mode = kFileModeRead;

 protected:
  tsr::BufferedFile* ByteForm() override { return file != nullptr ? &bytes_ : nullptr; }

 private:
  bool ReadWord(uint32_t* word) { return bytes_.Read(word, sizeof(*word)); }
  bool WriteWord(uint32_t word) { return bytes_.Write(&word, sizeof(word)); }
  // A new file (or none): an empty buffer, and the size a reader bounds its counts by.
  void ResetBuffers();

  tsr::BufferedFile bytes_;
};

using FileScriptSerializerClass = NativeScriptClass<FileScriptSerializer, "FileScriptSerializer">;

// Derives "FileSerializer" from the declared "Serializer"; the scripts need not declare it.
using FileScriptSerializerClassRegistratorType = NativeClassRegistrator<FileScriptSerializerClass>;

// Named here so that a program naming it keeps the registrator.
extern FileScriptSerializerClassRegistratorType FileScriptSerializerClassRegistrator;

}  // namespace tsr::API
