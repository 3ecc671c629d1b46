#pragma once
// Reads the tagged values of SerializeOutputAdapter back for Instance::Deserialize. The owner
// fills the string table and the table of contents (with its id index) before reading, fills the
// created objects as it makes them, and sets the current entry to the block it reads. A short or
// bad read sets the error flag and gives a neutral value.

#include <cstdint>

#include "script/serializer/object_toc.h"
#include "system/containers/generic_array.h"

namespace tsr {

class CInputStream;

class SerializeInputAdapter {
 public:
  explicit SerializeInputAdapter(CInputStream& stream);

  // The raw read every other operation goes through; steps over the blocks of the entries that
  // follow the current one when the position reaches them.
  uint64_t Read(void* buffer, uint64_t size);
  int32_t ReadInt();
  float ReadFloat();
  uint16_t ReadCount();
  void ReadVector(float* xyz);
  // Null, a string-table text, or an inline text valid until the next ReadString of any adapter.
  // A string-table index past the table or an inline length past the stream gives null and sets
  // the error flag.
  const char* ReadString();
  // The created object the id leads to, or null (logged); `expected_tag` 0 accepts any type.
  void* ReadReference(uint32_t expected_tag);
  // The entry index for an id, or kNoTocEntry.
  uint32_t FindObject(uint64_t id) const;

  // Set up by the owner. AddObject gives the entry the id `entry index + 1`.
  void AddString(const char* text);
  void AddObject(const ObjectTocEntry& entry);
  void SetCreatedObject(uint32_t entry, void* object);
  void SetCurrentEntry(uint32_t entry) { current_ = entry; }

  bool HasError() const { return error_ != 0; }
  void SetError() { error_ = 1; }

 private:
  struct IdIndexEntry {
    uint64_t id;
    uint32_t entry;
  };

  // Moves the current entry (and the stream) past the blocks that start at the read position.
  void SkipFollowingBlocks();
  // A tag byte and `size` value bytes; false on a short read.
  bool ReadTagged(void* value, uint32_t size);
  // A tag byte, then a tagged 32-bit word.
  bool ReadTaggedWord(uint32_t* word);
  const char* ClassNameOf(const ObjectTocEntry& entry) const;

  GenericArray<IdIndexEntry> id_index_;
  GenericArray<ObjectTocEntry> objects_;
  GenericArray<const char*> strings_;
  CInputStream* stream_;
  uint8_t error_ = 0;
  GenericArray<void*> created_;
  uint32_t current_ = kNoTocEntry;
};

}  // namespace tsr
