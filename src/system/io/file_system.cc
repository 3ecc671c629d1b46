/*
 * Holds the process-wide file system pointer and the behaviour a FileSystem has where it overrides
 * nothing optional. Those defaults decline or ignore the call, except that RequestLoad does the
 * work at once on the calling thread. ReadLine, IsEOF and Copy use only a file object's virtual
 * methods, so they work with any implementation.
 */
#include "system/io/file_system.h"

#include <atomic>
#include <cstring>

namespace tsr {
namespace {

// Installed once by the host, then read by any thread that opens a file.
std::atomic<FileSystem*> g_file_system{nullptr};

constexpr uint32_t kCopyChunk = 64 * 1024;

}  // namespace

char* FileSystemFile::ReadLine(char* buffer, uint32_t max_count) {
  buffer[0] = '\0';
  const uint32_t start = Position();
  const uint32_t read = Read(buffer, max_count);
  if (read == 0) return nullptr;
  const auto* line_feed = static_cast<const char*>(std::memchr(buffer, '\n', read));
  // With `max_count` 8 and "ab\ncdefg" ahead, `read` is 8 and `length` 3: the position goes back
  // to start + 3 and the terminator lands in buffer[3].
  const uint32_t length = line_feed ? static_cast<uint32_t>(line_feed - buffer) + 1 : read;
  // Whatever followed the line feed is read again by the next call.
  if (length < read && !Seek(start + length, kFileSeekFromStart)) return nullptr;
  buffer[length] = '\0';
  return buffer;
}

bool FileSystemFile::IsEOF() {
  return Position() >= Size();
}

bool FileSystem::Copy(FileSystemFile& destination, FileSystemFile& source) {
  if (!source.Seek(0, kFileSeekFromStart)) return false;
  const uint32_t size = source.Size();
  auto chunk = std::make_unique<char[]>(kCopyChunk);
  uint32_t copied = 0;
  while (copied < size) {
    // A source of 150000 bytes goes over as 65536, 65536 and 18928; a short read only adds another
    // round.
    const uint32_t wanted = size - copied < kCopyChunk ? size - copied : kCopyChunk;
    const uint32_t read = source.Read(chunk.get(), wanted);
    if (read == 0) break;
    if (destination.Write(chunk.get(), read) != read) return false;
    copied += read;
  }
  return copied == size;
}

bool FileSystem::Exists(const char* /*path*/, int32_t /*file_system_index*/) {
  return false;
}

bool FileSystem::Delete(const char* /*path*/) {
  return false;
}

bool FileSystem::MakeDirectory(const char* /*path*/) {
  return false;
}

uint32_t FileSystem::FindFiles(const char* /*path*/, const char* /*pattern*/,
                               const FindFilesCallback& /*callback*/, uint32_t /*max_count*/,
                               int32_t /*file_system_index*/) {
  return 0;
}

uint32_t FileSystem::RequestLoad(uint32_t /*file_handle*/, uint16_t priority,
                                 FileLoadRequest* request) {
  static std::atomic<uint32_t> next_id{0};
  request->SetLoadPriority(priority);
  request->SetLoadState(FileLoadRequest::State::kRunning);
  const bool loaded = request->Execute();
  request->SetLoadState(loaded ? FileLoadRequest::State::kSucceeded
                               : FileLoadRequest::State::kFailed);
  // `request` is not touched from here on, because its owner may destroy it once the state is
  // finished. When the counter wraps, the sum is 0 and 1 is answered instead.
  uint32_t id = next_id.fetch_add(1, std::memory_order_relaxed) + 1;
  return id != 0 ? id : 1;
}

// The default RequestLoad finishes before it returns, so there is no queue to take from.
bool FileSystem::CancelLoad(FileLoadRequest* /*request*/) {
  return false;
}

void FileSystem::ReleaseHandle(uint32_t /*file_handle*/) {}

uint32_t FileSystem::GetFileSystemCount() const {
  return 0;
}

DynStringBase FileSystem::GetFileSystemName(uint32_t /*index*/) const {
  return DynStringBase();
}

FileSystem* GetFileSystem() {
  // Pairs with the exchange in SetFileSystem: a thread that sees the pointer also sees what was
  // written to the object before it was installed.
  return g_file_system.load(std::memory_order_acquire);
}

bool HasFileSystem() {
  return GetFileSystem() != nullptr;
}

FileSystem* SetFileSystem(FileSystem* file_system) {
  return g_file_system.exchange(file_system, std::memory_order_acq_rel);
}

}  // namespace tsr
