/*
 * Walks a container tree and sends it to one writer, text or binary. WriteBody is the recursive
 * centre: header, set values, children, closing scope; nested objects and object-array elements
 * come back to it. What an ancestor already supplies is left out where possible: leading array
 * elements become "+", and object-array elements that are shared or merely restated are skipped.
 * The steps do not check for writer errors as they go; WriteContainer asks the writer once at the
 * end.
 */
#include "formats/containers/container_output_adapter.h"

#include "formats/containers/array_inheritance.h"
#include "formats/tbin/tokenizer_binary.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

using ObjectArray = GenericArray<RefPtr<SharedItem>>;

// The cast is unchecked, so T has to be the element type that the variable's declaration calls
// for.
template <typename T>
const GenericArray<T>& ArrayValue(const void* value) {
  return *static_cast<const GenericArray<T>*>(value);
}

// The writer's array operation of each C++ element type (colours have their
// own, see WriteArray).
void WriteElements(Tokenizer& w, const GenericArray<float>& array, uint8_t decimals, uint32_t first,
                   bool one_per_line) {
  // In all these overloads `first` is the index where writing starts; the elements before it are
  // left to the ancestor's array.
  w.WriteFloatArray(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<Vector2>& array, uint8_t decimals,
                   uint32_t first, bool one_per_line) {
  w.WriteVector2Array(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<Vector3>& array, uint8_t decimals,
                   uint32_t first, bool one_per_line) {
  w.WriteVector3Array(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<Vector4>& array, uint8_t decimals,
                   uint32_t first, bool one_per_line) {
  w.WriteVector4Array(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<int32_t>& array, uint8_t decimals,
                   uint32_t first, bool one_per_line) {
  w.WriteIntArray(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<bool>& array, uint8_t decimals, uint32_t first,
                   bool one_per_line) {
  w.WriteBoolArray(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<DynStringBase>& array, uint8_t decimals,
                   uint32_t first, bool one_per_line) {
  w.WriteStringArray(array, decimals, first, one_per_line);
}
void WriteElements(Tokenizer& w, const GenericArray<ResourceName>& array, uint8_t decimals,
                   uint32_t first, bool one_per_line) {
  w.WriteResourceArray(array, decimals, first, one_per_line);
}

// The nearest container up the ancestor chain that sets the variable itself.
const BaseContainer* NearestSettingAncestor(const BaseContainer* container, uint32_t index) {
  // Starts at the parent, so the container's own value is never the answer. IsSetHere, not IsSet,
  // is asked: a container that merely inherits the value is passed over.
  for (const BaseContainer* a = container->GetAncestor(); a != nullptr; a = a->GetAncestor()) {
    if (a->IsSetHere(index)) return a;
  }
  return nullptr;
}

// An own element that only restates an inherited one: it derives from
// something, holds no values and matches an inherited element by name and
// class. The file leaves it to the ancestor.
bool RestatesInherited(const BaseContainer* element, const ObjectArray* inherited) {
  // An element without an ancestor, or with a value of its own, carries something the ancestor's
  // array does not, so it must be written. For example, an empty "a" that derives from an
  // inherited "a" of the same class is left out; once it sets one value it is kept.
  if (inherited == nullptr || element->GetAncestor() == nullptr || !element->IsEmpty()) {
    return false;
  }
  for (const RefPtr<SharedItem>& item : *inherited) {
    const BaseContainer* other = ItemCast<BaseContainer>(item.Get());
    if (other != nullptr && other->GetClass() == element->GetClass() &&
        ResourceName::Compare(other->GetName(), element->GetName()) == 0) {
      return true;
    }
  }
  return false;
}

bool ContainsItem(const ObjectArray* array, const SharedItem* item) {
  if (array == nullptr) return false;
  // Compares pointers, not names: this finds an element that both arrays share as one object.
  for (const RefPtr<SharedItem>& entry : *array) {
    if (entry.Get() == item) return true;
  }
  return false;
}

}  // namespace

ContainerSerializeOutputAdapter::ContainerSerializeOutputAdapter(COutputStream* stream,
                                                                 const ResourceName& file_name,
                                                                 const ContainerChildFilter* filter,
                                                                 bool binary)
    : ContainerSerializeOutput(filter),
      file_name_(file_name),
      writer_(binary ? std::make_unique<TokenizerBinary>(stream)
                     : std::make_unique<Tokenizer>(stream)) {}

ContainerSerializeOutputAdapter::~ContainerSerializeOutputAdapter() {
  // Done in the destructor body, while the other members and the base class still exist. The
  // stream must still be alive here, because the binary writer sends its output at this point.
  writer_.reset();
}

bool ContainerSerializeOutputAdapter::WriteContainer(const BaseContainer* container) {
  WriteBody(container, false);
  return !writer_->HasFailed();
}

void ContainerSerializeOutputAdapter::WriteBody(const BaseContainer* container,
                                                bool no_class_name) {
  const BaseClass* container_class = container->GetClass();
  // The header opens the object's scope and the EndScope at the bottom closes it, so nothing in
  // between may return early.
  WriteHeader(container, no_class_name);
  container_class->BeforeWrite(*this, container);
  ContainerIterator iterator;
  for (container->FirstSetValue(iterator); iterator.word != ContainerIterator::kNoValue;
       container->NextSetValue(iterator.word)) {
    const uint32_t index = iterator.VariableIndex();
    const VariableDecl& decl = container_class->GetVariable(index);
    const void* value = container->FindValueInherited(index);
    // An empty object array leaves no trace in the file, whereas other empty arrays go on and may
    // be written as bare braces.
    if (decl.type == VariableType::kObjectArray && ElementCount(value, decl.type) == 0) continue;
    if (container_class->ShouldWriteVariable(container, decl, value)) {
      WriteVariable(decl, value, container);
    }
  }
  container_class->WriteChildren(*this, container);
  writer_->EndScope();
}

const BaseContainer* ContainerSerializeOutputAdapter::HeaderAncestor(
    const BaseContainer* container) const {
  const BaseContainer* ancestor = container->GetAncestor();
  const ResourceName& own = container->GetName();
  // Without a usable own name there is no guid to compare, so the direct ancestor is taken.
  if (!IsResourceNameSet(own)) return ancestor;
  // Another record of the same resource is not an ancestor worth naming.
  while (ancestor != nullptr) {
    const ResourceName& name = ancestor->GetName();
    // Skips ancestors with the same guid but another index. With own guid G and index 2, a chain
    // of G/1, G/0, H/0 yields H/0; a chain of G/1 alone yields null. An ancestor without a name
    // also ends the search, and WriteHeader then writes no inheritance for it.
    if (!name || name->guid != own->guid || name->index == own->index) break;
    ancestor = ancestor->GetAncestor();
  }
  return ancestor;
}

void ContainerSerializeOutputAdapter::WriteHeader(const BaseContainer* container,
                                                  bool no_class_name) {
  const ResourceName& own = container->GetName();
  if (!no_class_name) writer_->WriteWord(container->GetClass()->GetName(), false);
  if (own && ResourceName::Compare(own, file_name_) != 0) {
    writer_->WriteResourceRef(own, container->GetAncestor() != nullptr);
  }
  const BaseContainer* ancestor = no_class_name ? nullptr : HeaderAncestor(container);
  if (ancestor != nullptr) {
    const ResourceName& name = ancestor->GetName();
    if (name && !name->path.IsEmpty()) {
      // A usable ancestor name is compared by guid, and a container without a name counts as
      // different; otherwise the paths decide. An ancestor with the container's own name is
      // therefore not written as its ancestor.
      const bool differs = IsResourceNameSet(name) ? !own || own->guid != name->guid
                                                   : !(ResourceName::GetPath(own) == name->path);
      if (differs && container->GetClass()->ShouldWriteInheritance(container)) {
        writer_->WriteWord(":", false);
        writer_->WriteResourceRef(name, ancestor->GetAncestor() != nullptr);
      }
    }
  }
  // Left open on return: WriteBody closes this scope, and so must any other caller of WriteHeader.
  writer_->BeginObject(container);
}

void ContainerSerializeOutputAdapter::WriteVariable(const VariableDecl& decl, const void* value,
                                                    const BaseContainer* container) {
  // Tested ahead of IsArrayType so that object arrays take the element-by-element path, which can
  // drop inherited elements.
  if (decl.type == VariableType::kObjectArray) {
    WriteObjectArray(decl, value, container);
    return;
  }
  if (IsArrayType(decl.type)) {
    WriteArray(decl, value, container);
    return;
  }
  if (decl.type == VariableType::kObject) {
    const BaseContainer* object = ContainerValue<VariableType::kObject>::Read(value);
    // Checked before the name is written; otherwise a null object would leave a name with no value
    // behind it.
    if (object == nullptr) return;
    writer_->WriteIdentifierOrQuoted(decl.name);
    WriteBody(object, false);
    return;
  }
  writer_->WriteIdentifierOrQuoted(decl.name);
  // False means the writer has no form for this type. The name is already out by then, so the
  // class supplies just the value, between the text section marks.
  if (!writer_->WriteValue(decl, value)) {
    writer_->BeginTextSection();
    container->GetClass()->WriteCustomValue(*this, container, decl, value);
    writer_->EndTextSection();
  }
  writer_->EndLine();
}

void ContainerSerializeOutputAdapter::WriteArray(const VariableDecl& decl, const void* value,
                                                 const BaseContainer* container) {
  writer_->WriteIdentifierOrQuoted(decl.name);
  // With an own array of 1, 2, 3 and an inherited 1, 2, `first` is 2 and the file gets "+" and the
  // single element 3. A result of 0 writes the whole array without "+", which replaces the
  // inherited one.
  const uint32_t first = InheritedPrefixCount(container, decl);
  if (first > 0) writer_->WriteWord("+", false);
  writer_->BeginScope();
  // The braces are written for an empty array too, so the name never stands without a value.
  if (ElementCount(value, decl.type) > 0) {
    const bool one_per_line = (flags_ & kOneElementPerLine) != 0;
    // Matrices, pointers and flags have no element form: only the braces.
    VisitStoredType(decl.type, [&](auto row) {
      using Row = decltype(row);
      // Decided at compile time: types without an element form need no WriteElements overload,
      // while a type with one fails to compile until it has an overload.
      if constexpr (Row::kIsArray && Row::kRules.element_form) {
        const auto& array = *static_cast<const typename Row::Type*>(value);
        // Colours are told apart by variable type here, since the overloads see just the C++
        // element type.
        if constexpr (Row::kElementType == VariableType::kColor) {
          writer_->WriteColourArray(array, decl.decimals, first, one_per_line);
        } else {
          WriteElements(*writer_, array, decl.decimals, first, one_per_line);
        }
      }
    });
  }
  writer_->EndScope();
}

void ContainerSerializeOutputAdapter::WriteObjectArray(const VariableDecl& decl, const void* value,
                                                       const BaseContainer* container) {
  // An array that is merely inherited belongs to the ancestor's file and is not repeated.
  if (value == nullptr || !container->IsSetHere(decl.index)) return;
  const BaseContainer* ancestor = NearestSettingAncestor(container, decl.index);
  const ObjectArray* inherited =
      ancestor != nullptr ? ancestor->GetArray<VariableType::kObjectArray>(decl.index) : nullptr;
  bool opened = false;
  for (const RefPtr<SharedItem>& item : ArrayValue<RefPtr<SharedItem>>(value)) {
    const BaseContainer* element = ItemCast<BaseContainer>(item.Get());
    if (element == nullptr || ContainsItem(inherited, element) ||
        RestatesInherited(element, inherited)) {
      continue;
    }
    // Name and scope wait for the first element that is really written. If the array holds a and b
    // and a is shared with the ancestor, the file lists b alone; if both are shared, nothing is
    // written.
    if (!opened) {
      writer_->WriteIdentifierOrQuoted(decl.name);
      writer_->BeginScope();
      opened = true;
    }
    WriteBody(element, false);
    writer_->EndLine();
  }
  if (opened) writer_->EndScope();
}

}  // namespace tsr
