#pragma once
// Intrusive reference counting: RefCountObject carries an atomic count (0 for a
// new object) and RefPtr<T> is the holder. The first reference calls
// OnFirstReference; the holder that takes the count from 1 to 0 calls Delete.

#include <atomic>
#include <cstdint>
#include <utility>

namespace tsr {

class RefCountObject {
 public:
  RefCountObject() = default;
  // A copy is a new object: it starts unreferenced.
  RefCountObject(const RefCountObject&) : count_(0) {}
  RefCountObject& operator=(const RefCountObject&) { return *this; }
  virtual ~RefCountObject() = default;

  // Destroys the whole object; the base frees it with delete.
  virtual void Delete() { delete this; }
  // Called when the count has just gone from 0 to 1.
  virtual void OnFirstReference() {}

  int32_t RefCount() const { return count_.load(std::memory_order_acquire); }

 private:
  friend void AddReference(RefCountObject* object);
  friend void ReleaseReference(RefCountObject* object);
  friend void DropReference(RefCountObject* object);

  std::atomic<int32_t> count_{0};
};

// One more reference; OnFirstReference runs after an increment from 0.
inline void AddReference(RefCountObject* object) {
  if (object && object->count_.fetch_add(1, std::memory_order_acq_rel) == 0) {
    object->OnFirstReference();
  }
}
// One reference less; Delete runs after a decrement from 1.
inline void ReleaseReference(RefCountObject* object) {
  if (object && object->count_.fetch_sub(1, std::memory_order_acq_rel) == 1) object->Delete();
}
// One reference less without the last-reference action: ends a temporary hold whose taker
// decides itself what becomes of the object (it may be about to free it, or to hand it out).
inline void DropReference(RefCountObject* object) {
  if (object) object->count_.fetch_sub(1, std::memory_order_acq_rel);
}

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}  // NOLINT: implicit by design
  explicit RefPtr(T* object) : object_(object) { AddReference(Base(object_)); }
  RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.Get()) {}  // NOLINT: upcasts
  RefPtr& operator=(const RefPtr& other) {
    RefPtr copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    if (this != &other) {
      Release();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~RefPtr() { Release(); }

  // Drops the reference (deleting the object when it was the last); the
  // holder is null afterwards in every case.
  void Release() { ReleaseReference(Base(std::exchange(object_, nullptr))); }
  void Reset(T* object = nullptr) { *this = RefPtr(object); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.object_ == b.object_; }
  friend bool operator==(const RefPtr& a, std::nullptr_t) { return a.object_ == nullptr; }

 private:
  static RefCountObject* Base(T* object) { return object; }

  T* object_ = nullptr;
};

}  // namespace tsr
