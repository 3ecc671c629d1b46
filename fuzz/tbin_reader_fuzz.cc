// libFuzzer target: any bytes as the part of a TBIN file after its 8-byte
// header (the seeds are stored files without their header).

#include <cstddef>
#include <cstdint>

#include "formats/tbin/tbin_reader.h"
#include "fuzz/reader_fuzz_world.h"

// The classes and the stored ancestor are made before the first input, so
// that they do not count as a leak of it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tsr::reader_testing::GetFuzzWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsr::reader_testing::FuzzRead(&tsr::ReadContainerBinary, data, size);
  return 0;
}
