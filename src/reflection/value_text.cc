/*
 * Converts variable values to text and back, singly or as comma-separated arrays, and prepares the
 * default values of declarations. Writers and parsers both switch on VariableType, so a type's two
 * directions have to be changed together. ParseVariableDefault ties the parts together: it
 * releases the old default, parses the default text into a new block and then lets an option name
 * replace the parsed number. Texts stored in a declaration come from KeepText, which shares one
 * locked set across the program and never frees them.
 */
#include "reflection/value_text.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "reflection/resource_name.h"
#include "reflection/float_text.h"
#include "system/strings/dyn_string.h"
#include "system/containers/generic_array.h"
#include "system/strings/vector_text.h"
#include "system/memory/small_block_allocator.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// One vector or colour: N floats, laid out as the value blocks hold them.
template <int N>
struct Components {
  float v[N];
};

template <int N>
void AppendComponents(DynStringBase& out, const float* v, uint8_t decimals) {
  for (int i = 0; i < N; ++i) {
    if (i > 0) out.AppendChar(' ');
    FormatFloatText(out, v[i], decimals);
  }
}

void AppendSignedDecimal(DynStringBase& out, int32_t value) {
  // Room for the longest value, "-2147483648" with 11 characters. std::to_chars writes no NUL, so
  // the length is passed on.
  char buffer[12];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.Append(buffer, static_cast<int32_t>(result.ptr - buffer));
}

template <typename T, typename AppendElement>
void AppendJoined(DynStringBase& out, const void* array, AppendElement append) {
  // Puts a comma between elements and none at the end, the form TextPieces splits again. An empty
  // array adds nothing.
  const auto& items = *static_cast<const GenericArray<T>*>(array);
  for (uint32_t i = 0; i < items.Count(); ++i) {
    if (i > 0) out.AppendChar(',');
    append(items[i]);
  }
}

template <int N>
void AppendVectorArray(DynStringBase& out, const void* array, uint8_t decimals) {
  AppendJoined<Components<N>>(
      out, array, [&](const Components<N>& item) { AppendComponents<N>(out, item.v, decimals); });
}

// Exact match: "TRUE", " 1", "2" and null all count as false.
bool IsTrueText(const char* text) {
  return text && (std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0);
}

void ParseResourceNameText(ResourceName& out, const char* text) {
  // Leaves the name as the caller constructed it.
  if (!text || !*text) return;
  // No engine name table exists here: a name made from an id is always new.
  uint64_t guid = 0;
  const char* path = ParseResourceGuid(&guid, text);
  if (path) {
    ResourceNameCreate(out, guid, DynStringBase(path), -1);
  } else {
    ResourceNameCreate(out, 0, DynStringBase(text), -1);
  }
}

// The comma-separated pieces of a text, trimmed, each NUL-terminated inside
// one copy of the text.
class TextPieces {
 public:
  // Splits "a, b,,c," into "a", "b", "" and "c": an empty piece in the middle is kept, but a comma
  // at the very end adds none. Null or empty text gives no pieces at all.
  explicit TextPieces(const char* text) : copy_(text ? text : "") {
    if (copy_.empty()) return;
    char* piece = copy_.data();
    for (;;) {
      char* comma = std::strchr(piece, ',');
      // The comma has to become a NUL before Trim runs, because Trim finds the end of the piece
      // with strlen.
      if (comma) *comma = '\0';
      pieces_.Push(Trim(piece));
      if (!comma || comma[1] == '\0') break;
      piece = comma + 1;
    }
  }

  uint32_t Count() const { return pieces_.Count(); }
  const char* operator[](uint32_t i) const { return pieces_[i]; }

 private:
  static char* Trim(char* piece) {
    while (IsTextSpace(*piece)) ++piece;
    // The end is searched only down to the start, so a piece of nothing but spaces becomes an
    // empty string.
    char* end = piece + std::strlen(piece);
    while (end > piece && IsTextSpace(end[-1])) --end;
    *end = '\0';
    return piece;
  }

  // pieces_ points into this buffer, so it must not be changed once the constructor is done, and
  // the pieces are valid only while this object lives.
  std::string copy_;
  GenericArray<const char*> pieces_;
};

template <int N>
void ParseVectorPieces(const TextPieces& pieces, void* array) {
  // Indexed by N; the first two entries only fill the places below 2.
  static constexpr const char* kFormats[] = {"", "", "%f %f", "%f %f %f", "%f %f %f %f"};
  auto& items = *static_cast<GenericArray<Components<N>>*>(array);
  items.Clear();
  for (uint32_t i = 0; i < pieces.Count(); ++i) {
    // Blank pieces add no element: "1 2,,3 4" gives two vectors.
    if (!*pieces[i]) continue;
    // Zeroed first because sscanf stops at the first number it cannot read: "1 2" read as three
    // components gives 1 2 0.
    Components<N> value{};
    if constexpr (N == 2) {
      std::sscanf(pieces[i], kFormats[N], &value.v[0], &value.v[1]);
    } else if constexpr (N == 3) {
      std::sscanf(pieces[i], kFormats[N], &value.v[0], &value.v[1], &value.v[2]);
    } else {
      std::sscanf(pieces[i], kFormats[N], &value.v[0], &value.v[1], &value.v[2], &value.v[3]);
    }
    items.Push(value);
  }
}

// Parsed as a double and then narrowed. Text that ParseDouble refuses gives 0.
float ParseFloatOrZero(const char* text) {
  double value = 0;
  return ParseDouble(&value, text) ? static_cast<float>(value) : 0.0f;
}

// A declaration text that lives as long as the program. There is no name pool
// in this system, so texts built at run time are kept here, once each.
const char* KeepText(const char* text) {
  // Both objects are allocated and never deleted, so kept texts stay valid even while other static
  // objects are being destroyed at exit.
  static std::mutex* const lock = new std::mutex;
  static auto* const texts = new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  // A text already in the set is reused. Elements of an unordered_set do not move when it grows,
  // so pointers handed out earlier remain good.
  return InternName(texts->emplace(text).first->c_str());
}

// After the default value is parsed: a default naming an option becomes the
// option's value, and the default text that value's number.
void ApplyDefaultOption(VariableDecl& decl) {
  // Example: an integer with default text "High" and an option High = 3 was first parsed as 0,
  // since the text is no number. Here the value becomes 3 and the text "3". A text that names no
  // option leaves both as they are.
  if (decl.options.IsEmpty() || !decl.default_text || !*decl.default_text) return;
  if (decl.type != VariableType::kScalar && decl.type != VariableType::kInteger) return;
  int32_t option_value = 0;
  if (!decl.FindEnumValueByName(decl.default_text, &option_value)) return;
  if (decl.type == VariableType::kInteger) {
    *static_cast<int32_t*>(decl.default_value) = option_value;
    IntToString(&decl.default_text, option_value);
    return;
  }
  const float value = static_cast<float>(option_value);
  *static_cast<float*>(decl.default_value) = value;
  char buffer[kFloatTextCapacity + 1];
  const uint32_t length = std::min(WriteFloatText(buffer, value, decl.decimals), 63u);
  // WriteFloatText does not terminate its output, while KeepText takes a C string.
  buffer[length] = '\0';
  decl.default_text = KeepText(buffer);
}

}  // namespace

// Numbers and vectors are appended to `out`, so the caller should pass an empty string; option
// names, booleans and strings replace its content. `no_options` forces the number even where an
// option has that value.
bool ValueToText(const void* value, const VariableDecl& decl, DynStringBase& out, bool no_options) {
  const uint8_t decimals = decl.decimals;
  switch (decl.type) {
    case VariableType::kScalar: {
      const float scalar = *static_cast<const float*>(value);
      const char* name = no_options ? nullptr : decl.FindEnumNameByFloat(scalar);
      if (name) {
        out.Assign(name);
      } else {
        FormatFloatText(out, scalar, decimals);
      }
      return true;
    }
    case VariableType::kVector2:
      AppendComponents<2>(out, static_cast<const float*>(value), decimals);
      return true;
    case VariableType::kVector3:
      AppendComponents<3>(out, static_cast<const float*>(value), decimals);
      return true;
    case VariableType::kVector4:
    case VariableType::kColor:
      AppendComponents<4>(out, static_cast<const float*>(value), decimals);
      return true;
    case VariableType::kInteger: {
      const int32_t integer = *static_cast<const int32_t*>(value);
      const char* name = no_options ? nullptr : decl.FindEnumNameByInt(integer);
      if (name) {
        out.Assign(name);
      } else {
        AppendSignedDecimal(out, integer);
      }
      return true;
    }
    case VariableType::kBoolean:
      out.Assign(*static_cast<const uint8_t*>(value) != 0 ? "1" : "0");
      return true;
    case VariableType::kString:
      out = *static_cast<const DynStringBase*>(value);  // shares the text
      return true;
    case VariableType::kFlags:
      // Flags are written as a signed number: 0x80000000 becomes "-2147483648". ParseIntOr reads
      // that back and the cast restores the same bits, whereas "2147483648" would be out of its
      // range.
      AppendSignedDecimal(out, static_cast<int32_t>(*static_cast<const uint32_t*>(value)));
      return true;
    case VariableType::kResourceName:
      AppendResourceNameText(out, *static_cast<const ResourceName*>(value));
      return true;
    default:
      // Matrices, pointers, arrays and the other types not listed have no text here: `out` is
      // emptied and false tells the caller so.
      out.Release();
      return false;
  }
}

// Appends the elements to `out`. The element types handled are the same as in HasArrayTextForm;
// for others the result is false and `out` is untouched.
bool ArrayValueToText(const void* array, const VariableDecl& decl, DynStringBase& out) {
  const uint8_t decimals = decl.decimals;
  switch (ElementType(decl.type)) {
    case VariableType::kScalar:
      AppendJoined<float>(out, array, [&](float item) { FormatFloatText(out, item, decimals); });
      return true;
    case VariableType::kVector2:
      AppendVectorArray<2>(out, array, decimals);
      return true;
    case VariableType::kVector3:
      AppendVectorArray<3>(out, array, decimals);
      return true;
    case VariableType::kVector4:
      AppendVectorArray<4>(out, array, decimals);
      return true;
    case VariableType::kInteger:
      AppendJoined<int32_t>(out, array, [&](int32_t item) { AppendSignedDecimal(out, item); });
      return true;
    case VariableType::kString:
      AppendJoined<DynStringBase>(out, array,
                                  [&](const DynStringBase& item) { out.Append(item.view()); });
      return true;
    case VariableType::kResourceName:
      AppendJoined<ResourceName>(
          out, array, [&](const ResourceName& item) { AppendResourceNameText(out, item); });
      return true;
    default:
      return false;
  }
}

// `block` is raw memory large enough for `type`. Strings and resource names are constructed in
// place, so a value already living there must be destroyed first. A null block, as from a failed
// allocation, is passed through as null.
void* ParseValueFromText(void* block, VariableType type, const char* text) {
  if (!block) return nullptr;
  // Numbers, vectors and booleans are written whole by their parsers; the
  // other types start from their initial value.
  switch (type) {
    case VariableType::kScalar:
      *static_cast<float*>(block) = ParseFloatOrZero(text);
      return block;
    case VariableType::kVector2:
      ParseFloats2(static_cast<float*>(block), text);
      return block;
    case VariableType::kVector3:
      ParseFloats3(static_cast<float*>(block), text);
      return block;
    case VariableType::kVector4:
    case VariableType::kColor:
      ParseFloats4(static_cast<float*>(block), text);
      return block;
    // Missing, malformed or out-of-range text gives 0, for flags as well.
    case VariableType::kInteger:
      *static_cast<int32_t*>(block) = ParseIntOr(text, 0);
      return block;
    case VariableType::kFlags:
      *static_cast<uint32_t*>(block) = static_cast<uint32_t>(ParseIntOr(text, 0));
      return block;
    case VariableType::kBoolean:
      *static_cast<bool*>(block) = IsTrueText(text);
      return block;
    case VariableType::kString:
      return ::new (block) DynStringBase(text);
    case VariableType::kResourceName:
      ParseResourceNameText(*::new (block) ResourceName(), text);
      return block;
    default:
      // MATRIX is the identity, arrays are empty, the rest null; types
      // without storage give null.
      return InitVariableValue(block, type);
  }
}

// Has to agree with the switch in ParseArrayText: a type missing here returns early there and
// never reaches its case.
bool HasArrayTextForm(VariableType element) {
  switch (element) {
    case VariableType::kScalar:
    case VariableType::kVector2:
    case VariableType::kVector3:
    case VariableType::kVector4:
    case VariableType::kInteger:
    case VariableType::kString:
    case VariableType::kResourceName:
      return true;
    default:
      return false;
  }
}

void ParseArrayText(VariableType element, void* array, const char* text) {
  // An element type without a text form leaves the array as it was. For the others the old
  // elements are dropped, so null or empty text gives an empty array.
  if (!HasArrayTextForm(element)) return;
  TextPieces pieces(text);
  switch (element) {
    case VariableType::kScalar: {
      auto& items = *static_cast<GenericArray<float>*>(array);
      items.Clear();
      for (uint32_t i = 0; i < pieces.Count(); ++i) {
        // Blank pieces are skipped for numbers but kept for strings below: "1,,2" gives two
        // numbers, "a,,b" three strings.
        if (*pieces[i]) items.Push(ParseFloatOrZero(pieces[i]));
      }
      break;
    }
    case VariableType::kVector2:
      ParseVectorPieces<2>(pieces, array);
      break;
    case VariableType::kVector3:
      ParseVectorPieces<3>(pieces, array);
      break;
    case VariableType::kVector4:
      ParseVectorPieces<4>(pieces, array);
      break;
    case VariableType::kInteger: {
      auto& items = *static_cast<GenericArray<int32_t>*>(array);
      items.Clear();
      for (uint32_t i = 0; i < pieces.Count(); ++i) {
        if (*pieces[i]) items.Push(ParseIntOr(pieces[i], 0));
      }
      break;
    }
    case VariableType::kString: {
      auto& items = *static_cast<GenericArray<DynStringBase>*>(array);
      items.Clear();
      for (uint32_t i = 0; i < pieces.Count(); ++i) items.Emplace(pieces[i]);
      break;
    }
    case VariableType::kResourceName: {
      auto& items = *static_cast<GenericArray<ResourceName>*>(array);
      items.Clear();
      for (uint32_t i = 0; i < pieces.Count(); ++i) {
        ResourceName name;
        // Unlike the single value in ParseValueFromText, array elements are looked up in the
        // engine's name table when there is one. A blank piece becomes an empty name and keeps its
        // place in the array.
        ResourceNameFromText(name, pieces[i]);
        items.Push(std::move(name));
      }
      break;
    }
    default:
      break;
  }
}

// Reads a leading number and ignores what follows: "1.5abc" gives 1.5. On failure the result is
// false and *out is not written.
bool ParseDouble(double* out, const char* text) {
  if (!text) return false;
  // Plain decimal numbers take the fast exact parser; hexadecimal floats,
  // infinities, not-a-number, range errors and subnormal results go to strtod,
  // whose answer (and range error rule) is the reference.
  const char* p = text;
  while (IsTextSpace(*p)) ++p;
  // std::from_chars does not accept a leading '+', so it is stepped over. A '-' counts as a sign
  // only when no '+' came before it, which keeps "+-5" off the fast path.
  const char* number = *p == '+' ? p + 1 : p;
  const char* digits = *number == '-' && p == number ? number + 1 : number;
  // Needs a digit, or a point followed by a digit. "0x10" is kept out because std::from_chars
  // would stop after the 0 and report success.
  const bool plain =
      (*digits >= '0' && *digits <= '9' && !(digits[0] == '0' && (digits[1] | 0x20) == 'x')) ||
      (*digits == '.' && digits[1] >= '0' && digits[1] <= '9');
  if (plain) {
    double value = 0;
    auto result = std::from_chars(number, number + std::strlen(number), value);
    if (result.ec == std::errc() && (value == 0 || std::abs(value) >= DBL_MIN)) {
      *out = value;
      return true;
    }
  }
  // strtod sets errno on a range error but never clears it, so it must be 0 before the call. The
  // caller's value is put back afterwards.
  const int saved_errno = errno;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  const bool ok = errno != ERANGE && end != text;
  errno = saved_errno;
  if (ok) *out = value;
  return ok;
}

// Reads an optional sign and the digits after it, ignoring the rest: "12px" gives 12. No digits,
// or a value outside int32_t, gives `fallback`: "-2147483648" is accepted, "2147483648" is not.
int32_t ParseIntOr(const char* text, int32_t fallback) {
  if (!text) return fallback;
  const char* p = text;
  while (IsTextSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return fallback;
  // Past 2^31 the value is out of range; the rest of the digits only end it.
  uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once the value is past 2^31 no more digits are added, so however long the text is, the
    // 64-bit sum cannot wrap round into the valid range.
    if (magnitude <= 0x80000000u) magnitude = magnitude * 10 + static_cast<uint32_t>(*p - '0');
  }
  if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return fallback;
  // Negated in 64-bit unsigned arithmetic, because 2^31 has no positive int32_t to negate.
  return negative ? static_cast<int32_t>(0 - magnitude) : static_cast<int32_t>(magnitude);
}

// The text belongs to KeepText's set, so the caller must not free it.
void IntToString(const char** out, int32_t value) {
  char buffer[12];
  std::snprintf(buffer, sizeof(buffer), "%d", value);
  *out = KeepText(buffer);
}

void FormatRangeText(const char** out, int32_t minimum, int32_t maximum, int32_t step) {
  // Three numbers of up to 11 characters, two spaces and the NUL need 36 bytes.
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%d %d %d", minimum, maximum, step);
  *out = KeepText(buffer);
}

// Types without storage keep their declaration unchanged. The old default is released before its
// pointer is overwritten, and options are applied last because they write into the new block.
void ParseVariableDefault(VariableDecl& decl) {
  const uint32_t size = VariableStorageSize(decl.type);
  if (size == 0) return;
  decl.ReleaseDefaultValue();
  decl.default_value =
      ParseValueFromText(GlobalAllocator->Alloc(size), decl.type, decl.default_text);
  ApplyDefaultOption(decl);
}

// Booleans are reduced to "1" or "0" by the rule the parser uses, so "true" comes out as "1" and
// "yes" as "0". Other texts are given as declared.
void GetDefaultText(const VariableDecl& decl, DynStringBase& out) {
  if (ElementType(decl.type) == VariableType::kBoolean) {
    out.Assign(IsTrueText(decl.default_text) ? "1" : "0");
  } else {
    out.Assign(decl.default_text);
  }
}

}  // namespace tsr
