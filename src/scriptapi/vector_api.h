#pragma once
// The methods of the script value type "vector" (three floats): static natives of the ScriptArgs
// form whose argument 0 is the vector they are called on. Angles are degrees; matrices are
// vector[3] (the axes) or vector[4] (the axes, then the position), applied to row vectors.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace VectorMethods {

// Lengths follow Vector3: a squared length not above the smallest normal float counts as 0.
void Normalize(ScriptArgs* args, Funct* funct);      // (v): in place, no result
void NormalizeSize(ScriptArgs* args, Funct* funct);  // (v) -> float: the former length
void Normalized(ScriptArgs* args, Funct* funct);     // (v) -> vector
void Length(ScriptArgs* args, Funct* funct);         // (v) -> float
void LengthSq(ScriptArgs* args, Funct* funct);       // (v) -> float
void Distance(ScriptArgs* args, Funct* funct);       // (a, b) -> float
void DistanceXZ(ScriptArgs* args, Funct* funct);     // (a, b) -> float, y ignored
void DistanceSq(ScriptArgs* args, Funct* funct);     // (a, b) -> float
void DistanceSqXZ(ScriptArgs* args, Funct* funct);   // (a, b) -> float, y ignored
void Perpend(ScriptArgs* args, Funct* funct);        // (v) -> vector at right angles to v
void Direction(ScriptArgs* args, Funct* funct);      // (a, b) -> b - a
void Dot(ScriptArgs* args, Funct* funct);            // (a, b) -> float
void DotXZ(ScriptArgs* args, Funct* funct);          // (a, b) -> float, y ignored
// (v, period, min, max) -> vector: each component mapped into [min, max]; a zero period raises
// "Division by zero" once per component.
void MapAngles(ScriptArgs* args, Funct* funct);
void ToYaw(ScriptArgs* args, Funct* funct);           // (v) -> float in [0, 360)
void FromYaw(ScriptArgs* args, Funct* funct);         // (float yaw) -> vector
void VectorToAngles(ScriptArgs* args, Funct* funct);  // (v) -> (yaw, pitch, 0)
void AnglesToVector(ScriptArgs* args, Funct* funct);  // (angles) -> unit direction
void QuatFromAngles(ScriptArgs* args, Funct* funct);  // (angles, out float[4] q)
void Multiply4(ScriptArgs* args, Funct* funct);       // (v, vector[4] m) -> vector
void Multiply3(ScriptArgs* args, Funct* funct);       // (v, vector[3] m) -> vector
void InvMultiply4(ScriptArgs* args, Funct* funct);    // (v, vector[4] m) -> vector
void InvMultiply3(ScriptArgs* args, Funct* funct);    // (v, vector[3] m) -> vector
void Lerp(ScriptArgs* args, Funct* funct);            // (a, b, float t) -> vector
// (v, bool beautify) -> string: "<x, y, z>" or "x y z", each "%f", within 256 bytes.
void ToString(ScriptArgs* args, Funct* funct);

}  // namespace VectorMethods

namespace API {

class VectorAPI final : public APIRegistrator {
 public:
  VectorAPI();

  // Bytes of the text block that ToString writes into.
  static constexpr uint32_t kToStringBlockSize = 256;

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern VectorAPI VectorAPIRegistrator;

}  // namespace API

}  // namespace tsr
