/*
 * Keeps script values in a file through one BufferedFile. Open, Close and Attach share `file` and
 * `mode`, and ResetBuffers ties the buffer to both whenever either changes hands. While a file is
 * open the base class takes that buffer from ByteForm and walks it directly; the Read and Write
 * overrides here produce the same layout call by call. The natives reach the object through a
 * checked cast.
 */
#include "script/serializer/file_script_serializer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "script/context/script_context.h"
#include "script/files/script_file_policy.h"
#include "script/natives/direct_native.h"

namespace tsr::API {

// Words go to the file in host order, which the file format fixes as little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// Gives null for a null instance or one of another class, which the natives answer with false or
// by doing nothing.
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

const ClassNative kNatives[] = {
    MethodNative("Open", DirectNative<&OpenNative>()),
    MethodNative("Close", DirectNative<&CloseNative>()),
    MethodNative("IsOpen", DirectNative<&IsOpenNative>()),
};

}  // namespace

FileScriptSerializer::~FileScriptSerializer() {
  Close();
}

// The mode is stored before the path is checked, so a refused open leaves the new mode with no
// file; CanRead and CanWrite then both say no.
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

// The flush has to come before the reset: the buffer holds only a plain pointer to the file, and
// pending bytes need the file alive.
void FileScriptSerializer::Close() {
  bytes_.Flush();
  file.reset();
  ResetBuffers();
}

void FileScriptSerializer::Attach(std::unique_ptr<FileSystemFile> opened, int32_t open_mode) {
  Close();
  file = std::move(opened);
  mode = open_mode;
  ResetBuffers();
}

// Reads both `file` and `mode`, so it must run after both are set.
void FileScriptSerializer::ResetBuffers() {
  bytes_.Reset(file.get(), mode == kFileModeWrite || mode == kFileModeAppend);
}

bool FileScriptSerializer::CanRead() {
  return file != nullptr && mode == kFileModeRead;
}

bool FileScriptSerializer::CanWrite() {
  return file != nullptr && (mode == kFileModeWrite || mode == kFileModeAppend);
}

// ReadRoot calls this virtually, so the outermost value passes here even in the byte form; members
// get the same test in ReadMember.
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
  return file != nullptr ? bytes_.BytesLeft() : 0;
}

// Called by WriteRoot after the walk, so a failed flush fails the script's "Write".
bool FileScriptSerializer::FinishWrite() {
  return bytes_.Flush();
}

bool FileScriptSerializer::ReadInt(int32_t* value) {
  return bytes_.Read(value, sizeof(*value));
}

bool FileScriptSerializer::ReadFloat(float* value) {
  return bytes_.Read(value, sizeof(*value));
}

bool FileScriptSerializer::ReadVector(float* xyz) {
  return bytes_.Read(xyz, 3 * sizeof(float));
}

bool FileScriptSerializer::WriteFloat(float value) {
  return bytes_.Write(&value, sizeof(value));
}

bool FileScriptSerializer::WriteVector(const float* xyz) {
  return bytes_.Write(xyz, 3 * sizeof(float));
}

bool FileScriptSerializer::ReadText(std::string* text) {
  uint32_t length;
  if (!ReadWord(&length)) return false;
  // A length past the end of the file is no text this serializer wrote.
  if (length > BytesLeft()) return false;
  text->resize(length);
  return length == 0 || bytes_.Read(text->data(), length);
}

// A null text is stored as length 0 and reads back as an empty one. "abc" takes 7 bytes: the word
// 3, then three characters without a terminator.
bool FileScriptSerializer::WriteText(const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > UINT32_MAX) return false;
  const auto count = static_cast<uint32_t>(length);
  return WriteWord(count) && (count == 0 || bytes_.Write(text, count));
}

FileScriptSerializerClassRegistratorType FileScriptSerializerClassRegistrator(
    "FileSerializer", kNatives,
    {.link = ClassLinkForm::kPlain, .base = &ScriptSerializerClassRegistrator});

}  // namespace tsr::API
