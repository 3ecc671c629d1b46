#pragma once
// Text forms of variable values: a value of any VariableType to text and back,
// the comma-separated text of arrays, the parsing of declaration defaults, and
// the two small formatters descriptors use to build declaration texts.
//
// Floats are written by FormatFloatText with the declaration's decimals.
// SCALAR and INTEGER values may be written as the name of a matching option;
// a SCALAR option stands for its integer value converted to float.

#include <cstdint>

#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"
#include "reflection/variables/variable_type_traits.h"  // HasArrayTextForm

namespace tsr {

class DynStringBase;

// The text of the value in `value` (a block of decl.type) in `out`, which the
// caller passes empty. Numbers and resource names are appended; an option name,
// "1"/"0" and a STRING value replace the content. With `no_options`, SCALAR and
// INTEGER values are always numbers. False, with `out` released, for types
// without a text form (MATRIX, POINTER, OBJECT, arrays and codes without
// storage).
bool ValueToText(const void* value, const VariableDecl& decl, DynStringBase& out, bool no_options);

// Appends the elements of the array `array` (a block of decl.type) joined by
// ",": floats by FormatFloatText, vector components separated by one space,
// integers as signed decimals, strings unchanged, resource names as text.
// Never option names. False, with `out` untouched, when the element type has
// no array text (MATRIX, COLOR, BOOLEAN, POINTER, FLAGS, OBJECT).
bool ArrayValueToText(const void* array, const VariableDecl& decl, DynStringBase& out);

// Fills the uninitialised `block` with the value `text` gives for `type` and
// returns it: numbers that do not parse give 0, booleans are true only for "1"
// and "true", MATRIX is the identity and arrays are empty (their text is not
// read). Null for a null block or a type without built-in storage.
void* ParseValueFromText(void* block, VariableType type, const char* text);

// Replaces the elements of `array` (a value of ArrayOf(element)) by those of
// the comma-separated `text`; pieces are trimmed of white space. Numbers and
// vectors skip empty pieces, strings and resource names keep them; a final
// comma adds no piece. Other element types leave the array unchanged.
void ParseArrayText(VariableType element, void* array, const char* text);

// strtod of the text; false, `out` untouched, for a null text, a range error
// or no number at the start.
bool ParseDouble(double* out, const char* text);
// strtol base 10 of the text; `fallback` for a null or empty text, no digits,
// or a value outside 32 bits.
int32_t ParseIntOr(const char* text, int32_t fallback);

// The signed decimal of `value`, interned, in *out.
void IntToString(const char** out, int32_t value);
// "minimum maximum step", interned, in *out: the range text of number controls.
void FormatRangeText(const char** out, int32_t minimum, int32_t maximum, int32_t step);

// (Re)builds decl.default_value from decl.default_text. A default naming one
// of a SCALAR or INTEGER declaration's options becomes that option's value,
// and the default text its number. Nothing for types without storage.
void ParseVariableDefault(VariableDecl& decl);
// The default text of `decl` in `out`: for BOOLEAN and BOOLEAN_ARRAY "1" when
// it is "1" or "true", else "0"; otherwise a copy (empty when there is none).
void GetDefaultText(const VariableDecl& decl, DynStringBase& out);

}  // namespace tsr
