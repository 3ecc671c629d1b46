/*
 * Gives scripts access to parsed text files through numeric handles, which are the parsers'
 * addresses. A parser enters the shared set through AdoptParser, ParseLine copies the words of one
 * line into a script array, and EndParse takes the parser out and deletes it. Both natives accept
 * a handle only while its address is in that set.
 */
#include "scriptapi/files/parse_handle.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "formats/lexer/c_parser.h"
#include "script/containers/element_array.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::API {
namespace {

// The parsers scripts own. Natives run under the VM lock, which guards this set too.
std::unordered_set<CParser*>& LiveParsers() {
  // Allocated once and never deleted, so the set has no destructor run at exit and stays usable
  // during static teardown.
  static auto* parsers = new std::unordered_set<CParser*>;
  return *parsers;
}

}  // namespace

// From here on the set stands for ownership: the caller must give up its own, as BeginParse does
// with release(), or EndParse would delete the parser a second time.
void AdoptParser(CParser* parser) {
  if (parser != nullptr) LiveParsers().insert(parser);
}

CParser* LiveParserArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  if (IsNullArg(cell)) return nullptr;
  // The handle is copied out as 64 raw bits, which asks nothing of the cell's alignment or type.
  uint64_t bits = 0;
  std::memcpy(&bits, cell, sizeof(bits));
  auto* parser = reinterpret_cast<CParser*>(static_cast<uintptr_t>(bits));
  // The address is only looked up here, not followed. Null is never inserted, so the 0 that a
  // failed BeginParse hands out gives null.
  return LiveParsers().contains(parser) ? parser : nullptr;
}

uint32_t LiveParserCount() {
  return static_cast<uint32_t>(LiveParsers().size());
}

namespace ParseHandleNatives {

void ParseLine(ScriptArgs* args, Funct* funct) {
  // Set first, so every early return answers 0 and leaves the array as it was.
  SetIntResult(funct->result, 0);
  CParser* parser = LiveParserArg(args, 0);
  ScriptContainerInstance* array = GetScriptArrayArg(args, 2, ElementForm::kString);
  const int32_t index = GetIntArg(args, 1);
  if (parser == nullptr || array == nullptr || index < 0 ||
      static_cast<uint32_t>(index) >= parser->lines().Count()) {
    return;
  }
  const CParser::Line* line = parser->SeekLine(static_cast<uint32_t>(index));
  if (line == nullptr) return;
  GenericArray<ScriptString>& texts = array->Elements<ScriptString>();
  const uint32_t count = line->word_count;
  // The array takes the line's exact word count before the loop, so texts[i] exists for each i.
  ResizeScriptStrings(texts, count);
  const GenericArray<CParser::Word>& words = parser->words();
  for (uint32_t i = 0; i < count; ++i) {
    // Words of all lines share one list: first_word 5 with word_count 3 reads words 5, 6 and 7.
    const uint32_t word = line->first_word + i;
    ScriptStrings::Assign(&texts[i], word < words.Count() ? words[word].text : nullptr);
  }
  SetIntResult(funct->result, static_cast<int32_t>(count));
}

void EndParse(ScriptArgs* args, Funct* /*funct*/) {
  CParser* parser = LiveParserArg(args, 0);
  if (parser == nullptr) return;
  // Once erased, the handle is refused, so a second EndParse with it returns early instead of
  // deleting again.
  LiveParsers().erase(parser);
  delete parser;
}

}  // namespace ParseHandleNatives

ParseHandleAPI::ParseHandleAPI() : APIRegistrator("ParseHandle") {}

void ParseHandleAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "ParseLine",
                                reinterpret_cast<void*>(ParseHandleNatives::ParseLine), 0, true);
  context->RegisterNativeMethod(type, "EndParse",
                                reinterpret_cast<void*>(ParseHandleNatives::EndParse), 0, true);
}

ParseHandleAPI ParseHandleRegistrator;

}  // namespace tsr::API
