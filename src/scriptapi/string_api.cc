#include "scriptapi/string_api.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/containers/element_array.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_format.h"
#include "scriptapi/native_limit.h"
#include "system/strings/local_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

constexpr const char* kWrongParameter = "Wrong parameter value";

void RaiseWrongParameter() {
  CurrentScriptVM->Error(kWrongParameter, 1);
}

// ---- Arguments ----

// A text argument; null when the cell is missing or holds no text.
const char* TextArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  return cell != nullptr ? *static_cast<const char* const*>(cell) : nullptr;
}

// ---- Results ----

// Kept out of line: the common path, writing into the block, needs no 8 KB stack frame.
template <typename Fill>
[[gnu::noinline]] void TextResultWithoutBlock(Funct* funct, uint32_t capacity, Fill& fill,
                                              bool receives) {
  char buffer[StringNatives::kTextResultBlock];
  fill(buffer, capacity < sizeof(buffer) ? capacity : static_cast<uint32_t>(sizeof(buffer)));
  if (receives) SetStringValue(buffer, funct->result, funct->result, false);
}

// Produces a text result of at most capacity - 1 bytes. `fill` writes it into a buffer of
// `capacity` bytes: the function's result block when the result still points at it (a text
// assigned to the result since may have replaced the block), else a stack buffer whose text is
// then assigned by the string rules. `fill` runs in every case: it raises the errors.
template <typename Fill>
void TextResult(Funct* funct, uint32_t capacity, Fill fill) {
  Variable* result = funct->result;
  const bool receives =
      Variable::IsString(result) && !result->IsStaticArray() && !IsNullArg(result);
  if (receives && funct->result_block != nullptr && result->value.text == funct->result_block) {
    fill(funct->result_block, capacity);
    return;
  }
  TextResultWithoutBlock(funct, capacity, fill, receives);
}

// ---- Byte algorithms ----

constexpr bool IsTrimSpace(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The character classes and case changes of the C locale, whatever locale the process set.
constexpr bool IsCDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsCSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr char CLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char CUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// First occurrence of the needle in the text from `from` to its end, or null; an empty needle
// is found at once. Every search here runs to the end of its text, so the C library's strstr
// (vectorised, linear) serves without the lengths.
const char* FindInText(const char* from, const char* needle) {
  return std::strstr(from, needle != nullptr ? needle : "");
}

// Offset of the last (overlapping) occurrence, or -1. Searching back from the end gives the
// offset a forward walk over every occurrence would end on.
int64_t FindLastBytes(const char* text, size_t length, const char* needle, size_t needle_length) {
  if (needle_length > length) return -1;
  size_t span = length - needle_length + 1;  // candidate starts are [0, span)
  while (span > 0) {
    const void* hit = memrchr(text, static_cast<unsigned char>(needle[0]), span);
    if (hit == nullptr) return -1;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
    if (std::memcmp(text + at + 1, needle + 1, needle_length - 1) == 0) {
      return static_cast<int64_t>(at);
    }
    span = at;
  }
  return -1;
}

// A receiver that may be changed in place: a string cell with storage, not a constant's
// record and not a null marker.
bool IsWritableReceiver(const ScriptArgs* args) {
  const Variable* param = args->GetParam(0);
  const void* cell = args->values[0];
  if (cell == nullptr || IsNullArg(cell)) return false;
  return param == nullptr || (param->flags & (VAR_READONLY | VAR_NO_STORAGE)) == 0;
}

// Pooled constants are shared by every use of the literal: the receiver gets a VM block of its
// own before its bytes change.
char* OwnReceiverText(const ScriptArgs* args) {
  char*& text = CellText(args->values[0]);
  if (text == nullptr) return nullptr;
  ScriptContext* vm = CurrentScriptVM;
  if (vm->FindOwningStringPool(text) != nullptr) {
    text = vm->AllocBlock(StrLen(text) + 1, text);
  }
  return text;
}

template <char (*Change)(char)>
void ChangeCase(ScriptArgs* args, Funct* funct) {
  if (!IsWritableReceiver(args)) {
    SetIntResult(funct->result, 0);
    return;
  }
  const char* current = TextArg(args, 0);
  if (current == nullptr || current[0] == '\0') {
    SetIntResult(funct->result, 0);
    return;
  }
  char* text = OwnReceiverText(args);
  size_t length = 0;
  for (; text[length] != '\0'; ++length) text[length] = Change(text[length]);
  SetIntResult(funct->result, static_cast<int32_t>(length));
}

// The receiver's byte at a script index, or -1 after raising for a bad index or a null text.
int32_t ByteAt(const ScriptArgs* args) {
  const char* text = TextArg(args, 0);
  const int32_t index = GetIntArg(args, 1);
  if (index < 0 || text == nullptr || static_cast<uint32_t>(index) >= StrLen(text)) {
    RaiseWrongParameter();
    return -1;
  }
  return static_cast<unsigned char>(text[index]);
}

// Writes the count of parsed characters into the out argument when it is an int with storage.
void WriteParsed(const ScriptArgs* args, uint32_t index, int32_t parsed) {
  const Variable* param = args->GetParam(index);
  void* cell = args->values[index];
  if (param == nullptr || cell == nullptr || IsNullArg(cell) ||
      (param->flags & VAR_NO_STORAGE) != 0 || TypeWordKind(param->typeWord) != KIND_INT ||
      param->IsStaticArray()) {
    return;
  }
  std::memcpy(cell, &parsed, sizeof(parsed));
}

// The start of a number to parse, or null after raising for a bad offset or a null text.
const char* NumberStart(const ScriptArgs* args) {
  const char* text = TextArg(args, 0);
  const int32_t offset = GetIntArg(args, 2);
  if (offset < 0 || text == nullptr || static_cast<uint32_t>(offset) >= StrLen(text)) {
    RaiseWrongParameter();
    return nullptr;
  }
  return text + offset;
}

// Fills the output array piece by piece. The array's former texts are not freed up front: a
// slot that still holds a VM block large enough takes the next piece in that block, so
// splitting into the same array again allocates nothing for pieces that fit. Slots left over
// are released when the split ends.
class PieceWriter {
 public:
  explicit PieceWriter(GenericArray<ScriptString>& output)
      : output_(output), old_count_(output.Count()) {}
  ~PieceWriter() {
    for (uint32_t i = written_; i < old_count_; ++i) ScriptStrings::Release(&output_[i]);
    while (output_.Count() > written_) output_.PopBack();
  }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  void Add(const char* piece, size_t length) {
    if (written_ < old_count_) {
      // The string rules take a terminated text; short pieces stay in the inline block. The
      // copy is never a pooled constant, so it is copied without asking the pools.
      scratch_.Assign(piece, static_cast<uint32_t>(length));
      CurrentScriptVM->AssignStringValue(scratch_.c_str(), &output_[written_++].text, true);
      return;
    }
    ScriptString cell;
    if (length == 0) {
      ScriptStrings::Empty(&cell);
    } else {
      cell.text = CurrentScriptVM->AllocBlock(static_cast<uint32_t>(length) + 1, nullptr);
      std::memcpy(cell.text, piece, length);
      cell.text[length] = '\0';
    }
    ScriptStringArray::InsertAt(output_, UINT32_MAX, &cell);
    ++written_;
  }

 private:
  GenericArray<ScriptString>& output_;
  const uint32_t old_count_;
  uint32_t written_ = 0;
  LocalString<64> scratch_;
};

}  // namespace

namespace StringNatives {

void ToAscii(ScriptArgs* args, Funct* funct) {
  const int32_t byte = ByteAt(args);
  SetIntResult(funct->result, byte < 0 ? 0 : static_cast<int8_t>(byte));
}

void IsDigitAt(ScriptArgs* args, Funct* funct) {
  const int32_t byte = ByteAt(args);
  SetIntResult(funct->result, byte >= 0 && IsCDigit(static_cast<unsigned char>(byte)) ? 1 : 0);
}

void IsSpaceAt(ScriptArgs* args, Funct* funct) {
  const int32_t byte = ByteAt(args);
  SetIntResult(funct->result, byte >= 0 && IsCSpace(static_cast<unsigned char>(byte)) ? 1 : 0);
}

void ToInt(ScriptArgs* args, Funct* funct) {
  const char* start = NumberStart(args);
  if (start == nullptr) return;
  char* end = nullptr;
  errno = 0;
  const long value = strtol_l(start, &end, 10, CLocale());
  // long is 64 bits here: a value beyond int is a range error as well.
  const bool ok = errno == 0 && end != start && value >= INT32_MIN && value <= INT32_MAX;
  if (!ok) errno = 0;
  SetIntResult(funct->result, ok ? static_cast<int32_t>(value) : GetIntArg(args, 1));
  WriteParsed(args, 3, ok ? static_cast<int32_t>(end - start) : 0);
}

void ToFloat(ScriptArgs* args, Funct* funct) {
  const char* start = NumberStart(args);
  if (start == nullptr) return;
  char* end = nullptr;
  errno = 0;
  const float value = strtof_l(start, &end, CLocale());
  const bool ok = errno == 0 && end != start;
  if (!ok) errno = 0;
  SetFloatResult(funct->result, ok ? value : GetFloatArg(args, 1));
  WriteParsed(args, 3, ok ? static_cast<int32_t>(end - start) : 0);
}

void ToVector(ScriptArgs* args, Funct* funct) {
  float v[3] = {0, 0, 0};
  if (const char* text = TextArg(args, 0)) {
    const locale_t previous = uselocale(CLocale());
    if (std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]) < 3) v[0] = v[1] = v[2] = 0;
    uselocale(previous);
  }
  SetVectorResult(funct->result, v);
}

void Substring(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const int32_t start = GetIntArg(args, 1);
  const int32_t length = GetIntArg(args, 2);
  TextResult(funct, kTextResultBlock, [&](char* out, uint32_t capacity) {
    out[0] = '\0';
    const uint64_t end = uint64_t{static_cast<uint32_t>(start)} + static_cast<uint32_t>(length);
    if (start < 0 || end > StrLen(text) || length < 0) {
      RaiseWrongParameter();
      return;
    }
    const uint32_t count =
        static_cast<uint32_t>(length) < capacity - 1 ? static_cast<uint32_t>(length) : capacity - 1;
    if (count > 0) std::memcpy(out, text + start, count);
    out[count] = '\0';
  });
}

void Trim(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  TextResult(funct, kTextResultBlock, [&](char* out, uint32_t capacity) {
    const char* from = text != nullptr ? text : "";
    while (IsTrimSpace(*from)) ++from;
    // The text after the leading whitespace, cut to the buffer, less its trailing whitespace.
    uint32_t kept = static_cast<uint32_t>(strnlen(from, capacity - 1));
    while (kept > 0 && IsTrimSpace(from[kept - 1])) --kept;
    std::memcpy(out, from, kept);
    out[kept] = '\0';
  });
}

void Format(ScriptArgs* args, Funct* funct) {
  TextResult(funct, kTextResultBlock, [&](char* out, uint32_t capacity) {
    out[0] = '\0';
    FormatScriptString(args, funct->paramCount, out, capacity);
  });
}

void TrimInPlace(ScriptArgs* args, Funct* funct) {
  if (!IsWritableReceiver(args) || TextArg(args, 0) == nullptr) {
    SetIntResult(funct->result, 0);
    return;
  }
  char* text = OwnReceiverText(args);
  const uint32_t length = StrLen(text);
  uint32_t lead = 0;
  while (lead < length && IsTrimSpace(text[lead])) ++lead;
  uint32_t end = length;
  while (end > lead && IsTrimSpace(text[end - 1])) --end;
  const uint32_t kept = end - lead;
  if (lead > 0) std::memmove(text, text + lead, kept);
  if (kept != length) text[kept] = '\0';
  SetIntResult(funct->result, static_cast<int32_t>(kept));
}

void Length(ScriptArgs* args, Funct* funct) {
  SetIntResult(funct->result, static_cast<int32_t>(StrLen(TextArg(args, 0))));
}

void IsEmpty(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  SetIntResult(funct->result, text == nullptr || text[0] == '\0' ? 1 : 0);
}

void Hash(ScriptArgs* args, Funct* funct) {
  uint32_t h = 0;
  if (const char* text = TextArg(args, 0)) {
    for (; *text != '\0'; ++text) {
      h = h * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*text)));
    }
  }
  SetIntResult(funct->result, static_cast<int32_t>(h));
}

void IndexOf(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  if (text == nullptr) {
    SetIntResult(funct->result, -1);
    return;
  }
  const char* sample = TextArg(args, 1);
  const char* hit = FindInText(text, sample);
  SetIntResult(funct->result, hit != nullptr ? static_cast<int32_t>(hit - text) : -1);
}

void LastIndexOf(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  if (text == nullptr) {
    SetIntResult(funct->result, -1);
    return;
  }
  const char* sample = TextArg(args, 1);
  const uint32_t length = StrLen(text);
  const uint32_t sample_length = StrLen(sample);
  // Every offset matches an empty sample; the last one is the end of the text.
  if (sample_length == 0) {
    SetIntResult(funct->result, static_cast<int32_t>(length));
    return;
  }
  SetIntResult(funct->result,
               static_cast<int32_t>(FindLastBytes(text, length, sample, sample_length)));
}

void IndexOfFrom(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const uint32_t start = static_cast<uint32_t>(GetIntArg(args, 1));
  const char* sample = TextArg(args, 2);
  const uint32_t length = StrLen(text);
  const uint32_t sample_length = StrLen(sample);
  // In 64 bits: a negative start is a huge one and never wraps back into the text.
  if (text == nullptr || uint64_t{start} + sample_length > length) {
    SetIntResult(funct->result, -1);
    return;
  }
  const char* hit = FindInText(text + start, sample);
  SetIntResult(funct->result, hit != nullptr ? static_cast<int32_t>(hit - text) : -1);
}

void Contains(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const char* sample = TextArg(args, 1);
  const bool found = text != nullptr && FindInText(text, sample) != nullptr;
  SetIntResult(funct->result, found ? 1 : 0);
}

void ContainsAt(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const char* sample = TextArg(args, 1);
  const int32_t pos = GetIntArg(args, 2);
  const uint32_t length = StrLen(text);
  if (pos < 0 || text == nullptr || static_cast<uint32_t>(pos) >= length) {
    RaiseWrongParameter();
    SetIntResult(funct->result, 0);
    return;
  }
  const uint32_t sample_length = StrLen(sample);
  const bool found = sample_length <= length - static_cast<uint32_t>(pos) &&
                     std::memcmp(text + pos, sample, sample_length) == 0;
  SetIntResult(funct->result, found ? 1 : 0);
}

void StartsWith(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const char* sample = TextArg(args, 1);
  const uint32_t sample_length = StrLen(sample);
  const bool found = sample_length <= StrLen(text) && std::memcmp(text, sample, sample_length) == 0;
  SetIntResult(funct->result, found ? 1 : 0);
}

void EndsWith(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const char* sample = TextArg(args, 1);
  const uint32_t length = StrLen(text);
  const uint32_t sample_length = StrLen(sample);
  const bool found = sample_length <= length &&
                     std::memcmp(text + (length - sample_length), sample, sample_length) == 0;
  SetIntResult(funct->result, found ? 1 : 0);
}

void Compare(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const char* other = TextArg(args, 1);
  int32_t order = 0;
  if (text == other) {
    order = 0;
  } else if (text == nullptr) {
    order = -1;
  } else if (other == nullptr) {
    order = 1;
  } else {
    order = GetIntArg(args, 2) != 0 ? StrCmp(text, other) : StrICmp(text, other);
  }
  SetIntResult(funct->result, order);
}

void Replace(ScriptArgs* args, Funct* funct) {
  SetIntResult(funct->result, 0);
  if (!IsWritableReceiver(args)) return;
  const char* text = TextArg(args, 0);
  const char* sample = TextArg(args, 1);
  const char* replacement = TextArg(args, 2);
  const size_t sample_length = StrLen(sample);
  if (text == nullptr || sample_length == 0) return;

  const size_t length = StrLen(text);
  const size_t replacement_length = StrLen(replacement);
  const char* const end = text + length;
  // Counted first: the length the text would grow to is known before anything is built.
  uint32_t count = 0;
  for (const char* hit = FindInText(text, sample); hit != nullptr;
       hit = FindInText(hit + sample_length, sample)) {
    ++count;
  }
  if (count == 0) return;  // the text stays as it is
  const uint64_t result_length =
      length - uint64_t{count} * sample_length + uint64_t{count} * replacement_length;
  if (result_length > kMaxReplacedTextLength) {
    return RaiseNativeLimit("string.Replace", "text length", static_cast<int64_t>(result_length),
                            kMaxReplacedTextLength);
  }
  // The whole result is built: nothing is cut below the cap.
  std::string result;
  result.reserve(static_cast<size_t>(result_length));
  const char* from = text;
  while (const char* hit = FindInText(from, sample)) {
    result.append(from, static_cast<size_t>(hit - from));
    result.append(replacement != nullptr ? replacement : "", replacement_length);
    from = hit + sample_length;
  }
  result.append(from, static_cast<size_t>(end - from));

  const Variable* param = args->GetParam(0);
  if (param == nullptr || (Variable::IsString(param) && !param->IsStaticArray())) {
    if (param != nullptr) {
      SetStringValue(result.c_str(), param, args->values[0], false);
    } else {
      CurrentScriptVM->AssignStringValue(result.c_str(), args->values[0], false);
    }
  }
  SetIntResult(funct->result, static_cast<int32_t>(count));
}

void ToLower(ScriptArgs* args, Funct* funct) {
  ChangeCase<CLower>(args, funct);
}

void ToUpper(ScriptArgs* args, Funct* funct) {
  ChangeCase<CUpper>(args, funct);
}

void Split(ScriptArgs* args, Funct* /*funct*/) {
  ScriptContainerInstance* array = GetScriptArrayArg(args, 2, ElementForm::kString);
  GenericArray<ScriptString>* output =
      array != nullptr ? &array->Elements<ScriptString>() : nullptr;
  if (output == nullptr) return;
  PieceWriter pieces(*output);
  const char* text = TextArg(args, 0) != nullptr ? TextArg(args, 0) : "";
  const char* delimiter = TextArg(args, 1);
  const size_t length = StrLen(text);
  const size_t delimiter_length = StrLen(delimiter);
  if (delimiter_length == 0) {
    pieces.Add(text, length);
    return;
  }
  const bool remove_empty = GetIntArg(args, 3) != 0;
  const char* const end = text + length;
  const char* from = text;
  while (const char* hit = FindInText(from, delimiter)) {
    if (hit != from || !remove_empty) pieces.Add(from, static_cast<size_t>(hit - from));
    from = hit + delimiter_length;
  }
  if (from != end || !remove_empty) pieces.Add(from, static_cast<size_t>(end - from));
}

void ToString(ScriptArgs* args, Funct* funct) {
  const Variable* param = args->GetParam(0);
  const void* cell = args->values[0];
  const bool with_type = GetIntArg(args, 1) != 0;
  const bool with_name = GetIntArg(args, 2) != 0;
  const bool quote_strings = GetIntArg(args, 3) != 0;
  TextResult(funct, kTextResultBlock, [&](char* out, uint32_t capacity) {
    out[0] = '\0';
    if (param == nullptr) return;
    Variable copy;
    CopyValueWithType(&copy, param, cell);
    FormatVariableValue(&copy, out, capacity, with_type, with_name, quote_strings, -1);
  });
}

void Get(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  const int32_t index = GetIntArg(args, 1);
  TextResult(funct, kGetResultBlock, [&](char* out, uint32_t /*capacity*/) {
    out[0] = '\0';
    if (text == nullptr || text[0] == '\0') return;
    if (index < 0 || static_cast<uint32_t>(index) >= StrLen(text)) {
      RaiseWrongParameter();
      return;
    }
    out[0] = text[index];
    out[1] = '\0';
  });
}

void ToType(ScriptArgs* args, Funct* funct) {
  const char* text = TextArg(args, 0);
  VarType* type =
      text != nullptr ? CurrentScriptVM->LookupType(text, kLookupChildren).type : nullptr;
  if (CanReceiveScalar(funct->result, KIND_TYPENAME)) funct->result->value.pointer = type;
}

}  // namespace StringNatives

namespace API {

StringAPI::StringAPI() : APIRegistrator("string") {}

void StringAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"ToAscii", StringNatives::ToAscii},
      {"ToFloat", StringNatives::ToFloat},
      {"ToInt", StringNatives::ToInt},
      {"ToVector", StringNatives::ToVector},
      {"Substring", StringNatives::Substring},
      {"Trim", StringNatives::Trim},
      {"Format", StringNatives::Format},
      {"TrimInPlace", StringNatives::TrimInPlace},
      {"Length", StringNatives::Length},
      {"IsEmpty", StringNatives::IsEmpty},
      {"Hash", StringNatives::Hash},
      {"IndexOf", StringNatives::IndexOf},
      {"LastIndexOf", StringNatives::LastIndexOf},
      {"IndexOfFrom", StringNatives::IndexOfFrom},
      {"Contains", StringNatives::Contains},
      {"ContainsAt", StringNatives::ContainsAt},
      {"StartsWith", StringNatives::StartsWith},
      {"EndsWith", StringNatives::EndsWith},
      {"Compare", StringNatives::Compare},
      {"Replace", StringNatives::Replace},
      {"ToLower", StringNatives::ToLower},
      {"ToUpper", StringNatives::ToUpper},
      {"Split", StringNatives::Split},
      {"ToString", StringNatives::ToString},
      {"Get", StringNatives::Get},
      {"IsDigitAt", StringNatives::IsDigitAt},
      {"IsSpaceAt", StringNatives::IsSpaceAt},
      {"ToType", StringNatives::ToType},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
  using StringNatives::kGetResultBlock;
  using StringNatives::kTextResultBlock;
  context->AttachMethodData(type, "Substring", kTextResultBlock);
  context->AttachMethodData(type, "Trim", kTextResultBlock);
  context->AttachMethodData(type, "Format", kTextResultBlock);
  context->AttachMethodData(type, "ToString", kTextResultBlock);
  context->AttachMethodData(type, "Get", kGetResultBlock);
}

StringAPI StringAPIRegistrator;

}  // namespace API

}  // namespace tsr
