#pragma once
// The script class "Shape": debug shapes that scripts create, colour and place. A script Shape
// holds one counted reference to the visual Shape it stands for, so the shape stays in its
// manager while script holds it (or, with ONCE, until the manager has drawn it).

#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "system/core/ref_count.h"
#include "visual/shapes/shape.h"

namespace tsr::API {

class ShapeInstance : public ManagedScriptInstance {
 public:
  // The record's argument is the Shape to hold, or null for a script's own `new`.
  explicit ShapeInstance(const NativeConstruct& record);

  RefPtr<Shape> shape;
};

using ShapeClass = NativeScriptClass<ShapeInstance, "Shape">;
using ShapeClassRegistratorType = NativeClassRegistrator<ShapeClass>;

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern ShapeClassRegistratorType ShapeClassRegistrator;

}  // namespace tsr::API
