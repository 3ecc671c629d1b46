/*
 * Turns a stream of tagged bytes back into numbers, vectors, texts and object pointers. Values
 * pass through one raw read, which first seeks past blocks of later table entries, so an outer
 * object's data can resume after a nested block. Texts and references are looked up in tables the
 * owner must fill beforehand. A short read raises an error flag that nothing here clears, and
 * later reads still run, so the owner has to check it.
 */
#include "script/serializer/serialize_input_adapter.h"

#include <bit>
#include <cstring>

#include "system/io/stream.h"
#include "system/log/log.h"
#include "system/memory/memory.h"

namespace tsr {

// Values are copied from stream bytes straight into integers and floats with no byte swapping.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint32_t kNullText = 0xFFFFFFFF;
constexpr uint32_t kStringTableBit = 0x80000000;
constexpr uint64_t kInitialTextBufferBytes = 16384;

// The inline-text buffer every input adapter shares: a returned text stays valid until the next
// ReadString. It grows for long texts and is kept for the life of the process.
char* TextBuffer(uint64_t bytes) {
  static char* buffer = nullptr;
  static uint64_t capacity = 0;
  if (bytes > capacity) {
    const uint64_t grown = bytes > kInitialTextBufferBytes ? bytes : kInitialTextBufferBytes;
    buffer = static_cast<char*>(MemRealloc(buffer, grown));
    capacity = grown;
  }
  return buffer;
}

}  // namespace

SerializeInputAdapter::SerializeInputAdapter(CInputStream& stream) : stream_(&stream) {}

uint64_t SerializeInputAdapter::Read(void* buffer, uint64_t size) {
  // The count test also protects the skip, whose `Count() - 1` would wrap around on an empty
  // table.
  if (current_ != kNoTocEntry && objects_.Count() > 0) SkipFollowingBlocks();
  const uint64_t read = stream_->Read(buffer, size);
  if (read < size) SetError();
  return read;
}

void SerializeInputAdapter::SkipFollowingBlocks() {
  const uint64_t start = stream_->Tell();
  uint64_t position = start;
  const uint32_t last = objects_.Count() - 1;
  while (current_ < last) {
    if (position < objects_[current_ + 1].block_offset) break;
    ++current_;
    // With position 100 and the next block at 100 of size 40, position becomes 140. A block nested
    // at 110 of size 20 ends at 130, so the inner loop passes its entry without adding a size that
    // 140 already covers.
    position += objects_[current_].block_size;
    // Blocks nested in the one just stepped over end inside it: step over them too.
    while (current_ < last &&
           uint64_t{objects_[current_ + 1].block_offset} + objects_[current_ + 1].block_size <=
               position) {
      ++current_;
    }
  }
  if (position != start) stream_->Seek(position);
}

// The tag byte is consumed but not compared with anything. A short read can leave `value` partly
// filled, which is why callers replace it with zero on false.
bool SerializeInputAdapter::ReadTagged(void* value, uint32_t size) {
  uint8_t tag = 0;
  if (Read(&tag, 1) != 1) return false;
  return Read(value, size) == size;
}

bool SerializeInputAdapter::ReadTaggedWord(uint32_t* word) {
  uint8_t tag = 0;
  if (Read(&tag, 1) != 1) return false;
  return ReadTagged(word, sizeof(*word));
}

int32_t SerializeInputAdapter::ReadInt() {
  int32_t value = 0;
  return ReadTagged(&value, sizeof(value)) ? value : 0;
}

float SerializeInputAdapter::ReadFloat() {
  float value = 0.0f;
  return ReadTagged(&value, sizeof(value)) ? value : 0.0f;
}

uint16_t SerializeInputAdapter::ReadCount() {
  uint16_t value = 0;
  return ReadTagged(&value, sizeof(value)) ? value : 0;
}

void SerializeInputAdapter::ReadVector(float* xyz) {
  float value[3] = {};
  if (!ReadTagged(value, sizeof(value))) std::memset(value, 0, sizeof(value));
  std::memcpy(xyz, value, sizeof(value));
}

const char* SerializeInputAdapter::ReadString() {
  uint32_t word = 0;
  // The null test must come before the table test, because the null word has the table bit set
  // too. A word of 0x80000003 means table text 3, and a word of 0 gives an empty text, not null.
  if (!ReadTaggedWord(&word) || word == kNullText) return nullptr;
  if ((word & kStringTableBit) != 0) {
    const uint32_t index = word & ~kStringTableBit;
    if (index >= strings_.Count()) {
      SetError();
      return nullptr;
    }
    return strings_[index];
  }
  // A length the stream cannot hold is damage, not a reason to allocate or read that much.
  if (word > stream_->GetRemaining()) {
    SetError();
    return nullptr;
  }
  char* text = TextBuffer(uint64_t{word} + 1);
  if (Read(text, word) != word) {
    text[0] = '\0';
    return nullptr;
  }
  text[word] = '\0';
  return text;
}

// Id 0 is a null reference and is not logged. A missing, unstored or uncreated object gives null
// without setting the error flag.
void* SerializeInputAdapter::ReadReference(uint32_t expected_tag) {
  uint32_t id = 0;
  if (!ReadTaggedWord(&id) || id == 0) return nullptr;
  const uint32_t entry = FindObject(id);
  if (entry == kNoTocEntry) {
    LogPrintf(ERROR, DEFAULT,
              "SerializeInputAdapter::ReadReference - Object not presented in TOC. Type '%s'",
              FormatTypeTag(expected_tag));
    return nullptr;
  }
  const ObjectTocEntry& object = objects_[entry];
  // A type mismatch is only logged: the lookup goes on and can return an object of the stored
  // type.
  if (expected_tag != 0 && expected_tag != object.type_tag) {
    LogPrintf(NORMAL, DEFAULT,
              "Referencing object as different type. Stored type '%s', referenced as '%s'",
              FormatTypeTag(object.type_tag), FormatTypeTag(expected_tag));
  }
  if (object.stored == 0) {
    LogPrintf(NORMAL, DEFAULT,
              "SerializeInputAdapter::ReadReference - Not stored object. Type '%s', Class '%s'",
              FormatTypeTag(expected_tag), ClassNameOf(object));
    return nullptr;
  }
  void* created = entry < created_.Count() ? created_[entry] : nullptr;
  if (created == nullptr) {
    LogPrintf(ERROR, DEFAULT,
              "SerializeInputAdapter::ReadReference - Not created object. Type '%s', Class '%s'",
              FormatTypeTag(expected_tag), ClassNameOf(object));
  }
  return created;
}

const char* SerializeInputAdapter::ClassNameOf(const ObjectTocEntry& entry) const {
  if (entry.class_name >= strings_.Count() || strings_[entry.class_name] == nullptr) return "NULL";
  return strings_[entry.class_name];
}

// Binary search for the first id not below the wanted one. For id 3 among 1, 2, 3, 4 the range
// shrinks from 0..4 to 0..2 to 2..2, and slot 2 matches.
uint32_t SerializeInputAdapter::FindObject(uint64_t id) const {
  uint32_t low = 0;
  uint32_t high = id_index_.Count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (id_index_[middle].id < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < id_index_.Count() && id_index_[low].id == id) return id_index_[low].entry;
  return kNoTocEntry;
}

void SerializeInputAdapter::AddString(const char* text) {
  // Keeps the pointer, not a copy, so the text must outlive its use through this adapter.
  strings_.Push(text);
}

void SerializeInputAdapter::AddObject(const ObjectTocEntry& entry) {
  const uint32_t index = objects_.Count();
  objects_.Push(entry);
  // Keeps this array parallel to the entries; the slot stays null until the owner sets the created
  // object.
  created_.Push(nullptr);
  // Ids grow with the entries, so appending keeps the id index sorted.
  id_index_.Push(IdIndexEntry{ObjectIdOfEntry(index), index});
}

void SerializeInputAdapter::SetCreatedObject(uint32_t entry, void* object) {
  if (entry < created_.Count()) created_[entry] = object;
}

}  // namespace tsr
