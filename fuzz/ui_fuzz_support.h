#pragma once
// What the user-interface fuzz targets share: a reader of the input bytes, the switches that
// turn single features off, and a file system over memory.
//
// Switches: TSR_FUZZ_OFF names features, separated by commas, that a target leaves out of its
// run (each target lists the names it knows); every feature runs when it is unset. While a
// feature leads into a fault that is still open, switching it off lets the rest be fuzzed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/io/file_system.h"

namespace tsr::fuzz {

// Reads the input front to back; past its end every read gives 0 and Done() holds.
class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Done() const { return position_ >= size_; }
  size_t Remaining() const { return size_ - position_; }

  uint8_t Byte() { return Done() ? 0 : data_[position_++]; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // A value below `bound` (0 for a bound of 0).
  uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : Word() % bound; }
  bool Bit() { return (Byte() & 1) != 0; }

  // Up to `count` bytes, fewer at the end of the input.
  std::string Text(size_t count) {
    const size_t taken = std::min(count, Remaining());
    std::string text(reinterpret_cast<const char*>(data_ + position_), taken);
    position_ += taken;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// The features TSR_FUZZ_OFF switches off, read again for every input (tests set it).
class FuzzSwitches {
 public:
  FuzzSwitches() {
    const char* off = std::getenv("TSR_FUZZ_OFF");
    std::string_view rest = off != nullptr ? off : "";
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      off_.emplace_back(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }

  bool On(std::string_view feature) const {
    return std::find(off_.begin(), off_.end(), feature) == off_.end();
  }

 private:
  std::vector<std::string> off_;
};

// Reports a broken expectation of a target as a crash, so that libFuzzer keeps the input.
[[noreturn]] inline void FuzzCheckFailed(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
#define TSR_FUZZ_CHECK(condition) ((condition) ? void() : ::tsr::fuzz::FuzzCheckFailed(#condition))

// Files held in memory by their engine path ("$layout:a.layout"); read only.
class MemoryFileSystem final : public FileSystem {
 public:
  void Put(std::string path, std::string bytes) { files_[std::move(path)] = std::move(bytes); }

  std::unique_ptr<FileSystemFile> OpenById(uint32_t, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase& path, uint32_t mode,
                                             uint32_t options) override {
    return OpenByPath(path.c_str(), mode, options);
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char* path, uint32_t mode, uint32_t) override {
    if (path == nullptr || (mode & kFileModeMask) != kFileModeRead) return nullptr;
    const auto found = files_.find(path);
    if (found == files_.end()) return nullptr;
    return std::make_unique<File>(found->second);
  }
  bool ResolvePath(StringView, char* native_path, uint32_t capacity) override {
    if (capacity > 0) native_path[0] = '\0';
    return false;
  }
  bool Exists(const char* path, int32_t) override {
    return path != nullptr && files_.count(path) != 0;
  }

 private:
  class File final : public FileSystemFile {
   public:
    explicit File(const std::string& bytes) : bytes_(bytes) {}
    uint32_t Read(void* destination, uint32_t count) override {
      const uint32_t size = Size();
      const uint32_t n = std::min(count, size - std::min(position_, size));
      if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
      position_ += n;
      return n;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Position() override { return position_; }
    uint32_t Size() override { return static_cast<uint32_t>(bytes_.size()); }
    bool Seek(uint32_t offset, uint32_t origin) override {
      if (origin != kFileSeekFromStart) return false;
      position_ = offset;
      return true;
    }

   private:
    const std::string& bytes_;
    uint32_t position_ = 0;
  };

  std::map<std::string, std::string, std::less<>> files_;
};

// Installs a file system for its own lifetime.
class FileSystemInstall {
 public:
  explicit FileSystemInstall(FileSystem* files) : previous_(SetFileSystem(files)) {}
  ~FileSystemInstall() { SetFileSystem(previous_); }
  FileSystemInstall(const FileSystemInstall&) = delete;
  FileSystemInstall& operator=(const FileSystemInstall&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace tsr::fuzz
