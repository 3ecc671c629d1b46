/*
 * Creates a uniquely named folder, fills and lists it on request, and deletes it with the object.
 * Failed creation or writing is reported as a non-fatal test failure, so the calling test carries
 * on and still gets a path back.
 */
#include "support/files/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tsr::test {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TempDir::TempDir(std::string_view prefix) {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  // mkdtemp picks a name no other test process holds, which parallel runs need.
  std::string pattern = (base / (std::string(prefix) + "_XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so the pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create " << pattern;
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  const std::string file_path = path_ + "/" + name;
  std::ofstream file(file_path, std::ios::binary | std::ios::trunc);
  if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size()))) {
    ADD_FAILURE() << "cannot write " << file_path;
  }
  return file_path;
}

std::string TempDir::MakeDir(const std::string& name) const {
  const std::string dir_path = path_ + "/" + name;
  std::error_code error;
  // An existing folder also counts as a failure, since create_directory then returns false.
  if (!fs::create_directory(dir_path, error)) ADD_FAILURE() << "cannot create " << dir_path;
  return dir_path;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  std::error_code error;
  // An error ends the walk and leaves the names gathered so far.
  for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().lexically_relative(path_).string());
  }
  return names;
}

}  // namespace tsr::test
