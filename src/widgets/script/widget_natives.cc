/*
 * Lets scripts read and change widgets through native functions bound to their widget class. The
 * natives come in two forms: one takes the widget as argument 0, the other as the instance, which
 * shifts the remaining argument numbers by one. Both find the widget through the same checked
 * conversion, do their work on it and write the answer into the function's result. Natives that
 * may run script hold a reference to the objects involved until they return. The conversion,
 * holding and result helpers at the end are shared with the other script files of the widgets.
 */
#include "widgets/script/widget_natives.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/numbers/saturating_cast.h"
#include "script/callbacks/callback_table.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/finite_float.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_flags.h"
#include "widgets/script/color_objects.h"
#include "widgets/script/scripted_widget_event_handler.h"

namespace tsr {
namespace {

constexpr float kByteToUnit = 0.003921569f;  // 1/255
// The flags whose change alters the layout.
constexpr uint32_t kLayoutFlags = WidgetFlags::VISIBLE | WidgetFlags::DISABLED;

// Null for an argument that is no scripted handler, which lets AddHandler and RemoveHandler ignore
// it.
ScriptedWidgetEventHandler* HandlerArg(const ScriptArgs* args, uint32_t index) {
  return ScriptedWidgetEventHandler::FromInstance(GetInstanceArg(args, index));
}

void SetWidgetResult(Variable* result, Widget* widget) {
  SetObjectResult(result, widget);
}

void SetHandlerResult(Variable* result, ScriptedWidgetEventHandler* handler) {
  SetObjectResult(result, handler);
}

// Turns a color channel into its byte: 1.0 gives 255, and 0.5 gives 127.5, which the default
// rounding mode takes to the even neighbor 128.
int32_t ScaleToByte(float value) {
  const float scaled = value * 255.0f;
  // Written as a negated range test because NaN fails every comparison and so lands here too. The
  // bounds are the int32 range, with 2^31 itself excluded.
  if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) return 0;
  // The mask keeps the value within eight bits, so that no channel spills into its neighbor when
  // GetColorInt packs them.
  return SaturatingCast<int32_t>(std::nearbyint(scaled)) & 0xFF;
}

// Each native of the first-argument form starts with the widget and stops without one. Many
// run script on the way (handlers, callbacks), which may drop every other reference to the
// widget: the native holds it until it returns.
#define TSR_WIDGET_OR_RETURN(widget)   \
  Widget* widget = WidgetArg(args, 0); \
  if ((widget) == nullptr) return;     \
  const RefPtr<ManagedInstance> widget##_hold = HoldForCall(widget)

void Update(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  widget->Update();
}

void GetParent(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  // A missing widget still writes a null object here. Natives that start with TSR_WIDGET_OR_RETURN
  // leave the result unwritten in that case.
  SetWidgetResult(funct->result, widget != nullptr ? widget->GetParent() : nullptr);
}

void GetChildren(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  // Answers the first child only; a script walks the others by calling GetSibling until it gets
  // null.
  SetWidgetResult(funct->result, widget != nullptr ? widget->GetFirstChild() : nullptr);
}

void GetSibling(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  SetWidgetResult(funct->result, widget != nullptr ? widget->GetNextSibling() : nullptr);
}

void AddChild(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  Widget* child = WidgetArg(args, 1);
  // The child needs its own hold, since script run during the call may drop references to it just
  // as it may for the parent.
  const RefPtr<ManagedInstance> child_hold = HoldForCall(child);
  // Scripts have no slot to offer here, so an empty one is handed over.
  WidgetSlotPtr no_slot;
  widget->AddChild(child, no_slot);
}

void RemoveChild(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  Widget* child = WidgetArg(args, 1);
  const RefPtr<ManagedInstance> child_hold = HoldForCall(child);
  widget->RemoveChild(child);
}

void SetName(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  widget->SetName(GetTextArgOrEmpty(args, 1));
}

void GetName(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  // Empty text stands for a missing widget, so the script gets a string in either case.
  SetStringResult(funct->result, widget != nullptr ? widget->GetName() : "");
}

void SetUserID(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  widget->SetUserId(GetIntArg(args, 1));
}

void GetUserID(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetIntResult(funct->result, widget->GetUserId());
}

void IsFocusable(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->CanFocus());
}

void AddHandler(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  // An object of another class is ignored without an error.
  if (ScriptedWidgetEventHandler* handler = HandlerArg(args, 1)) {
    const RefPtr<ManagedInstance> handler_hold = HoldForCall(handler);
    widget->AddHandler(handler);
  }
}

void RemoveHandler(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  if (ScriptedWidgetEventHandler* handler = HandlerArg(args, 1)) {
    // Detaching gives back the reference taken when the handler was attached, which can be the
    // last one. The hold keeps the handler alive until the widget's method has returned.
    const RefPtr<ManagedInstance> handler_hold = HoldForCall(handler);
    widget->RemoveHandler(handler);
  }
}

void GetNumHandlers(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  // Counts native handlers too, so a loop up to this number can get null from GetHandler for some
  // indices.
  SetIntResult(funct->result, static_cast<int32_t>(widget->GetHandlerCount()));
}

// A widget's list can hold handlers that are not script objects. The type test filters them out,
// and only after it is the downcast valid.
ScriptedWidgetEventHandler* AsScriptedHandler(WidgetEventHandler* handler) {
  if (handler == nullptr || !handler->IsA(ScriptedWidgetEventHandler::kClassHash)) return nullptr;
  return static_cast<ScriptedWidgetEventHandler*>(handler);
}

void GetHandler(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  const int32_t index = GetIntArg(args, 1);
  ScriptedWidgetEventHandler* found = nullptr;
  // A negative index is no handler either.
  if (widget != nullptr && index >= 0) {
    // The sign was tested first because the cast would turn -1 into 4294967295. Null may also mean
    // that a native handler sits at this index, so it does not mark the end of the list.
    found = AsScriptedHandler(widget->GetHandler(static_cast<uint32_t>(index)));
  }
  SetHandlerResult(funct->result, found);
}

void FindHandler(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  const void* cell = args->values[1];
  // The cell holds the address of a type pointer, so an empty cell has to be ruled out before it
  // is read.
  const auto* type = IsNullArg(cell) ? nullptr : *static_cast<const VarType* const*>(cell);
  ScriptedWidgetEventHandler* found = nullptr;
  if (widget != nullptr && type != nullptr) {
    const uint32_t count = widget->GetHandlerCount();
    // Goes in index order and stops at the first match, so of several handlers of the type the one
    // with the lowest index is found. Native handlers are passed over.
    for (uint32_t i = 0; i < count && found == nullptr; ++i) {
      ScriptedWidgetEventHandler* handler = AsScriptedHandler(widget->GetHandler(i));
      if (handler != nullptr && handler->GetClass()->InheritsFrom(type)) found = handler;
    }
  }
  SetHandlerResult(funct->result, found);
}

void SetVisible(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->SetVisible(GetBoolArg(args, 1)));
}

void SetEnabled(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->SetEnabled(GetBoolArg(args, 1)));
}

void IsVisible(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->IsVisible());
}

void IsVisibleInHierarchy(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->IsVisibleInHierarchy());
}

void IsEnabled(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->IsEnabled());
}

void IsEnabledInHierarchy(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->IsEnabledInHierarchy());
}

void IsClippingChildren(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, widget->IsClippingChildren());
}

void GetIsColorInherited(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetBoolResult(funct->result, (widget->GetFlags() & WidgetFlags::INHERIT_COLOR) != 0);
}

void SetIsColorInherited(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  // INHERIT_COLOR is not among kLayoutFlags, so unlike the general SetFlags and ClearFlags natives
  // this one has no layout to invalidate.
  if (GetBoolArg(args, 1)) {
    widget->SetFlags(WidgetFlags::INHERIT_COLOR);
  } else {
    widget->ClearFlags(WidgetFlags::INHERIT_COLOR);
  }
}

void SetColor(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  WidgetColor color;
  // An argument that cannot be read as a color leaves the widget's color as it was.
  if (ReadScriptColor(GetInstanceArg(args, 1), color)) {
    widget->SetColor(color);
  }
}

void SetColorInt(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  // Unsigned, so that the shift by 24 brings in zeros rather than copies of the sign bit.
  // 0x80FF0000 splits into alpha 128, red 255, green 0 and blue 0, which become about 0.502, 1, 0
  // and 0.
  const auto argb = static_cast<uint32_t>(GetIntArg(args, 1));
  widget->SetColor(WidgetColor{static_cast<float>((argb >> 16) & 0xFF) * kByteToUnit,
                               static_cast<float>((argb >> 8) & 0xFF) * kByteToUnit,
                               static_cast<float>(argb & 0xFF) * kByteToUnit,
                               static_cast<float>(argb >> 24) * kByteToUnit});
}

void GetColorInt(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  const WidgetColor& color = widget->GetColor();
  // The inverse of SetColorInt, with alpha in the top byte: an alpha of 0.502 scales to about
  // 128.01 and becomes 0x80 again. Each byte is made unsigned before its shift, because an alpha
  // of 128 or more reaches the sign bit.
  const uint32_t argb = static_cast<uint32_t>(ScaleToByte(color.a)) << 24 |
                        static_cast<uint32_t>(ScaleToByte(color.r)) << 16 |
                        static_cast<uint32_t>(ScaleToByte(color.g)) << 8 |
                        static_cast<uint32_t>(ScaleToByte(color.b));
  SetIntResult(funct->result, static_cast<int32_t>(argb));
}

void SetOpacity(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  float opacity = 0.0f;
  // A value that is not finite ends the native here, and the opacity stays unchanged.
  if (!GetFiniteFloatArg(args, 1, "Widget.SetOpacity", &opacity)) return;
  widget->SetOpacity(opacity);
}

void GetOpacity(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetFloatResult(funct->result, widget->GetOpacity());
}

void SetZOrder(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  widget->SetZOrder(GetIntArg(args, 1));
}

void GetZOrder(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetIntResult(funct->result, widget->GetZOrder());
}

void RemoveFromHierarchy(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  widget->RemoveFromHierarchy();
}

void FindWidget(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  SetWidgetResult(funct->result,
                  widget != nullptr ? widget->FindWidget(GetTextArg(args, 1)) : nullptr);
}

void FindAnyWidget(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  SetWidgetResult(funct->result,
                  widget != nullptr ? widget->FindAnyWidget(GetTextArgOrEmpty(args, 1)) : nullptr);
}

void FindAnyWidgetById(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  SetWidgetResult(funct->result,
                  widget != nullptr ? widget->FindAnyWidgetById(GetIntArg(args, 1)) : nullptr);
}

void GetStyleName(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  SetStringResult(funct->result, widget != nullptr ? widget->GetStyleName() : "");
}

void RemoveCallback(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  // False asks for the table without making one. A widget that never had a callback can thus have
  // none, and the native answers false.
  CallbackTable* table = widget != nullptr ? widget->GetCallbackTable(false) : nullptr;
  // Both numbers are unsigned in the table but signed in script. The casts undo the one
  // AddCallback applies to the id it returns.
  const auto event_id = static_cast<uint32_t>(GetIntArg(args, 1));
  const auto callback_id = static_cast<uint32_t>(GetIntArg(args, 2));
  SetBoolResult(funct->result, table != nullptr && table->RemoveCallback(event_id, callback_id));
}

void RemoveCallbackByOwner(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  // As in RemoveCallback, no table is made just to search it.
  CallbackTable* table = widget != nullptr ? widget->GetCallbackTable(false) : nullptr;
  const auto event_id = static_cast<uint32_t>(GetIntArg(args, 1));
  Instance* owner = GetInstanceArg(args, 2);
  SetBoolResult(funct->result, table != nullptr && table->RemoveByOwner(event_id, owner));
}

void EmitCallback(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  // The callbacks may drop the widget, and with it the table the emit walks.
  const RefPtr<ManagedInstance> widget_hold = HoldForCall(widget);
  CallbackTable* table = widget != nullptr ? widget->GetCallbackTable(false) : nullptr;
  const auto event_id = static_cast<uint32_t>(GetIntArg(args, 1));
  // False when there is no widget or no table; otherwise the answer is the table's own.
  SetBoolResult(funct->result, table != nullptr && table->Emit(event_id, widget, nullptr));
}

void GetWorkspace(ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetArg(args, 0);
  SetWidgetResult(funct->result, widget != nullptr ? widget->GetWorkspace() : nullptr);
}

void GetNavigation(Instance* instance, ScriptArgs* args, Funct* funct) {
  const Widget* widget = WidgetOfInstance(instance);
  if (widget == nullptr) return;
  // The instance form: the lookup value is argument 0 here, while SetNavigation reads it as
  // argument 1. Two values go back, the rule through output argument 1 and the target as the
  // result.
  const WidgetNavigationEntry& entry = widget->GetNavigation(GetIntArg(args, 0));
  SetIntOutArg(args, 1, entry.rule);
  SetStringResult(funct->result, entry.target.c_str());
}

void SetNavigation(ScriptArgs* args, Funct* /*funct*/) {
  TSR_WIDGET_OR_RETURN(widget);
  widget->SetNavigation(GetIntArg(args, 1), GetIntArg(args, 2), GetTextArgOrEmpty(args, 3));
}

void GetTypeName(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetStringResult(funct->result, widget->GetClassName().c_str());
}

void GetFlags(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetIntResult(funct->result, static_cast<int32_t>(widget->GetFlags()));
}

void SetFlags(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  // Read before the change, for two uses: finding which flags are new, and the result, which is
  // the old flags and lets a script restore them.
  const uint32_t previous = widget->GetFlags();
  const auto bits = static_cast<uint32_t>(GetIntArg(args, 1));
  widget->SetFlags(bits);
  // Only a layout flag that was off and is now on matters. With DISABLED already set, passing
  // VISIBLE | DISABLED invalidates the layout for VISIBLE alone; passing it again does nothing
  // more.
  if ((bits & kLayoutFlags & ~previous) != 0) widget->InvalidateLayout();
  SetIntResult(funct->result, static_cast<int32_t>(previous));
}

void ClearFlags(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  const uint32_t previous = widget->GetFlags();
  const auto bits = static_cast<uint32_t>(GetIntArg(args, 1));
  widget->ClearFlags(bits);
  // The mirror of the test in SetFlags: clearing counts only for a layout flag that was set
  // before, so clearing it twice invalidates the layout once.
  if ((bits & kLayoutFlags & previous) != 0) widget->InvalidateLayout();
  SetIntResult(funct->result, static_cast<int32_t>(previous));
}

void GetTypeID(ScriptArgs* args, Funct* funct) {
  TSR_WIDGET_OR_RETURN(widget);
  SetIntResult(funct->result, static_cast<int32_t>(widget->GetTypeKey()));
}

void GetColor(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  const Widget* widget = WidgetOfInstance(instance);
  if (widget == nullptr) return;
  // Every call asks for a new color object, made in the context of the widget's own class. If none
  // can be made, the result is not written.
  ManagedInstance* created = NewScriptColor(instance->GetClass()->context, widget->GetColor());
  if (created != nullptr) HandOutNewObject(funct->result, created);
}

void GetScreenPos(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  const Widget* widget = WidgetOfInstance(instance);
  if (widget == nullptr) return;
  // Position and size are two halves of one screen rectangle; GetScreenSize hands out the other
  // half. Both answer through output arguments 0 and 1 and write neither without a widget.
  SetFloatOutArg(args, 0, widget->GetScreenRect().x);
  SetFloatOutArg(args, 1, widget->GetScreenRect().y);
}

void GetScreenSize(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  const Widget* widget = WidgetOfInstance(instance);
  if (widget == nullptr) return;
  SetFloatOutArg(args, 0, widget->GetScreenRect().width);
  SetFloatOutArg(args, 1, widget->GetScreenRect().height);
}

void AddCallback(Instance* instance, ScriptArgs* args, Funct* funct) {
  Widget* widget = WidgetOfInstance(instance);
  if (widget == nullptr) return;
  const auto event_id = static_cast<uint32_t>(GetIntArg(args, 0));
  const void* cell = args->values[1];
  // The cell holds the address of a function reference pointer; an empty cell passes null on to
  // the table.
  const auto* value = IsNullArg(cell) ? nullptr : *static_cast<const FunctionRef* const*>(cell);
  // True has the table made if the widget has none yet, so the pointer is used without a test. The
  // id returned is what RemoveCallback expects together with the same event number.
  const uint32_t id = widget->GetCallbackTable(true)->AddCallback(event_id, value);
  SetIntResult(funct->result, static_cast<int32_t>(id));
}

#undef TSR_WIDGET_OR_RETURN

}  // namespace

Widget* WidgetOfInstance(Instance* instance) {
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // The native type name rejects objects of unrelated classes first; the dynamic cast then settles
  // whether a real widget is there. Callers must expect null even for an object whose script class
  // is a widget class.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "Widget") != 0) return nullptr;
  // A script's `new Widget` makes an object of a widget class with no widget behind it.
  return dynamic_cast<Widget*>(instance);
}

Widget* WidgetArg(const ScriptArgs* args, uint32_t index) {
  return WidgetOfInstance(GetInstanceArg(args, index));
}

bool GetFiniteFloatArgs(const ScriptArgs* args, uint32_t first, uint32_t count, const char* native,
                        float* out) {
  for (uint32_t i = 0; i < count; ++i) {
    // With first 2 and count 3 this reads arguments 2, 3 and 4 into out[0] to out[2]. It stops at
    // the first bad one, so after false the array may be partly filled and must not be used. The
    // caller provides room for count values.
    if (!GetFiniteFloatArg(args, first + i, native, &out[i])) return false;
  }
  return true;
}

bool GetFiniteVector2Arg(const ScriptArgs* args, uint32_t index, const char* native, float* x,
                         float* y) {
  // The argument is read as a three-part vector, and its z is neither checked nor used.
  const Vector3* v = GetVectorArg(args->values[index]);
  // Both parts are tested before either output is written, so a failure leaves the caller's x and
  // y untouched.
  if (!std::isfinite(v->x) || !std::isfinite(v->y)) {
    // Large enough for any index: nine characters of text, at most ten digits and the terminator
    // make 20.
    char what[32];
    std::snprintf(what, sizeof(what), "argument %u", static_cast<unsigned>(index));
    RaiseNotFinite(native, what);
    return false;
  }
  *x = v->x;
  *y = v->y;
  return true;
}

// The caller must keep the returned pointer in a named variable for the whole call; a discarded
// one would release its reference at once.
RefPtr<ManagedInstance> HoldForCall(Instance* instance) {
  ManagedInstance* managed = AsManagedInstance(instance);
  // An object with a count of 0 is not held: taking a reference and dropping it again would bring
  // the count from 1 back to 0 and delete an object nobody had released.
  return managed != nullptr && managed->RefCount() > 0 ? RefPtr<ManagedInstance>(managed)
                                                       : RefPtr<ManagedInstance>();
}

void SetObjectResult(Variable* result, Instance* instance) {
  // Null has its own writer because there is no instance to take a class from. An object is
  // assigned only if the result variable can receive a class value; otherwise the variable stays
  // as it is.
  if (instance == nullptr) {
    SetNullObjectResult(result);
  } else if (CanReceiveScalar(result, KIND_CLASS)) {
    AssignObjectValue(result, result, instance);
  }
}

// Registers the natives in four runs because the two calling forms alternate in the declared
// order. Joining the tables of one form would shorten the code but change that order.
void BindWidgetNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    // The typed entry lets the compiler reject a function of the other form in this table. That
    // check ends at the cast to void* below, so each table must stay with its own registration
    // call: RegisterNativeMethod for functions without an instance parameter,
    // RegisterManagedMethod for those with one.
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"Update", Update},
      {"GetParent", GetParent},
      {"GetChildren", GetChildren},
      {"GetSibling", GetSibling},
      {"AddChild", AddChild},
      {"RemoveChild", RemoveChild},
      {"SetName", SetName},
      {"GetName", GetName},
      {"SetUserID", SetUserID},
      {"GetUserID", GetUserID},
      {"IsFocusable", IsFocusable},
      {"AddHandler", AddHandler},
      {"RemoveHandler", RemoveHandler},
      {"GetNumHandlers", GetNumHandlers},
      {"GetHandler", GetHandler},
      {"FindHandler", FindHandler},
      {"SetVisible", SetVisible},
      {"SetEnabled", SetEnabled},
      {"IsVisible", IsVisible},
      {"IsVisibleInHierarchy", IsVisibleInHierarchy},
      {"IsEnabled", IsEnabled},
      {"IsEnabledInHierarchy", IsEnabledInHierarchy},
      {"IsClippingChildren", IsClippingChildren},
      {"GetIsColorInherited", GetIsColorInherited},
      {"SetIsColorInherited", SetIsColorInherited},
      {"SetColor", SetColor},
      {"SetColorInt", SetColorInt},
      {"GetColorInt", GetColorInt},
      {"SetOpacity", SetOpacity},
      {"GetOpacity", GetOpacity},
      {"SetZOrder", SetZOrder},
      {"GetZOrder", GetZOrder},
      {"RemoveFromHierarchy", RemoveFromHierarchy},
      {"FindWidget", FindWidget},
      {"FindAnyWidget", FindAnyWidget},
      {"FindAnyWidgetById", FindAnyWidgetById},
      {"GetStyleName", GetStyleName},
      {"RemoveCallback", RemoveCallback},
      {"RemoveCallbackByOwner", RemoveCallbackByOwner},
      {"EmitCallback", EmitCallback},
      {"GetWorkspace", GetWorkspace},
  };
  struct ManagedNative {
    const char* name;
    ScriptMethodNative entry;
  };
  static constexpr ManagedNative kManagedNatives[] = {
      {"GetColor", GetColor},
      {"GetNavigation", GetNavigation},
  };
  // Kept apart from the first table so that these come after GetColor and GetNavigation.
  static constexpr Native kLaterNatives[] = {
      {"SetNavigation", SetNavigation}, {"GetTypeName", GetTypeName}, {"GetFlags", GetFlags},
      {"SetFlags", SetFlags},           {"ClearFlags", ClearFlags},   {"GetTypeID", GetTypeID},
  };
  static constexpr ManagedNative kLastManagedNatives[] = {
      {"GetScreenPos", GetScreenPos},
      {"GetScreenSize", GetScreenSize},
      {"AddCallback", AddCallback},
  };
  // In the order the scripts' declaration lists them.
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
  for (const ManagedNative& native : kManagedNatives) {
    context->RegisterManagedMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0);
  }
  for (const Native& native : kLaterNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
  for (const ManagedNative& native : kLastManagedNatives) {
    context->RegisterManagedMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0);
  }
}

}  // namespace tsr
