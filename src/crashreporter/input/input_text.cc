#include "crashreporter/input/input_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files/file_reader.h"
#include "platform/process/arguments.h"

namespace tsr {
namespace {

constexpr uint32_t kReadBlockSize = 1024;

struct InputSource {
  bool standard_input = false;
  std::string path;
};

// Every argument is scanned, the program path included; a later "--input"
// pair replaces the path, but once "@stdin" is chosen it stays chosen.
InputSource FindInputSource() {
  InputSource source;
  bool after_input_flag = false;
  for (const std::string& argument : platform::GetArguments()) {
    if (after_input_flag) {
      if (argument == "@stdin") {
        source.standard_input = true;
      } else {
        source.path = argument;
      }
    }
    after_input_flag = argument == "--input";
  }
  return source;
}

void ReportOversizedInput(const InputSource& source, uint64_t max_size) {
  std::fprintf(stderr, "Crash reporter: input %s holds more than %llu bytes; it is not read\n",
               source.standard_input ? "@stdin" : source.path.c_str(),
               static_cast<unsigned long long>(max_size));
  std::fflush(stderr);
}

}  // namespace

int ReadInputText(DynStringBase& text, uint64_t max_size) {
  const InputSource source = FindInputSource();
  platform::FileReader reader;
  if (source.standard_input) {
    reader.OpenStandardInput();
  } else if (!reader.Open(source.path)) {
    return 1;
  }
  const uint64_t start = text.Length();
  char block[kReadBlockSize];
  long count;
  while ((count = reader.Read(block, sizeof(block))) > 0) {
    if (uint64_t{text.Length()} - start + static_cast<uint64_t>(count) > max_size) {
      ReportOversizedInput(source, max_size);
      return 1;
    }
    // Doubling keeps a large input linear; appending alone would grow by a block.
    const uint64_t needed = uint64_t{text.Length()} + static_cast<uint64_t>(count) + 1;
    // The limit bounds the room too, so a limit-sized input never holds twice that.
    if (needed > text.Capacity() && needed <= UINT32_MAX / 2) {
      const uint64_t room_left = start + max_size + 1 - text.Length();
      const uint64_t extra = std::min<uint64_t>(text.Capacity(), room_left);
      text.Reserve(static_cast<uint32_t>(needed), static_cast<uint32_t>(extra), true);
    }
    text.Append(block, static_cast<int32_t>(count));
  }
  return 0;
}

}  // namespace tsr
