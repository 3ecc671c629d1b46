// Reading a 50 MB CRLF text line by line: FileHandle.ReadLine (the script native, through the
// disk file system) against std::getline on a std::ifstream. Both hand each line over as a text:
// the native into a script string, getline into a std::string.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "scriptapi/files/file_handle.h"
#include "scriptapi/files/file_io_api.h"
#include "support/script/script_module.h"
#include "system/io/disk_file_system.h"

namespace tsr {
namespace {

// Compares two ways of reading the same generated CRLF text to its end, one line at a time. The
// text is written on the first call of Text(), and both benchmarks share it. The native side needs
// a file system with a root on the text's folder, a script module with the two classes linked, and
// hand-made variables for arguments and results; it then calls the natives directly through their
// code pointers. Every iteration opens the file anew, and both sides report their bytes and lines
// per pass in the same way.
constexpr uint32_t kTextBytes = 50u << 20;

// The text, in a scratch folder removed at exit: lines of 0 to 120 characters, some over 255.
class TextFile {
 public:
  TextFile() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    char folder[] = "/tmp/tsr_readline_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    path_ = folder_ + "/text.txt";
    std::ofstream out(path_, std::ios::binary);
    std::string line;
    uint32_t written = 0;
    for (uint32_t i = 0; written < kTextBytes; ++i) {
      const uint32_t length = i % 97 == 0 ? 300 + i % 50 : (i * 37) % 121;
      line.assign(length, static_cast<char>('a' + i % 26));
      line += "\r\n";
      out << line;
      written += static_cast<uint32_t>(line.size());
    }
  }
  ~TextFile() {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

const TextFile& Text() {
  static const TextFile* file = new TextFile;
  return *file;
}

void BM_FileHandleReadLine(benchmark::State& state) {
  DiskFileSystem files;
  files.AddRoot("profile", Text().folder());
  FileSystem* previous = SetFileSystem(&files);
  test::ScriptModule m;
  ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
  API::FileHandleClassRegistrator.Declare(args);
  Class* handle_type = m.module()->FindClass("FileHandle");
  handle_type->typeFlags &= ~TYPE_NATIVE;
  API::FileHandleClassRegistrator.Link(args);
  Class* io = m.AddClass("FileIO");
  API::FileIORegistrator.Link(args);

  Funct* open = io->functions[static_cast<uint32_t>(io->FindFunctionIndex("OpenFile"))];
  Funct* read_line =
      handle_type->functions[static_cast<uint32_t>(handle_type->FindFunctionIndex("ReadLine"))];
  Variable* path = m.module()->NewVariable(m.root()->stringType, 0, 1, true, "path");
  Variable* mode = m.module()->NewVariable(m.root()->intType, 0, 1, true, "mode");
  Variable* handle = m.module()->NewVariable(handle_type, VAR_STRONG, 1, true, "handle");
  Variable* line = m.module()->NewVariable(m.root()->stringType, 0, 1, true, "line");
  Variable* count = m.module()->NewVariable(m.root()->intType, 0, 1, true, "count");
  SetStringValue("$profile:text.txt", path, path, false);
  mode->value.i = 1;
  // The natives leave their return values in the variables set as result: the loop below takes the
  // opened handle from `handle` and the outcome of each ReadLine from `count`.
  read_line->result = count;
  open->result = handle;

  uint64_t lines = 0;
  for (auto _ : state) {
    void* open_values[] = {path, mode};
    Variable* open_params[] = {path, mode};
    ScriptArgs open_args{open_values, open_params};
    reinterpret_cast<ScriptNative>(open->code)(&open_args, open);
    auto* self = static_cast<Instance*>(handle->value.pointer);
    void* values[] = {line};
    Variable* params[] = {line};
    ScriptArgs line_args{values, params};
    const auto entry = reinterpret_cast<ScriptMethodNative>(read_line->code);
    for (;;) {
      entry(self, &line_args, read_line);
      // Only a negative count ends the pass; an empty line is still a line and must not stop the
      // loop.
      if (count->value.i < 0) break;
      ++lines;
    }
    benchmark::DoNotOptimize(line->value.text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextBytes);
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  // The variables are cleared while the module and `files` still exist, and before the previous
  // file system is put back.
  handle->ClearValue(handle);
  line->ClearValue(line);
  path->ClearValue(path);
  SetFileSystem(previous);
}
BENCHMARK(BM_FileHandleReadLine)->Unit(benchmark::kMillisecond);

void BM_StdGetline(benchmark::State& state) {
  uint64_t lines = 0;
  for (auto _ : state) {
    std::ifstream in(Text().path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // getline removes only the '\n', so "ab\r\n" arrives as "ab\r" and an empty line as "\r"
      // alone. The empty test guards back(), which needs at least one character.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++lines;
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextBytes);
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
