#pragma once
// A class that declares one variable of every type with built-in storage,
// for the suites that check a rule across all types (containers, value
// text, the readers and writers). The variables keep the indices of
// EveryTypeVar; a class may declare only the first `count` of them.
//
// Speed and Count have options, so that values may be written by name; Mode
// is a second INTEGER whose option name needs quotes.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"

namespace tsr::test {

enum EveryTypeVar : uint32_t {
  kSpeed,      // SCALAR, 2 decimals, options SLOW=1 FAST=5, default "0.5"
  kCount,      // INTEGER, options LOW=-2 HIGH=7, default "3"
  kEnabled,    // BOOLEAN, default "1"
  kLabel,      // STRING
  kOffset,     // VECTOR3, 3 decimals, default "1 2 3"
  kWeights,    // SCALAR_ARRAY, 2 decimals, options SLOW=1 FAST=5
  kModel,      // RESOURCE_NAME
  kChild,      // OBJECT
  kMask,       // FLAGS, default "6"
  kSwitches,   // BOOLEAN_ARRAY
  kSize,       // VECTOR2, 3 decimals
  kPlane,      // VECTOR4, 3 decimals
  kTint,       // COLOR, 3 decimals
  kNames,      // STRING_ARRAY
  kModels,     // RESOURCE_NAME_ARRAY
  kIds,        // INTEGER_ARRAY
  kPoints2,    // VECTOR2_ARRAY, 3 decimals
  kPoints3,    // VECTOR3_ARRAY, 3 decimals
  kPoints4,    // VECTOR4_ARRAY, 3 decimals
  kColors,     // COLOR_ARRAY, 3 decimals
  kParts,      // OBJECT_ARRAY
  kTransform,  // MATRIX, 3 decimals
  kMatrices,   // MATRIX_ARRAY, 3 decimals
  kMaskList,   // FLAGS_ARRAY
  kHandle,     // POINTER
  kHandles,    // POINTER_ARRAY
  kMode,       // INTEGER, options Off=0 On=1 "two words"=2 auto=3
  kEveryTypeVarCount,
};

inline const ParmEnumInteger kSpeedOptions[] = {{"SLOW", 1}, {"FAST", 5}, {}};
inline const ParmEnumInteger kCountOptions[] = {{"LOW", -2}, {"HIGH", 7}, {}};
inline const ParmEnumInteger kModeOptions[] = {
    {"Off", 0}, {"On", 1}, {"two words", 2}, {"auto", 3}, {}};

struct EveryTypeDecl {
  VariableType type;
  const char* name;
  uint8_t decimals;
  const ParmEnumInteger* options;
  const char* default_text;  // used only by classes made with defaults
};

// One row per EveryTypeVar, in its order.
inline const EveryTypeDecl kEveryTypeDecls[kEveryTypeVarCount] = {
    {VariableType::kScalar, "Speed", 2, kSpeedOptions, "0.5"},
    {VariableType::kInteger, "Count", 0, kCountOptions, "3"},
    {VariableType::kBoolean, "Enabled", 0, nullptr, "1"},
    {VariableType::kString, "Label", 0, nullptr, nullptr},
    {VariableType::kVector3, "Offset", 3, nullptr, "1 2 3"},
    {VariableType::kScalarArray, "Weights", 2, kSpeedOptions, nullptr},
    {VariableType::kResourceName, "Model", 0, nullptr, nullptr},
    {VariableType::kObject, "Child", 0, nullptr, nullptr},
    {VariableType::kFlags, "Mask", 0, nullptr, "6"},
    {VariableType::kBooleanArray, "Switches", 0, nullptr, nullptr},
    {VariableType::kVector2, "Size", 3, nullptr, nullptr},
    {VariableType::kVector4, "Plane", 3, nullptr, nullptr},
    {VariableType::kColor, "Tint", 3, nullptr, nullptr},
    {VariableType::kStringArray, "Names", 0, nullptr, nullptr},
    {VariableType::kResourceNameArray, "Models", 0, nullptr, nullptr},
    {VariableType::kIntegerArray, "Ids", 0, nullptr, nullptr},
    {VariableType::kVector2Array, "Points2", 3, nullptr, nullptr},
    {VariableType::kVector3Array, "Points3", 3, nullptr, nullptr},
    {VariableType::kVector4Array, "Points4", 3, nullptr, nullptr},
    {VariableType::kColorArray, "Colors", 3, nullptr, nullptr},
    {VariableType::kObjectArray, "Parts", 0, nullptr, nullptr},
    {VariableType::kMatrix, "Transform", 3, nullptr, nullptr},
    {VariableType::kMatrixArray, "Matrices", 3, nullptr, nullptr},
    {VariableType::kFlagsArray, "MaskList", 0, nullptr, nullptr},
    {VariableType::kPointer, "Handle", 0, nullptr, nullptr},
    {VariableType::kPointerArray, "Handles", 0, nullptr, nullptr},
    {VariableType::kInteger, "Mode", 0, kModeOptions, nullptr},
};

class EveryTypeClass : public BaseClass {
 public:
  // With `with_defaults` the declarations carry the default texts of their
  // rows (parsed into default values); without, they have none.
  explicit EveryTypeClass(const char* name, BaseClass* parent = nullptr, bool with_defaults = false,
                          uint32_t count = kEveryTypeVarCount)
      : BaseClass(name, parent) {
    for (uint32_t i = 0; i < count; ++i) {
      const EveryTypeDecl& row = kEveryTypeDecls[i];
      Declare(*this, row.type, row.name, row.decimals, with_defaults ? row.default_text : nullptr,
              row.options);
    }
  }

  // Registers one more variable on `target`; returns its index.
  static uint32_t Declare(BaseClass& target, VariableType type, const char* name, uint8_t decimals,
                          const char* default_text, const ParmEnumInteger* options = nullptr) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, decimals, default_text, nullptr, nullptr, nullptr, options,
                          0);
    return target.RegisterVariable(decl);
  }
};

}  // namespace tsr::test
