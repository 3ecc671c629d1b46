#pragma once
// Objects that can give memory back when an allocation fails. The
// out-of-memory handler asks every registered one to Flush. Registering is
// explicit: whoever registers an object unregisters it before it goes.

#include <cstddef>
#include <cstdint>

namespace tsr {

class FlushableObject {
 public:
  FlushableObject() = default;
  FlushableObject(const FlushableObject&) = delete;
  FlushableObject& operator=(const FlushableObject&) = delete;
  virtual ~FlushableObject() = default;

  // Gives memory back; `level` is the nesting depth of the asking handler, 0
  // for the first.
  virtual void Flush(uint32_t level) = 0;

  // Links the object at the head of the list.
  static void Register(FlushableObject* object);
  static void Unregister(FlushableObject* object);

  // Calls Flush(level) on every registered object, newest first, under the
  // list's lock (a Flush may register or unregister on the same thread).
  static void FlushAll(uint32_t level);

  // Flushable objects live on the engine heap.
  static void* operator new(size_t size);
  static void operator delete(void* block);

 private:
  FlushableObject* next_ = nullptr;
  FlushableObject* previous_ = nullptr;
};

// A flushable object that stands for one target object; Flush does nothing
// unless a kind of target says otherwise.
template <typename T>
class FlushableObjectAgent : public FlushableObject {
 public:
  explicit FlushableObjectAgent(T* target) : target_(target) {}

  void Flush(uint32_t level) override {}
  T* target() const { return target_; }

 private:
  T* target_;
};

}  // namespace tsr
