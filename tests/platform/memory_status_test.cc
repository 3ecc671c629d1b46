/*
 * Checks the parser that finds a "name: n kB" line in a text and returns bytes, using fixed text,
 * and then the live figures of the system and this process. The live ones differ from run to run,
 * so they are checked by how they relate to each other.
 */
#include "platform/process/memory_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

namespace tsr::platform {
namespace {

TEST(MemoryStatusTest, FindsKilobyteLines) {
  const char* text =
      "MemTotal:       16384 kB\n"
      "MemTotalish:        7 kB\n"
      "VmRSS:\t  1024 kB\n"
      "Last:  3 kB";  // no line end at the end
  // A key must match the whole name before the colon: MemTot begins two of the lines and still
  // gives 0, the same answer as a missing key.
  struct Case {
    const char* key;
    uint64_t bytes;
  } const cases[] = {
      {"MemTotal", 16384u * 1024},
      {"MemTotalish", 7u * 1024},
      {"VmRSS", 1024u * 1024},
      {"Last", 3u * 1024},
      {"MemTot", 0},
      {"Missing", 0},
  };
  // The length leaves out the terminating zero, so the last line is ended by the length alone.
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  for (const Case& c : cases) {
    EXPECT_EQ(memory_status_internal::FindKilobytes(text, length, c.key), c.bytes) << c.key;
  }
  // Only the given length is read.
  EXPECT_EQ(memory_status_internal::FindKilobytes(text, 10, "MemTotal"), 0u);
}

TEST(MemoryStatusTest, FiguresAreConsistent) {
  const SystemMemoryStatus system = ReadSystemMemoryStatus();
  EXPECT_GT(system.total_physical, 0u);
  EXPECT_GT(system.available_physical, 0u);
  EXPECT_LE(system.available_physical, system.total_physical);
  EXPECT_LE(system.free_swap, system.total_swap);

  ASSERT_TRUE(ProcessMemoryStatusAvailable());
  const ProcessMemoryStatus process = ReadProcessMemoryStatus();
  EXPECT_GT(process.resident, 0u);
  // The peak is a high-water mark and resident pages are part of the mapped ones, so neither may
  // be below the resident size.
  EXPECT_GE(process.peak_resident, process.resident);
  EXPECT_GE(process.mapped, process.resident);
  EXPECT_GT(process.data, 0u);
  EXPECT_GT(process.stack, 0u);

  EXPECT_GT(AddressSpaceSize(), process.mapped);
  EXPECT_EQ(PageSize(), static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
}

}  // namespace
}  // namespace tsr::platform
