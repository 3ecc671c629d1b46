#include "reflection/values/value_text.h"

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

#include "reflection/values/float_text.h"
#include "reflection/values/value_text_append.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/containers/generic_array.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "system/strings/text.h"
#include "system/strings/vector_text.h"

namespace tsr {
namespace {

// One array text element per C++ type; vector components are separated by
// one space and never written as options.
void AppendElement(DynStringBase& out, const float& item, uint8_t decimals) {
  FormatFloatText(out, item, decimals);
}
void AppendElement(DynStringBase& out, const Vector2& item, uint8_t decimals) {
  value_text_internal::AppendFloats(out, &item.x, 2, decimals);
}
void AppendElement(DynStringBase& out, const Vector3& item, uint8_t decimals) {
  value_text_internal::AppendFloats(out, &item.x, 3, decimals);
}
void AppendElement(DynStringBase& out, const Vector4& item, uint8_t decimals) {
  value_text_internal::AppendFloats(out, &item.x, 4, decimals);
}
void AppendElement(DynStringBase& out, const int32_t& item, uint8_t) {
  value_text_internal::AppendSignedDecimal(out, item);
}
void AppendElement(DynStringBase& out, const DynStringBase& item, uint8_t) {
  out.Append(item.view());
}
void AppendElement(DynStringBase& out, const ResourceName& item, uint8_t) {
  AppendResourceNameText(out, item);
}

bool IsTrueText(const char* text) {
  return text && (std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0);
}

void ParseResourceNameText(ResourceName& out, const char* text) {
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
  explicit TextPieces(const char* text) : copy_(text ? text : "") {
    if (copy_.empty()) return;
    char* piece = copy_.data();
    for (;;) {
      char* comma = std::strchr(piece, ',');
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
    char* end = piece + std::strlen(piece);
    while (end > piece && IsTextSpace(end[-1])) --end;
    *end = '\0';
    return piece;
  }

  std::string copy_;
  GenericArray<const char*> pieces_;
};

float ParseFloatOrZero(const char* text) {
  double value = 0;
  return ParseDouble(&value, text) ? static_cast<float>(value) : 0.0f;
}

// One piece of an array text per C++ type. Numbers and vectors skip empty
// pieces; strings and resource names keep them.
void ParsePiece(GenericArray<float>& items, const char* piece) {
  if (*piece) items.Push(ParseFloatOrZero(piece));
}
void ParsePiece(GenericArray<Vector2>& items, const char* piece) {
  if (!*piece) return;
  Vector2 value{};
  std::sscanf(piece, "%f %f", &value.x, &value.y);
  items.Push(value);
}
void ParsePiece(GenericArray<Vector3>& items, const char* piece) {
  if (!*piece) return;
  Vector3 value{};
  std::sscanf(piece, "%f %f %f", &value.x, &value.y, &value.z);
  items.Push(value);
}
void ParsePiece(GenericArray<Vector4>& items, const char* piece) {
  if (!*piece) return;
  Vector4 value{};
  std::sscanf(piece, "%f %f %f %f", &value.x, &value.y, &value.z, &value.w);
  items.Push(value);
}
void ParsePiece(GenericArray<int32_t>& items, const char* piece) {
  if (*piece) items.Push(ParseIntOr(piece, 0));
}
void ParsePiece(GenericArray<DynStringBase>& items, const char* piece) {
  items.Emplace(piece);
}
void ParsePiece(GenericArray<ResourceName>& items, const char* piece) {
  ResourceName name;
  ResourceNameFromText(name, piece);
  items.Push(std::move(name));
}

// One value of a declaration default per C++ type, written into the
// uninitialised block: numbers, vectors and booleans whole, strings and
// resource names from their initial value.
void ParseInto(void* block, float*, const char* text) {
  *static_cast<float*>(block) = ParseFloatOrZero(text);
}
void ParseInto(void* block, Vector2*, const char* text) {
  ParseFloats2(static_cast<float*>(block), text);
}
void ParseInto(void* block, Vector3*, const char* text) {
  ParseFloats3(static_cast<float*>(block), text);
}
void ParseInto(void* block, Vector4*, const char* text) {
  ParseFloats4(static_cast<float*>(block), text);
}
void ParseInto(void* block, int32_t*, const char* text) {
  *static_cast<int32_t*>(block) = ParseIntOr(text, 0);
}
void ParseInto(void* block, uint32_t*, const char* text) {
  *static_cast<uint32_t*>(block) = static_cast<uint32_t>(ParseIntOr(text, 0));
}
void ParseInto(void* block, bool*, const char* text) {
  *static_cast<bool*>(block) = IsTrueText(text);
}
void ParseInto(void* block, DynStringBase*, const char* text) {
  ::new (block) DynStringBase(text);
}
void ParseInto(void* block, ResourceName*, const char* text) {
  ParseResourceNameText(*::new (block) ResourceName(), text);
}

// A declaration text that lives as long as the program. There is no name pool
// in this system, so texts built at run time are kept here, once each.
const char* KeepText(const char* text) {
  static std::mutex* const lock = new std::mutex;
  static auto* const texts = new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  return InternName(texts->emplace(text).first->c_str());
}

// After the default value is parsed: a default naming an option becomes the
// option's value, and the default text that value's number.
void ApplyDefaultOption(VariableDecl& decl) {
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
  buffer[length] = '\0';
  decl.default_text = KeepText(buffer);
}

}  // namespace

bool ValueToText(const void* value, const VariableDecl& decl, DynStringBase& out, bool no_options) {
  if (AppendValueText(out, value, decl, no_options)) return true;
  out.Release();
  return false;
}

bool ArrayValueToText(const void* array, const VariableDecl& decl, DynStringBase& out) {
  const VariableType element = ElementType(decl.type);
  if (!HasArrayTextForm(element)) return false;
  VisitStoredType(ArrayOf(element), [&](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kIsArray && Row::kRules.array_text) {
      const auto& items = *static_cast<const typename Row::Type*>(array);
      for (uint32_t i = 0; i < items.Count(); ++i) {
        if (i > 0) out.AppendChar(',');
        AppendElement(out, items[i], decl.decimals);
      }
    }
  });
  return true;
}

void* ParseValueFromText(void* block, VariableType type, const char* text) {
  if (!block) return nullptr;
  if (IsArrayType(type) || !ElementRules(type).value_text) {
    // MATRIX is the identity, arrays are empty, the rest null; types
    // without storage give null.
    return InitVariableValue(block, type);
  }
  VisitStoredType(type, [&](auto row) {
    using Row = decltype(row);
    if constexpr (!Row::kIsArray && Row::kRules.value_text) {
      ParseInto(block, static_cast<typename Row::Type*>(nullptr), text);
    }
  });
  return block;
}

void ParseArrayText(VariableType element, void* array, const char* text) {
  if (!HasArrayTextForm(element)) return;
  TextPieces pieces(text);
  VisitStoredType(ArrayOf(element), [&](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kIsArray && Row::kRules.array_text) {
      auto& items = *static_cast<typename Row::Type*>(array);
      items.Clear();
      for (uint32_t i = 0; i < pieces.Count(); ++i) ParsePiece(items, pieces[i]);
    }
  });
}

bool ParseDouble(double* out, const char* text) {
  if (!text) return false;
  // Plain decimal numbers take the fast exact parser; hexadecimal floats,
  // infinities, not-a-number, range errors and subnormal results go to strtod,
  // whose answer (and range error rule) is the reference.
  const char* p = text;
  while (IsTextSpace(*p)) ++p;
  const char* number = *p == '+' ? p + 1 : p;
  const char* digits = *number == '-' && p == number ? number + 1 : number;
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
  const int saved_errno = errno;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  const bool ok = errno != ERANGE && end != text;
  errno = saved_errno;
  if (ok) *out = value;
  return ok;
}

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
    if (magnitude <= 0x80000000u) magnitude = magnitude * 10 + static_cast<uint32_t>(*p - '0');
  }
  if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return fallback;
  return negative ? static_cast<int32_t>(0 - magnitude) : static_cast<int32_t>(magnitude);
}

void IntToString(const char** out, int32_t value) {
  char buffer[12];
  std::snprintf(buffer, sizeof(buffer), "%d", value);
  *out = KeepText(buffer);
}

void FormatRangeText(const char** out, int32_t minimum, int32_t maximum, int32_t step) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%d %d %d", minimum, maximum, step);
  *out = KeepText(buffer);
}

void ParseVariableDefault(VariableDecl& decl) {
  const uint32_t size = VariableStorageSize(decl.type);
  if (size == 0) return;
  decl.ReleaseDefaultValue();
  decl.default_value =
      ParseValueFromText(GlobalAllocator->Alloc(size), decl.type, decl.default_text);
  ApplyDefaultOption(decl);
}

void GetDefaultText(const VariableDecl& decl, DynStringBase& out) {
  if (ElementType(decl.type) == VariableType::kBoolean) {
    out.Assign(IsTrueText(decl.default_text) ? "1" : "0");
  } else {
    out.Assign(decl.default_text);
  }
}

}  // namespace tsr
