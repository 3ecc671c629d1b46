/*
 * Gives a test a directory of its own that lives as long as the object and is deleted by its
 * destructor. Files and subfolders are created by name beneath it, and the calls that create them
 * return full paths, which can go to the code under test or back into the file reader. Setup
 * problems are recorded as test failures without stopping the test.
 */
#pragma once
// A scratch folder for one test, removed with everything in it afterwards, and file reading.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tsr::testing_support {

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X in place, so this must be a writable array, copied into path_
    // only afterwards.
    char pattern[] = "/tmp/tsr_reporter_XXXXXX";
    if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  std::string Write(const std::string& name, const std::string& text) const {
    const std::string file_path = path_ + "/" + name;
    FILE* file = std::fopen(file_path.c_str(), "wb");
    if (file == nullptr) {
      ADD_FAILURE() << "cannot write " << file_path;
      return file_path;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return file_path;
  }

  std::string MakeDir(const std::string& name) const {
    const std::string dir_path = path_ + "/" + name;
    // mkdir makes one level and fails on an existing folder, so parents must be created first.
    if (mkdir(dir_path.c_str(), 0755) != 0) ADD_FAILURE() << "cannot create " << dir_path;
    return dir_path;
  }

  // Every name under the folder, recursively, relative to it.
  std::vector<std::string> List() const { return ListUnder(path_, ""); }

 private:
  static std::vector<std::string> ListUnder(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr) return names;
    while (dirent* entry = readdir(stream)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      names.push_back(prefix + name);
      if (entry->d_type == DT_DIR) {
        // A folder comes before its contents, and the prefix grows with depth: folder "a" holding
        // "b" gives "a", then "a/b".
        for (std::string& inner : ListUnder(dir + "/" + name, prefix + name + "/")) {
          names.push_back(std::move(inner));
        }
      }
    }
    closedir(stream);
    return names;
  }

  std::string path_;
};

}  // namespace tsr::testing_support
