#include "animation/definitions/anim_resource_container_class.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "animation/names/anim_system.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/containers/base_container.h"
#include "system/io/file_stream.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr {
namespace {

// The parent files being read on this thread, outermost first.
thread_local std::vector<const ResourceNameRef*> t_loading_chain;

// A file is its own ancestor whatever GUID names it: the path decides.
bool IsBeingLoaded(const ResourceName& name) {
  for (const ResourceNameRef* loading : t_loading_chain) {
    if (std::strcmp(loading->path.c_str(), name->path.c_str()) == 0) return true;
  }
  return false;
}

// The parent files one load has read, by path, shared with the reads of those parents: every
// object of the load that names a file gets the one container read from it, so a chain costs
// one read per file rather than one per object at every level.
class ParentFileCache final : public RefCountObject {
 public:
  struct Entry {
    RefPtr<BaseContainer> parent;  // null when the read failed
    bool opened = false;
  };
  std::unordered_map<std::string, Entry> files;
};

RefPtr<ParentFileCache> CacheOf(ContainerSerializeInputAdapter* adapter) {
  if (adapter != nullptr) {
    if (auto* cache = dynamic_cast<ParentFileCache*>(adapter->GetReadCache())) {
      return RefPtr<ParentFileCache>(cache);
    }
  }
  RefPtr<ParentFileCache> cache(new ParentFileCache);
  if (adapter != nullptr) adapter->SetReadCache(cache.Get());
  return cache;
}

// Keeps the name on the chain for the duration of one parent read.
class LoadingChainEntry {
 public:
  explicit LoadingChainEntry(const ResourceNameRef* name) { t_loading_chain.push_back(name); }
  ~LoadingChainEntry() { t_loading_chain.pop_back(); }
  LoadingChainEntry(const LoadingChainEntry&) = delete;
  LoadingChainEntry& operator=(const LoadingChainEntry&) = delete;
};

class ScopePop {
 public:
  ~ScopePop() { LogScope::Pop(); }
};

std::unique_ptr<FileSystemFile> OpenParentFile(const ResourceName& name) {
  FileSystem* file_system = GetFileSystem();
  const DynStringBase& path = ResourceName::GetPath(name);
  if (file_system == nullptr || !IsDataRelativePath(path.c_str())) return nullptr;
  return file_system->OpenByName(path, kFileModeRead, 0);
}

}  // namespace

bool IsDataRelativePath(const char* path) {
  if (path == nullptr || path[0] == '\0' || path[0] == '/' || path[0] == '\\') return false;
  if (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') return false;
  const char* segment = path;
  while (true) {
    const size_t length = std::strcspn(segment, "/\\:");
    if (length == 2 && segment[0] == '.' && segment[1] == '.') return false;
    if (segment[length] == '\0') return true;
    segment += length + 1;
  }
}

RefPtr<BaseContainer> AnimResourceContainerClass::LoadAncestor(ContainerSerializeInput& adapter,
                                                               const ResourceName& name) const {
  LogScope::PushResource(ANIMATION, "Load parent resource", name, 0);
  ScopePop pop_scope;
  if (!name) {
    LogPrintf(ERROR, ANIMATION, "Cannot open file");
    return nullptr;
  }
  if (IsBeingLoaded(name)) {
    LogPrintf(ERROR, ANIMATION, "Parent resource %s is its own ancestor", name->path.c_str());
    return nullptr;
  }
  auto* caller = dynamic_cast<ContainerSerializeInputAdapter*>(&adapter);
  const RefPtr<ParentFileCache> cache = CacheOf(caller);
  const std::string path = name->path.c_str();
  if (auto found = cache->files.find(path); found != cache->files.end()) {
    // A file that could not be opened is reported for every object that names it; a read
    // that failed has reported its errors already.
    if (!found->second.opened) LogPrintf(ERROR, ANIMATION, "Cannot open file");
    return found->second.parent;
  }
  if (t_loading_chain.size() >= kAnimMaxAncestorDepth) {
    LogPrintf(ERROR, ANIMATION, "Parent resource %s is more than %u levels deep",
              name->path.c_str(), kAnimMaxAncestorDepth);
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> file = OpenParentFile(name);
  if (file == nullptr) {
    LogPrintf(ERROR, ANIMATION, "Cannot open file");
    cache->files.emplace(path, ParentFileCache::Entry{});
    return nullptr;
  }
  CFileInputStream stream;
  stream.WrapFile(file.release(), 0, false);

  ContainerSerializeInputAdapter parent_adapter(caller ? caller->GetValueAllocator() : nullptr,
                                                nullptr, nullptr);
  parent_adapter.SetReadCache(cache.Get());
  AnimSystem* system = GetAnimSystem();
  LoadingChainEntry chain_entry(name.Get());
  RefPtr<BaseContainer> parent;
  LoadContainer(&parent_adapter, parent, name, &stream, system ? system->class_resolver : nullptr,
                nullptr);
  if (!parent_adapter.Succeeded()) parent = nullptr;
  cache->files.emplace(path, ParentFileCache::Entry{parent, true});
  return parent;
}

}  // namespace tsr
