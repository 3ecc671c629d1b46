#pragma once
// The table of contents of the objects a serialized stream refers to, and the tags its values
// start with. An object's id in a stream is its entry index + 1; 0 stands for null.

#include <cstdint>

namespace tsr {

// Tag bytes: each value starts with one.
enum SerializeTag : uint8_t {
  kSerializeTagText = 0,
  kSerializeTagCount = 7,
  kSerializeTagInt = 8,
  kSerializeTagWord = 9,
  kSerializeTagFloat = 10,
  kSerializeTagVector = 13,
  kSerializeTagReference = 19,
};

inline constexpr uint32_t kNoClassName = 0xFFFFFFFF;
inline constexpr uint32_t kNoTocEntry = 0xFFFFFFFF;

// The id that stands for the table-of-contents entry `entry` in a stream.
inline constexpr uint32_t ObjectIdOfEntry(uint32_t entry) {
  return entry + 1;
}

struct ObjectTocEntry {
  uint32_t type_tag;      // four characters naming the object's type; 0 = not given
  uint32_t class_name;    // index in the string table, or kNoClassName
  uint64_t key;           // the writer's object address
  uint32_t block_offset;  // where the object's own data block starts in the stream
  uint32_t block_size;
  uint8_t stored;  // the object's block is in the stream
};

// The tag's four bytes, lowest first, as characters ("    " for 0). The text lives in a rotating
// buffer shared by the process: the five latest results stay valid.
const char* FormatTypeTag(uint32_t type_tag);

}  // namespace tsr
