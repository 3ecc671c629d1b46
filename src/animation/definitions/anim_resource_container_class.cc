#include "animation/definitions/anim_resource_container_class.h"

#include <cstring>
#include <memory>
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

bool IsBeingLoaded(const ResourceName& name) {
  for (const ResourceNameRef* loading : t_loading_chain) {
    if (loading->guid == name->guid && std::strcmp(loading->path.c_str(), name->path.c_str()) == 0)
      return true;
  }
  return false;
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
  if (t_loading_chain.size() >= kAnimMaxAncestorDepth) {
    LogPrintf(ERROR, ANIMATION, "Parent resource %s is more than %u levels deep",
              name->path.c_str(), kAnimMaxAncestorDepth);
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> file = OpenParentFile(name);
  if (file == nullptr) {
    LogPrintf(ERROR, ANIMATION, "Cannot open file");
    return nullptr;
  }
  CFileInputStream stream;
  stream.WrapFile(file.release(), 0, false);

  auto* caller = dynamic_cast<ContainerSerializeInputAdapter*>(&adapter);
  ContainerSerializeInputAdapter parent_adapter(caller ? caller->GetValueAllocator() : nullptr,
                                                nullptr, nullptr);
  AnimSystem* system = GetAnimSystem();
  LoadingChainEntry chain_entry(name.Get());
  RefPtr<BaseContainer> parent;
  LoadContainer(&parent_adapter, parent, name, &stream, system ? system->class_resolver : nullptr,
                nullptr);
  if (!parent_adapter.Succeeded()) parent = nullptr;
  return parent;
}

}  // namespace tsr
