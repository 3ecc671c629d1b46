#pragma once
// A reader's whole input, loaded before the first token is taken.

#include <cstdint>

namespace tsr {

class CInputStream;

// The rest of an input stream, read whole into one block followed by a NUL
// byte: no token is ever taken from bytes that are not loaded yet.
class StreamContents {
 public:
  // Offsets in reader messages are 32-bit: larger inputs are refused.
  static constexpr uint64_t kMaxSize = 0xFFFFFFFEu;

  explicit StreamContents(CInputStream* stream);
  ~StreamContents();
  StreamContents(const StreamContents&) = delete;
  StreamContents& operator=(const StreamContents&) = delete;

  // False when the stream is larger than kMaxSize.
  bool IsLoaded() const { return data_ != nullptr; }
  char* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace tsr
