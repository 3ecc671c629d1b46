#pragma once
// What the resource tests share: a resource that reports what happens to it, a resource
// manager that records what it is handed, and a disk file system installed over a scratch
// folder as "$data:".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "entity/resources/resource_object.h"
#include "support/files/temp_dir.h"
#include "system/io/disk_file_system.h"
#include "system/resources/resource_manager.h"

namespace tsr::test {

struct ProbeLog {
  int destroyed = 0;
  int resets = 0;
  int stream_reads = 0;
  uint32_t last_argument = 0;
  std::string data;
};

class ProbeResource : public ResourceObject {
 public:
  explicit ProbeResource(ProbeLog* log, bool unloadable = false, int32_t type_index = 0)
      : log_(log), unloadable_(unloadable), type_index_(type_index) {}
  ~ProbeResource() override { ++log_->destroyed; }

  bool IsUnloadable() const override { return unloadable_; }
  int32_t GetResourceTypeIndex() const override { return type_index_; }
  void ResetData() override {
    ++log_->resets;
    log_->data.clear();
  }
  // Reads everything; an empty stream is a failed read.
  bool LoadFromStream(CInputStream& stream, uint32_t argument) override {
    ++log_->stream_reads;
    log_->last_argument = argument;
    char buffer[64];
    while (uint64_t read = stream.Read(buffer, sizeof(buffer))) log_->data.append(buffer, read);
    return !log_->data.empty();
  }

 private:
  ProbeLog* log_;
  bool unloadable_;
  int32_t type_index_;
};

class RecordingManager final : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  void Release(BaseResourceObject* object, uint8_t release_tag) override {
    releases.emplace_back(object, release_tag);
  }
  void Unload(ResourceRef* resource) override { unloads.push_back(resource); }

  std::vector<std::pair<BaseResourceObject*, uint8_t>> releases;
  std::vector<ResourceRef*> unloads;
};

// Installs a recording manager and a disk file system for the test's duration.
class ResourceTest : public ::testing::Test {
 protected:
  ResourceTest()
      : saved_manager_(SetResourceManager(&manager_)), saved_files_(SetFileSystem(&files_)) {
    files_.AddRoot("data", temp_.path());
    SetGlobalFrameNumber(0);
  }
  ~ResourceTest() override {
    SetResourceManager(saved_manager_);
    SetFileSystem(saved_files_);
  }

  RecordingManager manager_;
  TempDir temp_;
  DiskFileSystem files_;

 private:
  ResourceManager* saved_manager_;
  FileSystem* saved_files_;
};

}  // namespace tsr::test
