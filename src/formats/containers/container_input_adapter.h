#pragma once
// ContainerSerializeInputAdapter: the context of one container read. The
// readers ask it for classes and new objects, report their messages through
// it and tell it when an object is complete; its success byte is the result
// of the load. One adapter serves one LoadContainer call on one thread.
//
//   ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
//   RefPtr<BaseContainer> root;
//   LoadContainer(&adapter, root, file_name, &stream, &registry, nullptr);
//   if (!adapter.Succeeded()) ...  // the messages are in the log

#include <cstdint>

#include "reflection/containers/container_serialize_adapter.h"
#include "reflection/variables/variable_decl.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseClass;
class BaseContainer;
class ClassRegistry;
class ContainerArena;

class ContainerSerializeInputAdapter : public ContainerSerializeInput {
 public:
  // `allocator` is given to every container the read makes; `root`, when
  // set, becomes every object made at depth 0. None of them is owned.
  ContainerSerializeInputAdapter(ValueAllocator* allocator, BaseContainer* root,
                                 const ContainerChildFilter* filter);
  ~ContainerSerializeInputAdapter() override = default;

  // Tells the container's class that the container was read completely.
  void OnObjectLoaded(BaseContainer* container, BaseContainer* parent) override;
  // Logs a reader message at `level` in the innermost scope's category.
  void Report(uint32_t level, const char* text) override;
  // The resolver's class of that name, else the engine's; null when none.
  BaseClass* FindClass(const char* name) override;
  // A new container of `container_class` named `name`, inheriting from
  // `ancestor`; at depth 0 the adapter's root container when one is set.
  // `parent` is not used: the readers attach children themselves. Null when
  // the class makes no container.
  RefPtr<BaseContainer> CreateObject(int32_t depth, const ResourceName& name,
                                     BaseClass* container_class, BaseContainer* parent,
                                     BaseContainer* ancestor) override;

  // 1 at construction; any ERROR or FATAL reader message clears it.
  bool Succeeded() const { return success_ != 0; }
  uint8_t GetSuccess() const { return success_; }
  void SetSuccess(bool success) { success_ = success ? 1 : 0; }

  BaseContainer* GetRootContainer() const { return root_; }
  ValueAllocator* GetValueAllocator() const { return value_allocator_; }
  ClassRegistry* GetClassResolver() const { return class_resolver_; }
  void SetClassResolver(ClassRegistry* resolver) { class_resolver_ = resolver; }
  GenericArray<RefPtr<BaseContainer>>* GetCreatedObjects() const { return created_objects_; }
  // The arena of the read under way: the containers CreateObject makes of the
  // default kind are placed in it, and so are their values when the adapter
  // has no allocator of its own. Null: the heap.
  ContainerArena* GetArena() const { return arena_; }
  void SetArena(ContainerArena* arena) { arena_ = arena; }
  void SetCreatedObjects(GenericArray<RefPtr<BaseContainer>>* list) { created_objects_ = list; }
  // What a descriptor keeps for the length of this read and of the reads it starts (the
  // animation resources keep the parent files they have read, so that each is read once);
  // whoever starts a nested read hands it on. Held by the adapter; null until set.
  RefCountObject* GetReadCache() const { return read_cache_.Get(); }
  void SetReadCache(RefCountObject* cache) { read_cache_ = RefPtr<RefCountObject>(cache); }

 private:
  BaseContainer* root_;
  ClassRegistry* class_resolver_ = nullptr;
  ValueAllocator* value_allocator_;
  GenericArray<RefPtr<BaseContainer>>* created_objects_ = nullptr;
  ContainerArena* arena_ = nullptr;
  RefPtr<RefCountObject> read_cache_;
  uint8_t success_ = 1;
};

}  // namespace tsr
