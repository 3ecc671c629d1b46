#pragma once
// A scratch folder for one test, removed with everything in it afterwards, and file reading.

#include <string>
#include <string_view>
#include <vector>

namespace tsr::test {

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

class TempDir {
 public:
  // A new, empty folder in the system's temporary folder, named from `prefix`.
  explicit TempDir(std::string_view prefix = "tsr_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Writes `text` to the file `name` in the folder; its path.
  std::string Write(const std::string& name, const std::string& text) const;
  // Creates the folder `name` in the folder; its path.
  std::string MakeDir(const std::string& name) const;
  // Every name under the folder, recursively, relative to it; a folder comes before what it
  // holds.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

}  // namespace tsr::test
