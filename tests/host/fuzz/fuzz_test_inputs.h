#pragma once
// What the tests of the user-interface fuzz targets share: input bytes, feeding them to an entry,
// a fixed noise, and the test data files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files/test_paths.h"

namespace tsr::fuzz_test {

using Bytes = std::vector<uint8_t>;

inline int Feed(int (*entry)(const uint8_t*, size_t), const Bytes& input) {
  return entry(input.data(), input.size());
}

inline void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Bytes of a linear congruential sequence: the same on every run.
inline Bytes Noise(uint32_t seed, size_t size) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

inline std::string ReadData(const std::string& relative) {
  std::ifstream file(std::filesystem::path(test::TestDataDir()) / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace tsr::fuzz_test
