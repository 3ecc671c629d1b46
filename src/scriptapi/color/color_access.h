#pragma once
// How the widget natives read and make "Color" objects: the widgets sit below this library and
// own the interface (widgets/script/script_color.h); the Color registrator installs this one.

#include "widgets/script/script_color.h"

namespace tsr::API {

class ColorAccess final : public ScriptColorAccess {
 public:
  // Any object whose native part is a Color, also of a script class derived from it.
  bool Read(Instance* object, float rgba[4]) const override;
  // Of the context's "Color" class when that is the native one; without a context, of the
  // linked class.
  ManagedInstance* Make(ScriptContext* context, const float rgba[4]) const override;
};

// The one instance the registrator installs.
const ColorAccess& GetColorAccess();

}  // namespace tsr::API
