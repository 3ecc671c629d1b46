#pragma once
// The quaternion natives of the script class "Math3D". A quaternion is a float[4] {x, y, z, w};
// products are Hamilton products, angles in degrees at the script side unless named radians.

#include "script/natives/script_args.h"

namespace tsr::Math3D {

void QuatIdentity(ScriptArgs* args, Funct* funct);
void QuatCopy(ScriptArgs* args, Funct* funct);
void QuatToMatrix(ScriptArgs* args, Funct* funct);
// Returns the former length; a zero quaternion stays as it is.
void QuatNormalize(ScriptArgs* args, Funct* funct);
void QuatLerp(ScriptArgs* args, Funct* funct);
void QuatMultiply(ScriptArgs* args, Funct* funct);
// The angle in radians (0 to 2 pi) of the rotation from a to b.
void QuatAngle(ScriptArgs* args, Funct* funct);
void QuatDot(ScriptArgs* args, Funct* funct);
void QuatRotateTowards(ScriptArgs* args, Funct* funct);
void QuatNorm(ScriptArgs* args, Funct* funct);
void QuatLength(ScriptArgs* args, Funct* funct);
// The conjugate divided by the length (not its square): the inverse of a unit quaternion.
void QuatInverse(ScriptArgs* args, Funct* funct);
void QuatScale(ScriptArgs* args, Funct* funct);
void QuatConjugate(ScriptArgs* args, Funct* funct);
void QuatToAngles(ScriptArgs* args, Funct* funct);

}  // namespace tsr::Math3D
