#pragma once
// A fixture whose temporary folder is "$logs:" of a disk file system installed for the test.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/files/temp_dir.h"
#include "system/io/disk_file_system.h"
#include "system/io/file_system.h"

namespace tsr::test {

class LogsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("tsr_logs");
    folder_ = dir_->path();
    file_system_.AddRoot("logs", folder_);
    previous_ = SetFileSystem(&file_system_);
  }
  void TearDown() override {
    SetFileSystem(previous_);
    dir_.reset();
  }

  std::unique_ptr<TempDir> dir_;
  std::string folder_;
  DiskFileSystem file_system_;
  FileSystem* previous_ = nullptr;
};

}  // namespace tsr::test
