#pragma once
// BinaryReadCursor: the TBIN reader's position in the loaded body, with the
// string and GUID tables and the ends of the open scopes. The current tag is
// always the next token's; kTagScopeEnd stands for the end of the innermost
// scope.
//
// Every read is bounded by the end of the innermost scope, every scope by
// the scope around it, and every table index by its table. A read that
// would cross one of those bounds fails the cursor: it stops at the end of
// the data (depth -1) and keeps the offset and message of the first failure.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class BinaryReadCursor {
 public:
  // Entry 0 is the end of the whole data, so 127 scopes may be open.
  static constexpr int32_t kMaxScopeEnds = 128;

  BinaryReadCursor(const uint8_t* data, uint32_t size);

  // Reads the counts, the strings and the GUIDs, then the first tag.
  void ReadTables();

  uint8_t tag() const { return tag_; }
  int32_t depth() const { return depth_; }
  uint32_t offset() const { return position_; }
  bool failed() const { return fail_message_ != nullptr; }
  const char* fail_message() const { return fail_message_; }
  uint32_t fail_offset() const { return fail_offset_; }

  // The next token's tag; for a scope also its size, which opens it.
  void NextTag();
  // Moves to the end of the innermost scope and closes it (kTagScopeEnd).
  // Nothing at depth 0 and below.
  void SkipToScopeEnd();

  // The next `count` bytes of the innermost scope, or null (failing the
  // cursor) when fewer are left.
  const uint8_t* Take(uint64_t count);
  template <class T>
  T Read() {
    T value{};
    if (const uint8_t* bytes = Take(sizeof(T))) __builtin_memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // False, failing the cursor, when `count` elements of at least
  // `element_size` bytes cannot fit in what is left of the innermost scope.
  bool Fits(uint32_t count, uint32_t element_size);
  // The rest of the innermost scope.
  uint32_t ScopeRemaining() const;

  // A u16 byte count and that many bytes.
  void ReadShortString(DynStringBase& out);
  // A string token (0x0C, 0x03, 0x43: a short string; 0x0D: the table's
  // word, which `out` shares; a word beyond the table leaves `out`) and the
  // next tag. False for any other tag, which is left unread.
  bool ReadStringToken(DynStringBase& out);
  // A string token read as a name (a class or member name) and the next tag:
  // a word's text stays in the table, a string is copied into `scratch`.
  // `word` receives the word's table index, or -1 for a string or a word
  // beyond the table. Null for any other tag, which is left unread.
  const char* ReadNameToken(DynStringBase& scratch, int32_t* word);
  // The GUID of table entry `index`; 0, failing the cursor, beyond the table.
  uint64_t TableGuid(uint16_t index);

  uint32_t WordCount() const { return words_.Count(); }

 private:
  void Fail(const char* message);

  const uint8_t* data_;
  uint32_t position_ = 0;
  uint8_t tag_ = 0;
  int32_t depth_ = 0;
  uint32_t scope_ends_[kMaxScopeEnds];
  GenericArray<DynStringBase> words_;
  GenericArray<uint64_t> guids_;
  const char* fail_message_ = nullptr;
  uint32_t fail_offset_ = 0;
};

}  // namespace tsr
