#pragma once
// The text of one single value, written once per C++ value type for every
// kind of output text: the engine strings of ValueToText and the local texts
// of the container writers produce the same characters from it.
//
// An output `Out` needs Append(const char*, int32_t), Append(StringView),
// AppendChar(char) and Assign(const char*).

#include <charconv>
#include <cstdint>
#include <type_traits>

#include "reflection/values/float_text.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace value_text_internal {

// Where the text replaces what the output held: an engine string is given
// the whole text (and shares a string's text); a local text is appended to,
// as its writers hand it over empty.
template <class Out>
void PutWhole(Out& out, const char* text) {
  if constexpr (std::is_same_v<Out, DynStringBase>) {
    out.Assign(text);
  } else {
    out.Append(text);
  }
}

template <class Out>
void AppendFloats(Out& out, const float* components, uint32_t count, uint8_t decimals) {
  char digits[kFloatTextCapacity];
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) out.AppendChar(' ');
    out.Append(digits, static_cast<int32_t>(WriteFloatText(digits, components[i], decimals)));
  }
}

template <class Out>
void AppendSignedDecimal(Out& out, int32_t value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value);
  out.Append(digits, static_cast<int32_t>(result.ptr - digits));
}

// --- One overload per C++ value type ---------------------------------------------------------

// A SCALAR may be written as the name of the option whose integer it equals.
template <class Out>
void AppendText(Out& out, const float& value, const VariableDecl& decl, bool no_options) {
  const char* name = no_options ? nullptr : decl.FindEnumNameByFloat(value);
  if (name != nullptr) {
    PutWhole(out, name);
  } else {
    AppendFloats(out, &value, 1, decl.decimals);
  }
}

template <class Out>
void AppendText(Out& out, const Vector2& value, const VariableDecl& decl, bool) {
  AppendFloats(out, &value.x, 2, decl.decimals);
}

template <class Out>
void AppendText(Out& out, const Vector3& value, const VariableDecl& decl, bool) {
  AppendFloats(out, &value.x, 3, decl.decimals);
}

// VECTOR4 and COLOR.
template <class Out>
void AppendText(Out& out, const Vector4& value, const VariableDecl& decl, bool) {
  AppendFloats(out, &value.x, 4, decl.decimals);
}

template <class Out>
void AppendText(Out& out, const int32_t& value, const VariableDecl& decl, bool no_options) {
  const char* name = no_options ? nullptr : decl.FindEnumNameByInt(value);
  if (name != nullptr) {
    PutWhole(out, name);
  } else {
    AppendSignedDecimal(out, value);
  }
}

// FLAGS: the mask as a signed decimal, never an option.
template <class Out>
void AppendText(Out& out, const uint32_t& value, const VariableDecl&, bool) {
  AppendSignedDecimal(out, static_cast<int32_t>(value));
}

template <class Out>
void AppendText(Out& out, const bool& value, const VariableDecl&, bool) {
  PutWhole(out, *reinterpret_cast<const uint8_t*>(&value) != 0 ? "1" : "0");
}

template <class Out>
void AppendText(Out& out, const DynStringBase& value, const VariableDecl&, bool) {
  if constexpr (std::is_same_v<Out, DynStringBase>) {
    out = value;  // shares the text
  } else {
    out.Append(value.view());
  }
}

template <class Out>
void AppendText(Out& out, const ResourceName& value, const VariableDecl&, bool) {
  AppendResourceNameText(out, value);
}

}  // namespace value_text_internal

// Writes the text of `value` (a block of decl.type) to `out` by the rules of
// ValueToText; false, with `out` untouched, for types without a value text.
template <class Out>
bool AppendValueText(Out& out, const void* value, const VariableDecl& decl, bool no_options) {
  if (IsArrayType(decl.type) || !ElementRules(decl.type).value_text) return false;
  return VisitStoredType(decl.type, [&](auto row) {
    using Row = decltype(row);
    if constexpr (!Row::kIsArray && Row::kRules.value_text) {
      value_text_internal::AppendText(out, *static_cast<const typename Row::Type*>(value), decl,
                                      no_options);
      return true;
    } else {
      return false;
    }
  });
}

}  // namespace tsr
