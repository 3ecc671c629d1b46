#pragma once
// Vectors read from text: up to four decimal floats separated by white space,
// as written by the value text conversion. Missing or unreadable components
// read as 0.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

// base^exponent by repeated float multiplication; 1 for an exponent <= 0.
float PowInt(int32_t base, int32_t exponent);

// Each writes all its components (0 first) and reads as many as the text has.
// A component that does not start a number (a comma, a letter) reads as 0 and
// consumes nothing, so the separators are white space only.
void ParseFloats2(float* out, const char* text);
void ParseFloats3(float* out, const char* text);
void ParseFloats4(float* out, const char* text);

// The same into vectors; each returns out.
Vector2& StringToVector2(Vector2& out, const char* text);
Vector3& StringToVector3(Vector3& out, const char* text);
Vector4& StringToVector4(Vector4& out, const char* text);

}  // namespace tsr
