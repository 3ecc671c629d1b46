/*
 * Declares the editable variables of the audio classes as tables of rows: name, value type,
 * default, editor kind and range text. Each RegisterVariables passes its own static table to
 * RegisterConfigVariables with the registry, the parent and FindObjectClass; the convertor range
 * then adjusts the variables that were added. Rows refer to other classes by registered name, so a
 * row and the class it names must change together. The registrators put the classes under
 * kAudioModule.
 */
#include "audio/config/audio_descriptors.h"

#include "config/support/config_variable_table.h"
#include "reflection/classes/named_class_registrator.h"
#include "reflection/variables/variable_decl.h"

namespace tsr {
namespace {

// The numbers must stay in step with CurveShape. Each entry carries its own, so Exponential can
// stand second with 5. Ease returns 0 for a number it does not know, which holds that segment at
// its start value.
const ParmEnumInteger kShapeOptions[] = {{"Linear", 1},    {"Exponential", 5}, {"SCurve", 2},
                                         {"Logarithm", 3}, {"Reciprocal", 4},  {}};

// Fixes the type, the spinbox and the 0 to 100 range, so the volume rows differ in name and
// default alone.
ConfigVariable Volume(const char* name, const char* default_text) {
  return {.type = VariableType::kInteger,
          .name = name,
          .default_text = default_text,
          .editor_kind = "spinbox",
          .range_text = "0 100 1"};
}

// The default is given as text even though the value is a scalar. A null range states no bounds,
// as in the Value rows of the modulator points.
ConfigVariable EditFloat(const char* name, const char* default_text, const char* range,
                         const char* description) {
  return {.type = VariableType::kScalar,
          .name = name,
          .default_text = default_text,
          .editor_kind = "editbox",
          .range_text = range,
          .description = description};
}

}  // namespace

void AudioSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Built on the first call and shared by later ones, so a row must not depend on the instance,
  // the registry or the parent. StereoMode is spelled out because Volume would give it the 0 to
  // 100 range.
  static const ConfigVariable kRows[] = {
      Volume("Volume", "100"),
      Volume("VolumeSfx", "100"),
      Volume("VolumeMusic", "100"),
      Volume("VolumeVoiceChat", "100"),
      Volume("VolumeDialog", "100"),
      Volume("VolumeUi", "100"),
      {.type = VariableType::kInteger,
       .name = "StereoMode",
       .default_text = "0",
       .editor_kind = "spinbox",
       .range_text = "0 1 1"},
  };
  // The template argument is this class's direct base and has to follow it if the base changes;
  // classes derived straight from BaseClass leave it out.
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void AudioGlobalConfigClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // For these curves the range text holds two axis labels instead of bounds. A space parts the
  // labels, so the words inside one are joined by underscores. The elements are CurvePoint objects
  // directly, not a CurveDefinition that wraps them.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "TerrainAttenuation",
       .editor_kind = "piecewiseCurve",
       .range_text = "Diffraction_Angle_[degrees] Attenuation_[dB]",
       .description = "Amplitude attenuation applied to sounds that are diffracted by terrain",
       .object_class = "CurvePoint"},
      {.type = VariableType::kObjectArray,
       .name = "TerrainLPFRolloff",
       .editor_kind = "piecewiseCurve",
       .range_text = "Diffraction_Angle_[degrees] Filter_Rolloff_[dB/dec]",
       .description = "Slope of the LPF applied to sounds that are diffracted by terrain",
       .object_class = "CurvePoint"},
  };
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void PiecewiseCurveClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "Points",
       .editor_kind = "object",
       .description = "Curve points",
       .object_class = "CurvePoint"},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Names and defaults match PiecewiseCurvePoint: a point at 0, 0 with shape 1 (linear) and modifier
// 1. Ease uses the modifier for Exponential and Reciprocal only; with Exponential, a modifier of 1
// still gives a straight line.
void PiecewiseCurvePointClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "X",
       .printed_default = 0,
       .editor_kind = "editbox",
       .range_text = "",
       .description = "X coordinate"},
      {.type = VariableType::kScalar,
       .name = "Y",
       .printed_default = 0,
       .editor_kind = "editbox",
       .range_text = "",
       .description = "Y coordinate"},
      {.type = VariableType::kInteger,
       .name = "Shape",
       .printed_default = 1,
       .editor_kind = "combobox",
       .range_text = "",
       .description = "Connecting shape between this point and the next one, if present",
       .options = kShapeOptions},
      {.type = VariableType::kScalar,
       .name = "Modifier",
       .printed_default = 1,
       .editor_kind = "editbox",
       .range_text = "",
       .description = "Modifying factor whose specific function depends on the selected shape"},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

namespace iop {

// Time's stated range starts at 1 ms, not 0, and its default of 1000 is one second. The variances
// default to 0, so a point has no spread until one is entered.
void IOPCurveModulatorPointClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      EditFloat("Time", "1000", "1 1000000", "Time in ms"),
      EditFloat("TimeVariance", "0", "0 500000", "Time Variance in ms"),
      EditFloat("Value", "0", nullptr, "Value"),
      EditFloat("ValueVariance", "0", "0 500000", "Value Variance"),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Peak and Gap are separate durations in ms: the defaults give one second of peak and one second
// of gap.
void IOPSquareModulatorPointClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      EditFloat("Value", "0", nullptr, "Value"),
      EditFloat("ValueVariance", "0", "0 500000", "Value Variance"),
      EditFloat("Peak", "1000", "1 1000000", "Peak time in ms"),
      EditFloat("PeakVariance", "0", "0 500000", "Peak Variance in ms"),
      EditFloat("Gap", "1000", "1 1000000", "Gap time between peak in ms"),
      EditFloat("GapVariance", "0", "0 500000", "Gap Variance in ms"),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void IOPItemOpConvertorRangeClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      EditFloat("min", "0", nullptr, "Min"),
      EditFloat("max", "1", nullptr, "Max"),
      EditFloat("out", "0", nullptr, "Out"),
  };
  // Taken before registration so that the loop below reaches only what this call adds. With two
  // variables already present and three rows appended, it visits indexes 2, 3 and 4.
  const uint32_t first = GetVariableCount();
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
  // The rows carry no decimals, so the precision is set on the registered variables afterwards;
  // this must stay after RegisterConfigVariables.
  for (uint32_t i = first; i < GetVariableCount(); ++i) GetVariable(i).decimals = kDecimals;
}

TSR_NAMED_CLASS_REGISTRATOR(IOPCurveModulatorPointClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(IOPSquareModulatorPointClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(IOPItemOpConvertorRangeClass, kAudioModule);

}  // namespace iop

TSR_NAMED_CLASS_REGISTRATOR(PiecewiseCurvePointClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(PiecewiseCurveClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioGlobalConfigClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioSettingsClass, kAudioModule);

}  // namespace tsr
