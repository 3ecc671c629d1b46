#pragma once
// Cursors over snapshots. SnapSerializerBase is what scripts call through: it writes or reads
// bytes by its direction, compares stored bytes with values or with another cursor, and moves
// bytes between a snapshot and a packet where the cursor supports it. SnapSerializer is the
// cursor over a Snapshot; it moves no packet bytes. PacketSnapSerializer is the transport's,
// which does.

#include <cstdint>

#include "replication/script/snapshot.h"
#include "replication/wire/bit_handles.h"

namespace tsr {
class DynStringBase;
}

namespace tsr::il {

class SnapSerializerBase {
 public:
  virtual ~SnapSerializerBase() = default;

  // Writes n bytes from `buffer`, or reads n bytes into it, by direction; false without moving
  // when the range does not fit.
  virtual bool SerializeBytes(void* buffer, uint64_t n) = 0;
  virtual bool SerializePacketBytes(BitSerializer& bits, uint64_t n) = 0;
  // Compares the next n stored bytes and advances whatever the outcome; false without moving
  // when fewer than n bytes were written.
  virtual bool CompareBytes(const void* data, uint64_t n) = 0;
  virtual bool CompareWith(SnapSerializerBase& other, uint64_t n) = 0;
  virtual uint64_t Tell() const = 0;
  virtual bool IsWriting() const = 0;
  // A stored string: a u32 little-endian length, then the bytes, no terminator.
  virtual bool WriteString(const char* text, uint32_t length) = 0;
  // False when no whole string is stored at the cursor; the target is then empty.
  virtual bool ReadString(DynStringBase* target) = 0;

  // The next n written bytes, or null when fewer remain; CompareWith reads the other side
  // through it.
  virtual const uint8_t* BytesAhead(uint64_t n) const = 0;
  virtual void Skip(uint64_t n) = 0;
};

class SnapSerializer : public SnapSerializerBase {
 public:
  // `snapshot` is not owned and must outlive the serializer.
  SnapSerializer(Snapshot* snapshot, bool writing) : snapshot_(snapshot), writing_(writing) {}

  bool SerializeBytes(void* buffer, uint64_t n) override;
  bool SerializePacketBytes(BitSerializer& bits, uint64_t n) override;
  bool CompareBytes(const void* data, uint64_t n) override;
  bool CompareWith(SnapSerializerBase& other, uint64_t n) override;
  uint64_t Tell() const override { return cursor_; }
  bool IsWriting() const override { return writing_; }
  bool WriteString(const char* text, uint32_t length) override;
  bool ReadString(DynStringBase* target) override;

  // Moves the cursor to `offset`, at most to the capacity (writer) or the size (reader).
  uint64_t Seek(uint64_t offset);

  const uint8_t* BytesAhead(uint64_t n) const override;
  void Skip(uint64_t n) override { cursor_ += n; }

 protected:
  // The writing step, whatever the direction.
  bool WriteBytes(const void* buffer, uint64_t n);
  Snapshot* snapshot() { return snapshot_; }

 private:
  Snapshot* snapshot_;
  bool writing_;
  uint64_t cursor_ = 0;
};

// Moves n raw bytes (8n bits) between the snapshot and a packet in the serializer's direction:
// a writer fills the snapshot from the packet, a reader sends snapshot bytes into it.
class PacketSnapSerializer : public SnapSerializer {
 public:
  using SnapSerializer::SnapSerializer;
  bool SerializePacketBytes(BitSerializer& bits, uint64_t n) override;
};

}  // namespace tsr::il
