/*
 * Connects the byte streams to file objects of the installed FileSystem. Each stream holds one
 * target: a raw pointer and a flag saying whether the stream must delete it. The open methods
 * close the old file first, then attach whatever the file system gives, so a failed open leaves
 * the stream closed. Reads and writes go through that pointer, with 64-bit counts cut to 32 bits.
 */
#include "system/io/file_stream.h"

#include <algorithm>

namespace tsr {
namespace file_stream_internal {

// Close runs before the store, so `file` must not be one this target already owns.
void FileTarget::Attach(FileSystemFile* file, bool not_owned) {
  Close();
  file_ = file;
  not_owned_ = not_owned;
}

void FileTarget::Close() {
  if (file_ && !not_owned_) delete file_;
  file_ = nullptr;
  not_owned_ = false;
}

uint64_t FileTarget::Seek(uint64_t position) {
  // Past the 32-bit range means past the end of any file we serve: go to the last offset
  // rather than wrap to one near the start.
  if (file_)
    file_->Seek(static_cast<uint32_t>(std::min<uint64_t>(position, UINT32_MAX)),
                kFileSeekFromStart);
  return position;
}

}  // namespace file_stream_internal

namespace {

// The file object counts in 32 bits; larger requests are served in part, as a short read or
// write would be.
uint32_t ClampCount(uint64_t count) {
  // 5 GiB becomes 4294967295, so callers must go by the returned count.
  return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
}

}  // namespace

bool CFileInputStream::OpenName(uint32_t file_id, uint32_t options, bool not_owned) {
  Close();
  if (FileSystem* file_system = GetFileSystem()) {
    // release() passes the duty to delete to the target, or to the caller when `not_owned` is set.
    target_.Attach(file_system->OpenById(file_id, kFileModeRead, options).release(), not_owned);
  }
  return IsOpen();
}

bool CFileInputStream::OpenPath(const char* path, uint32_t options) {
  Close();
  if (FileSystem* file_system = GetFileSystem()) {
    target_.Attach(file_system->OpenByPath(path, kFileModeRead, options).release(), false);
  }
  return IsOpen();
}

void CFileInputStream::WrapFile(FileSystemFile* file, uint32_t offset, bool not_owned) {
  target_.Attach(file, not_owned);
  if (file) file->Seek(offset, kFileSeekFromStart);
}

uint64_t CFileInputStream::Read(void* destination, uint64_t count) {
  FileSystemFile* file = target_.file();
  return file ? file->Read(destination, ClampCount(count)) : 0;
}

uint64_t CFileInputStream::GetRemaining() const {
  FileSystemFile* file = target_.file();
  if (!file) return 0;
  const uint32_t size = file->Size();
  const uint32_t position = file->Position();
  // The position can lie past the end, where a plain subtraction would wrap to a huge count.
  return position < size ? size - position : 0;
}

uint64_t CFileInputStream::Skip(uint64_t count) {
  FileSystemFile* file = target_.file();
  if (!file) return 0;
  // The cap keeps the cast lossless and the sum below from overflowing: at 90 of 100 bytes,
  // Skip(25) moves 10 and returns 10.
  const uint64_t n = std::min(count, GetRemaining());
  file->Seek(file->Position() + static_cast<uint32_t>(n), kFileSeekFromStart);
  return n;
}

bool CFileOutputStream::OpenName(const DynStringBase& path) {
  Close();
  if (FileSystem* file_system = GetFileSystem()) {
    target_.Attach(file_system->OpenByName(path, kFileModeWrite, 0).release(), false);
  }
  return IsOpen();
}

bool CFileOutputStream::OpenPath(const char* path) {
  Close();
  if (FileSystem* file_system = GetFileSystem()) {
    target_.Attach(file_system->OpenByPath(path, kFileModeWrite, 0).release(), false);
  }
  return IsOpen();
}

uint64_t CFileOutputStream::Write(const void* source, uint64_t count) {
  FileSystemFile* file = target_.file();
  return file ? file->Write(source, ClampCount(count)) : 0;
}

}  // namespace tsr
