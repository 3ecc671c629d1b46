/*
 * Sets up process-wide animation and file-system state for tests and puts the earlier state back
 * afterwards. AnimDefinitionWorld registers the classes, points an animation system at their
 * registry and creates or parses containers through it; TextFileSystem replaces the file system
 * with texts held in memory. Both install themselves on construction and restore on destruction,
 * so nested instances must end in reverse order of creation.
 */
#pragma once
// The animation definition classes as the program registers them, an installed animation
// system that resolves them, and the test data folder as the file-system root "$data:"; or
// files given as texts.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/names/anim_system.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/containers/base_container.h"
#include "support/files/memory_file.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/reflection/declaration_dump.h"
#include "system/io/disk_file_system.h"
#include "system/io/stream.h"

namespace tsr::test {

class AnimDefinitionWorld {
 public:
  // system_ is declared before previous_system_, so it is already constructed when its address is
  // installed here.
  AnimDefinitionWorld() : previous_system_(SetAnimSystem(&system_)) {
    system_.class_resolver = &walk_.registry();
    files_.AddRoot("data", TestDataDir());
    previous_files_ = SetFileSystem(&files_);
  }
  // Runs before the members are destroyed, so neither global is left pointing at files_ or
  // system_.
  ~AnimDefinitionWorld() {
    SetFileSystem(previous_files_);
    SetAnimSystem(previous_system_);
  }
  AnimDefinitionWorld(const AnimDefinitionWorld&) = delete;
  AnimDefinitionWorld& operator=(const AnimDefinitionWorld&) = delete;

  ModuleWalk& walk() { return walk_; }

  // A new container of the registered class, named by `name` taken whole as a path.
  RefPtr<BaseContainer> New(const char* class_name, const char* name = nullptr) {
    ResourceName resource_name;
    if (name != nullptr) ResourceNameFromTextUnregistered(resource_name, name);
    // class_name has to be a registered one, as the found class is used straight away.
    return walk_.registry().FindByName(class_name)->CreateContainer(resource_name);
  }

  // The stream reads from text itself, which only has to last for this call. The result stays null
  // if the load stores no root.
  RefPtr<BaseContainer> LoadText(const std::string& text) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &walk_.registry(), nullptr);
    return root;
  }

  // A file of tests/data/animation.
  RefPtr<BaseContainer> LoadFixture(const char* file) {
    return LoadText(ReadFile(TestDataDir() + "/animation/" + file));
  }

 private:
  ModuleWalk walk_{"AnimationModule"};
  AnimSystem system_;
  AnimSystem* previous_system_;
  DiskFileSystem files_;
  FileSystem* previous_files_ = nullptr;
};

// Files given as texts by path, opened by name; counts the opens.
class TextFileSystem final : public FileSystem {
 public:
  TextFileSystem() : previous_(SetFileSystem(this)) {}
  ~TextFileSystem() override { SetFileSystem(previous_); }
  TextFileSystem(const TextFileSystem&) = delete;
  TextFileSystem& operator=(const TextFileSystem&) = delete;

  void Add(const std::string& path, const std::string& text) { texts_[path] = text; }
  uint32_t opens() const { return opens_; }

  std::unique_ptr<FileSystemFile> OpenById(uint32_t, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase& path, uint32_t,
                                             uint32_t) override {
    // Counted before the lookup, so a path that is not there counts too.
    ++opens_;
    auto found = texts_.find(path.c_str());
    if (found == texts_.end()) return nullptr;
    // The file gets its own copy of the bytes, so a later Add to the same path does not change it.
    return std::make_unique<MemoryFile>(
        std::vector<uint8_t>(found->second.begin(), found->second.end()));
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char*, uint32_t, uint32_t) override {
    return nullptr;
  }
  bool ResolvePath(StringView, char*, uint32_t) override { return false; }

 private:
  FileSystem* previous_;
  std::map<std::string, std::string> texts_;
  uint32_t opens_ = 0;
};

// Counts overlapping matches, as each search resumes one character after the last hit: "aa" occurs
// twice in "aaa".
inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace tsr::test
