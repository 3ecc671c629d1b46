#pragma once
// A bump arena for texts that live as long as the arena, with an intern set. Pointers handed
// out stay valid for the arena's life: when a block is full the arena chains a new one rather
// than moving what it holds.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"

namespace tsr {

class IStaticBuffer {
 public:
  // A zero-filled arena whose blocks hold `size` bytes (larger requests get a block of their
  // own size).
  static IStaticBuffer* Create(uint32_t size);
  ~IStaticBuffer();
  IStaticBuffer(const IStaticBuffer&) = delete;
  IStaticBuffer& operator=(const IStaticBuffer&) = delete;

  // True when `pointer` lies in a part of the arena already handed out.
  bool Contains(const void* pointer) const;
  // The text itself when it lies in the arena, else its interned copy, else null.
  const char* Find(const char* text) const;
  const char* Find(const char* text, uint32_t length) const;
  // As Find, but a text not yet interned is copied in (with a terminator) and remembered.
  const char* Intern(const char* text);
  const char* Intern(const char* text, uint32_t length);
  // Null for size 0; otherwise 8-aligned, zero-filled room.
  void* Alloc(uint32_t size);
  void* AllocCopy(uint32_t size, const void* source);
  // Gives back the last `size` bytes of the newest block, zero-filled again.
  void FreeTop(uint32_t size);

  const char* EmptyText() const { return empty_text_; }
  uint32_t block_size() const { return block_size_; }
  uint32_t BlockCount() const { return blocks_.Count(); }

 private:
  struct Block {
    char* start;
    char* position;
    char* end;
  };
  struct Key {
    const char* text;
    uint32_t length;
  };
  struct KeyTraits {
    static uint32_t Hash(const Key& key);
    static bool Equal(const Key& a, const Key& b);
  };

  explicit IStaticBuffer(uint32_t size);
  void AddBlock(uint32_t size);

  GenericArray<Block> blocks_;
  uint32_t block_size_;
  char empty_text_[1] = {0};
  HashMap<Key, HashSetNoValue, KeyTraits> interned_;
};

}  // namespace tsr
