#include "script/binder/internal/binder_rules.h"

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "script/binder/base_source_script_binder.h"
#include "script/binder/graph_dialog_range.h"
#include "script/binder/internal/binder_objects.h"
#include "script/containers/element_array.h"
#include "script/containers/instance_hold.h"
#include "script/containers/script_container.h"
#include "script/containers/script_string.h"
#include "script/instances/instance.h"
#include "script/instances/weak_ptr.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr::binder_internal {

namespace {

using enum VariableType;

// ---- Single values ----

// A script cell's value as its kind reads it; a null marker reads as zero or the empty text.
int32_t IntOf(const VariableRef& ref) {
  return IsNullArg(ref.cell) ? 0 : *static_cast<const int32_t*>(ref.cell);
}

float FloatOf(const VariableRef& ref) {
  return IsNullArg(ref.cell) ? 0.0f : *static_cast<const float*>(ref.cell);
}

const char* TextOf(const VariableRef& ref) {
  const char* text = IsNullArg(ref.cell) ? nullptr : CellText(ref.cell);
  return text != nullptr ? text : "";
}

// Out-of-range floats would make the conversion undefined: they saturate.
int32_t SaturatedInt(float value) {
  return std::isnan(value)         ? 0
         : value >= 2147483648.0f  ? INT32_MAX
         : value <= -2147483648.0f ? INT32_MIN
                                   : static_cast<int32_t>(value);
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

// Script to container: the cell's value as the declared type holds it.

uint32_t FlagsOf(const VariableRef& ref) {
  return static_cast<uint32_t>(IntOf(ref));
}

bool BooleanOf(const VariableRef& ref) {
  return IntOf(ref) != 0;
}

float ScalarOfInt(const VariableRef& ref) {
  return static_cast<float>(IntOf(ref));
}

int32_t IntegerOfFloat(const VariableRef& ref) {
  return SaturatedInt(FloatOf(ref));
}

Vector2 Vector2Of(const VariableRef& ref) {
  const Vector3* v = GetVectorArg(ref.cell);
  return {v->x, v->y};
}

Vector3 Vector3Of(const VariableRef& ref) {
  return *GetVectorArg(ref.cell);
}

// A script vector widens with w = 0.
Vector4 Vector4Of(const VariableRef& ref) {
  const Vector3* v = GetVectorArg(ref.cell);
  return {v->x, v->y, v->z, 0.0f};
}

ResourceName ResourceNameOf(const VariableRef& ref) {
  return ResolveNameText(TextOf(ref), ref.variable);
}

template <VariableType kType, auto kValueOf>
bool Store(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref) {
  *container->GetWritableValue<kType>(decl.index) = kValueOf(ref);
  return true;
}

// A text names an option of the declaration's enumeration; an unknown name does not convert.
bool StoreEnumOption(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref) {
  int32_t option = 0;
  if (decl.FindEnumValueByName(TextOf(ref), &option) == nullptr) return false;
  *container->GetWritableValue<kInteger>(decl.index) = option;
  return true;
}

// The text replaces the list: it is cleared first, then holds this one texture (the container
// decides whether it takes texture texts at all).
bool StoreTexture(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref) {
  const char* text = TextOf(ref);
  container->ClearValue(decl.index);
  return container->AddTextureFromText(decl.index, text, decl.name);
}

// A null colour reads as opaque black; anything but a colour has no four floats to give.
bool StoreColor(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref) {
  Instance* color = GetObjectArg(ref.cell, ref.variable);
  Vector4 rgba{0.0f, 0.0f, 0.0f, 1.0f};
  if (color != nullptr) {
    if (!IsColorClass(color->GetClass())) return false;
    std::memcpy(&rgba, ColorFloats(color), sizeof(rgba));
  }
  *container->GetWritableValue<kColor>(decl.index) = rgba;
  return true;
}

bool StoreObject(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref) {
  Instance* object = GetObjectArg(ref.cell, ref.variable);
  if (object == nullptr) {
    container->ClearValue(decl.index);
    return true;
  }
  *container->GetWritableValue<kObject>(decl.index) = ContainerFromObject(object);
  return true;
}

// Container to script: the declared value as the member's kind holds it.

int32_t IntAt(const void* value) {
  return *static_cast<const int32_t*>(value);
}

int32_t BooleanAt(const void* value) {
  return *static_cast<const uint8_t*>(value) != 0 ? 1 : 0;
}

int32_t SaturatedIntAt(const void* value) {
  return SaturatedInt(*static_cast<const float*>(value));
}

float FloatAt(const void* value) {
  return *static_cast<const float*>(value);
}

float FloatOfIntAt(const void* value) {
  return static_cast<float>(IntAt(value));
}

template <auto kValueAt>
bool SetInt(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref) {
  VariableRefSetInt(ref, kValueAt(value));
  return true;
}

template <auto kValueAt>
bool SetFloat(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref) {
  VariableRefSetFloat(ref, kValueAt(value));
  return true;
}

// The first kFloats floats of the value, the rest of the script vector 0.
template <size_t kFloats>
bool SetVector(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  std::memcpy(v, value, kFloats * sizeof(float));
  if (Variable::IsVector(ref.variable) && !IsNullArg(ref.cell) && CellFloats(ref.cell)) {
    std::memcpy(CellFloats(ref.cell), v, sizeof(v));
  }
  return true;
}

bool SetString(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref) {
  if (Variable::IsString(ref.variable) && !ref.variable->IsStaticArray()) {
    SetStringValue(ContainerValue<kString>::Read(value), ref.variable, ref.cell, false);
  }
  return true;
}

bool SetResourceName(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref) {
  if (Variable::IsResourceName(ref.variable)) {
    FormatResourceNameValue(ref.cell, ref.variable, *static_cast<const ResourceName*>(value));
  }
  return true;
}

// A new colour of the member's class holding the four floats.
bool SetColor(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref) {
  auto* type = static_cast<Class*>(ref.variable->GetType());
  if (ref.variable->IsStaticArray() || !IsColorClass(type)) return false;
  if (!CellCanOwn(ref.variable)) return true;
  auto* color = static_cast<ManagedInstance*>(type->NewInstance(false));
  if (color == nullptr) return false;
  std::memcpy(ColorFloats(color), value, 4 * sizeof(float));
  AddReference(color);
  VariableRefSetObject(ref, color);
  ReleaseReference(color);
  return true;
}

// A nested configuration object as a new instance of the class it names; a declaration without
// an object class is left alone.
bool SetNestedObject(const void* value, const VariableDecl& decl, const VariableRef& ref) {
  if (decl.object_class == nullptr) return true;
  const auto* held = static_cast<const RefPtr<SharedItem>*>(value);
  auto* source = held != nullptr ? ItemCast<BaseContainer>(held->Get()) : nullptr;
  if (source == nullptr) {
    VariableRefSetObject(ref, nullptr);
    return true;
  }
  if (!CellCanOwn(ref.variable)) return true;
  auto* required = static_cast<Class*>(ref.variable->GetType());
  Instance* instance = InstanceFromContainer(source, required, ref.variable, false);
  if (instance == nullptr) return true;
  VariableRefSetObject(ref, instance);
  ReleaseTemporary(instance);
  return true;
}

struct ValueRule {
  VariableType type;
  uint32_t kind;
  bool (*read)(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref);
  // Null: the pair converts only from script to container.
  bool (*write)(const void* value, const VariableDecl& decl, const VariableRef& ref);
};

// clang-format off
constexpr ValueRule kValueRules[] = {
    // declared type  script kind   script to container                  container to script
    {kInteger,        KIND_INT,     Store<kInteger, IntOf>,              SetInt<IntAt>},
    {kFlags,          KIND_INT,     Store<kFlags, FlagsOf>,              SetInt<IntAt>},
    {kBoolean,        KIND_INT,     Store<kBoolean, BooleanOf>,          SetInt<BooleanAt>},
    {kScalar,         KIND_INT,     Store<kScalar, ScalarOfInt>,         SetInt<SaturatedIntAt>},
    {kScalar,         KIND_FLOAT,   Store<kScalar, FloatOf>,             SetFloat<FloatAt>},
    {kInteger,        KIND_FLOAT,   Store<kInteger, IntegerOfFloat>,     SetFloat<FloatOfIntAt>},
    {kVector2,        KIND_VECTOR,  Store<kVector2, Vector2Of>,          SetVector<2>},
    {kVector3,        KIND_VECTOR,  Store<kVector3, Vector3Of>,          SetVector<3>},
    {kVector4,        KIND_VECTOR,  Store<kVector4, Vector4Of>,          SetVector<3>},
    {kString,         KIND_STRING,  Store<kString, TextOf>,              SetString},
    {kResourceName,   KIND_STRING,  Store<kResourceName, ResourceNameOf>, SetResourceName},
    {kInteger,        KIND_STRING,  StoreEnumOption,                     nullptr},
    {kTexture,        KIND_STRING,  StoreTexture,                        nullptr},
    {kColor,          KIND_CLASS,   StoreColor,                          SetColor},
    {kObject,         KIND_CLASS,   StoreObject,                         SetNestedObject},
};
// clang-format on

const ValueRule* FindValueRule(VariableType type, uint32_t kind) {
  for (const ValueRule& rule : kValueRules) {
    if (rule.type == type && rule.kind == kind) return &rule;
  }
  return nullptr;
}

// ---- Arrays ----

// The script array an array variable designates, when it is one whose elements have the kind.
ScriptContainerInstance* ArrayOf(const VariableRef& ref, uint32_t element_kind) {
  Instance* object = GetObjectArg(ref.cell, ref.variable);
  if (object == nullptr) return nullptr;
  auto* array = static_cast<ScriptContainerInstance*>(object);
  if (array->Kind() != ContainerKind::kArray) return nullptr;
  const ElementForm form = array->Form();
  const bool object_form = form == ElementForm::kStrongRef || form == ElementForm::kWeakRef ||
                           form == ElementForm::kRawPointer;
  const bool matches = (element_kind == KIND_INT && form == ElementForm::kInt) ||
                       (element_kind == KIND_FLOAT && form == ElementForm::kFloat) ||
                       (element_kind == KIND_VECTOR && form == ElementForm::kVector) ||
                       (element_kind == KIND_STRING && form == ElementForm::kString) ||
                       (element_kind == KIND_CLASS && object_form);
  return matches ? array : nullptr;
}

// The script array an array variable designates, made (without constructors) for a strong or
// plain variable that holds none yet; null when there is none to fill.
ScriptContainerInstance* ArrayToFill(const VariableRef& ref, uint32_t element_kind) {
  if (GetObjectArg(ref.cell, ref.variable) == nullptr) {
    if (Variable::IsWeakManagedRef(ref.variable) || !CellCanOwn(ref.variable)) return nullptr;
    auto* type = static_cast<Class*>(ref.variable->GetType());
    Instance* made = type->NewInstance(false);
    // Held while it is stored, so a cell that takes no count leaves it to the cell's rules.
    AddReference(static_cast<ManagedInstance*>(made));
    VariableRefSetObject(ref, made);
    ReleaseReference(static_cast<ManagedInstance*>(made));
  }
  return ArrayOf(ref, element_kind);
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

template <typename T>
std::span<const T> ElementsOf(ScriptContainerInstance* array) {
  return {static_cast<const T*>(ScriptContainerData(array)), ScriptContainerCount(array)};
}

template <typename T>
T ValueAsIs(const T& value) {
  return value;
}

// Script to container: each element as the declared array holds it.

template <typename T>
T ElementAsIs(const T& element, const VariableRef& /*ref*/) {
  return element;
}

uint32_t FlagsOfElement(const ScriptInt& element, const VariableRef& /*ref*/) {
  return static_cast<uint32_t>(element);
}

bool BooleanOfElement(const ScriptInt& element, const VariableRef& /*ref*/) {
  return element != 0;
}

Vector2 Vector2OfElement(const ScriptVector& element, const VariableRef& /*ref*/) {
  return {element.x, element.y};
}

DynStringBase StringOfElement(const ScriptString& element, const VariableRef& /*ref*/) {
  return DynStringBase(element.text);
}

ResourceName ResourceNameOfElement(const ScriptString& element, const VariableRef& ref) {
  return ResolveNameText(element.text, ref.variable);
}

// Replaces a container array with the converted items.
template <VariableType kType, typename Source, typename Convert>
void FillContainerArray(BaseContainer* container, const VariableDecl& decl,
                        std::span<const Source> items, Convert convert) {
  auto* target = container->GetWritableArray<kType>(decl.index);
  target->Clear();
  target->Reserve(static_cast<uint32_t>(items.size()));
  for (const Source& item : items) target->Push(convert(item));
}

template <VariableType kType, typename ScriptElement, auto kElementOf>
void Collect(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
             ScriptContainerInstance* array) {
  FillContainerArray<kType>(container, decl, ElementsOf<ScriptElement>(array),
                            [&](const ScriptElement& element) { return kElementOf(element, ref); });
}

// Whole groups of four floats only; a partial group at the end is not taken.
void CollectVector4s(BaseContainer* container, const VariableDecl& decl, const VariableRef& /*ref*/,
                     ScriptContainerInstance* array) {
  const std::span<const ScriptFloat> floats = ElementsOf<ScriptFloat>(array);
  const std::span<const Vector4> groups{reinterpret_cast<const Vector4*>(floats.data()),
                                        floats.size() / 4};
  FillContainerArray<kVector4Array>(container, decl, groups, ValueAsIs<Vector4>);
}

void CollectObjects(BaseContainer* container, const VariableDecl& decl, const VariableRef& /*ref*/,
                    ScriptContainerInstance* array) {
  const uint32_t n = ScriptContainerCount(array);
  const auto* slots = static_cast<const char*>(ScriptContainerData(array));
  const ElementForm form = array->Form();
  auto* target = container->GetWritableArray<kObjectArray>(decl.index);
  target->Clear();
  target->Reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    Instance* object = ElementObject(form, slots + i * ElementWidth(form));
    target->Push(object != nullptr ? ContainerFromObject(object) : RefPtr<SharedItem>());
  }
}

// Container to script: each declared element as the script array holds it.

ScriptInt IntOfFlags(const uint32_t& value) {
  return static_cast<ScriptInt>(value);
}

// Replaces a script array's elements with the converted items.
template <typename Element, typename Source, typename Convert>
void FillScriptArray(ScriptContainerInstance* array, const void* value, Convert convert) {
  const auto& items = *static_cast<const GenericArray<Source>*>(value);
  auto& elements = array->Elements<Element>();
  PlainElementArray<Element>::Clear(elements, false);
  elements.Reserve(items.Count());
  for (const Source& item : items) elements.Push(convert(item));
}

template <typename Element, typename Source, auto kElementOf>
void Fill(const void* value, const VariableDecl& /*decl*/, const VariableRef& /*ref*/,
          ScriptContainerInstance* array) {
  FillScriptArray<Element, Source>(array, value, kElementOf);
}

// Replaces a script string array's elements with the texts.
template <typename Source, typename Text>
void FillScriptTexts(ScriptContainerInstance* array, const void* value, Text text_of) {
  auto& elements = array->Elements<ScriptString>();
  ScriptStringArray::Clear(elements, false);
  for (const Source& item : *static_cast<const GenericArray<Source>*>(value)) {
    DynStringBase text;
    const char* chars = text_of(item, text);
    ScriptString cell;
    ScriptStrings::FromText(&cell, chars != nullptr ? chars : "");
    ScriptStringArray::InsertAt(elements, elements.Count(), &cell);
  }
}

// Graph points: x by the dialog range's horizontal scale, the other three by its vertical one,
// as four floats each.
void FillGraphVector4s(const void* value, const VariableDecl& decl, const VariableRef& /*ref*/,
                       ScriptContainerInstance* array) {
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
}

// Graph points as vectors through the dialog range, z = 0.
void FillGraphVector2s(const void* value, const VariableDecl& decl, const VariableRef& /*ref*/,
                       ScriptContainerInstance* array) {
  Vector2 scale;
  Vector2 offset;
  ParseGraphDialogRange(decl.range_text, decl.editor_kind, &scale, &offset);
  FillScriptArray<ScriptVector, Vector2>(array, value, [&](const Vector2& v) {
    return ScriptVector{scale.x * v.x + offset.x, scale.y * v.y + offset.y, 0.0f};
  });
}

void FillStrings(const void* value, const VariableDecl& /*decl*/, const VariableRef& /*ref*/,
                 ScriptContainerInstance* array) {
  FillScriptTexts<DynStringBase>(
      array, value, [](const DynStringBase& text, DynStringBase&) { return text.data(); });
}

void FillResourceNames(const void* value, const VariableDecl& /*decl*/, const VariableRef& /*ref*/,
                       ScriptContainerInstance* array) {
  FillScriptTexts<ResourceName>(array, value, [](const ResourceName& name, DynStringBase& text) {
    AppendResourceNameText(text, name);
    return text.data();
  });
}

// Only an array that holds its elements strongly keeps the instances made here alive. Each
// instance runs its constructors, which may change the configuration array or drop the script
// array: the objects are taken (counted) first and the script array is held meanwhile.
void FillObjects(const void* value, const VariableDecl& /*decl*/, const VariableRef& ref,
                 ScriptContainerInstance* array) {
  if (std::strchr(array->GetClass()->name, '@') == nullptr ||
      array->Form() != ElementForm::kStrongRef) {
    return;
  }
  auto* element_type = static_cast<Class*>(ScriptClass::FindVariableType(array->GetClass(), 0));
  if (element_type == nullptr) return;
  std::vector<RefPtr<BaseContainer>> sources;
  const auto& objects = *static_cast<const GenericArray<RefPtr<SharedItem>>*>(value);
  sources.reserve(objects.Count());
  for (const RefPtr<SharedItem>& held : objects) {
    if (auto* source = ItemCast<BaseContainer>(held.Get())) sources.emplace_back(source);
  }
  const InstanceHold hold(array);
  auto& elements = array->Elements<StrongInstancePointer>();
  StrongRefArray::Clear(elements, false);
  for (const RefPtr<BaseContainer>& source : sources) {
    Instance* made = InstanceFromContainer(source.Get(), element_type, ref.variable, true);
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

struct ArrayRule {
  VariableType type;
  uint32_t element_kind;
  void (*read)(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
               ScriptContainerInstance* array);
  // Null: the pair converts only from script to container.
  void (*write)(const void* value, const VariableDecl& decl, const VariableRef& ref,
                ScriptContainerInstance* array);
};

// clang-format off
constexpr ArrayRule kArrayRules[] = {
    // declared type    element kind  script to container
    //                                container to script
    {kScalarArray,       KIND_FLOAT,  Collect<kScalarArray, ScriptFloat, ElementAsIs<ScriptFloat>>,
                                      Fill<ScriptFloat, float, ValueAsIs<float>>},
    {kVector4Array,      KIND_FLOAT,  CollectVector4s,
                                      FillGraphVector4s},
    {kIntegerArray,      KIND_INT,    Collect<kIntegerArray, ScriptInt, ElementAsIs<ScriptInt>>,
                                      Fill<ScriptInt, int32_t, ValueAsIs<int32_t>>},
    {kFlagsArray,        KIND_INT,    Collect<kFlagsArray, ScriptInt, FlagsOfElement>,
                                      Fill<ScriptInt, uint32_t, IntOfFlags>},
    {kBooleanArray,      KIND_INT,    Collect<kBooleanArray, ScriptInt, BooleanOfElement>,
                                      nullptr},
    {kVector2Array,      KIND_VECTOR, Collect<kVector2Array, ScriptVector, Vector2OfElement>,
                                      FillGraphVector2s},
    {kVector3Array,      KIND_VECTOR, Collect<kVector3Array, ScriptVector, ElementAsIs<ScriptVector>>,
                                      Fill<ScriptVector, Vector3, ValueAsIs<Vector3>>},
    {kStringArray,       KIND_STRING, Collect<kStringArray, ScriptString, StringOfElement>,
                                      FillStrings},
    {kResourceNameArray, KIND_STRING, Collect<kResourceNameArray, ScriptString, ResourceNameOfElement>,
                                      FillResourceNames},
    {kObjectArray,       KIND_CLASS,  CollectObjects,
                                      FillObjects},
};
// clang-format on

const ArrayRule* FindArrayRule(VariableType type) {
  for (const ArrayRule& rule : kArrayRules) {
    if (rule.type == type) return &rule;
  }
  return nullptr;
}

// Script arrays of other element kinds are not the binder's to fill.
bool HasArrayRules(uint32_t element_kind) {
  for (const ArrayRule& rule : kArrayRules) {
    if (rule.element_kind == element_kind) return true;
  }
  return false;
}

}  // namespace

bool ReadValue(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
               uint32_t kind) {
  const ValueRule* rule = FindValueRule(decl.type, kind);
  return rule != nullptr && rule->read(container, decl, ref);
}

bool WriteValue(const void* value, const VariableDecl& decl, const VariableRef& ref,
                uint32_t kind) {
  const ValueRule* rule = FindValueRule(decl.type, kind);
  if (rule != nullptr && rule->write != nullptr) return rule->write(value, decl, ref);
  // An object member takes a nested object whatever the declared type: one without an object
  // class leaves it alone.
  return kind == KIND_CLASS && SetNestedObject(value, decl, ref);
}

bool ReadArray(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
               uint32_t element_kind) {
  const ArrayRule* rule = FindArrayRule(decl.type);
  if (rule == nullptr) return true;
  if (element_kind != rule->element_kind) return false;
  ScriptContainerInstance* array = ArrayOf(ref, element_kind);
  if (array == nullptr) {
    container->ClearValue(decl.index);
    return true;
  }
  rule->read(container, decl, ref, array);
  return true;
}

bool WriteArray(const void* value, const VariableDecl& decl, const VariableRef& ref,
                uint32_t element_kind) {
  ScriptContainerInstance* array = ArrayToFill(ref, element_kind);
  if (array == nullptr || !HasArrayRules(element_kind)) return true;
  const ArrayRule* rule = FindArrayRule(decl.type);
  if (rule == nullptr || rule->element_kind != element_kind || rule->write == nullptr) {
    return false;
  }
  rule->write(value, decl, ref, array);
  return true;
}

}  // namespace tsr::binder_internal
