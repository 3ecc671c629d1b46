/*
 * Keeps the stack of open scopes during a container read and turns what the reader meets into
 * linked objects. The Make methods create an object through the adapter, give it an ancestor, hang
 * it on its parent, array or variable, and push a frame for its contents. CloseTopFrame finishes
 * that frame, merging inherited array elements or reporting the object as loaded. The first object
 * made becomes the root, and small caches speed up class and member lookup. Room on the stack is
 * checked before anything is created, so a refused frame leaves no half-attached object.
 */
#include "formats/containers/container_read_state.h"

#include <cstring>

#include "formats/containers/array_inheritance.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_error.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/core/engine.h"
#include "system/log/log.h"
#include "system/resources/resource_guid.h"
#include "system/resources/resource_name.h"

namespace tsr {

// A class counts as its own base; a null `object_class` gives false.
bool IsClassOrBase(const BaseClass* object_class, const BaseClass* base) {
  for (const BaseClass* c = object_class; c != nullptr; c = c->GetParent()) {
    if (c == base) return true;
  }
  return false;
}

ResourceName ObjectNameFromText(const char* text) {
  ResourceName name;
  uint64_t guid = 0;
  const char* path = ParseResourceGuid(&guid, text);
  // Three cases: text without a guid is used whole as an id, a guid followed by a path is
  // resolved, and a bare guid makes a name with an empty path.
  if (path == nullptr) {
    ResourceNameFromId(name, 0, DynStringBase(text));
  } else if (*path != '\0') {
    ResolveResourceNameForProperty(name, guid, DynStringBase(path), "class-name");
  } else {
    ResourceNameCreate(name, guid, DynStringBase(), -1);
  }
  return name;
}

ResourceName AncestorNameFromText(const char* text) {
  ResourceName name;
  uint64_t guid = 0;
  // Unlike ObjectNameFromText, a bare guid is resolved here too, with an empty path.
  if (const char* path = ParseResourceGuid(&guid, text)) {
    ResolveResourceNameForProperty(name, guid, DynStringBase(path), "inherited-name");
  } else {
    ResourceNameFromId(name, 0, DynStringBase(text));
  }
  return name;
}

ContainerReadState::ContainerReadState(ContainerSerializeInputAdapter* adapter,
                                       const ResourceName& file_name, bool related_first_ancestor)
    : adapter_(adapter), file_name_(file_name), related_first_ancestor_(related_first_ancestor) {}

bool ContainerReadState::HasRoomForFrame(uint32_t offset) {
  // Callers ask this before they create or attach anything. When the stack is full it reports the
  // error and stops the read, and the caller returns null.
  if (!frames_.IsFull()) return true;
  ReportLoadError(adapter_, ERROR, offset, "Nesting too deep");
  Stop();
  return false;
}

ReadScope* ContainerReadState::PushFrame(int32_t kind, uint32_t offset) {
  if (!HasRoomForFrame(offset)) return nullptr;
  ReadScope* frame = frames_.Push();
  frame->kind = kind;
  return frame;
}

void ContainerReadState::CloseTopFrame() {
  ReadScope& frame = Top();
  BaseContainer* container = frame.container.Get();
  // Merging waits until the array closes, when the container's own elements are all present. An
  // array the container did not set itself is left alone, so it goes on being inherited.
  if (frame.IsObjectArray() && container != nullptr &&
      frame.variable_index != ReadScope::kNoVariable && container->GetAncestor() != nullptr &&
      container->IsSetHere(frame.variable_index)) {
    MergeInheritedObjectArray(container, frame.variable_index);
  }
  // Runs before the frame is popped, because the frame's reference keeps the container alive
  // during the call.
  if (frame.kind == kReadScopeObject && container != nullptr) {
    adapter_->OnObjectLoaded(container, frame.parent);
  }
  // The bottom frame stands for the top level of the file; it is never popped.
  if (frames_.Count() == 1) {
    frame.opened = 0;
    return;
  }
  frames_.Pop();
}

void ContainerReadState::ContinueInheritedArray(ReadScope& frame) {
  BaseContainer* container = frame.container.Get();
  if (frame.kind != kReadScopeArray || container == nullptr || frame.decl == nullptr ||
      frame.variable_index == ReadScope::kNoVariable) {
    return;
  }
  const BaseContainer* ancestor = container->GetAncestor();
  // IsSet is enough here, since the ancestor may itself inherit the array. The copy becomes the
  // container's own array, so this has to run before the elements after "+" are stored.
  if (ancestor != nullptr && ancestor->IsSet(frame.variable_index)) {
    CopyInheritedArray(container, ancestor, *frame.decl);
  }
}

BaseClass* ContainerReadState::FindClass(const char* name) {
  // Remembers one class, so a run of objects of the same class costs one string comparison each.
  if (last_class_ != nullptr && std::strcmp(last_class_->GetName(), name) == 0) {
    return last_class_;
  }
  BaseClass* found = adapter_->FindClass(name);
  // A class that goes by another name than the one asked for is not remembered, as the shortcut
  // above compares with the class's own name.
  if (found != nullptr && std::strcmp(found->GetName(), name) == 0) last_class_ = found;
  return found;
}

uint32_t ContainerReadState::MemberOfSlot(uint32_t slot) {
  constexpr uint32_t kNotAsked = 0xFFFFFFFEu;
  // Filled lazily for the class in member_class_, which must be set and must have this slot. If
  // slots 2 and 5 share a name and FindVariable answers 5, slot 2 maps to 5 as well, so both ways
  // of lookup agree.
  if (member_of_slot_.Count() <= slot) {
    member_of_slot_.Reserve(member_class_->GetVariableCount());
    while (member_of_slot_.Count() <= slot) member_of_slot_.Push(kNotAsked);
  }
  uint32_t& member = member_of_slot_[slot];
  // A name declared twice is found where the name index finds it.
  if (member == kNotAsked)
    member = member_class_->FindVariable(member_class_->GetVariable(slot).name);
  return member;
}

const VariableDecl* ContainerReadState::FindMember(const char* name, uint32_t* index) {
  ReadScope& top = Top();
  BaseClass* top_class = top.container_class;
  // The slot table and the last member belong to one class and mean nothing for another. The top
  // frame must have a class, as it is used unchecked below.
  if (top_class != member_class_) {
    member_class_ = top_class;
    member_of_slot_.Clear();
    last_member_ = BaseClass::kNotFound;
  }
  // Tries the member after the last one found. When a file keeps declaration order, member 4
  // following member 3 is found by one comparison, without the name index.
  const uint32_t next = last_member_ + 1;
  const VariableDecl* guess =
      next < top_class->GetVariableCount() ? &top_class->GetVariable(next) : nullptr;
  if (guess != nullptr && guess->name != nullptr && std::strcmp(guess->name, name) == 0) {
    *index = MemberOfSlot(next);
  } else {
    *index = top_class->FindVariable(name);
  }
  if (*index != BaseClass::kNotFound) {
    last_member_ = *index;
    return &top_class->GetVariable(*index);
  }
  *index = ReadScope::kNoVariable;
  // Asks the classes of the open scopes from the innermost outwards, always about the top
  // container. The class that answers stays in resolving_class, where SetUnknownValue needs it.
  // The index is kNoVariable in this case even though a declaration is returned, so callers must
  // not use it to reach a value.
  for (uint32_t i = frames_.Count(); i-- > 0;) {
    BaseClass* asked = frames_[i].container_class;
    if (asked == nullptr) continue;
    top.resolving_class = asked;
    if (const VariableDecl* decl =
            asked->ResolveUnknownVariable(*adapter_, name, top.container.Get())) {
      return decl;
    }
  }
  return nullptr;
}

bool ContainerReadState::FirstObjectAncestor(BaseClass* object_class, RefPtr<BaseContainer>& out) {
  Engine* engine = Engine::Get();
  // Applies to the first object of the read alone; once a root exists, ancestors come from the
  // text.
  if (root_ || engine == nullptr || engine->resource_database == nullptr) return false;
  GenericArray<ResourceName> records;
  if (!engine->resource_database->GetRecordChain(ContainerNameRef(file_name_), records) ||
      records.Count() < 2) {
    return false;
  }
  const int32_t file_index = file_name_ ? file_name_->index : -1;
  // The ancestor is the record that follows the file's own in the chain. With indexes 3, 1, 0 and
  // file index 1, the match is at i = 1 and the record with index 0 is loaded. The last record has
  // no successor, so the loop stops short of it.
  for (uint32_t i = 0; i + 1 < records.Count(); ++i) {
    const int32_t index = records[i] ? records[i]->index : -1;
    if (index != file_index) continue;
    RefPtr<BaseContainer> ancestor = object_class->LoadAncestor(*adapter_, records[i + 1]);
    if (!ancestor) return false;
    // An ancestor of an unrelated class is dropped, yet the result is still true: the chain has
    // decided, and the caller does not fall back to the ancestor named in the text.
    if (!related_first_ancestor_ || IsClassOrBase(object_class, ancestor->GetClass())) {
      out = ancestor;
    }
    return true;
  }
  return false;
}

ResourceName ContainerReadState::NewObjectName(BaseClass* object_class) const {
  ResourceName name;
  // Kind 2 puts a fresh guid in the guid field, kind 1 uses its printed digits as the path with
  // guid 0, and other kinds stay unnamed.
  switch (object_class->GetNamingKind()) {
    case 2:
      ResourceNameCreate(name, GenerateResourceGuid(), DynStringBase(), -1);
      break;
    case 1: {
      char digits[17];
      FormatResourceGuid(GenerateResourceGuid(), digits);
      ResourceNameCreate(name, 0, DynStringBase(digits), -1);
      break;
    }
    default:
      break;
  }
  return name;
}

void ContainerReadState::Adopt(BaseContainer* object, BaseContainer* parent) {
  if (parent != nullptr) parent->AttachChild(object);
  // The first object stays the root; later ones at the top level do not replace it.
  if (!root_) root_ = RefPtr<BaseContainer>(object);
}

ReadScope* ContainerReadState::MakeListObject(BaseClass* object_class, ResourceName name,
                                              const ResourceName& ancestor_name, bool open,
                                              uint32_t offset) {
  if (!HasRoomForFrame(offset)) return nullptr;
  ReadScope& list = Top();
  const int32_t depth = Depth();
  RefPtr<BaseContainer> object;
  if (object_class != nullptr) {
    RefPtr<BaseContainer> ancestor;
    if (!FirstObjectAncestor(object_class, ancestor)) {
      if (IsResourceNameSet(ancestor_name)) {
        ancestor = object_class->LoadAncestor(*adapter_, ancestor_name);
      }
      // The first object at depth 0 gets no generated name, so a preset root container keeps the
      // name it has.
      if (!name && (depth != 0 || root_)) name = NewObjectName(object_class);
      // The object must not be of a more general class than its ancestor. If B derives from A, an
      // object declared as A with an ancestor of class B becomes a B, while a B with an ancestor
      // of class A stays a B.
      if (ancestor && !IsClassOrBase(object_class, ancestor->GetClass())) {
        object_class = ancestor->GetClass();
      }
    }
    object = adapter_->CreateObject(depth, name, object_class, list.parent, ancestor.Get());
  }
  if (object) {
    Adopt(object.Get(), list.parent);
    BaseContainer* holder = list.container.Get();
    if (list.IsObjectArray() && holder != nullptr &&
        list.variable_index != ReadScope::kNoVariable) {
      // Linking comes before the push below, so the search cannot find the object itself. An
      // ancestor named in the text may be an earlier element of the holder's own array; a match by
      // the object's own name is sought from the holder's ancestor upwards.
      if (object->GetAncestor() == nullptr) {
        if (ancestor_name) {
          LinkArrayElementAncestor(object.Get(), ancestor_name, holder, list.variable_index);
        } else if (object->GetName()) {
          LinkArrayElementAncestor(object.Get(), object->GetName(), holder->GetAncestor(),
                                   list.variable_index);
        }
      }
      holder->GetWritableArray<VariableType::kObjectArray>(list.variable_index)
          ->Push(RefPtr<SharedItem>(object.Get()));
    }
  }
  BaseContainer* parent = list.parent;
  // The frame is pushed even when no object was made, so that stack and file nesting stay in step.
  // It takes the object's actual class, which may differ from the one asked for.
  ReadScope* frame = frames_.Push();
  frame->kind = kReadScopeObject;
  frame->opened = open ? 1 : 0;
  frame->container_class = object ? object->GetClass() : nullptr;
  frame->container = object;
  frame->parent = parent;
  return frame;
}

ReadScope* ContainerReadState::MakeNestedObject(BaseClass* object_class, ResourceName name,
                                                const ResourceName& ancestor_name, uint32_t index,
                                                uint32_t offset) {
  if (!HasRoomForFrame(offset)) return nullptr;
  // The top frame must hold a container, `object_class` must not be null, and `index` must be an
  // object variable of that container; none of this is checked here.
  BaseContainer* holder = Top().container.Get();
  if (!name) name = NewObjectName(object_class);
  RefPtr<BaseContainer> ancestor;
  if (IsResourceNameSet(ancestor_name)) {
    ancestor = object_class->LoadAncestor(*adapter_, ancestor_name);
  }
  RefPtr<BaseContainer> object =
      adapter_->CreateObject(Depth(), name, object_class, nullptr, ancestor.Get());
  if (object) {
    if (!root_) root_ = object;
    const BaseContainer* inherited_holder = holder->GetAncestor();
    // Without an ancestor from the text, the object may continue the one its holder inherits in
    // the same variable. The holder's ancestor can be of another class, so the index range and the
    // variable type are checked before the value is read as an object.
    if (object->GetAncestor() == nullptr && inherited_holder != nullptr &&
        index < inherited_holder->GetClass()->GetVariableCount() &&
        inherited_holder->GetClass()->GetVariable(index).type == VariableType::kObject &&
        inherited_holder->IsSet(index)) {
      BaseContainer* inherited = inherited_holder->GetObject(index);
      // The names must match, and the identity check keeps an object from becoming its own
      // ancestor.
      if (inherited != nullptr && inherited != object.Get() &&
          ResourceName::Compare(inherited->GetName(), object->GetName()) == 0) {
        SetAncestor(object.Get(), inherited);
      }
    }
  }
  *holder->GetWritableValue<VariableType::kObject>(index) = RefPtr<SharedItem>(object.Get());
  ReadScope* frame = frames_.Push();
  frame->kind = kReadScopeObject;
  frame->container_class = object ? object->GetClass() : nullptr;
  frame->container = object;
  return frame;
}

ReadScope* ContainerReadState::DropNestedObject(uint32_t index, uint32_t offset) {
  if (!HasRoomForFrame(offset)) return nullptr;
  BaseContainer* holder = Top().container.Get();
  // Stores a null object in the variable; the frame pushed below has no container to receive the
  // contents.
  if (holder != nullptr && index != ReadScope::kNoVariable) {
    *holder->GetWritableValue<VariableType::kObject>(index) = RefPtr<SharedItem>();
  }
  ReadScope* frame = frames_.Push();
  frame->kind = kReadScopeObject;
  return frame;
}

ReadScope* ContainerReadState::MakeGroupElement(const ResourceName& name, uint32_t offset) {
  if (!HasRoomForFrame(offset)) return nullptr;
  ReadScope& group = Top();
  RefPtr<BaseContainer> object;
  // Elements of a group share the class and ancestor kept in the group's frame, and an empty name
  // stays empty.
  if (group.container_class != nullptr) {
    object = adapter_->CreateObject(Depth(), name, group.container_class, group.parent,
                                    group.group_ancestor.Get());
  }
  if (object) Adopt(object.Get(), group.parent);
  BaseContainer* parent = group.parent;
  ReadScope* frame = frames_.Push();
  frame->kind = kReadScopeObject;
  frame->container_class = object ? object->GetClass() : nullptr;
  frame->container = object;
  frame->parent = parent;
  return frame;
}

void ContainerReadState::SetGroupAncestor(const ResourceName& ancestor_name) {
  ReadScope& group = Top();
  if (group.container_class == nullptr) return;
  // Has to run before the group's elements are made, since MakeGroupElement reads both fields. The
  // frame holds the reference, which keeps the ancestor alive between elements.
  group.group_ancestor = group.container_class->LoadAncestor(*adapter_, ancestor_name);
  BaseContainer* ancestor = group.group_ancestor.Get();
  if (ancestor != nullptr && !IsClassOrBase(group.container_class, ancestor->GetClass())) {
    group.container_class = ancestor->GetClass();
  }
}

void ContainerReadState::SetUnknownValue(ReadScope& frame, const void* value,
                                         const VariableDecl& decl) {
  // Pass the frame that was on top when FindMember resolved the name; without a resolving class
  // the value is dropped.
  if (frame.resolving_class != nullptr) {
    frame.resolving_class->SetUnknownVariable(*adapter_, value, decl, frame.container.Get());
  }
}

void* ContainerReadState::WritableValue(ReadScope& frame, uint32_t index) {
  // Null for a member without an index or a frame without a container, so callers must test the
  // result before storing.
  if (index == ReadScope::kNoVariable || !frame.container) return nullptr;
  return frame.container->GetWritableValue(index);
}

}  // namespace tsr
