#pragma once
// Widget colours as scripts see them: objects of the script API's "Color" class, read by the
// natives that take a colour and made by those that hand one out.
//
//   WidgetColor color;
//   if (ReadScriptColor(object, color)) widget->SetColor(color);
//   HandOutNewObject(result, NewScriptColor(context, widget->GetColor()));

namespace tsr {

class Instance;
class ManagedInstance;
class ScriptContext;
struct WidgetColor;

// The channels of a colour object, also of a script class derived from "Color"; false (colour
// untouched) for null and for any other object.
bool ReadScriptColor(Instance* object, WidgetColor& color);

// A new colour object that nothing counts yet: of the context's "Color" class when that is the
// native one, else null; without a context, of the linked class.
ManagedInstance* NewScriptColor(ScriptContext* context, const WidgetColor& color);

}  // namespace tsr
