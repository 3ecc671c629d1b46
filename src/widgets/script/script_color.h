#pragma once
// Script "Color" objects as the widget natives see them. The class lives in the script API, a
// layer above the widgets, so that layer installs how its objects are read and made; until it
// does, no object reads as a colour and none can be made.
//
//   WidgetColor color;
//   if (ReadScriptColor(object, color)) widget->SetColor(color);
//   HandOutNewObject(result, NewScriptColor(context, widget->GetColor()));

namespace tsr {

class Instance;
class ManagedInstance;
class ScriptContext;
struct WidgetColor;

class ScriptColorAccess {
 public:
  virtual ~ScriptColorAccess() = default;

  // The channels r, g, b, a of a colour object; false for null and for any other object.
  virtual bool Read(Instance* object, float rgba[4]) const = 0;
  // A new colour object of the context's colour class that nothing counts yet; null when the
  // context has no such class.
  virtual ManagedInstance* Make(ScriptContext* context, const float rgba[4]) const = 0;
};

// Installs the implementation (null removes it); it must outlive every later call.
void SetScriptColorAccess(const ScriptColorAccess* access);
const ScriptColorAccess* GetScriptColorAccess();

// Through the installed implementation: false (colour untouched) and null without one.
bool ReadScriptColor(Instance* object, WidgetColor& color);
ManagedInstance* NewScriptColor(ScriptContext* context, const WidgetColor& color);

}  // namespace tsr
