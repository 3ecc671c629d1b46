#pragma once
// MaterialNameTable: the material names a loading model uses, each with a key and a value, in
// the order they were first asked for. The first 64 entries live inside the table; models rarely
// use more.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tsr {

class MaterialNameTable {
 public:
  static constexpr uint32_t kInlineEntries = 64;

  struct Entry {
    std::string name;
    uint32_t key = 0;
    uint32_t value = 0;
  };

  // The index of the entry with `name` and `key`, appended with `value` when there is none.
  uint32_t FindOrAdd(const char* name, uint32_t key, uint32_t value);
  uint32_t Count() const { return count_; }
  const Entry& operator[](uint32_t index) const {
    return index < kInlineEntries ? inline_[index] : overflow_[index - kInlineEntries];
  }

 private:
  std::array<Entry, kInlineEntries> inline_;
  std::vector<Entry> overflow_;
  uint32_t count_ = 0;
};

}  // namespace tsr
