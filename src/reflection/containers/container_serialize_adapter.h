#pragma once
// The common base of the two container adapters: the context of one read and
// the writer of container files. It holds the child filter that the writer's
// child step consults. The readers and writers live above reflection; class
// descriptors' read and write hooks see them through the two interfaces
// below, which the container formats implement.

#include <cstdint>

#include "system/core/ref_count.h"

namespace tsr {

class BaseClass;
class BaseContainer;
class ResourceName;

// Decides which children of a container are written; belongs to the caller.
class ContainerChildFilter {
 public:
  virtual ~ContainerChildFilter() = default;
  virtual bool Accepts(const BaseContainer* child) const = 0;
};

class ContainerSerializeAdapter {
 public:
  explicit ContainerSerializeAdapter(const ContainerChildFilter* filter) : filter_(filter) {}
  virtual ~ContainerSerializeAdapter() = default;
  ContainerSerializeAdapter(const ContainerSerializeAdapter&) = delete;
  ContainerSerializeAdapter& operator=(const ContainerSerializeAdapter&) = delete;

  // Null accepts every child.
  const ContainerChildFilter* GetFilter() const { return filter_; }
  bool AcceptsChild(const BaseContainer* child) const {
    return filter_ == nullptr || filter_->Accepts(child);
  }

 private:
  const ContainerChildFilter* filter_;
};

// The writer as a class's write hooks see it.
class ContainerSerializeOutput : public ContainerSerializeAdapter {
 public:
  using ContainerSerializeAdapter::ContainerSerializeAdapter;

  // Writes the container with its members, nested objects and accepted
  // children; false once the writer has failed.
  virtual bool WriteContainer(const BaseContainer* container) = 0;
  // Around the children that BaseClass::WriteChildren writes.
  virtual void BeginScope() = 0;
  virtual void EndScope() = 0;
};

// The context of one read as a class's read hooks see it.
class ContainerSerializeInput : public ContainerSerializeAdapter {
 public:
  using ContainerSerializeAdapter::ContainerSerializeAdapter;

  // Tells the container's class that the container was read completely.
  virtual void OnObjectLoaded(BaseContainer* container, BaseContainer* parent) = 0;
  // Logs a reader message at `level` in the innermost scope's category.
  virtual void Report(uint32_t level, const char* text) = 0;
  // The class of that name known to this read; null when none.
  virtual BaseClass* FindClass(const char* name) = 0;
  // A new container of `container_class` named `name`, inheriting from
  // `ancestor`; null when the class makes no container.
  virtual RefPtr<BaseContainer> CreateObject(int32_t depth, const ResourceName& name,
                                             BaseClass* container_class, BaseContainer* parent,
                                             BaseContainer* ancestor) = 0;
};

}  // namespace tsr
