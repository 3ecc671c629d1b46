#pragma once
// Streams over a file object of the installed FileSystem. Without a file system, or when the
// open fails, the stream stays closed. File objects count in 32 bits, so these streams serve
// files below 4 GiB.

#include <cstdint>

#include "system/io/file_system.h"
#include "system/io/stream.h"
#include "system/strings/dyn_string.h"

namespace tsr {

namespace file_stream_internal {

// The target of a file stream and whether the stream must delete it.
class FileTarget {
 public:
  FileTarget() = default;
  FileTarget(const FileTarget&) = delete;
  FileTarget& operator=(const FileTarget&) = delete;
  ~FileTarget() { Close(); }

  void Attach(FileSystemFile* file, bool not_owned);
  // Deletes the file object unless it is not ours; the target is clear afterwards.
  void Close();

  FileSystemFile* file() const { return file_; }
  uint64_t Tell() const { return file_ ? file_->Position() : 0; }
  uint64_t Seek(uint64_t position);

 private:
  FileSystemFile* file_ = nullptr;
  bool not_owned_ = false;
};

}  // namespace file_stream_internal

class CFileInputStream final : public CInputStream {
 public:
  CFileInputStream() = default;
  ~CFileInputStream() override { Close(); }

  // Open-by-id in read mode. With `not_owned` the stream never deletes the file object: the
  // caller takes it through File() and closes it.
  bool OpenName(uint32_t file_id, uint32_t options, bool not_owned);
  // Open-by-path in read mode; the stream owns the file object.
  bool OpenPath(const char* path, uint32_t options);
  // Takes an open file object (null leaves the stream closed) and seeks it to `offset`.
  void WrapFile(FileSystemFile* file, uint32_t offset, bool not_owned);

  bool IsOpen() const override { return target_.file() != nullptr; }
  uint64_t Seek(uint64_t position) override { return target_.Seek(position); }
  uint64_t Tell() const override { return target_.Tell(); }
  void Close() override { target_.Close(); }

  uint64_t Read(void* destination, uint64_t count) override;
  uint64_t GetRemaining() const override;
  uint64_t Skip(uint64_t count) override;

  FileSystemFile* File() const { return target_.file(); }

 private:
  file_stream_internal::FileTarget target_;
};

class CFileOutputStream final : public COutputStream {
 public:
  CFileOutputStream() = default;
  ~CFileOutputStream() override { Close(); }

  // Open-by-name, or open-by-path, in write mode with options 0; the stream owns the file.
  bool OpenName(const DynStringBase& path);
  bool OpenPath(const char* path);

  bool IsOpen() const override { return target_.file() != nullptr; }
  uint64_t Seek(uint64_t position) override { return target_.Seek(position); }
  uint64_t Tell() const override { return target_.Tell(); }
  void Close() override { target_.Close(); }

  uint64_t Write(const void* source, uint64_t count) override;

 private:
  file_stream_internal::FileTarget target_;
};

}  // namespace tsr
