#include "system/io/disk_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/native_file.h"
#include "platform/native_path.h"

namespace tsr {
namespace {

constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;

class DiskFile final : public FileSystemFile {
 public:
  bool Open(const std::string& path, uint32_t mode) {
    if (mode == kFileModeRead) {
      if (!file_.Open(path, platform::NativeFile::Mode::kRead)) return false;
      // A size that 32-bit positions cannot reach would make every answer wrong.
      const int64_t size = file_.Size();
      return size >= 0 && static_cast<uint64_t>(size) <= kMaxFileSize;
    }
    if (mode == kFileModeWrite) return file_.Open(path, platform::NativeFile::Mode::kWrite);
    return false;
  }

  uint32_t Read(void* destination, uint32_t count) override {
    return static_cast<uint32_t>(file_.Read(destination, count));
  }

  uint32_t Write(const void* source, uint32_t count) override {
    const int64_t position = file_.Position();
    if (position < 0) return 0;
    const uint64_t room = kMaxFileSize - std::min<uint64_t>(position, kMaxFileSize);
    return static_cast<uint32_t>(file_.Write(source, std::min<uint64_t>(count, room)));
  }

  uint32_t Position() override { return Clamp(file_.Position()); }
  uint32_t Size() override { return Clamp(file_.Size()); }

  bool Seek(uint32_t offset, uint32_t origin) override {
    return origin == kFileSeekFromStart && file_.SeekFromStart(offset) >= 0;
  }

 private:
  static uint32_t Clamp(int64_t value) {
    if (value < 0) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(value, kMaxFileSize));
  }

  platform::NativeFile file_;
};

}  // namespace

void DiskFileSystem::AddRoot(std::string_view name, std::string_view folder) {
  for (auto& [root, root_folder] : roots_) {
    if (root == name) {
      root_folder = folder;
      return;
    }
  }
  roots_.emplace_back(name, folder);
}

void DiskFileSystem::AddFileId(uint32_t file_id, std::string_view path) {
  for (auto& [id, id_path] : file_ids_) {
    if (id == file_id) {
      id_path = path;
      return;
    }
  }
  file_ids_.emplace_back(file_id, path);
}

namespace {
bool AssignNativePath(std::string_view path, std::string* native_path) {
  auto native = platform::NativePath(path);
  if (!native) return false;
  *native_path = std::move(*native);
  return true;
}
}  // namespace

bool DiskFileSystem::Resolve(std::string_view engine_path, std::string* native_path) const {
  const size_t colon = engine_path.find(':');
  if (engine_path.empty() || engine_path[0] != '$' || colon == std::string_view::npos) {
    return AssignNativePath(engine_path, native_path);
  }
  const std::string_view name = engine_path.substr(1, colon - 1);
  const std::string_view rest = engine_path.substr(colon + 1);
  for (const auto& [root, folder] : roots_) {
    if (root != name) continue;
    std::string path = folder;
    if (!path.empty() && !rest.empty() && path.back() != '/' && path.back() != '\\') {
      path += '/';
    }
    path += rest;
    return AssignNativePath(path, native_path);
  }
  return false;
}

bool DiskFileSystem::ResolvePath(StringView engine_path, char* native_path, uint32_t capacity) {
  std::string path;
  const bool ok = Resolve(engine_path.sv(), &path) && path.size() < capacity;
  if (ok) {
    std::memcpy(native_path, path.c_str(), path.size() + 1);
  } else if (capacity > 0) {
    native_path[0] = '\0';
  }
  return ok;
}

std::unique_ptr<FileSystemFile> DiskFileSystem::Open(std::string_view engine_path,
                                                     uint32_t mode) const {
  std::string path;
  if (!Resolve(engine_path, &path)) return nullptr;
  auto file = std::make_unique<DiskFile>();
  if (!file->Open(path, mode)) return nullptr;
  return file;
}

std::unique_ptr<FileSystemFile> DiskFileSystem::OpenById(uint32_t file_id, uint32_t mode,
                                                         uint32_t /*options*/) {
  for (const auto& [id, path] : file_ids_) {
    if (id == file_id) return Open(path, mode);
  }
  return nullptr;
}

std::unique_ptr<FileSystemFile> DiskFileSystem::OpenByName(const DynStringBase& path, uint32_t mode,
                                                           uint32_t /*options*/) {
  return Open(path.sv(), mode);
}

std::unique_ptr<FileSystemFile> DiskFileSystem::OpenByPath(const char* path, uint32_t mode,
                                                           uint32_t /*options*/) {
  return path ? Open(path, mode) : nullptr;
}

}  // namespace tsr
