/*
 * Serves files from the native disk under engine paths, either plain ones or "$name:rest" ones
 * that start at a registered root folder. Opening, deleting and searching first turn the engine
 * path into a native one through ResolveInRoot. Numeric ids and handles share one table of paths
 * behind handle_lock_. Loads wait in a list ordered by priority behind load_lock_, and one
 * scheduler job is submitted for each queued load to run whichever is first. Roots have no lock,
 * so they must be added before other threads resolve paths.
 */
#include "system/io/disk_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_ops.h"
#include "platform/files/file_status.h"
#include "platform/files/native_file.h"
#include "platform/files/native_path.h"
#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"
#include "system/strings/wildcard.h"

namespace tsr {
namespace {

constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu;

// Positions and sizes are 32-bit for callers while the native file counts in 64 bits, so values
// are checked or clamped on the way through.
class DiskFile final : public FileSystemFile {
 public:
  bool Open(const std::string& path, uint32_t mode) {
    // The bits above the mode are hints: reading ahead is not something this file does.
    mode &= kFileModeMask;
    if (mode == kFileModeRead) {
      if (!file_.Open(path, platform::NativeFile::Mode::kRead)) return false;
      // A size that 32-bit positions cannot reach would make every answer wrong.
      const int64_t size = file_.Size();
      return size >= 0 && static_cast<uint64_t>(size) <= kMaxFileSize;
    }
    if (mode == kFileModeWrite) return file_.Open(path, platform::NativeFile::Mode::kWrite);
    if (mode == kFileModeAppend) return file_.Open(path, platform::NativeFile::Mode::kAppend);
    return false;
  }

  uint32_t Read(void* destination, uint32_t count) override {
    const int64_t read = file_.Read(destination, count);
    if (read <= 0) return 0;
    ++counters_.reads;
    counters_.bytes += static_cast<uint64_t>(read);
    return static_cast<uint32_t>(read);
  }

  FileReadCounters GetReadCounters() const override { return counters_; }

  // Writes only what keeps the end of the data within 32-bit positions, and the caller sees a
  // short count. At position 0xFFFFFFF0 a write of 100 bytes is cut to 15.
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
  FileReadCounters counters_;
};

}  // namespace

// A loading thread's turn on a scheduler worker: one per queued load, each running whichever
// load is first when it gets to run.
class DiskFileSystem::LoadPass final : public Job {
 public:
  explicit LoadPass(DiskFileSystem* file_system) : file_system_(file_system) {
    // The job deletes itself after its run, which is why RequestLoad keeps no pointer to it.
    Init("ResourceLoad", kJobDeleteAfterRun, 0);
  }
  void Execute(uint32_t /*argument*/) override { file_system_->RunNextLoad(); }

 private:
  DiskFileSystem* file_system_;
};

// Requests that have not started go back to idle, so passes that still run find an empty queue. A
// load already running is not in the list; waiting for its pass covers it.
DiskFileSystem::~DiskFileSystem() {
  std::unique_lock lock(load_lock_);
  while (FileLoadRequest* request = queued_.Front()) {
    IntrusiveList<FileLoadRequest>::Remove(request);
    request->SetLoadState(FileLoadRequest::State::kIdle);
  }
  // A pass that is still queued with the scheduler refers to this object.
  load_changed_.wait(lock, [this] { return passes_outstanding_ == 0; });
}

// Adding a known name replaces its folder in place, so the root keeps its index.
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
  std::lock_guard lock(handle_lock_);
  for (auto& [id, id_path] : file_ids_) {
    if (id == file_id) {
      id_path = path;
      return;
    }
  }
  file_ids_.emplace_back(file_id, path);
}

// Each call makes a new entry, even for a path that already has a handle, so each handle needs its
// own ReleaseHandle. Ids from AddFileId live in the same table and are skipped as well.
uint32_t DiskFileSystem::AcquireHandle(std::string_view path) {
  std::lock_guard lock(handle_lock_);
  auto in_use = [this](uint32_t id) {
    return std::any_of(file_ids_.begin(), file_ids_.end(),
                       [id](const auto& entry) { return entry.first == id; });
  };
  // Handles wrap around; an id still in the table (or the no-file value) is skipped.
  while (next_handle_ == kNoFileHandle || in_use(next_handle_)) ++next_handle_;
  const uint32_t handle = next_handle_++;
  file_ids_.emplace_back(handle, path);
  return handle;
}

bool DiskFileSystem::HasHandle(uint32_t file_handle) const {
  std::string path;
  return FindHandlePath(file_handle, &path);
}

// Only the table entry goes: files opened through the handle are separate objects and stay open.
// An unknown handle is ignored.
void DiskFileSystem::ReleaseHandle(uint32_t file_handle) {
  std::lock_guard lock(handle_lock_);
  std::erase_if(file_ids_, [file_handle](const auto& entry) { return entry.first == file_handle; });
}

// The path is copied out under the lock, because another thread may change the table as soon as
// the lock is released.
bool DiskFileSystem::FindHandlePath(uint32_t file_handle, std::string* path) const {
  std::lock_guard lock(handle_lock_);
  for (const auto& [id, id_path] : file_ids_) {
    if (id == file_handle) {
      *path = id_path;
      return true;
    }
  }
  return false;
}

// Queues the request and submits one pass for it; without a scheduler the base class handles the
// load. The request is linked into the list, not copied, so it must stay alive until it is
// cancelled or has finished.
uint32_t DiskFileSystem::RequestLoad(uint32_t file_handle, uint16_t priority,
                                     FileLoadRequest* request) {
  JobScheduler* scheduler = JobScheduler::Get();
  if (scheduler == nullptr) return FileSystem::RequestLoad(file_handle, priority, request);
  uint32_t id = 0;
  {
    std::lock_guard lock(load_lock_);
    request->SetLoadPriority(priority);
    request->SetLoadState(FileLoadRequest::State::kQueued);
    Enqueue(request);
    // Counted before the pass is submitted, so the destructor cannot miss a pass that is on its
    // way.
    ++passes_outstanding_;
    id = ++next_request_id_;
    // When the counter wraps to 0 it restarts at 1, so a queued load never gets the id 0.
    if (id == 0) id = next_request_id_ = 1;
  }
  JobCore* pass = new LoadPass(this);
  scheduler->Submit(&pass, 1);
  return id;
}

// Keeps the list in descending priority, with equal priorities in order of arrival: a new 3 in 5,
// 3, 3, 1 goes just before the 1. The caller must hold load_lock_ and have set the priority.
void DiskFileSystem::Enqueue(FileLoadRequest* request) {
  for (FileLoadRequest& queued : queued_) {
    if (queued.GetLoadPriority() < request->GetLoadPriority()) {
      request->LinkBefore(&queued);
      return;
    }
  }
  queued_.PushBack(request);
}

// Takes the front request at the time the pass runs, which need not be the one it was submitted
// for. After a cancel there are more passes than requests, so the last may find nothing; it must
// still be counted down.
void DiskFileSystem::RunNextLoad() {
  std::unique_lock lock(load_lock_);
  FileLoadRequest* request = queued_.Front();
  if (request != nullptr) {
    IntrusiveList<FileLoadRequest>::Remove(request);
    request->SetLoadState(FileLoadRequest::State::kRunning);
    // The load runs without the lock so that other threads can queue, cancel or run loads
    // meanwhile. The kRunning state set before tells CancelLoad to wait.
    lock.unlock();
    const bool loaded = request->Execute();
    lock.lock();
    // The last touch: from here on the owner may destroy the request.
    request->SetLoadState(loaded ? FileLoadRequest::State::kSucceeded
                                 : FileLoadRequest::State::kFailed);
  }
  --passes_outstanding_;
  // Notifying under the lock keeps the destructor from finishing, and destroying the condition
  // variable, before this call is done with it. All waiters are woken because the destructor and
  // CancelLoad wait for different things.
  load_changed_.notify_all();
}

// True means the load was taken off the queue and will not run; its pass stays with the scheduler
// and serves another request or none. False means it was not queued, and a running one has been
// waited for. Calling this from the request's own Execute would therefore wait forever.
bool DiskFileSystem::CancelLoad(FileLoadRequest* request) {
  std::unique_lock lock(load_lock_);
  if (request->GetLoadState() == FileLoadRequest::State::kQueued) {
    IntrusiveList<FileLoadRequest>::Remove(request);
    request->SetLoadState(FileLoadRequest::State::kIdle);
    return true;
  }
  load_changed_.wait(
      lock, [request] { return request->GetLoadState() != FileLoadRequest::State::kRunning; });
  return false;
}

// Running loads are not counted, as they left the list before they started.
uint32_t DiskFileSystem::GetQueuedLoadCount() const {
  std::lock_guard lock(load_lock_);
  uint32_t count = 0;
  for ([[maybe_unused]] FileLoadRequest& queued : queued_) ++count;
  return count;
}

namespace {
bool AssignNativePath(std::string_view path, std::string* native_path) {
  auto native = platform::NativePath(path);
  if (!native) return false;
  *native_path = std::move(*native);
  return true;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Compares whole segments between separators of either kind: "a/../b" and "a\.." have a parent
// segment, "a..b" has none.
bool HasParentSegment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Whether the text after "$name:" stays inside the root's folder when appended to it. An
// absolute or UNC rest, a drive letter or a ".." segment would name a file elsewhere (or, for a
// root whose folder is "", anywhere at all), so such a rest names nothing.
bool StaysInsideRoot(std::string_view rest) {
  if (!rest.empty() && IsSeparator(rest[0])) return false;
  if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') return false;
  return !HasParentSegment(rest);
}

// A FindFiles pattern is matched against the names of one folder: one that holds a separator or
// ".." would stand for names elsewhere, so it matches nothing.
bool IsPlainNamePattern(const char* pattern) {
  const std::string_view text(pattern);
  return text.find_first_of("/\\") == std::string_view::npos &&
         text.find("..") == std::string_view::npos;
}

}  // namespace

bool DiskFileSystem::Resolve(std::string_view engine_path, std::string* native_path) const {
  int32_t root_index = -1;
  return ResolveInRoot(engine_path, native_path, &root_index);
}

// With a root "save" at "/data", "$save:game/a.dat" becomes "/data/game/a.dat" and `root_index` is
// the root's place in roots_. An unknown root name fails instead of being tried as a plain path.
bool DiskFileSystem::ResolveInRoot(std::string_view engine_path, std::string* native_path,
                                   int32_t* root_index) const {
  *root_index = -1;
  const size_t colon = engine_path.find(':');
  // Text that lacks the leading '$' or a colon is taken as a path of its own, outside the roots,
  // and leaves the index at -1. The inside-the-root check does not apply to it.
  if (engine_path.empty() || engine_path[0] != '$' || colon == std::string_view::npos) {
    return AssignNativePath(engine_path, native_path);
  }
  const std::string_view name = engine_path.substr(1, colon - 1);
  const std::string_view rest = engine_path.substr(colon + 1);
  for (size_t i = 0; i < roots_.size(); ++i) {
    const auto& [root, folder] = roots_[i];
    if (root != name) continue;
    if (!StaysInsideRoot(rest)) return false;
    *root_index = static_cast<int32_t>(i);
    std::string path = folder;
    // No separator is added after an empty folder, since that would turn a relative rest into an
    // absolute path.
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
  // The strict comparison leaves a byte for the NUL: a path of 10 characters needs a capacity of
  // 11. A path that does not fit is refused whole, not cut.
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

// The stored path is resolved at each open, so it may name a root, and a later change of that
// root's folder takes effect.
std::unique_ptr<FileSystemFile> DiskFileSystem::OpenById(uint32_t file_id, uint32_t mode,
                                                         uint32_t /*options*/) {
  std::string path;
  return FindHandlePath(file_id, &path) ? Open(path, mode) : nullptr;
}

std::unique_ptr<FileSystemFile> DiskFileSystem::OpenByName(const DynStringBase& path, uint32_t mode,
                                                           uint32_t /*options*/) {
  return Open(path.sv(), mode);
}

std::unique_ptr<FileSystemFile> DiskFileSystem::OpenByPath(const char* path, uint32_t mode,
                                                           uint32_t /*options*/) {
  return path ? Open(path, mode) : nullptr;
}

// A negative `file_system_index` accepts any path. Otherwise the path must name the root with that
// index, so plain paths, whose index is -1, are refused. The outputs may have been written even
// when the answer is false.
bool DiskFileSystem::ResolveIn(const char* path, int32_t file_system_index,
                               std::string* native_path, int32_t* root_index) const {
  if (path == nullptr || !ResolveInRoot(path, native_path, root_index)) return false;
  return file_system_index < 0 || file_system_index == *root_index;
}

bool DiskFileSystem::Exists(const char* path, int32_t file_system_index) {
  std::string native_path;
  int32_t root_index = -1;
  return ResolveIn(path, file_system_index, &native_path, &root_index) &&
         platform::PathExists(native_path);
}

bool DiskFileSystem::Delete(const char* path) {
  std::string native_path;
  int32_t root_index = -1;
  return ResolveIn(path, -1, &native_path, &root_index) && platform::RemoveFile(native_path);
}

bool DiskFileSystem::MakeDirectory(const char* path) {
  std::string native_path;
  int32_t root_index = -1;
  if (!ResolveIn(path, -1, &native_path, &root_index)) return false;
  // Creating first and looking afterwards leaves no gap in which another process could make the
  // folder between a check and the creation.
  const int error = platform::CreateFolder(native_path);
  if (error == 0) return true;
  // Already there counts only when what is there is a folder.
  platform::FileInfo info{};
  return error == EEXIST && platform::GetFileInfo(native_path, &info) && info.is_directory;
}

namespace {

SFileDescription Describe(const platform::FoundFile& found) {
  SFileDescription description;
  if (found.info.is_directory) description.attributes |= kFileAttributeDirectory;
  // Hidden follows the Unix custom of a leading dot; it comes from the name, not from the file's
  // status.
  if (found.name.starts_with('.')) description.attributes |= kFileAttributeHidden;
  if (found.info.read_only) description.attributes |= kFileAttributeReadOnly;
  description.size = found.info.size;
  description.last_write_time = found.info.last_write_time;
  return description;
}

}  // namespace

// Lists a single folder without descending into subfolders; matching folders are reported like
// files, marked by their attribute. Any failure to resolve or open the folder gives 0, the same as
// no match.
uint32_t DiskFileSystem::FindFiles(const char* path, const char* pattern,
                                   const FindFilesCallback& callback, uint32_t max_count,
                                   int32_t file_system_index) {
  std::string folder;
  int32_t root_index = -1;
  if (pattern == nullptr || !IsPlainNamePattern(pattern) ||
      !ResolveIn(path, file_system_index, &folder, &root_index))
    return 0;
  // The engine's own wildcard rule decides, so every name is listed and matched here.
  platform::FileSearch search;
  if (!search.Open(folder.empty() ? "*" : folder + "/*")) return 0;
  const uint32_t index = root_index < 0 ? kNoFileSystemIndex : static_cast<uint32_t>(root_index);
  uint32_t reported = 0;
  platform::FoundFile found;
  // The limit is tested before the search advances, so a `max_count` of 0 reports nothing.
  while (reported < max_count && search.Next(&found)) {
    if (found.name == "." || found.name == ".." || !WildcardMatch(found.name.c_str(), pattern)) {
      continue;
    }
    // Counted before the callback runs, so the entry at which the callback stops the search is
    // part of the result.
    ++reported;
    if (!callback(CStr(found.name.c_str()), Describe(found), index)) break;
  }
  return reported;
}

uint32_t DiskFileSystem::GetFileSystemCount() const {
  return static_cast<uint32_t>(roots_.size());
}

// Indices follow the order in which roots were added, the same numbers FindFiles reports and
// Exists accepts. One past the end gives an empty name.
DynStringBase DiskFileSystem::GetFileSystemName(uint32_t index) const {
  if (index >= roots_.size()) return DynStringBase();
  return DynStringBase(StringView(roots_[index].first));
}

}  // namespace tsr
