/*
 * Moves configuration values between containers, script objects, value widgets and files. For a
 * widget, FindTransfer turns the arguments into a checked WidgetTransfer, the variable's type then
 * picks a helper, and the widget's kind picks the conversion. Copying to and from script instances
 * is left to BaseSourceScriptBinder. Natives that return an object store null in the result first,
 * and SaveContainer stores false, so an early return still leaves a definite answer. The
 * registrator object at the end binds the natives to their script names.
 */
#include "world_api/containers/base_container_tools.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "entity/sources/entity_source.h"
#include "entity/sources/entity_write.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/container_output_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"
#include "script/binder/base_source_script_binder.h"
#include "script/binder/script_bound_class.h"
#include "script/context/script_context.h"
#include "script/files/script_file_policy.h"
#include "script/instances/instance.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/containers/base_container_api.h"
#include "scriptapi/resources/resource_holder.h"
#include "system/core/engine.h"
#include "system/io/file_stream.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"
#include "system/resources/resource_name.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/controls/xcombobox_widget.h"

namespace tsr::API::ContainersAPI {
namespace {

// The reflected part of a widget handed over as a native handle; null for a null handle.
BaseItem* GetWidgetArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  if (IsNullArg(cell)) return nullptr;
  // The cell holds the widget pointer itself. A handle around a null pointer therefore gives null
  // too, which FindTransfer refuses.
  return *static_cast<BaseItem* const*>(cell);
}

// Saturating truncation toward zero: a float outside the int range gives the nearest end, a
// non-number 0.
int32_t TruncateToInt(float value) {
  // Must come first: a non-number fails both comparisons below and would reach the cast.
  if (std::isnan(value)) return 0;
  // The bound is 2^31, which a float holds exactly, while INT32_MAX does not fit one. Both tests
  // keep the cast in range: 3e9 gives 2147483647, and -2.7 gives -2.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The combo box index for a wanted position: below 0 the first item, past the end the last, and
// 0 for a box without items.
uint32_t ComboIndex(int64_t wanted, uint32_t item_count) {
  // The test for an empty box also protects item_count - 1 from wrapping around. With 3 items, 7
  // gives 2 and -1 gives 0. The wanted position is 64 bits wide, so every uint32_t count compares
  // with it without a change of sign.
  if (item_count == 0 || wanted < 0) return 0;
  return wanted >= item_count ? item_count - 1 : static_cast<uint32_t>(wanted);
}

// The container and the declaration of a named variable, for the widget transfer.
struct WidgetTransfer {
  // The read and write helpers use container, decl and widget without a null check, which is right
  // only after FindTransfer has returned true.
  BaseContainer* container = nullptr;
  // Borrowed from the container's class, not owned here.
  const VariableDecl* decl = nullptr;
  uint32_t index = BaseClass::kNotFound;
  BaseItem* widget = nullptr;
  VariableType type = VariableType::kNull;
};

// Takes the container, the widget and the variable's name, in that order. On false the struct may
// be partly filled and must not be used; type is set last, so it is still kNull then.
bool FindTransfer(const ScriptArgs* args, WidgetTransfer& out) {
  out.container = GetContainerArg(args, 0);
  out.widget = GetWidgetArg(args, 1);
  if (out.container == nullptr || out.widget == nullptr || out.container->GetClass() == nullptr) {
    return false;
  }
  const BaseClass* type = out.container->GetClass();
  out.index = type->FindVariable(GetTextArgOrEmpty(args, 2));
  if (out.index == BaseClass::kNotFound) return false;
  out.decl = &type->GetVariable(out.index);
  // An array's storage is no single value: reading it as one gives garbage, writing one into it
  // breaks the array.
  if (IsArrayType(out.decl->type)) return false;
  out.type = out.decl->type;
  return true;
}

// The range text's limits into the slider: with two numbers the ends, with three the step too.
// A declaration without range text changes nothing.
template <class Number>
void ApplySliderRange(const VariableDecl& decl, const char* format, SliderWidget& slider) {
  if (decl.range_text == nullptr) return;
  Number limits[3] = {};
  // The format has to match Number, as sscanf writes through the pointers by what the format says.
  // With "%d %d %d" the text "0.5 10" stops at the point after one number, so the slider stays as
  // it was; "0 10" sets the ends and leaves the step alone.
  const int scanned = std::sscanf(decl.range_text, format, &limits[0], &limits[1], &limits[2]);
  if (scanned >= 2) slider.SetRange(static_cast<float>(limits[0]), static_cast<float>(limits[1]));
  if (scanned == 3) slider.SetStep(static_cast<float>(limits[2]));
}

// The minimum wins when the two ends cross.
void SetSliderValue(SliderWidget& slider, float value) {
  slider.SetCurrent(value);
}

// The position of the first integer option of that value; the option count when none has it.
int64_t OptionPosition(const VariableDecl& decl, int32_t value) {
  const uint32_t count = decl.options.Count();
  for (uint32_t i = 0; i < count; ++i) {
    // Options that are not integers are passed over but still count as positions: in the list
    // text, 5, 8 the value 8 is at position 2.
    const ParmEnumInteger* option = decl.options[i]->AsInteger();
    if (option != nullptr && option->value == value) return i;
  }
  return count;
}

bool WriteScalarToWidget(const WidgetTransfer& t) {
  const float value = t.container->GetFloat(t.index);
  if (auto* slider = ItemCast<SliderWidget>(t.widget)) {
    // The range goes in before the value, so the value meets this variable's limits and not those
    // the slider had before.
    ApplySliderRange<float>(*t.decl, "%f %f %f", *slider);
    SetSliderValue(*slider, value);
    return true;
  }
  if (auto* combo = ItemCast<XComboBoxWidget>(t.widget)) {
    // Ties to even; a non-number selects the first item.
    const float rounded = std::nearbyint(value);
    int64_t wanted = 0;
    if (!std::isnan(rounded)) {
      // Limits the number before the cast, since converting a float that int64_t can't hold is
      // undefined. Infinity ends on the last item and minus infinity on the first. In the default
      // rounding mode 2.5 selects item 2 and 3.5 item 4, if the box has that many.
      wanted = rounded < 0.0f                              ? -1
               : rounded >= static_cast<float>(UINT32_MAX) ? int64_t{UINT32_MAX}
                                                           : static_cast<int64_t>(rounded);
    }
    combo->SetCurrentItem(
        static_cast<int32_t>(ComboIndex(wanted, static_cast<uint32_t>(combo->GetNumItems()))));
    return true;
  }
  return false;
}

bool WriteIntegerToWidget(const WidgetTransfer& t) {
  const int32_t value = t.container->GetInt(t.index);
  if (auto* slider = ItemCast<SliderWidget>(t.widget)) {
    ApplySliderRange<int>(*t.decl, "%d %d %d", *slider);
    SetSliderValue(*slider, static_cast<float>(value));
    return true;
  }
  if (auto* combo = ItemCast<XComboBoxWidget>(t.widget)) {
    // With options the item is the option's position, not the value: for options 10, 20, 30 the
    // value 20 selects item 1. A value without an option, such as 25, gives the count 3, which
    // ComboIndex turns into item 2 of a three-item box. Without options the value itself is the
    // index.
    const int64_t wanted = t.decl->options.Count() > 0 ? OptionPosition(*t.decl, value) : value;
    combo->SetCurrentItem(
        static_cast<int32_t>(ComboIndex(wanted, static_cast<uint32_t>(combo->GetNumItems()))));
    return true;
  }
  return false;
}

bool WriteBooleanToWidget(const WidgetTransfer& t) {
  const bool value = t.container->GetBool(t.index);
  if (auto* box = ItemCast<CheckBoxWidget>(t.widget)) {
    box->SetChecked(value);
    return true;
  }
  if (auto* combo = ItemCast<XComboBoxWidget>(t.widget)) {
    // False is item 0 and true item 1; in a box with a single item true ends on item 0 as well.
    combo->SetCurrentItem(static_cast<int32_t>(
        ComboIndex(value ? 1 : 0, static_cast<uint32_t>(combo->GetNumItems()))));
    return true;
  }
  return false;
}

// Writes straight into the container's storage for the variable. kType must be the declared type,
// which holds because ReadFromWidget picks the helper by that type. Without writable storage
// nothing changes and the script gets false.
template <VariableType kType, class Value>
bool StoreValue(const WidgetTransfer& t, Value value) {
  auto* storage = t.container->GetWritableValue<kType>(t.index);
  if (storage == nullptr) return false;
  *storage = value;
  return true;
}

bool ReadScalarFromWidget(const WidgetTransfer& t) {
  if (const auto* slider = ItemCast<SliderWidget>(t.widget)) {
    return StoreValue<VariableType::kScalar>(t, slider->GetCurrent());
  }
  if (const auto* combo = ItemCast<XComboBoxWidget>(t.widget)) {
    // Stores the item's index, so the third item gives 2.0; WriteScalarToWidget reads the number
    // back as an index.
    return StoreValue<VariableType::kScalar>(t, static_cast<float>(combo->GetCurrentItem()));
  }
  return false;
}

bool ReadIntegerFromWidget(const WidgetTransfer& t) {
  if (const auto* slider = ItemCast<SliderWidget>(t.widget)) {
    // Drops the fraction instead of rounding: a slider at 3.9 stores 3, and one at -3.9 stores -3.
    return StoreValue<VariableType::kInteger>(t, TruncateToInt(slider->GetCurrent()));
  }
  if (const auto* combo = ItemCast<XComboBoxWidget>(t.widget)) {
    // A negative current item becomes a very large unsigned index, so the single bound check below
    // refuses it when the variable has options.
    const uint32_t index = static_cast<uint32_t>(combo->GetCurrentItem());
    const GenericArray<const ParmEnum*>& options = t.decl->options;
    // Mirrors WriteIntegerToWidget: without options the index is the value, with options the index
    // leads to the option that holds the value.
    if (options.Count() == 0) return StoreValue<VariableType::kInteger>(t, index);
    if (index >= options.Count()) return false;
    // A text option has no value to store.
    const ParmEnumInteger* option = options[index]->AsInteger();
    return option != nullptr && StoreValue<VariableType::kInteger>(t, option->value);
  }
  return false;
}

bool ReadBooleanFromWidget(const WidgetTransfer& t) {
  if (const auto* box = ItemCast<CheckBoxWidget>(t.widget)) {
    return StoreValue<VariableType::kBoolean>(t, box->IsChecked());
  }
  if (const auto* combo = ItemCast<XComboBoxWidget>(t.widget)) {
    // Every item but the first counts as true. In a three-item box item 2 is stored as true, and
    // writing that back selects item 1.
    return StoreValue<VariableType::kBoolean>(t, combo->GetCurrentItem() != 0);
  }
  return false;
}

// The script class a container's instance is made of; null (logged when the descriptor names
// none at all) when there is none.
Class* ScriptClassOf(BaseClass* descriptor) {
  if (ScriptBoundConfigClass* bound = CastToScriptBoundConfigClass(descriptor)) {
    if (bound->scriptClass != nullptr) return bound->scriptClass;
  }
  // A bound class whose script class is null gets here too. An interface class returns what it
  // has, even null, without the error logged below.
  if (auto* interface_class = CastToConfigInterfaceClass(descriptor)) {
    return interface_class->GetScriptClass();
  }
  LogPrintf(ERROR, SCRIPT, "Config class '%s' hasn't script declaration and can't be instantiated",
            descriptor->GetName());
  return nullptr;
}

// A missing engine and an unknown name end alike, in a warning and null, so callers need no
// message of their own.
BaseClass* FindConfigClass(const char* name) {
  Engine* engine = Engine::Get();
  BaseClass* found = engine != nullptr ? engine->FindClass(nullptr, name) : nullptr;
  if (found == nullptr) LogPrintf(WARNING, SCRIPT, "Can't find BaseClass \"%s\"", name);
  return found;
}

RefPtr<BaseContainer> ReadContainerFile(const ResourceName& name, const char* path) {
  RefPtr<BaseContainer> loaded;
  // On refusal the pointer is still null. The caller sees a refused path, a file that didn't open
  // and a read that made no container as the same outcome.
  if (!CheckScriptFilePath(path, kScriptFileModeRead, "BaseContainerTools.LoadContainer")) {
    return loaded;
  }
  CFileInputStream stream;
  if (!stream.OpenPath(path, 0)) return loaded;
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  // The scope surrounds the read, so it is in place for whatever is logged meanwhile. Pop must run
  // only after a successful push; otherwise it would take away a scope that belongs to a caller.
  const bool scoped = LogScope::PushResource(SCRIPT, "LoadContainer", name, 0) != nullptr;
  // The qualifier picks the loader in tsr over the native of the same name in this namespace.
  tsr::LoadContainer(&adapter, loaded, name, &stream, nullptr, nullptr);
  if (scoped) LogScope::Pop();
  return loaded;
}

// Writes the container to an open stream: entity sources as prefabs, anything else as container
// text. False when the writer gave up.
bool WriteContainerFile(const BaseContainer* container, const ResourceName& name,
                        COutputStream* stream, const char* path) {
  if (container->IsA(EntitySource::kClassHash)) {
    // Only the prefab branch logs a failure here; the text branch reports it through the return
    // value alone.
    if (EntityWriteToStream(container, stream)) return true;
    LogPrintf(WARNING, SCRIPT, "Can't write prefab file \"%s\"", path);
    return false;
  }
  ContainerSerializeOutputAdapter adapter(stream, name, nullptr, false);
  adapter.SetFlags(ContainerSerializeOutputAdapter::kOneElementPerLine);
  return adapter.WriteContainer(container);
}

}  // namespace

// Scalars, integers and booleans are the types with a conversion. Any other type, or a widget kind
// the helper doesn't handle, leaves the widget alone and answers false.
void WriteToWidget(ScriptArgs* args, Funct* funct) {
  WidgetTransfer transfer;
  bool written = false;
  if (FindTransfer(args, transfer)) {
    switch (transfer.type) {
      case VariableType::kScalar:
        written = WriteScalarToWidget(transfer);
        break;
      case VariableType::kInteger:
        written = WriteIntegerToWidget(transfer);
        break;
      case VariableType::kBoolean:
        written = WriteBooleanToWidget(transfer);
        break;
      default:
        break;
    }
  }
  SetBoolResult(funct->result, written);
}

// The reverse of WriteToWidget: the container changes and the widget is only read. A round trip
// can lose detail, as a scalar of 2.5 shown in a combo box of three items comes back as 2.
void ReadFromWidget(ScriptArgs* args, Funct* funct) {
  WidgetTransfer transfer;
  bool written = false;
  if (FindTransfer(args, transfer)) {
    switch (transfer.type) {
      case VariableType::kScalar:
        written = ReadScalarFromWidget(transfer);
        break;
      case VariableType::kInteger:
        written = ReadIntegerFromWidget(transfer);
        break;
      case VariableType::kBoolean:
        written = ReadBooleanFromWidget(transfer);
        break;
      default:
        break;
    }
  }
  SetBoolResult(funct->result, written);
}

// The instance is the target and the container the source, though both copying natives take the
// instance first. A null on either side ends the call without a message or a result.
void WriteToInstance(ScriptArgs* args, Funct* /*funct*/) {
  Instance* instance = GetInstanceArg(args, 0);
  BaseContainer* container = GetContainerArg(args, 1);
  if (instance == nullptr || container == nullptr) return;
  BaseSourceScriptBinder::WriteToInstance(instance, instance->GetClass(), container);
}

// Same arguments as WriteToInstance with the direction turned round: the container is filled from
// the instance.
void ReadFromInstance(ScriptArgs* args, Funct* /*funct*/) {
  Instance* instance = GetInstanceArg(args, 0);
  BaseContainer* container = GetContainerArg(args, 1);
  if (instance == nullptr || container == nullptr) return;
  BaseSourceScriptBinder::ReadFromInstance(instance, instance->GetClass(), container);
}

void LoadContainer(ScriptArgs* args, Funct* funct) {
  ResourceName name;
  ResolveResourceNameArg(name, args->values[0], args->GetParam(0), false);
  SetNullObjectResult(funct->result);
  // The resource lookup goes first, and the file is read only when it gives nothing. A container
  // found this way is returned without a look at the file.
  RefPtr<BaseContainer> container = BaseClass::GetContainerResource(name);
  const char* path = ResourceName::GetPath(name).c_str();
  if (!container) container = ReadContainerFile(name, path);
  if (!container) {
    LogPrintf(WARNING, SCRIPT, "Can't open config file \"%s\"", path);
    return;
  }
  // The holder has to take the container here, since the local RefPtr gives up its reference when
  // the native returns.
  SetResourceHolderResult(funct, container.Get());
}

void CreateContainer(ScriptArgs* args, Funct* funct) {
  SetNullObjectResult(funct->result);
  BaseClass* type = FindConfigClass(GetTextArgOrEmpty(args, 0));
  if (type == nullptr) return;
  // The script names only the class, so the class supplies the new object's name.
  RefPtr<BaseContainer> container = type->CreateContainer(type->NewObjectName());
  if (container) SetResourceHolderResult(funct, container.Get());
}

void SaveContainer(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, false);
  BaseContainer* container = GetContainerArg(args, 0);
  if (container == nullptr) return;
  ResourceName name;
  ResolveResourceNameArg(name, args->values[1], args->GetParam(1), false);
  const char* given_path = GetTextArgOrEmpty(args, 2);
  // An empty third argument means a save by name. The name is resolved for an explicit path too,
  // because the text writer receives it in both cases.
  const bool by_name = given_path[0] == '\0';
  // A save by name writes where the name's path points: the same rule applies to it.
  const char* path = by_name ? ResourceName::GetPath(name).c_str() : given_path;
  // Comes before either way of opening the stream, so a refused path is not opened for writing.
  if (!CheckScriptFilePath(path, static_cast<int32_t>(kFileModeWrite),
                           "BaseContainerTools.SaveContainer")) {
    LogPrintf(WARNING, SCRIPT, "Can't write config file \"%s\"", path);
    return;
  }
  CFileOutputStream stream;
  const bool opened =
      by_name ? stream.OpenName(ResourceName::GetPath(name)) : stream.OpenPath(path);
  if (!opened) {
    LogPrintf(WARNING, SCRIPT, "Can't write config file \"%s\"", path);
    return;
  }
  SetBoolResult(funct->result, WriteContainerFile(container, name, &stream, path));
}

void CreateContainerFromInstance(ScriptArgs* args, Funct* funct) {
  SetNullObjectResult(funct->result);
  Instance* instance = GetInstanceArg(args, 0);
  if (instance == nullptr || instance->GetClass() == nullptr) return;
  Class* script_class = instance->GetClass();
  // The link is the name alone: the config class must be called the same as the instance's script
  // class. Without a match FindConfigClass warns and the result stays null.
  BaseClass* type = FindConfigClass(script_class->name);
  if (type == nullptr) return;
  // Owned by the RefPtr from the start, so the container is kept while it is filled and until the
  // result's holder has it.
  RefPtr<BaseContainer> container(new BaseSource(type));
  BaseSourceScriptBinder::ReadFromInstance(instance, script_class, container.Get());
  SetResourceHolderResult(funct, container.Get());
}

// Creates the instance, fills it from the container, runs the constructors, tells an interface
// class about it and only then stores it. A failure before the instance exists leaves the null
// result set at the start.
void CreateInstanceFromContainer(ScriptArgs* args, Funct* funct) {
  SetNullObjectResult(funct->result);
  const BaseResourceObject* object = GetResourceHandleArg(args, 0);
  // Two checks as a resource come first: a released container is reported by each.
  CheckResourceObjectAlive(object, BaseResourceObject::kClassHash);
  CheckResourceObjectAlive(object, BaseResourceObject::kClassHash);
  BaseContainer* container = GetContainerArg(args, 0);
  if (container == nullptr || container->GetClass() == nullptr) return;
  Class* type = ScriptClassOf(container->GetClass());
  if (type == nullptr) return;
  Instance* instance = type->NewInstance(false);
  if (instance == nullptr) return;
  // The local count keeps a managed instance alive until the result holds it.
  auto* counted = type->IsManaged() ? static_cast<ManagedInstance*>(instance) : nullptr;
  if (counted != nullptr) AddReference(counted);
  BaseSourceScriptBinder::WriteToInstance(instance, type, container);
  // Constructors run after the fill: they see the configured values.
  if (ScriptContext* vm = CurrentScriptVM) vm->CallConstructors(type, instance, nullptr);
  // Called after the fill and the constructors, so the interface class gets an instance that has
  // been through both.
  if (auto* interface_class = CastToConfigInterfaceClass(container->GetClass())) {
    interface_class->OnInstanceLoaded(instance, container);
  }
  // The result cell may be unable to take an object. The answer is kept because it also decides
  // the fate of a plain instance below.
  const bool stored = CanReceiveScalar(funct->result, KIND_CLASS);
  if (stored) AssignObjectValue(funct->result, funct->result, instance);
  // Stored or not, a managed instance gives up the local count here, and the references that
  // remain decide how long it lives. A plain instance has no count, so it needs the explicit
  // delete when nobody received it.
  if (counted != nullptr) {
    ReleaseReference(counted);
  } else if (!stored) {
    // A plain instance nobody received would be lost.
    instance->DeleteObject();
  }
}

BaseContainerToolsAPI::BaseContainerToolsAPI() : APIRegistrator("BaseContainerTools") {}

void BaseContainerToolsAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // Each row pairs the name that gets registered with its function. A new native needs a row here
  // as well as its declaration in the header.
  static constexpr Native kNatives[] = {
      {"WriteToWidget", WriteToWidget},
      {"ReadFromWidget", ReadFromWidget},
      {"WriteToInstance", WriteToInstance},
      {"ReadFromInstance", ReadFromInstance},
      {"LoadContainer", LoadContainer},
      {"CreateContainer", CreateContainer},
      {"SaveContainer", SaveContainer},
      {"CreateContainerFromInstance", CreateContainerFromInstance},
      {"CreateInstanceFromContainer", CreateInstanceFromContainer},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

// Its constructor runs during static initialization and hands the class name to APIRegistrator;
// BindNatives needs a context and a class, so it comes later.
BaseContainerToolsAPI BaseContainerToolsRegistrator;

}  // namespace tsr::API::ContainersAPI
