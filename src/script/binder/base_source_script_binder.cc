#include "script/binder/base_source_script_binder.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "reflection/base_class.h"
#include "reflection/base_container.h"
#include "reflection/class_registry.h"
#include "reflection/variable_decl.h"
#include "script/binder/graph_dialog_range.h"
#include "script/binder/script_bound_class.h"
#include "script/callbacks/script_event.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/instances/weak_ptr.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"
#include "system/core/engine.h"
#include "system/log/log.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "system/threads/critical_section.h"

namespace tsr {

namespace {

// The script objects whose members ReadFromInstance is copying on this thread, outermost first.
// A nested object met again would recurse without end; the walks hold the VM lock, so the list
// is per thread only as a guard against callers outside the walks.
thread_local std::vector<const Instance*> objects_in_progress;

class InProgressScope {
 public:
  explicit InProgressScope(const Instance* instance) : pushed_(instance != nullptr) {
    if (pushed_) objects_in_progress.push_back(instance);
  }
  ~InProgressScope() {
    if (pushed_) objects_in_progress.pop_back();
  }
  InProgressScope(const InProgressScope&) = delete;
  InProgressScope& operator=(const InProgressScope&) = delete;

 private:
  bool pushed_;
};

bool IsInProgress(const Instance* instance) {
  for (const Instance* open : objects_in_progress) {
    if (open == instance) return true;
  }
  return false;
}

// The cell of member `variable`: the Variable itself for a static member, the instance storage
// otherwise; null when an instance member has no instance to live in.
void* MemberCell(Instance* instance, Variable* variable, uint32_t index) {
  if ((variable->flags & (VAR_STATIC | VAR_NO_STORAGE)) == VAR_STATIC) return variable;
  if (instance == nullptr) return nullptr;
  return instance->GetVariablePtr(index);
}

// The member of `type` (or a base) a declaration name binds to, with its index; null when none.
Variable* BoundMember(Class* type, const char* name, uint32_t* index) {
  Variable* member = type->FindVariable(name);
  if (member == nullptr || member->memberIndex < 0) return nullptr;
  *index = static_cast<uint32_t>(member->memberIndex);
  return type->variables[*index];
}

CriticalSection& VmLock(Class* type) {
  return type->context->root->lock;
}

template <VariableType kType>
auto* Writable(BaseContainer* container, const VariableDecl& decl) {
  return container->GetWritableValue<kType>(decl.index);
}

// The script class "Color" lives in a higher layer; its native part is a managed script instance
// followed by r, g, b, a as floats. The binder reaches it by class name and that layout, and
// refuses a class whose native part is too small to hold them.
constexpr size_t kColorOffset = sizeof(ManagedScriptInstance);
constexpr uint32_t kColorNativeSize = kColorOffset + 4 * sizeof(float);

bool IsColorClass(const Class* type) {
  return type != nullptr && type->InheritsFromName("Color") && type->nativeSize >= kColorNativeSize;
}

float* ColorFloats(Instance* instance) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(instance) + kColorOffset);
}

// The resource name a script text stands for, resolved the way text arguments are.
ResourceName ResolveNameText(const char* text, const Variable* variable) {
  ScriptString cell{const_cast<char*>(text)};
  ResourceName name;
  ResolveResourceNameArg(name, &cell, variable, false);
  return name;
}

// A nested script object as a new container of the configuration class named like its class;
// null (and a log line) when there is none or the object is already being copied above.
RefPtr<SharedItem> ContainerFromObject(Instance* object) {
  Class* type = object->GetClass();
  if (IsInProgress(object) ||
      objects_in_progress.size() >= BaseSourceScriptBinder::kMaxNestingDepth) {
    LogPrintf(ERROR, SCRIPT,
              "BaseSourceScriptBinder::ReadFromScriptVariable: object of class '%s' refers back "
              "to an object being read or nests too deep; stored as null",
              type->name);
    return nullptr;
  }
  Engine* engine = Engine::Get();
  BaseClass* config_class = engine != nullptr ? engine->FindClass(nullptr, type->name) : nullptr;
  if (config_class == nullptr) {
    LogPrintf(
        ERROR, SCRIPT,
        "BaseSourceScriptBinder::ReadFromScriptVariable: class '%s' is not valid config class",
        type->name);
    return nullptr;
  }
  RefPtr<BaseContainer> nested = config_class->CreateContainer(config_class->NewObjectName());
  if (nested == nullptr) return nullptr;
  BaseSourceScriptBinder::ReadFromInstance(object, type, nested.Get());
  return RefPtr<SharedItem>(nested);
}

bool ReadScalar(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
                uint32_t kind) {
  void* cell = ref.cell;
  switch (kind) {
    case KIND_INT: {
      const int32_t value = IsNullArg(cell) ? 0 : *static_cast<const int32_t*>(cell);
      switch (decl.type) {
        case VariableType::kInteger:
          *Writable<VariableType::kInteger>(container, decl) = value;
          return true;
        case VariableType::kFlags:
          *Writable<VariableType::kFlags>(container, decl) = static_cast<uint32_t>(value);
          return true;
        case VariableType::kBoolean:
          *Writable<VariableType::kBoolean>(container, decl) = value != 0;
          return true;
        case VariableType::kScalar:
          *Writable<VariableType::kScalar>(container, decl) = static_cast<float>(value);
          return true;
        default:
          return false;
      }
    }
    case KIND_FLOAT: {
      const float value = IsNullArg(cell) ? 0.0f : *static_cast<const float*>(cell);
      switch (decl.type) {
        case VariableType::kScalar:
          *Writable<VariableType::kScalar>(container, decl) = value;
          return true;
        case VariableType::kInteger:
          // Out-of-range floats would make the conversion undefined: they saturate.
          *Writable<VariableType::kInteger>(container, decl) = std::isnan(value)        ? 0
                                                               : value >= 2147483648.0f ? INT32_MAX
                                                               : value <= -2147483648.0f
                                                                   ? INT32_MIN
                                                                   : static_cast<int32_t>(value);
          return true;
        default:
          return false;
      }
    }
    case KIND_VECTOR: {
      const Vector3* v = GetVectorArg(cell);
      switch (decl.type) {
        case VariableType::kVector2: {
          auto* out = Writable<VariableType::kVector2>(container, decl);
          out->x = v->x;
          out->y = v->y;
          return true;
        }
        case VariableType::kVector3:
          *Writable<VariableType::kVector3>(container, decl) = *v;
          return true;
        case VariableType::kVector4: {
          auto* out = Writable<VariableType::kVector4>(container, decl);
          out->x = v->x;
          out->y = v->y;
          out->z = v->z;
          out->w = 0.0f;
          return true;
        }
        default:
          return false;
      }
    }
    case KIND_STRING: {
      const char* text = IsNullArg(cell) ? nullptr : CellText(cell);
      if (text == nullptr) text = "";
      switch (decl.type) {
        case VariableType::kString:
          *Writable<VariableType::kString>(container, decl) = text;
          return true;
        case VariableType::kResourceName:
          *Writable<VariableType::kResourceName>(container, decl) =
              ResolveNameText(text, ref.variable);
          return true;
        case VariableType::kInteger: {
          int32_t option = 0;
          if (decl.FindEnumValueByName(text, &option) == nullptr) return false;
          *Writable<VariableType::kInteger>(container, decl) = option;
          return true;
        }
        case VariableType::kTexture: {
          // The text replaces the list: it is cleared first, then holds this one texture.
          container->ClearValue(decl.index);
          return container->AddTextureFromText(decl.index, text, decl.name);
        }
        default:
          return false;
      }
    }
    case KIND_CLASS: {
      if (decl.type == VariableType::kColor) {
        Instance* color = GetObjectArg(cell, ref.variable);
        Vector4 rgba{0.0f, 0.0f, 0.0f, 1.0f};
        if (color != nullptr) {
          // Anything but a colour has no four floats to give.
          if (!IsColorClass(color->GetClass())) return false;
          std::memcpy(&rgba, ColorFloats(color), sizeof(rgba));
        }
        *Writable<VariableType::kColor>(container, decl) = rgba;
        return true;
      }
      if (decl.type != VariableType::kObject) return false;
      Instance* object = GetObjectArg(cell, ref.variable);
      if (object == nullptr) {
        container->ClearValue(decl.index);
        return true;
      }
      *Writable<VariableType::kObject>(container, decl) = ContainerFromObject(object);
      return true;
    }
    default:
      return false;
  }
}

// The script class a configuration object's instance is made of: the class its descriptor
// records, else the one it answers, else (array elements only) the script class of its name.
Class* ScriptClassFor(BaseContainer* source, const Variable* variable, bool array_element) {
  BaseClass* config_class = source->GetClass();
  if (config_class == nullptr) return nullptr;
  if (ScriptBoundConfigClass* bound = CastToScriptBoundConfigClass(config_class)) {
    if (bound->scriptClass != nullptr) return bound->scriptClass;
  }
  if (auto* interface_class = CastToConfigInterfaceClass(config_class)) {
    return interface_class->GetScriptClass();
  }
  if (array_element && variable->context != nullptr) {
    return variable->context->FindClassByName(config_class->GetName(), 0);
  }
  return nullptr;
}

// A new instance of the class a configuration object names, filled from it before its script
// constructors run; null when no compatible class is found. The caller owns one count on a
// managed result.
Instance* InstanceFromContainer(BaseContainer* source, Class* required, const Variable* variable,
                                bool array_element) {
  Class* type = ScriptClassFor(source, variable, array_element);
  if (type == nullptr) return nullptr;
  if (type != required && !type->InheritsFrom(required)) {
    if (array_element) {
      LogPrintf(ERROR, SCRIPT,
                "BaseSourceScriptBinder::WriteToScriptVariable: class '%s' is not compatible with "
                "array of '%s' in variable '%s'",
                type->name, required->name, variable->name);
    } else {
      LogPrintf(ERROR, SCRIPT,
                "BaseSourceScriptBinder::WriteToScriptVariable: class '%s' is not compatible with "
                "'%s' in variable '%s'",
                type->name, required->name, variable->name);
    }
    return nullptr;
  }
  Instance* instance = type->NewInstance(false);
  if (instance == nullptr) return nullptr;
  auto* counted = type->IsManaged() ? static_cast<ManagedInstance*>(instance) : nullptr;
  if (counted != nullptr) AddReference(counted);
  BaseSourceScriptBinder::WriteToInstance(instance, type, source);
  CurrentScriptVM->CallConstructors(type, instance, nullptr);
  if (auto* interface_class = CastToConfigInterfaceClass(source->GetClass())) {
    interface_class->OnInstanceLoaded(instance, source);
  }
  return instance;
}

void ReleaseTemporary(Instance* instance) {
  if (instance != nullptr && instance->GetClass()->IsManaged()) {
    ReleaseReference(static_cast<ManagedInstance*>(instance));
  }
}

bool WriteNestedInstance(const void* value, const VariableDecl& decl, const VariableRef& ref) {
  if (decl.object_class == nullptr) return true;
  const auto* held = static_cast<const RefPtr<SharedItem>*>(value);
  auto* source = held != nullptr ? ItemCast<BaseContainer>(held->Get()) : nullptr;
  if (source == nullptr) {
    VariableRefSetObject(ref, nullptr);
    return true;
  }
  auto* required = static_cast<Class*>(ref.variable->GetType());
  Instance* instance = InstanceFromContainer(source, required, ref.variable, false);
  if (instance == nullptr) return true;
  VariableRefSetObject(ref, instance);
  ReleaseTemporary(instance);
  return true;
}

// A new colour of the member's class holding the four floats.
bool WriteColor(const void* value, const VariableRef& ref) {
  auto* type = static_cast<Class*>(ref.variable->GetType());
  if (ref.variable->IsStaticArray() || !IsColorClass(type)) return false;
  auto* color = static_cast<ManagedInstance*>(type->NewInstance(false));
  if (color == nullptr) return false;
  std::memcpy(ColorFloats(color), value, 4 * sizeof(float));
  AddReference(color);
  VariableRefSetObject(ref, color);
  ReleaseReference(color);
  return true;
}

bool WriteScalar(const void* value, const VariableDecl& decl, const VariableRef& ref,
                 uint32_t kind) {
  switch (kind) {
    case KIND_INT:
      switch (decl.type) {
        case VariableType::kInteger:
        case VariableType::kFlags:
          VariableRefSetInt(ref, *static_cast<const int32_t*>(value));
          return true;
        case VariableType::kBoolean:
          VariableRefSetInt(ref, *static_cast<const uint8_t*>(value) != 0 ? 1 : 0);
          return true;
        case VariableType::kScalar: {
          const float f = *static_cast<const float*>(value);
          VariableRefSetInt(ref, std::isnan(f)         ? 0
                                 : f >= 2147483648.0f  ? INT32_MAX
                                 : f <= -2147483648.0f ? INT32_MIN
                                                       : static_cast<int32_t>(f));
          return true;
        }
        default:
          return false;
      }
    case KIND_FLOAT:
      switch (decl.type) {
        case VariableType::kScalar:
          VariableRefSetFloat(ref, *static_cast<const float*>(value));
          return true;
        case VariableType::kInteger:
          VariableRefSetFloat(ref, static_cast<float>(*static_cast<const int32_t*>(value)));
          return true;
        default:
          return false;
      }
    case KIND_VECTOR: {
      const auto* f = static_cast<const float*>(value);
      float v[3] = {0.0f, 0.0f, 0.0f};
      switch (decl.type) {
        case VariableType::kVector2:
          v[0] = f[0];
          v[1] = f[1];
          break;
        case VariableType::kVector3:
        case VariableType::kVector4:
          std::memcpy(v, f, sizeof(v));
          break;
        default:
          return false;
      }
      if (Variable::IsVector(ref.variable) && !IsNullArg(ref.cell) && CellFloats(ref.cell)) {
        std::memcpy(CellFloats(ref.cell), v, sizeof(v));
      }
      return true;
    }
    case KIND_STRING:
      switch (decl.type) {
        case VariableType::kString:
          if (Variable::IsString(ref.variable) && !ref.variable->IsStaticArray()) {
            SetStringValue(ContainerValue<VariableType::kString>::Read(value), ref.variable,
                           ref.cell, false);
          }
          return true;
        case VariableType::kResourceName:
          if (Variable::IsResourceName(ref.variable)) {
            FormatResourceNameValue(ref.cell, ref.variable,
                                    *static_cast<const ResourceName*>(value));
          }
          return true;
        default:
          return false;
      }
    case KIND_CLASS:
      if (decl.type == VariableType::kColor) return WriteColor(value, ref);
      return WriteNestedInstance(value, decl, ref);
    default:
      return false;
  }
}

// The instance a container slot of `form` designates (a weak slot is followed to its object).
Instance* ElementObject(ElementForm form, const void* slot) {
  switch (form) {
    case ElementForm::kStrongRef:
      return *static_cast<ManagedInstance* const*>(slot);
    case ElementForm::kRawPointer:
      return *static_cast<Instance* const*>(slot);
    case ElementForm::kWeakRef: {
      const auto* tracker = *static_cast<WeakPtrTracker* const*>(slot);
      if (tracker == nullptr || tracker->target == nullptr) return nullptr;
      return ManagedInstance::FromWeakBase(tracker->target);
    }
    default:
      return nullptr;
  }
}

size_t ElementSize(ElementForm form) {
  switch (form) {
    case ElementForm::kInt:
    case ElementForm::kFloat:
      return 4;
    case ElementForm::kVector:
      return sizeof(ScriptVector);
    default:
      return 8;
  }
}

bool IsObjectForm(ElementForm form) {
  return form == ElementForm::kStrongRef || form == ElementForm::kWeakRef ||
         form == ElementForm::kRawPointer;
}

// The script array an array variable designates, when it is one whose elements have the kind.
ScriptContainerInstance* ArrayOf(const VariableRef& ref, uint32_t element_kind) {
  Instance* object = GetObjectArg(ref.cell, ref.variable);
  if (object == nullptr) return nullptr;
  auto* array = static_cast<ScriptContainerInstance*>(object);
  if (array->Kind() != ContainerKind::kArray) return nullptr;
  const ElementForm form = array->Form();
  const bool matches = (element_kind == KIND_INT && form == ElementForm::kInt) ||
                       (element_kind == KIND_FLOAT && form == ElementForm::kFloat) ||
                       (element_kind == KIND_VECTOR && form == ElementForm::kVector) ||
                       (element_kind == KIND_STRING && form == ElementForm::kString) ||
                       (element_kind == KIND_CLASS && IsObjectForm(form));
  return matches ? array : nullptr;
}

template <typename T>
const T* ElementsAt(ScriptContainerInstance* array) {
  return static_cast<const T*>(ScriptContainerData(array));
}

// Replaces a container array with n converted elements.
template <VariableType kType, typename Source, typename Convert>
void FillContainerArray(BaseContainer* container, const VariableDecl& decl, const Source* items,
                        uint32_t n, Convert convert) {
  auto* target = container->GetWritableArray<kType>(decl.index);
  target->Clear();
  target->Reserve(n);
  for (uint32_t i = 0; i < n; ++i) target->Push(convert(items[i]));
}

uint32_t RequiredElementKind(VariableType type) {
  switch (type) {
    case VariableType::kScalarArray:
    case VariableType::kVector4Array:
      return KIND_FLOAT;
    case VariableType::kIntegerArray:
    case VariableType::kFlagsArray:
    case VariableType::kBooleanArray:
      return KIND_INT;
    case VariableType::kVector2Array:
    case VariableType::kVector3Array:
      return KIND_VECTOR;
    case VariableType::kStringArray:
    case VariableType::kResourceNameArray:
      return KIND_STRING;
    case VariableType::kObjectArray:
      return KIND_CLASS;
    default:
      return 0;  // array types the binder leaves alone
  }
}

bool ReadArray(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
               uint32_t element_kind) {
  const uint32_t required = RequiredElementKind(decl.type);
  if (required == 0) return true;
  if (element_kind != required) return false;
  ScriptContainerInstance* array = ArrayOf(ref, element_kind);
  if (array == nullptr) {
    container->ClearValue(decl.index);
    return true;
  }
  const uint32_t n = ScriptContainerCount(array);
  const auto same = [](auto v) { return v; };
  switch (decl.type) {
    case VariableType::kScalarArray:
      FillContainerArray<VariableType::kScalarArray>(container, decl,
                                                     ElementsAt<ScriptFloat>(array), n, same);
      return true;
    case VariableType::kIntegerArray:
      FillContainerArray<VariableType::kIntegerArray>(container, decl, ElementsAt<ScriptInt>(array),
                                                      n, same);
      return true;
    case VariableType::kFlagsArray:
      FillContainerArray<VariableType::kFlagsArray>(
          container, decl, ElementsAt<ScriptInt>(array), n,
          [](ScriptInt v) { return static_cast<uint32_t>(v); });
      return true;
    case VariableType::kBooleanArray:
      FillContainerArray<VariableType::kBooleanArray>(container, decl, ElementsAt<ScriptInt>(array),
                                                      n, [](ScriptInt v) { return v != 0; });
      return true;
    case VariableType::kVector2Array:
      FillContainerArray<VariableType::kVector2Array>(
          container, decl, ElementsAt<ScriptVector>(array), n, [](const ScriptVector& v) {
            return Vector2{v.x, v.y};
          });
      return true;
    case VariableType::kVector3Array:
      FillContainerArray<VariableType::kVector3Array>(container, decl,
                                                      ElementsAt<ScriptVector>(array), n, same);
      return true;
    case VariableType::kVector4Array:
      // Whole groups of four floats only; a partial group at the end is not taken.
      FillContainerArray<VariableType::kVector4Array>(
          container, decl, reinterpret_cast<const Vector4*>(ElementsAt<ScriptFloat>(array)), n / 4,
          same);
      return true;
    case VariableType::kStringArray:
      FillContainerArray<VariableType::kStringArray>(
          container, decl, ElementsAt<ScriptString>(array), n,
          [](const ScriptString& s) { return DynStringBase(s.text); });
      return true;
    case VariableType::kResourceNameArray:
      FillContainerArray<VariableType::kResourceNameArray>(
          container, decl, ElementsAt<ScriptString>(array), n,
          [&](const ScriptString& s) { return ResolveNameText(s.text, ref.variable); });
      return true;
    case VariableType::kObjectArray: {
      const auto* slots = static_cast<const char*>(ScriptContainerData(array));
      const ElementForm form = array->Form();
      auto* target = container->GetWritableArray<VariableType::kObjectArray>(decl.index);
      target->Clear();
      target->Reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        Instance* object = ElementObject(form, slots + i * ElementSize(form));
        target->Push(object != nullptr ? ContainerFromObject(object) : RefPtr<SharedItem>());
      }
      return true;
    }
    default:
      return true;
  }
}

// The script array an array variable designates, made (without constructors) for a strong or
// plain variable that holds none yet; null when there is none to fill.
ScriptContainerInstance* ArrayToFill(const VariableRef& ref, uint32_t element_kind) {
  if (GetObjectArg(ref.cell, ref.variable) == nullptr) {
    if (Variable::IsWeakManagedRef(ref.variable)) return nullptr;
    auto* type = static_cast<Class*>(ref.variable->GetType());
    Instance* made = type->NewInstance(false);
    // Held while it is stored, so a cell that takes no count leaves it to the cell's rules.
    AddReference(static_cast<ManagedInstance*>(made));
    VariableRefSetObject(ref, made);
    ReleaseReference(static_cast<ManagedInstance*>(made));
  }
  return ArrayOf(ref, element_kind);
}

template <typename Element, typename Source, typename Convert>
void FillScriptArray(ScriptContainerInstance* array, const GenericArray<Source>& items,
                     Convert convert) {
  auto& elements = array->Elements<Element>();
  PlainElementArray<Element>::Clear(elements, false);
  elements.Reserve(items.Count());
  for (const Source& item : items) elements.Push(convert(item));
}

bool WriteArray(const void* value, const VariableDecl& decl, const VariableRef& ref,
                uint32_t element_kind) {
  ScriptContainerInstance* array = ArrayToFill(ref, element_kind);
  if (array == nullptr) return true;
  const auto same = [](auto v) { return v; };
  switch (element_kind) {
    case KIND_INT:
      if (decl.type == VariableType::kIntegerArray) {
        FillScriptArray<ScriptInt>(array, *static_cast<const GenericArray<int32_t>*>(value), same);
      } else if (decl.type == VariableType::kFlagsArray) {
        FillScriptArray<ScriptInt>(array, *static_cast<const GenericArray<uint32_t>*>(value),
                                   [](uint32_t v) { return static_cast<ScriptInt>(v); });
      } else {
        return false;
      }
      return true;
    case KIND_FLOAT:
      if (decl.type == VariableType::kScalarArray) {
        FillScriptArray<ScriptFloat>(array, *static_cast<const GenericArray<float>*>(value), same);
      } else if (decl.type == VariableType::kVector4Array) {
        Vector2 scale;
        Vector2 offset;
        ParseGraphDialogRange(decl.range_text, decl.editor_kind, &scale, &offset);
        const auto& items = *static_cast<const GenericArray<Vector4>*>(value);
        auto& elements = array->Elements<ScriptFloat>();
        PlainElementArray<ScriptFloat>::Clear(elements, false);
        elements.Reserve(items.Count() * 4);
        for (const Vector4& v : items) {
          elements.Push(scale.x * v.x + offset.x);
          elements.Push(scale.y * v.y + offset.y);
          elements.Push(scale.y * v.z + offset.y);
          elements.Push(scale.y * v.w + offset.y);
        }
      } else {
        return false;
      }
      return true;
    case KIND_VECTOR:
      if (decl.type == VariableType::kVector2Array) {
        Vector2 scale;
        Vector2 offset;
        ParseGraphDialogRange(decl.range_text, decl.editor_kind, &scale, &offset);
        FillScriptArray<ScriptVector>(
            array, *static_cast<const GenericArray<Vector2>*>(value), [&](const Vector2& v) {
              return ScriptVector{scale.x * v.x + offset.x, scale.y * v.y + offset.y, 0.0f};
            });
      } else if (decl.type == VariableType::kVector3Array) {
        FillScriptArray<ScriptVector>(array, *static_cast<const GenericArray<Vector3>*>(value),
                                      same);
      } else {
        return false;
      }
      return true;
    case KIND_STRING: {
      auto& elements = array->Elements<ScriptString>();
      auto append = [&](const char* text) {
        ScriptString cell;
        ScriptStrings::FromText(&cell, text != nullptr ? text : "");
        ScriptStringArray::InsertAt(elements, elements.Count(), &cell);
      };
      if (decl.type == VariableType::kStringArray) {
        ScriptStringArray::Clear(elements, false);
        for (const DynStringBase& text : *static_cast<const GenericArray<DynStringBase>*>(value)) {
          append(text.data());
        }
      } else if (decl.type == VariableType::kResourceNameArray) {
        ScriptStringArray::Clear(elements, false);
        for (const ResourceName& name : *static_cast<const GenericArray<ResourceName>*>(value)) {
          DynStringBase text;
          AppendResourceNameText(text, name);
          append(text.data());
        }
      } else {
        return false;
      }
      return true;
    }
    case KIND_CLASS:
      if (decl.type != VariableType::kObjectArray) return false;
      // Only an array that holds its elements strongly keeps the instances made here alive.
      if (std::strchr(array->GetClass()->name, '@') == nullptr ||
          array->Form() != ElementForm::kStrongRef) {
        return true;
      }
      {
        auto* element_type =
            static_cast<Class*>(ScriptClass::FindVariableType(array->GetClass(), 0));
        auto& elements = array->Elements<StrongInstancePointer>();
        StrongRefArray::Clear(elements, false);
        for (const RefPtr<SharedItem>& held :
             *static_cast<const GenericArray<RefPtr<SharedItem>>*>(value)) {
          auto* source = ItemCast<BaseContainer>(held.Get());
          if (source == nullptr || element_type == nullptr) continue;
          Instance* made = InstanceFromContainer(source, element_type, ref.variable, true);
          if (made == nullptr) continue;
          if (!made->GetClass()->IsManaged()) {
            // A plain instance cannot be held by count; nothing would ever free it.
            made->DeleteObject();
            continue;
          }
          // The count the maker holds becomes the slot's own.
          elements.Push(static_cast<ManagedInstance*>(made));
        }
      }
      return true;
    default:
      return true;
  }
}

// An "Event" member: made (constructors run) when it holds none, then given one callback per
// configuration object of an object array.
bool WriteEvent(const void* value, const VariableDecl& decl, const VariableRef& ref) {
  if (GetObjectArg(ref.cell, ref.variable) == nullptr) {
    auto* type = static_cast<Class*>(ref.variable->GetType());
    auto* made = static_cast<ManagedInstance*>(type->NewInstance(true));
    AddReference(made);
    VariableRefSetObject(ref, made);
    ReleaseReference(made);
  }
  auto* event = static_cast<ScriptEvent*>(GetObjectArg(ref.cell, ref.variable));
  if (event == nullptr || value == nullptr || decl.type != VariableType::kObjectArray) return true;
  const auto& objects = *static_cast<const GenericArray<RefPtr<SharedItem>>*>(value);
  std::vector<BaseContainer*> sources;
  sources.reserve(objects.Count());
  for (const RefPtr<SharedItem>& held : objects) {
    if (auto* source = ItemCast<BaseContainer>(held.Get())) sources.push_back(source);
  }
  event->AddCallbacksFromSource(sources.data(), static_cast<uint32_t>(sources.size()));
  return true;
}

bool IsEventVariable(const Variable* variable) {
  const VarType* type = variable->GetType();
  return type != nullptr && type->IsClass() &&
         static_cast<const Class*>(type)->InheritsFromName("Event");
}

// One declaration bound to one member, with what the member's type decides about the copy.
struct Binding {
  uint32_t decl_index;
  uint32_t member_index;
  uint32_t kind;
  uint32_t element_kind;
  bool is_array;
  bool is_event;
};

Binding BindingOf(const Variable* member, uint32_t decl_index, uint32_t member_index) {
  Binding pair{decl_index, member_index, member->GetTypeKind(), 0, false, false};
  if (pair.kind == KIND_CLASS) {
    pair.is_array = member->GetArrayElementKind(&pair.element_kind);
    pair.is_event = !pair.is_array && IsEventVariable(member);
  }
  return pair;
}

// The pairs of a script class and a configuration class, in the order each walk visits them.
// Reading walks the declarations; writing walks the shorter side (the pairs are the same).
struct Pairing {
  const Class* type;
  const BaseClass* config;
  uint32_t member_count;
  uint32_t decl_count;
  std::vector<Binding> read;
  std::vector<Binding> write;
};

Pairing MakePairing(Class* type, const BaseClass* config) {
  Pairing pairing{type, config, type->variables.Count(), config->GetVariableCount(), {}, {}};
  for (uint32_t j = 0; j < pairing.decl_count; ++j) {
    uint32_t index = 0;
    if (Variable* member = BoundMember(type, config->GetVariable(j).name, &index)) {
      pairing.read.push_back(BindingOf(member, j, index));
    }
  }
  if (pairing.decl_count >= pairing.member_count) {
    for (uint32_t i = 0; i < pairing.member_count; ++i) {
      Variable* member = type->variables[i];
      const uint32_t j = config->FindVariable(member->name);
      if (j != BaseClass::kNotFound) pairing.write.push_back(BindingOf(member, j, i));
    }
  } else {
    pairing.write = pairing.read;
  }
  return pairing;
}

// A cached pairing is trusted only while both sides still have the counts and names it was made
// from: classes are fixed once built, but a freed class's address may come back for another.
bool StillMatches(const Pairing& pairing, Class* type, const BaseClass* config) {
  if (pairing.member_count != type->variables.Count() ||
      pairing.decl_count != config->GetVariableCount()) {
    return false;
  }
  for (const Binding& pair : pairing.write) {
    const char* member_name = type->variables[pair.member_index]->name;
    const char* decl_name = config->GetVariable(pair.decl_index).name;
    if (member_name != decl_name && std::strcmp(member_name, decl_name) != 0) return false;
  }
  return true;
}

// Name lookups on both sides cost more than the copies; the walks run under the VM lock, but
// different VMs may walk at once, so each thread keeps its own small cache. Entries are shared:
// a nested walk may replace or drop them while an outer walk still goes through its own.
constexpr size_t kPairingCacheSize = 32;
thread_local std::vector<std::shared_ptr<const Pairing>> pairing_cache;

std::shared_ptr<const Pairing> FindPairing(Class* type, const BaseClass* config) {
  for (std::shared_ptr<const Pairing>& pairing : pairing_cache) {
    if (pairing->type != type || pairing->config != config) continue;
    if (!StillMatches(*pairing, type, config)) {
      pairing = std::make_shared<const Pairing>(MakePairing(type, config));
    }
    return pairing;
  }
  if (pairing_cache.size() >= kPairingCacheSize) pairing_cache.clear();
  pairing_cache.push_back(std::make_shared<const Pairing>(MakePairing(type, config)));
  return pairing_cache.back();
}

bool WriteBound(const void* value, const VariableDecl& decl, const VariableRef& ref,
                const Binding& pair) {
  if (pair.is_event) return WriteEvent(value, decl, ref);
  // A declaration without a value or default leaves the script value as it is.
  if (value == nullptr) return false;
  if (pair.is_array) return WriteArray(value, decl, ref, pair.element_kind);
  return WriteScalar(value, decl, ref, pair.kind);
}

}  // namespace

void VariableRefSetInt(const VariableRef& ref, int32_t value) {
  if (ref.variable->IsStaticArray() || ref.variable->GetTypeKind() != KIND_INT) return;
  if (IsNullArg(ref.cell)) return;
  *static_cast<int32_t*>(ref.cell) = value;
}

void VariableRefSetFloat(const VariableRef& ref, float value) {
  if (ref.variable->IsStaticArray() || ref.variable->GetTypeKind() != KIND_FLOAT) return;
  if (IsNullArg(ref.cell)) return;
  *static_cast<float*>(ref.cell) = value;
}

void VariableRefSetObject(const VariableRef& ref, Instance* instance) {
  if (ref.variable->IsStaticArray() || ref.variable->GetTypeKind() != KIND_CLASS) return;
  AssignObjectValue(ref.cell, ref.variable, instance);
}

void BaseSourceScriptBinder::ReadFromInstance(Instance* instance, Class* type,
                                              BaseContainer* container) {
  if (container == nullptr || type == nullptr) return;
  BaseClass* config_class = container->GetClass();
  if (config_class == nullptr || config_class->GetVariableCount() == 0) return;
  if (type->variables.Count() == 0) return;
  CriticalSectionGuard guard(VmLock(type));
  InProgressScope in_progress(instance);
  const std::shared_ptr<const Pairing> pairing = FindPairing(type, config_class);
  for (const Binding& pair : pairing->read) {
    const VariableDecl& decl = config_class->GetVariable(pair.decl_index);
    Variable* member = type->variables[pair.member_index];
    void* cell = MemberCell(instance, member, pair.member_index);
    if (cell == nullptr) continue;
    const VariableRef ref{cell, member};
    if (pair.is_array) {
      ReadArray(container, decl, ref, pair.element_kind);
    } else {
      ReadScalar(container, decl, ref, pair.kind);
    }
  }
}

void BaseSourceScriptBinder::WriteToInstance(Instance* instance, Class* type,
                                             BaseContainer* container) {
  if (container == nullptr || type == nullptr) return;
  CriticalSectionGuard guard(VmLock(type));
  BaseClass* config_class = container->GetClass();
  if (type->variables.Count() == 0 || config_class == nullptr) return;
  if (config_class->GetVariableCount() == 0) return;
  const std::shared_ptr<const Pairing> pairing = FindPairing(type, config_class);
  for (const Binding& pair : pairing->write) {
    const VariableDecl& decl = config_class->GetVariable(pair.decl_index);
    Variable* member = type->variables[pair.member_index];
    void* cell = MemberCell(instance, member, pair.member_index);
    if (cell == nullptr) continue;
    const void* value = container->FindValueInherited(decl.index);
    if (value == nullptr) value = decl.default_value;
    WriteBound(value, decl, VariableRef{cell, member}, pair);
  }
}

bool BaseSourceScriptBinder::ReadFromScriptVariable(BaseContainer* container,
                                                    const VariableDecl& decl,
                                                    const VariableRef& ref) {
  const Binding pair = BindingOf(ref.variable, 0, 0);
  if (pair.is_array) return ReadArray(container, decl, ref, pair.element_kind);
  return ReadScalar(container, decl, ref, pair.kind);
}

bool BaseSourceScriptBinder::WriteToScriptVariable(const void* value, const VariableDecl& decl,
                                                   const VariableRef& ref) {
  return WriteBound(value, decl, ref, BindingOf(ref.variable, 0, 0));
}

}  // namespace tsr
