// A text file a script parses with FileIO.BeginParse: the lexer reads it through the engine file
// system, with its #include, #define and #ifdef, and the script walks its lines and words as
// ParseHandle.ParseLine does. The input is the file; after a NUL byte come the contents that
// every other name opens, so that included files are fuzzed too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "formats/lexer/c_parser.h"
#include "support/files/memory_file.h"
#include "system/io/file_system.h"
#include "system/log/log.h"

namespace {

// Script data files are small; larger inputs only repeat the same scanner paths.
constexpr size_t kMaxInputBytes = 64 * 1024;
constexpr const char* kMainName = "fuzz.txt";

// Opens the input's two parts by name; nothing else.
class InputFiles final : public tsr::FileSystem {
 public:
  std::unique_ptr<tsr::FileSystemFile> OpenById(uint32_t, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<tsr::FileSystemFile> OpenByName(const tsr::DynStringBase&, uint32_t,
                                                  uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<tsr::FileSystemFile> OpenByPath(const char* path, uint32_t mode,
                                                  uint32_t) override {
    if (path == nullptr || mode != tsr::kFileModeRead) return nullptr;
    const bool main = std::strcmp(path, kMainName) == 0;
    if (!main && !has_included) return nullptr;
    const std::string_view text = main ? main_text : included_text;
    return std::make_unique<tsr::test::MemoryFile>(std::vector<uint8_t>(text.begin(), text.end()));
  }
  bool ResolvePath(tsr::StringView, char*, uint32_t) override { return false; }

  std::string_view main_text;
  std::string_view included_text;
  bool has_included = false;
};

InputFiles& Files() {
  static InputFiles* files = new InputFiles;
  return *files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Parse errors are logged on nearly every input; printing them would slow the run down.
  tsr::SetLogMinimumLevel(tsr::FATAL + 1);
  tsr::SetFileSystem(&Files());
  // The process-wide word table is built once, as the engine builds it at start-up.
  tsr::CParser::RegisterScriptKeywords();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  InputFiles& files = Files();
  const size_t split = input.find('\0');
  files.main_text = input.substr(0, split);
  files.has_included = split != std::string_view::npos;
  files.included_text = files.has_included ? input.substr(split + 1) : std::string_view();

  tsr::CParser parser;
  if (parser.ParseFile(kMainName, true) == 0) {
    // ParseHandle.ParseLine over every line.
    const tsr::GenericArray<tsr::CParser::Word>& words = parser.words();
    size_t total = 0;
    for (uint32_t index = 0; index < parser.lines().Count(); ++index) {
      const tsr::CParser::Line* line = parser.SeekLine(index);
      if (line == nullptr) continue;
      for (uint32_t i = 0; i < line->word_count; ++i) {
        const uint32_t word = line->first_word + i;
        if (word < words.Count() && words[word].text != nullptr) {
          total += std::strlen(words[word].text);
        }
      }
    }
    (void)total;
  }
  files.main_text = files.included_text = std::string_view();
  return 0;
}
