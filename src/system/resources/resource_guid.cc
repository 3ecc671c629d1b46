/*
 * Creates 64-bit resource ids and converts them from and to hexadecimal text. The process-wide
 * generator is seeded on first use from the clock and the engine's seed text, and each id is that
 * seed XORed with the performance counter. Parsing expects braces around the digits, while
 * formatting writes the digits alone.
 */
#include "system/resources/resource_guid.h"

#include <cstring>

#include "system/codec/crc32.h"
#include "system/core/engine.h"
#include "system/time/date_time.h"
#include "system/time/timer.h"

namespace tsr {

namespace {

struct GuidGenerator {
  bool seeded = false;
  uint64_t seed = 0;
  uint64_t last = 0;
  uint32_t state = 0;
};
GuidGenerator g_guid_generator;

uint64_t InitialGuidSeed() {
  uint32_t low = 0;
  Engine* engine = Engine::Get();
  // With no engine or an empty text the low half stays 0, and the seed rests on the packed date
  // and time in the high half.
  if (engine != nullptr && engine->id_seed_text != nullptr && *engine->id_seed_text != '\0') {
    Crc32 crc;
    crc.Init(0);
    crc.Update(engine->id_seed_text, std::strlen(engine->id_seed_text));
    low = crc.Final();
  }
  uint64_t file_time = 0;
  GetSystemFileTime(&file_time);
  DateTime now;
  FileTimeToDateTime(file_time, &now);
  uint32_t high = 0;
  PackDateTime32(now, &high);
  return (uint64_t{high} << 32) | low;
}

// Upper case only: a lower-case digit makes the braces a plain path.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint64_t GenerateResourceGuid() {
  GuidGenerator& g = g_guid_generator;
  if (!g.seeded) {
    g.seed = InitialGuidSeed();
    g.seeded = true;
  }
  const uint64_t ticks = GetPerfTicks();
  uint64_t id = g.seed ^ ticks;
  // Within one tick of the counter the seed moves on, so ids never repeat back to back.
  while (id == g.last) {
    // From state 0 the first step gives 2531011, whose upper bits add 38 to the seed. A step may
    // add 0, hence the loop.
    g.state = g.state * 214013u + 2531011u;
    g.seed += (g.state >> 16) & 0x7FFF;
    id = g.seed ^ ticks;
  }
  g.last = id;
  return id;
}

// Returns the position after the closing brace, so a caller can parse on; out_guid is written on
// success only. "{1F}" gives 31, "{}" gives 0, and beyond 16 digits the last 16 count.
const char* ParseResourceGuid(uint64_t* out_guid, const char* text) {
  if (text == nullptr || *text != '{') return nullptr;
  uint64_t guid = 0;
  for (const char* p = text + 1;; ++p) {
    if (*p == '}') {
      *out_guid = guid;
      return p + 1;
    }
    int digit = HexDigitValue(*p);
    if (digit < 0) return nullptr;  // also the end of the text
    guid = (guid << 4) | static_cast<uint64_t>(digit);
  }
}

// The buffer needs 17 bytes. Filling from the right pads with zeros: 31 becomes
// "000000000000001F".
char* FormatResourceGuid(uint64_t guid, char* buffer) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 15; i >= 0; --i, guid >>= 4) buffer[i] = kDigits[guid & 0xF];
  buffer[16] = '\0';
  return buffer;
}

}  // namespace tsr
