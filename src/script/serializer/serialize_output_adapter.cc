/*
 * Turns values into a byte stream of one-byte tags followed by raw payloads. Texts found in the
 * pool and objects are not written in place: each gets a number, which goes to the stream, and a
 * record in an array that only grows at its end. Beside each of those arrays stands an index
 * sorted by address, so that a repeated pointer is found by binary search and gets its earlier
 * number again.
 */
#include "script/serializer/serialize_output_adapter.h"

#include <bit>
#include <cstring>
#include <functional>

#include "script/context/context_pool.h"
#include "system/io/stream.h"

namespace tsr {

// Values go to the stream in host order, which the stream format fixes as little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// The word after a text tag has three readings: this value for null, the top bit set for a string
// table index, otherwise a byte length. This value has the top bit set too, so a reader must test
// for it first.
constexpr uint32_t kNullTextIndex = 0xFFFFFFFF;
constexpr uint32_t kStringTableIndexBit = 0x80000000;

// Index of the first entry whose key is not below `key` (the insert position when absent).
template <typename Entry, typename Key, typename GetKey>
uint32_t LowerBound(const GenericArray<Entry>& entries, Key key, GetKey get_key) {
  // With keys 10, 20, 30 and key 20, the range shrinks from 0..3 to 0..1 to 1..1, and 1 is
  // returned. A key above them all gives the count, so callers check the position before reading
  // the entry.
  uint32_t low = 0;
  uint32_t high = entries.Count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    // std::less orders unrelated pointers consistently, which the built-in comparison does not
    // promise.
    if (std::less<Key>()(get_key(entries[middle]), key)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

SerializeOutputAdapter::SerializeOutputAdapter(COutputStream& stream, ContextPool* pool)
    : stream_(&stream), pool_(pool) {}

void SerializeOutputAdapter::WriteTagged(uint8_t tag, const void* bytes, uint32_t size) {
  stream_->Write(&tag, 1);
  stream_->Write(bytes, size);
}

void SerializeOutputAdapter::WriteInt(const int32_t* value) {
  WriteTagged(kSerializeTagInt, value, sizeof(*value));
}

void SerializeOutputAdapter::WriteFloat(const float* value) {
  WriteTagged(kSerializeTagFloat, value, sizeof(*value));
}

void SerializeOutputAdapter::WriteVector(const float* xyz) {
  WriteTagged(kSerializeTagVector, xyz, 3 * sizeof(float));
}

void SerializeOutputAdapter::WriteCount(const uint16_t* count) {
  WriteTagged(kSerializeTagCount, count, sizeof(*count));
}

// A text outside the pool such as "abc" becomes the text tag, a tagged word 3 and three bytes
// without a terminator. A pooled text with index 2 becomes the text tag and the tagged word
// 0x80000002.
void SerializeOutputAdapter::WriteString(const char* text) {
  const uint8_t text_tag = kSerializeTagText;
  stream_->Write(&text_tag, 1);
  if (text == nullptr) {
    WriteTagged(kSerializeTagWord, &kNullTextIndex, sizeof(kNullTextIndex));
    return;
  }
  if (const char* pooled = FindPooledCopy(text)) {
    const uint32_t word = InternString(pooled) | kStringTableIndexBit;
    WriteTagged(kSerializeTagWord, &word, sizeof(word));
    return;
  }
  const auto length = static_cast<uint32_t>(std::strlen(text));
  WriteTagged(kSerializeTagWord, &length, sizeof(length));
  if (length > 0) stream_->Write(text, length);
}

// InternString compares addresses, so equal texts must arrive as one pointer. For a contiguous
// pool the address range decides and the text itself is returned; otherwise the pool is asked for
// its own copy, with the empty text handled apart.
const char* SerializeOutputAdapter::FindPooledCopy(const char* text) const {
  if (pool_ == nullptr) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(text);
  if (pool_->IsContiguous()) {
    const bool inside = address >= reinterpret_cast<uintptr_t>(pool_->GetStart()) &&
                        address < reinterpret_cast<uintptr_t>(pool_->GetEnd());
    return inside ? text : nullptr;
  }
  if (!pool_->Contains(text)) return nullptr;
  return text[0] == '\0' ? pool_->GetEmptyText() : pool_->FindText(text);
}

uint32_t SerializeOutputAdapter::InternString(const char* pooled_text) {
  const uint32_t position =
      LowerBound(text_index_, pooled_text, [](const TextIndexEntry& entry) { return entry.text; });
  if (position < text_index_.Count() && text_index_[position].text == pooled_text) {
    return text_index_[position].index;
  }
  // The index is the arrival order, while the sorted array follows addresses: a text at 0x500 and
  // then one at 0x300 get 0 and 1, though the second is sorted first.
  const uint32_t index = strings_.Count();
  strings_.Push(pooled_text);
  text_index_.InsertPtrAt(position, TextIndexEntry{pooled_text, index});
  return index;
}

void SerializeOutputAdapter::WriteReference(uint32_t type_tag, const void* object) {
  const uint8_t reference_tag = kSerializeTagReference;
  stream_->Write(&reference_tag, 1);
  const uint32_t id = RegisterObject(type_tag, object);
  WriteTagged(kSerializeTagWord, &id, sizeof(id));
}

uint32_t SerializeOutputAdapter::RegisterObject(uint32_t type_tag, const void* object) {
  if (object == nullptr) return 0;
  const uint32_t position =
      LowerBound(object_index_, object, [](const ObjectIndexEntry& entry) { return entry.object; });
  if (position < object_index_.Count() && object_index_[position].object == object) {
    const uint32_t entry = object_index_[position].entry;
    // An object may be registered before its type is known. The first nonzero tag fills the gap,
    // and later tags do not replace it.
    if (type_tag != 0 && objects_[entry].type_tag == 0) objects_[entry].type_tag = type_tag;
    return ObjectIdOfEntry(entry);
  }
  // The id is the entry's position, not the address: addresses that agree in their low bits
  // would otherwise share an id within one stream.
  const uint32_t entry = objects_.Count();
  objects_.Push(
      ObjectTocEntry{type_tag, kNoClassName, reinterpret_cast<uintptr_t>(object), 0, 0, 0});
  object_index_.InsertPtrAt(position, ObjectIndexEntry{object, entry});
  return ObjectIdOfEntry(entry);
}

void SerializeOutputAdapter::ReserveObjects(uint32_t capacity) {
  // Never below the count: dropping entries would leave ids in the stream without an entry.
  objects_.Reallocate(capacity < objects_.Count() ? objects_.Count() : capacity);
}

}  // namespace tsr
