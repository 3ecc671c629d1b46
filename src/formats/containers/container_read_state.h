#pragma once
// The frame machine and object creation rules that the text and the binary
// container readers share: both keep the same frames, make, name, attach and
// link objects the same way, and close frames the same way. Only how tokens
// are decoded differs, and that stays in each reader.

#include <cstdint>

#include "formats/containers/read_scope_stack.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseClass;
class BaseContainer;
class ContainerSerializeInputAdapter;

class ContainerReadState {
 public:
  // `related_first_ancestor`: the ancestor the resource database gives the
  // first object is taken only when its class is the object's or one of its
  // bases (the text reader's rule; the binary reader takes it whatever it is).
  ContainerReadState(ContainerSerializeInputAdapter* adapter, const ResourceName& file_name,
                     bool related_first_ancestor);

  ContainerSerializeInputAdapter* adapter() const { return adapter_; }
  ReadScopeStack& frames() { return frames_; }
  ReadScope& Top() { return frames_.Top(); }
  // The depth of an object made now: the number of frames below it.
  int32_t Depth() const { return static_cast<int32_t>(frames_.Count()) - 1; }
  const RefPtr<BaseContainer>& root() const { return root_; }

  // Whether the read has been ended (by the reader or by nesting too deep).
  bool stopped() const { return stopped_; }
  void Stop() { stopped_ = true; }

  // A cleared frame of `kind` on top. When the stack is full, reports
  // "Nesting too deep", ends the read and gives null.
  ReadScope* PushFrame(int32_t kind, uint32_t offset);
  // False, after the report, when no further frame fits.
  bool HasRoomForFrame(uint32_t offset);

  // Ends the top frame: an object array read here is merged with the one the
  // holder inherits, a complete object is handed to OnObjectLoaded, and the
  // frame is popped. Frame 0 stays, closed again.
  void CloseTopFrame();

  // "+" before an array: the holder starts with its ancestor's elements.
  void ContinueInheritedArray(ReadScope& frame);

  // The adapter's class of that name. The answer for the last name asked is
  // kept: files list many objects of one class in a row.
  BaseClass* FindClass(const char* name);

  // The declaration of member `name` of the top frame's object: its class's
  // variable, else what a class of the frames from the top down supplies
  // through ResolveUnknownVariable (index kNoVariable). Null when none does.
  const VariableDecl* FindMember(const char* name, uint32_t* index);

  // Creation of an object in a list or an object array (top frame `list`):
  // ancestor, naming, class fix-up, creation, attachment to the list's parent,
  // the root, and the object array. Pushes the object's frame (open when
  // `open`); null frame when nesting is too deep. The object may be null.
  ReadScope* MakeListObject(BaseClass* object_class, ResourceName name,
                            const ResourceName& ancestor_name, bool open, uint32_t offset);
  // An object held in OBJECT variable `index` of the top frame's container.
  ReadScope* MakeNestedObject(BaseClass* object_class, ResourceName name,
                              const ResourceName& ancestor_name, uint32_t index, uint32_t offset);
  // A nested object of unknown class: the variable holds no object, and a
  // frame without container takes the object's body.
  ReadScope* DropNestedObject(uint32_t index, uint32_t offset);
  // An element of the group on top, named `name` (may be empty).
  ReadScope* MakeGroupElement(const ResourceName& name, uint32_t offset);
  // The group on top inherits from the container of `ancestor_name`; its
  // class follows the ancestor's when they are unrelated.
  void SetGroupAncestor(const ResourceName& ancestor_name);

  // Hands a value of a resolved unknown member to the resolving class.
  void SetUnknownValue(ReadScope& frame, const void* value, const VariableDecl& decl);

  // Writable storage of a variable of the top frame's container, or null for
  // a variable found through ResolveUnknownVariable.
  void* WritableValue(ReadScope& frame, uint32_t index);

 private:
  // The ancestor of the first object, from the engine's resource database.
  // True when the database named a container (`out` may still be null when
  // its class does not fit).
  bool FirstObjectAncestor(BaseClass* object_class, RefPtr<BaseContainer>& out);
  ResourceName NewObjectName(BaseClass* object_class) const;
  // Attaches a new object to `parent` and makes it the root when none exists.
  void Adopt(BaseContainer* object, BaseContainer* parent);

  // The index FindVariable gives the name of variable `slot` of `member_class_`.
  uint32_t MemberOfSlot(uint32_t slot);

  ContainerSerializeInputAdapter* adapter_;
  ResourceName file_name_;
  BaseClass* last_class_ = nullptr;
  // Files list an object's members in declaration order: the variable after
  // the last one found is tried before the class's name index.
  BaseClass* member_class_ = nullptr;
  uint32_t last_member_ = 0;
  GenericArray<uint32_t> member_of_slot_;
  bool related_first_ancestor_;
  bool stopped_ = false;
  ReadScopeStack frames_;
  RefPtr<BaseContainer> root_;
};

// A class is `base` or derives from it along the descriptors' parent chain.
bool IsClassOrBase(const BaseClass* object_class, const BaseClass* base);

// An object name token: {id}path resolved by its id, {id} alone a new name
// of that id, any other text a name without id.
ResourceName ObjectNameFromText(const char* text);
// An ancestor reference: {id}path resolved by its id, any other text a name
// without id.
ResourceName AncestorNameFromText(const char* text);

}  // namespace tsr
