#pragma once
// The matrix natives of the script class "Math3D". A vector[3] argument is a Matrix33 (rows right,
// up, forward), a vector[4] a Matrix34 (the axis rows, then the position). Points are row vectors,
// so a product applies its second matrix first. Angles at the script side are degrees, packed as
// (yaw, pitch, roll).

#include "script/natives/script_args.h"

namespace tsr::Math3D {

void DirectionAndUpMatrix(ScriptArgs* args, Funct* funct);
void MatrixMultiply3(ScriptArgs* args, Funct* funct);
void MatrixMultiply4(ScriptArgs* args, Funct* funct);
void MatrixGetInverse3(ScriptArgs* args, Funct* funct);
void MatrixGetInverse4(ScriptArgs* args, Funct* funct);
// b expressed in a's axes; the inverse of a applied to b only when a is orthonormal.
void MatrixInvMultiply3(ScriptArgs* args, Funct* funct);
void MatrixInvMultiply4(ScriptArgs* args, Funct* funct);
void MatrixToQuat(ScriptArgs* args, Funct* funct);
void MatrixToAngles(ScriptArgs* args, Funct* funct);
void MatrixToAnglesAndScale(ScriptArgs* args, Funct* funct);
void MatrixFromForwardVec(ScriptArgs* args, Funct* funct);
void MatrixFromUpVec(ScriptArgs* args, Funct* funct);
void AnglesToMatrix(ScriptArgs* args, Funct* funct);
void MatrixIdentity4(ScriptArgs* args, Funct* funct);
void MatrixIdentity3(ScriptArgs* args, Funct* funct);
// Copies only between matrices of one size, 9 or 12 floats; anything else is logged.
void MatrixCopy(ScriptArgs* args, Funct* funct);
// Both act on the three axis rows, and only for a vector[3] or vector[4] argument.
void MatrixNormalize(ScriptArgs* args, Funct* funct);
void MatrixScale(ScriptArgs* args, Funct* funct);

}  // namespace tsr::Math3D
