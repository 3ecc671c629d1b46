// Arbitrary bytes as the payload of a model's COLL chunk, read by the physics library's builder
// with a small name table and skeleton, as the model loader hands it over. A payload that is read
// whole into a geometry must not be once cut short (its entry count promises what is gone).
// Bounded: the entry count is checked against the chunk's bytes before anything is made.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/truncation_check.h"
#include "physics/geometry/model_collision.h"
#include "system/io/read_status.h"
#include "system/io/stream.h"
#include "visual/model/iff.h"
#include "visual/model/iff_writer.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

// Whether the payload read into a geometry with the chunk read to its end, as the loader wants.
bool Load(const uint8_t* data, size_t size) {
  tsr::IffWriter writer("XOB8");
  writer.BeginChunk("COLL");
  writer.WriteBytes(data, size);
  writer.EndChunk();
  const std::vector<uint8_t> file = writer.Finish();
  tsr::CBufferInputStream stream(file.data(), file.size());
  tsr::IffInput iff;
  char form[4], id[4];
  uint32_t chunk_size = 0;
  if (!iff.Open(&stream, form) || iff.EnterChunk(id, chunk_size) != tsr::ReadStatus::kOk) {
    __builtin_trap();  // the file made here is sound
  }
  static const std::vector<std::string> kNames = {"root", "arm", "hand", "cube"};
  static const std::vector<int32_t> kBoneMap = {0, 2, 1};
  tsr::MeshCollisionSource source;
  source.path = "models/fuzz.xob";
  source.iff = &iff;
  source.version = 8;
  source.names = kNames;
  source.bone_map = kBoneMap;
  const tsr::RefPtr<tsr::MeshCollisionGeometry> geometry = tsr::BuildModelCollision(source);
  return iff.LeaveChunk(true) && geometry != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  tsr::fuzz::CheckCutInputsFail(data, size, Load);
  return 0;
}
