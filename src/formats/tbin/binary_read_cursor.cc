/*
 * Walks a tagged binary body in memory, one token at a time. ReadTables must come first, because
 * word and GUID tokens refer to its tables by index. From then on tag_ tells the caller what lies
 * at position_; the caller reads that payload and calls NextTag, which the two string token
 * readers do themselves. Failures are kept as state, not thrown: later values read as zero and
 * tags as kTagScopeEnd, so the caller has to check failed(). The data is not copied and must
 * outlive the cursor.
 */
#include "formats/tbin/binary_read_cursor.h"

#include "formats/tbin/tokenizer_binary.h"

namespace tsr {

namespace {

constexpr const char kCorruptData[] = "Corrupt data";
constexpr const char kNestingTooDeep[] = "Nesting too deep";

}  // namespace

BinaryReadCursor::BinaryReadCursor(const uint8_t* data, uint32_t size) : data_(data) {
  scope_ends_[0] = size;
}

void BinaryReadCursor::Fail(const char* message) {
  if (fail_message_ == nullptr) {
    fail_message_ = message;
    fail_offset_ = position_;
  }
  // Nothing more is read: the parse unwinds as at the end of the data.
  depth_ = -1;
  tag_ = kTagScopeEnd;
}

uint32_t BinaryReadCursor::ScopeRemaining() const {
  // The subtraction cannot wrap: Take never moves position_ past the innermost end, and a nested
  // scope ends within the one around it.
  return depth_ < 0 ? 0 : scope_ends_[depth_] - position_;
}

const uint8_t* BinaryReadCursor::Take(uint64_t count) {
  if (count > ScopeRemaining()) {
    Fail(kCorruptData);
    return nullptr;
  }
  const uint8_t* bytes = data_ + position_;
  position_ += static_cast<uint32_t>(count);
  return bytes;
}

bool BinaryReadCursor::Fits(uint32_t count, uint32_t element_size) {
  // In 32 bits a product such as 0x20000000 * 8 would wrap to 0 and pass.
  if (uint64_t{count} * element_size <= ScopeRemaining()) return true;
  Fail(kCorruptData);
  return false;
}

void BinaryReadCursor::ReadTables() {
  const uint32_t counts = Read<uint32_t>();
  // 0x00020003 means 3 strings and 2 GUIDs.
  const uint32_t word_count = counts & 0xFFFF;
  const uint32_t guid_count = counts >> 16;
  // Each string takes at least its 2-byte length: the table is not made
  // larger than the data could fill.
  if (!Fits(word_count, 2)) return;
  words_.Reserve(word_count);
  for (uint32_t i = 0; i < word_count && !failed(); ++i)
    ReadShortString(words_.Push(DynStringBase()));
  if (!Fits(guid_count, 8)) return;
  guids_.Reserve(guid_count);
  for (uint32_t i = 0; i < guid_count; ++i) guids_.Push(Read<uint64_t>());
  NextTag();
}

void BinaryReadCursor::NextTag() {
  if (depth_ < 0) {
    tag_ = kTagScopeEnd;
    return;
  }
  // The end of a scope takes up no byte. Each call closes one level, so two scopes with the same
  // end give two kTagScopeEnd tags; at depth 0 the depth becomes -1 without a failure.
  if (position_ >= scope_ends_[depth_]) {
    --depth_;
    tag_ = kTagScopeEnd;
    return;
  }
  tag_ = data_[position_++];
  if (tag_ == kTagScopeEnd) return Fail(kCorruptData);  // stands for no byte of a file
  if (tag_ != kTagScope) return;
  const uint32_t size_offset = position_;
  const uint32_t size = Read<uint32_t>();
  if (failed()) return;
  // The size counts its own 4 bytes and cannot reach past the enclosing scope.
  if (size < 4 || size > scope_ends_[depth_] - size_offset) {
    // Moves back so that the reported offset is that of the size field.
    position_ = size_offset;
    return Fail(kCorruptData);
  }
  if (depth_ + 1 >= kMaxScopeEnds) return Fail(kNestingTooDeep);
  // A size of 20 read at offset 10 ends the scope at 30, which leaves 16 bytes of content from
  // offset 14.
  scope_ends_[++depth_] = size_offset + size;
  tag_ = kTagScope;
}

void BinaryReadCursor::SkipToScopeEnd() {
  // Call this while the scope to leave is still open: once its kTagScopeEnd has been seen, depth_
  // has dropped and the enclosing scope would be skipped.
  if (depth_ < 1) return;
  position_ = scope_ends_[depth_--];
  tag_ = kTagScopeEnd;
}

void BinaryReadCursor::ReadShortString(DynStringBase& out) {
  const uint16_t length = Read<uint16_t>();
  const uint8_t* bytes = Take(length);
  // When the bytes are missing, `out` keeps its old text.
  if (bytes == nullptr) return;
  out.Assign(StringView(reinterpret_cast<const char*>(bytes), length));
}

bool BinaryReadCursor::ReadStringToken(DynStringBase& out) {
  switch (tag_) {
    case kTagString:
    case kTagResourcePath:
    case kTagResourceNoGuidPath:
      ReadShortString(out);
      break;
    case kTagWord: {
      const uint16_t index = Read<uint16_t>();
      if (index < words_.Count()) out = words_[index];
      break;
    }
    default:
      return false;
  }
  NextTag();
  return true;
}

const char* BinaryReadCursor::ReadNameToken(DynStringBase& scratch, int32_t* word) {
  *word = -1;
  // A word beyond the table gives this empty name, not the null that marks a tag of another kind.
  const char* name = "";
  switch (tag_) {
    case kTagString:
    case kTagResourcePath:
    case kTagResourceNoGuidPath:
      ReadShortString(scratch);
      name = scratch.c_str();
      break;
    case kTagWord: {
      const uint16_t index = Read<uint16_t>();
      if (index < words_.Count()) {
        *word = index;
        name = words_[index].c_str();
      }
      break;
    }
    default:
      return nullptr;
  }
  NextTag();
  return name;
}

uint64_t BinaryReadCursor::TableGuid(uint16_t index) {
  if (index < guids_.Count()) return guids_[index];
  // Stricter than for words, where an index beyond the table does not fail the cursor.
  Fail(kCorruptData);
  return 0;
}

}  // namespace tsr
