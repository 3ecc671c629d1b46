#pragma once
// Looking at files, listing a folder by a name pattern and copying a file, for
// paths in Windows form as well (a backslash is a separator).

#include <dirent.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tsr::platform {

struct FileInfo {
  bool is_directory = false;
  bool is_regular = false;   // a plain file: not a folder, pipe, socket or device
  bool read_only = false;    // the owner may not write it
  uint64_t size = 0;         // bytes
  uint64_t last_write_time;  // 100 ns since 1601-01-01 UTC
};

// False when nothing of that name can be looked at (a symbolic link is followed).
bool GetFileInfo(std::string_view path, FileInfo* info);

struct FoundFile {
  std::string name;  // the entry's name in its folder
  FileInfo info;
};

// The entries of one folder whose names match a pattern ('*', '?' and brackets
// as in fnmatch), in the order the system lists them. Entries that vanish while
// the folder is walked are skipped.
class FileSearch {
 public:
  FileSearch() = default;
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;
  ~FileSearch() { Close(); }

  // `pattern_path` is the folder, a separator, then the name pattern; without a
  // separator the pattern applies to the current folder. False when the folder
  // cannot be listed.
  bool Open(std::string_view pattern_path);
  // The next matching entry; false when there is none left.
  bool Next(FoundFile* found);
  void Close();

 private:
  DIR* dir_ = nullptr;
  std::string folder_;
  std::string pattern_;
};

// Copies a plain file over `target` (replacing it when it exists), keeping the
// source's permission bits and times. The bytes go to a temporary file next to
// the target first, so the target is either the old file or the whole copy.
bool CopyFileReplacing(std::string_view source, std::string_view target);

}  // namespace tsr::platform
