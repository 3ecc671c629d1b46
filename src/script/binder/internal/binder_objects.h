#pragma once
// Objects nested in objects, for the binder's walks: a script object read into a new container
// of the configuration class named like its script class, and a configuration object written
// into a new instance of the script class it names. The script objects being read and the
// containers being written are kept per thread, so an object that refers back to one of them
// (or nests deeper than the cap) gives null instead of recursing without end.

#include "script/instances/instance.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseContainer;
class Class;
struct Variable;

namespace binder_internal {

// Marks `instance` as being read while the scope lasts (nothing for null).
class InProgressScope {
 public:
  explicit InProgressScope(const Instance* instance);
  ~InProgressScope();
  InProgressScope(const InProgressScope&) = delete;
  InProgressScope& operator=(const InProgressScope&) = delete;

 private:
  bool pushed_;
};

// Marks `container` as being written into script while the scope lasts.
class WritingScope {
 public:
  explicit WritingScope(const BaseContainer* container);
  ~WritingScope();
  WritingScope(const WritingScope&) = delete;
  WritingScope& operator=(const WritingScope&) = delete;
};

// Whether a cell of the variable keeps a managed instance stored into it alive. An untracked
// cell of a managed class holds a plain pointer that owns nothing: an instance made only for
// it would be freed as soon as its maker lets go, and the cell would dangle.
bool CellCanOwn(const Variable* variable);

// A nested script object as a new container of the configuration class named like its class;
// null (and a log line) when there is none or the object is already being read above.
RefPtr<SharedItem> ContainerFromObject(Instance* object);

// A new instance of the class a configuration object names, filled from it before its script
// constructors run; null when no compatible class is found, or when the object is already being
// written above or nests too deep (logged). The caller owns one count on a managed result
// (ReleaseTemporary drops it).
Instance* InstanceFromContainer(BaseContainer* source, Class* required, const Variable* variable,
                                bool array_element);
void ReleaseTemporary(Instance* instance);

}  // namespace binder_internal
}  // namespace tsr
