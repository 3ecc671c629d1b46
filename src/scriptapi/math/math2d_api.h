#pragma once
// The script class "Math2D": point-in-polygon, point-in-triangle and winding tests, most of them
// in the XZ plane (y is ignored).

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace Math2D {

// (array<vector> polygon, vector point) -> bool; a point on an edge is inside.
void IsPointInPolygonXZ(ScriptArgs* args, Funct* funct);
// (vector a, vector b, vector c, vector point) -> bool; a triangle without area holds every
// point.
void IsPointInTriangleXZ(ScriptArgs* args, Funct* funct);
// (array<float> polygon, float x, float y) -> bool; the floats are x, y pairs and an odd last
// one is ignored.
void IsPointInPolygon(ScriptArgs* args, Funct* funct);
// (vector a, vector b, vector c) -> WindingOrder: CLOCKWISE, COUNTERCLOCKWISE or INVALID for
// collinear points.
void TriangleWindingXZ(ScriptArgs* args, Funct* funct);

}  // namespace Math2D

namespace API {

class Math2DAPI final : public APIRegistrator {
 public:
  Math2DAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern Math2DAPI Math2DRegistrator;

}  // namespace API

}  // namespace tsr
