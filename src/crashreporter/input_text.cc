#include "crashreporter/input_text.h"

#include <cstdint>
#include <string>

#include "platform/arguments.h"
#include "platform/file_reader.h"

namespace tsr {
namespace {

constexpr uint32_t kReadBlockSize = 1024;

struct InputSource {
  bool standardInput = false;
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
        source.standardInput = true;
      } else {
        source.path = argument;
      }
    }
    after_input_flag = argument == "--input";
  }
  return source;
}

}  // namespace

int ReadInputText(DynStringBase& text) {
  const InputSource source = FindInputSource();
  platform::FileReader reader;
  if (source.standardInput) {
    reader.OpenStandardInput();
  } else if (!reader.Open(source.path)) {
    return 1;
  }
  char block[kReadBlockSize];
  long count;
  while ((count = reader.Read(block, sizeof(block))) > 0) {
    // Doubling keeps a large input linear; appending alone would grow by a block.
    const uint64_t needed = uint64_t{text.Length()} + static_cast<uint64_t>(count) + 1;
    if (needed > text.Capacity() && needed <= UINT32_MAX / 2) {
      text.Reserve(static_cast<uint32_t>(needed), text.Capacity(), true);
    }
    text.Append(block, static_cast<int32_t>(count));
  }
  return 0;
}

}  // namespace tsr
