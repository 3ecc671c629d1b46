#pragma once
// Writes tagged values to a stream for Instance::Serialize: pooled texts become indexes into a
// string table, objects become ids with an entry in the table of contents. The owner stores the
// string table, the table of contents and the object blocks.

#include <cstdint>

#include "script/serializer/object_toc.h"
#include "system/containers/generic_array.h"

namespace tsr {

class COutputStream;
class ContextPool;

class SerializeOutputAdapter {
 public:
  // `pool` (may be null) holds the texts that go into the string table.
  SerializeOutputAdapter(COutputStream& stream, ContextPool* pool);

  void WriteInt(const int32_t* value);
  void WriteFloat(const float* value);
  void WriteVector(const float* xyz);
  void WriteCount(const uint16_t* count);
  void WriteString(const char* text);
  void WriteReference(uint32_t type_tag, const void* object);
  // The object's id (0 for null), recording it in the table of contents on first sight.
  uint32_t RegisterObject(uint32_t type_tag, const void* object);
  // The text's index in the string table; texts are told apart by address.
  uint32_t InternString(const char* pooled_text);
  // Reallocates the table of contents to exactly `capacity` entries, but never to fewer than it
  // holds: the ids already written refer to them.
  void ReserveObjects(uint32_t capacity);

  const GenericArray<ObjectTocEntry>& GetObjects() const { return objects_; }
  GenericArray<ObjectTocEntry>& GetObjects() { return objects_; }
  const GenericArray<const char*>& GetStrings() const { return strings_; }

 private:
  struct ObjectIndexEntry {
    const void* object;
    uint32_t entry;
  };
  struct TextIndexEntry {
    const char* text;
    uint32_t index;
  };

  void WriteTagged(uint8_t tag, const void* bytes, uint32_t size);
  // The pool's copy of a text that lies in the pool, or null: such texts go to the string table.
  const char* FindPooledCopy(const char* text) const;

  GenericArray<ObjectIndexEntry> object_index_;
  GenericArray<ObjectTocEntry> objects_;
  GenericArray<const char*> strings_;
  COutputStream* stream_;
  ContextPool* pool_;
  GenericArray<TextIndexEntry> text_index_;
};

}  // namespace tsr
