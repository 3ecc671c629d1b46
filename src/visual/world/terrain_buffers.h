#pragma once
// VTerrainBuffers: the terrain renderer's buffer records. Its agent in the engine's list of
// flushable objects lets memory trimming and the out-of-memory handler shrink or empty it.
//
//   VTerrainBuffers buffers;             // registers its agent
//   buffers.Add(std::move(record));
//   FlushableObject::FlushAll(0);        // trims spare room

#include <cstdint>
#include <memory>
#include <utility>

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/memory/flushable_object.h"

namespace tsr {

struct TerrainBufferRecord {
  TerrainBufferRecord() = default;
  // Moving takes the handles (the source is left without them) and copies the rest.
  TerrainBufferRecord(TerrainBufferRecord&&) noexcept = default;
  TerrainBufferRecord& operator=(TerrainBufferRecord&&) noexcept = default;
  ~TerrainBufferRecord() { Release(); }

  // Releases the handles, the last first.
  void Release() {
    handles[2].Release();
    handles[1].Release();
    handles[0].Release();
  }

  uint32_t first = 0;
  uint32_t second = 0;
  // Renderer resources.
  RefPtr<RefCountObject> handles[3];
  uint64_t key = 0;
  uint32_t values[3] = {};
};

class VTerrainBuffers;

// How deep a flush goes: kFlushAll empties the buffers, kFlushTrim gives back larger spare room
// only, any other level all spare room.
inline constexpr uint32_t kFlushTrim = 0;
inline constexpr uint32_t kFlushAll = 100;

template <>
void FlushableObjectAgent<VTerrainBuffers>::Flush(uint32_t level);

class VTerrainBuffers {
 public:
  // Spare records a trim leaves in place.
  static constexpr uint32_t kTrimSpare = 4;

  VTerrainBuffers();
  ~VTerrainBuffers();
  VTerrainBuffers(const VTerrainBuffers&) = delete;
  VTerrainBuffers& operator=(const VTerrainBuffers&) = delete;

  uint32_t Count() const { return records_.Count(); }
  uint32_t Capacity() const { return records_.Capacity(); }
  TerrainBufferRecord& operator[](uint32_t index) { return records_[index]; }
  TerrainBufferRecord& Add(TerrainBufferRecord record) { return records_.Push(std::move(record)); }
  void Reserve(uint32_t capacity) { records_.Reserve(capacity); }

  // What the agent does for a flush of `level`.
  void Flush(uint32_t level);
  // Moves the records into storage of exactly their count (none for no records).
  void ShrinkToFit();

 private:
  GenericArray<TerrainBufferRecord> records_;
  std::unique_ptr<FlushableObjectAgent<VTerrainBuffers>> agent_;
};

}  // namespace tsr
