#pragma once
// The two process-wide registries of signal functions (operations and inputs). Entries keep
// their registration order; their index is the type index that function instances carry.
// Project data hands type indices in, so every lookup by index is range-checked.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/signals/signal_function.h"

namespace tsr::iop {

// One registry entry: an id and the function's definition (owned).
template <class Def>
class FuncPair {
 public:
  FuncPair(int32_t id, std::unique_ptr<Def> def) : id_(id), def_(std::move(def)) {}
  virtual ~FuncPair() = default;
  virtual int32_t GetId() const { return id_; }
  const Def* def() const { return def_.get(); }

 private:
  int32_t id_;
  std::unique_ptr<Def> def_;
};

class SignalOpDef;
class SignalInDef;
using FuncOpPair = FuncPair<SignalOpDef>;
using FuncInPair = FuncPair<SignalInDef>;

class IFuncManager {
 public:
  virtual ~IFuncManager() = default;
};

template <class T>
class FuncManager : public IFuncManager {
 public:
  FuncManager() = default;
  FuncManager(const FuncManager&) = delete;
  FuncManager& operator=(const FuncManager&) = delete;

  virtual T* FindByName(const char* name) const {
    const int32_t index = FindIndex(name);
    return index >= 0 ? GetByIndex(static_cast<uint32_t>(index)) : nullptr;
  }
  // Null at or past the count.
  virtual T* GetByIndex(uint32_t index) const {
    return index < entries_.size() ? entries_[index].get() : nullptr;
  }
  // Case-sensitive; -1 when no entry has the name.
  virtual int32_t FindIndex(const char* name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
      const char* own = entries_[i]->def()->name();
      if (own == name || (name && std::strcmp(own, name) == 0)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  virtual bool IsValidIndex(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < GetCount();
  }
  virtual uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  // 1 + the largest id; 0 when empty.
  virtual uint32_t GetNextId() const {
    if (entries_.empty()) return 0;
    int32_t largest = entries_.front()->GetId();
    for (const auto& entry : entries_) largest = std::max(largest, entry->GetId());
    return static_cast<uint32_t>(largest) + 1;
  }

  // Appends with the next id; answers the new entry's index.
  template <class Def>
  int32_t Register(std::unique_ptr<Def> def) {
    entries_.push_back(std::make_unique<T>(static_cast<int32_t>(GetNextId()), std::move(def)));
    return static_cast<int32_t>(entries_.size() - 1);
  }

 private:
  std::vector<std::unique_ptr<T>> entries_;
};

}  // namespace tsr::iop
