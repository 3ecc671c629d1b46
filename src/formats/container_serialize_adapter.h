#pragma once
// The common base of the two container adapters: the context of one read
// (ContainerSerializeInputAdapter) and the writer of container files
// (ContainerSerializeOutputAdapter). It holds the child filter that the
// writer's child step consults.

namespace tsr {

class BaseContainer;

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

}  // namespace tsr
