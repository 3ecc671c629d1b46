#pragma once
// AnimExprStore: the code and data of every compiled expression of a graph, packed into chains
// of pages (512 code bytes, 512 data words). Only the last page of a chain takes allocations;
// the memory stays put until the store is released with its graph.

#include <cstdint>
#include <vector>

namespace tsr {

class AnimExprStore {
 public:
  static constexpr uint32_t kPageBytes = 512;
  static constexpr uint32_t kPageWords = 512;

  struct Record {
    uint16_t codeLength;
    uint16_t dataLength;
    uint8_t hasParameters;
  };

  AnimExprStore() = default;
  ~AnimExprStore() { Release(); }
  AnimExprStore(const AnimExprStore&) = delete;
  AnimExprStore& operator=(const AnimExprStore&) = delete;

  // Room for `code_bytes` and `data_words`; false when a request is larger than a page.
  bool Alloc(uint8_t** code, uint32_t** data, uint32_t code_bytes, uint32_t data_words,
             bool has_parameters);
  // Frees every further page and the records; the first pages are empty again.
  void Release();

  const std::vector<Record>& Records() const { return records_; }
  uint32_t CodePageCount() const;
  uint32_t DataPageCount() const;

 private:
  struct CodePage {
    uint8_t bytes[kPageBytes];
    uint32_t used;
    CodePage* next;
  };
  struct DataPage {
    uint32_t words[kPageWords];
    uint32_t used;
    DataPage* next;
  };

  template <class Page, class T>
  static T* Take(Page& first, uint32_t count, uint32_t page_size, T* (*items)(Page&));

  CodePage first_code_{{}, 0, nullptr};
  DataPage first_data_{{}, 0, nullptr};
  std::vector<Record> records_;
};

}  // namespace tsr
