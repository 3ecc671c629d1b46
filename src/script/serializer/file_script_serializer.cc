#include "script/serializer/file_script_serializer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "script/context/script_context.h"
#include "script/files/script_file_policy.h"
#include "script/natives/direct_native.h"

namespace tsr::API {
namespace {

FileScriptSerializer* AsFileSerializer(Instance* instance) {
  return dynamic_cast<FileScriptSerializer*>(instance);
}

bool OpenNative(Instance* instance, const char* path, int32_t mode) {
  FileScriptSerializer* serializer = AsFileSerializer(instance);
  return serializer != nullptr && serializer->Open(path, mode);
}

void CloseNative(Instance* instance) {
  if (FileScriptSerializer* serializer = AsFileSerializer(instance)) serializer->Close();
}

bool IsOpenNative(Instance* instance) {
  FileScriptSerializer* serializer = AsFileSerializer(instance);
  return serializer != nullptr && serializer->IsOpen();
}

uint32_t LoadLittleEndian(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

void StoreLittleEndian(uint32_t word, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(word);
  bytes[1] = static_cast<unsigned char>(word >> 8);
  bytes[2] = static_cast<unsigned char>(word >> 16);
  bytes[3] = static_cast<unsigned char>(word >> 24);
}

const ClassNative kNatives[] = {
    MethodNative("Open", DirectNative<&OpenNative>()),
    MethodNative("Close", DirectNative<&CloseNative>()),
    MethodNative("IsOpen", DirectNative<&IsOpenNative>()),
};

}  // namespace

FileScriptSerializer::~FileScriptSerializer() {
  Close();
}

bool FileScriptSerializer::Open(const char* path, int32_t open_mode) {
  Close();
  mode = open_mode;
  if (path == nullptr || !CheckScriptFilePath(path, open_mode, "FileSerializer.Open")) {
    return false;
  }
  FileSystem* file_system = GetFileSystem();
  if (file_system == nullptr) return false;
  file = file_system->OpenByPath(path, static_cast<uint32_t>(open_mode), 0);
  ResetBuffers();
  return file != nullptr;
}

void FileScriptSerializer::Close() {
  Flush();
  file.reset();
  ResetBuffers();
}

void FileScriptSerializer::Attach(std::unique_ptr<FileSystemFile> opened, int32_t open_mode) {
  Close();
  file = std::move(opened);
  mode = open_mode;
  ResetBuffers();
}

void FileScriptSerializer::ResetBuffers() {
  buffer_.clear();
  buffer_position_ = 0;
  write_failed_ = false;
  bytes_left_ = 0;
  if (file != nullptr) {
    const uint32_t size = file->Size();
    const uint32_t position = file->Position();
    bytes_left_ = position < size ? size - position : 0;
  }
}

bool FileScriptSerializer::CanRead() {
  return file != nullptr && mode == kFileModeRead;
}

bool FileScriptSerializer::CanWrite() {
  return file != nullptr && (mode == kFileModeWrite || mode == kFileModeAppend);
}

bool FileScriptSerializer::ReadValue(void* cell, const Variable* variable) {
  // Every value read on its own, members included, first asks for the end of the file; meeting
  // it inside a value ends the whole read.
  if (file == nullptr || BytesLeft() == 0) {
    stopped_ = true;
    return false;
  }
  return ScriptSerializer::ReadValue(cell, variable);
}

uint64_t FileScriptSerializer::BytesLeft() {
  return file != nullptr ? bytes_left_ : 0;
}

bool FileScriptSerializer::ReadBytes(void* destination, uint32_t count) {
  if (file == nullptr || count > bytes_left_) return false;
  auto* out = static_cast<unsigned char*>(destination);
  while (count > 0) {
    if (buffer_position_ == buffer_.size()) {
      buffer_.resize(kFileSerializerBuffer);
      const uint32_t got = file->Read(buffer_.data(), kFileSerializerBuffer);
      buffer_.resize(got);
      buffer_position_ = 0;
      if (got == 0) {
        bytes_left_ = 0;  // the file ended before its size said
        return false;
      }
    }
    const uint32_t take =
        std::min<uint32_t>(count, static_cast<uint32_t>(buffer_.size()) - buffer_position_);
    std::memcpy(out, buffer_.data() + buffer_position_, take);
    buffer_position_ += take;
    bytes_left_ -= take;
    out += take;
    count -= take;
  }
  return true;
}

bool FileScriptSerializer::WriteBytes(const void* source, uint32_t count) {
  if (file == nullptr || write_failed_) return false;
  if (buffer_.size() + count > kFileSerializerBuffer && !Flush()) return false;
  if (count >= kFileSerializerBuffer) {
    write_failed_ = file->Write(source, count) != count;
    return !write_failed_;
  }
  const auto* bytes = static_cast<const unsigned char*>(source);
  buffer_.insert(buffer_.end(), bytes, bytes + count);
  return true;
}

bool FileScriptSerializer::Flush() {
  if (file == nullptr || !CanWrite() || buffer_.empty()) return !write_failed_;
  const auto size = static_cast<uint32_t>(buffer_.size());
  if (!write_failed_ && file->Write(buffer_.data(), size) != size) write_failed_ = true;
  buffer_.clear();
  return !write_failed_;
}

bool FileScriptSerializer::FinishWrite() {
  return Flush();
}

bool FileScriptSerializer::ReadWord(uint32_t* word) {
  unsigned char bytes[4];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  *word = LoadLittleEndian(bytes);
  return true;
}

bool FileScriptSerializer::WriteWord(uint32_t word) {
  unsigned char bytes[4];
  StoreLittleEndian(word, bytes);
  return WriteBytes(bytes, sizeof(bytes));
}

bool FileScriptSerializer::ReadInt(int32_t* value) {
  uint32_t word;
  if (!ReadWord(&word)) return false;
  *value = static_cast<int32_t>(word);
  return true;
}

bool FileScriptSerializer::ReadFloat(float* value) {
  uint32_t word;
  if (!ReadWord(&word)) return false;
  *value = std::bit_cast<float>(word);
  return true;
}

bool FileScriptSerializer::ReadVector(float* xyz) {
  unsigned char bytes[12];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  for (int i = 0; i < 3; ++i) xyz[i] = std::bit_cast<float>(LoadLittleEndian(bytes + 4 * i));
  return true;
}

bool FileScriptSerializer::WriteFloat(float value) {
  return WriteWord(std::bit_cast<uint32_t>(value));
}

bool FileScriptSerializer::WriteVector(const float* xyz) {
  unsigned char bytes[12];
  for (int i = 0; i < 3; ++i) StoreLittleEndian(std::bit_cast<uint32_t>(xyz[i]), bytes + 4 * i);
  return WriteBytes(bytes, sizeof(bytes));
}

bool FileScriptSerializer::ReadText(std::string* text) {
  uint32_t length;
  if (!ReadWord(&length)) return false;
  // A length past the end of the file is no text this serializer wrote.
  if (length > BytesLeft()) return false;
  text->resize(length);
  return length == 0 || ReadBytes(text->data(), length);
}

bool FileScriptSerializer::WriteText(const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > UINT32_MAX) return false;
  const auto count = static_cast<uint32_t>(length);
  return WriteWord(count) && (count == 0 || WriteBytes(text, count));
}

FileScriptSerializerClassRegistratorType FileScriptSerializerClassRegistrator(
    "FileSerializer", kNatives,
    {.link = ClassLinkForm::kPlain, .base = &ScriptSerializerClassRegistrator});

}  // namespace tsr::API
