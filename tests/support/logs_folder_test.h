#pragma once
// A fixture whose temporary folder is "$logs:" of a disk file system installed for the test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "system/io/disk_file_system.h"
#include "system/io/file_system.h"

namespace tsr::testing_support {

class LogsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tsr_logs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    file_system_.AddRoot("logs", folder_);
    previous_ = SetFileSystem(&file_system_);
  }
  void TearDown() override {
    SetFileSystem(previous_);
    std::filesystem::remove_all(folder_);
  }

  std::string folder_;
  DiskFileSystem file_system_;
  FileSystem* previous_ = nullptr;
};

}  // namespace tsr::testing_support
