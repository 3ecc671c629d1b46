/*
 * Builds a tree of containers from TBIN bytes. ReadContainerBinary loads the stream and runs a
 * BinaryReader, whose loop takes one step per token: the frame on top of the stack in state_ and
 * the tag under cursor_ together choose the handler. Headers push frames and scope ends pop them,
 * so the cursor and the stack have to move in step. Member values are decoded by the declared type
 * of the variable. After a bad token the read resumes at the end of the enclosing scope, or stops
 * when there is none.
 */
#include "formats/tbin/tbin_reader.h"

#include <cstring>
#include <type_traits>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/container_read_state.h"
#include "formats/containers/load_error.h"
#include "formats/containers/read_arena_lease.h"
#include "formats/containers/read_scope_stack.h"
#include "formats/containers/scratch_value.h"
#include "formats/containers/stream_contents.h"
#include "formats/lexer/text_scanner.h"
#include "formats/tbin/binary_read_cursor.h"
#include "formats/tbin/tokenizer_binary.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// These tags can name a resource in a header or before a group element. ReadResourceRefToken
// decodes the same set; a tag accepted here but not there would give an empty name and leave its
// token unread.
bool IsResourceRefTag(uint8_t tag) {
  switch (tag) {
    case kTagResourcePath:
    case kTagResourceGuid:
    case kTagResourceIndex:
    case kTagResourceNoGuidPath:
    case kTagResourceGuidOnly:
    case kTagResourceIndexOnly:
      return true;
    default:
      return false;
  }
}

// A name is either spelled out in the token or given as an index into the word table; both forms
// are accepted wherever a class or member name is expected.
bool IsNameTag(uint8_t tag) {
  return tag == kTagString || tag == kTagWord;
}

// Appends `count` elements stored back to back in `bytes`.
template <class Element>
void AppendRaw(void* array_value, const uint8_t* bytes, uint32_t count) {
  // The void pointer carries no type, so the caller must pass the Element the array was created
  // with.
  auto* array = static_cast<GenericArray<Element>*>(array_value);
  array->Reserve(array->Count() + count);
  for (uint32_t i = 0; i < count; ++i) {
    Element element;
    // The bytes may start at any address, so each element is copied out instead of being read
    // through a cast pointer. The offset is computed in 64 bits: element 268435456 of a 16-byte
    // type starts at 4294967296, which would wrap to 0 in 32 bits.
    std::memcpy(&element, bytes + uint64_t{i} * sizeof(Element), sizeof(Element));
    array->Push(element);
  }
}

// One instance serves one read. cursor_ holds the position in the bytes and state_ the objects and
// arrays being filled; the methods below move both, and each one must leave the cursor where the
// new top frame expects it.
class BinaryReader {
 public:
  BinaryReader(ContainerSerializeInputAdapter* adapter, const ResourceName& file_name,
               const uint8_t* data, uint32_t size)
      : state_(adapter, file_name, /*related_first_ancestor=*/false), cursor_(data, size) {}

  void Run();
  const RefPtr<BaseContainer>& root() const { return state_.root(); }

 private:
  ContainerSerializeInputAdapter* adapter() const { return state_.adapter(); }
  void Error(const char* text) { ReportLoadError(adapter(), ERROR, cursor_.offset(), "%s", text); }

  void Step();
  void StepInOpenGroup();
  void OpenScope(ReadScope& top);
  void EndScope(ReadScope& top);
  void UnexpectedData();
  // Reports "Unexpected data" and passes over the scope just entered.
  void RejectScope();
  void SkipScope();

  void ReadListEntry();
  void ReadGroup();
  bool ReadHeaderReferences(ResourceName* name, ResourceName* ancestor_name);
  ResourceName ReadResourceRefToken();
  void ReadMember(ReadScope& top);
  const VariableDecl* FindMember(ReadScope& top, const char* name, int32_t word, uint32_t* index);
  void ReadArrayMember(ReadScope& top, const VariableDecl& decl, uint32_t index);
  void ReadArrayToken(ReadScope& top);
  void ReadArrayElements(ReadScope& top, void* array_value, VariableType element, uint32_t count);
  // `count` elements of one C++ element type appended to `array`.
  void ReadElements(GenericArray<DynStringBase>& array, uint32_t count);
  void ReadElements(GenericArray<ResourceName>& array, uint32_t count);
  void ReadElements(GenericArray<bool>& array, uint32_t count);
  template <class Element>
  void ReadElements(GenericArray<Element>& array, uint32_t count);
  void ReadNestedObject(uint32_t index);
  void ReadMemberValue(ReadScope& top, const VariableDecl& decl, uint32_t index);
  void ReadCustomValue(ReadScope& top, uint32_t index);
  // Decodes the value token of `decl` into `value`; the tag has been checked.
  void DecodeValue(const VariableDecl& decl, void* value);
  ResourceName ReadGuidValue(const VariableDecl& decl);

  // Remembers where a word was last found as a member: the class and the variable's index in it.
  // The class stays null until the word has named a member.
  struct MemberOfWord {
    const BaseClass* object_class = nullptr;
    uint32_t index = 0;
  };

  ContainerReadState state_;
  BinaryReadCursor cursor_;
  // Indexed by word number, so it needs one entry for each word of the table before the first
  // member is read.
  GenericArray<MemberOfWord> member_of_word_;
};

void BinaryReader::Run() {
  // The tables come before the tokens, and the word count is known only once they are read.
  cursor_.ReadTables();
  member_of_word_.Reserve(cursor_.WordCount());
  for (uint32_t i = 0; i < cursor_.WordCount(); ++i) member_of_word_.Push(MemberOfWord());
  // The bottom frame takes the top-level objects as if they were entries of a children block. It
  // is not marked as opened, so a scope end met here is reported by EndScope and does not pop it.
  state_.PushFrame(kReadScopeObjectList, 0);
  while (cursor_.depth() >= 0 && !state_.stopped()) {
    const uint32_t offset = cursor_.offset();
    const int32_t depth = cursor_.depth();
    const uint8_t tag = cursor_.tag();
    // The frame count belongs to the progress test because StepInOpenGroup hands over an unnamed
    // element without moving the cursor. Without the test, a token that nobody consumes would be
    // stepped on for ever.
    const uint32_t frames = state_.frames().Count();
    Step();
    // A token that no step takes is passed over with its scope.
    if (cursor_.offset() == offset && cursor_.depth() == depth && cursor_.tag() == tag &&
        state_.frames().Count() == frames && !state_.stopped()) {
      UnexpectedData();
    }
  }
  // A failure inside the cursor is reported once, after the loop, with the offset the cursor kept
  // for it. The reading methods therefore need no error report of their own when the input runs
  // short.
  if (cursor_.failed()) {
    ReportLoadError(adapter(), ERROR, cursor_.fail_offset(), "%s", cursor_.fail_message());
  }
}

// The order of the tests matters. In an open group a scope starts a new element, so groups are
// handled first; in the other frames a scope token opens the frame or a children block, whatever
// the kind. Only then does the kind of the frame decide.
void BinaryReader::Step() {
  ReadScope& top = state_.Top();
  const uint8_t tag = cursor_.tag();
  if (top.kind == kReadScopeGroup && top.IsOpen()) return StepInOpenGroup();
  if (tag == kTagScope) return OpenScope(top);
  if (tag == kTagScopeEnd) return EndScope(top);
  switch (top.kind) {
    case kReadScopeObject:
      // Without a container there is nowhere to store members. The contents are passed over up to
      // the scope end, which the next step uses to pop the frame.
      if (!top.container) return cursor_.SkipToScopeEnd();
      if (IsNameTag(tag)) return ReadMember(top);
      return UnexpectedData();
    case kReadScopeArray:
      // An array of objects is written as a list of object headers, while other arrays hold a
      // single array token with the elements packed inside.
      return top.IsObjectArray() ? ReadListEntry() : ReadArrayToken(top);
    case kReadScopeObjectList:
      return ReadListEntry();
    default:
      return UnexpectedData();
  }
}

// An element of a group is an optional resource reference and a scope. Its class is not repeated,
// since ReadGroup stored it on the group frame.
void BinaryReader::StepInOpenGroup() {
  switch (cursor_.tag()) {
    case kTagScope:
      // The scope token stays unread: the next step finds the element's frame on top, not yet
      // open, and OpenScope takes the token.
      state_.MakeGroupElement(ResourceName(), cursor_.offset());
      return;
    case kTagScopeEnd:
      return EndScope(state_.Top());
    default:
      break;
  }
  if (!IsResourceRefTag(cursor_.tag())) return UnexpectedData();
  ResourceName name = ReadResourceRefToken();
  if (cursor_.tag() != kTagScope) return UnexpectedData();
  state_.MakeGroupElement(name, cursor_.offset());
}

// The first scope of a frame opens it; a further scope inside an open frame holds the children of
// its container.
void BinaryReader::OpenScope(ReadScope& top) {
  cursor_.NextTag();
  if (top.IsOpen()) {
    // A children block.
    BaseContainer* parent = top.container.Get();
    // The parent was fetched beforehand, and `top` is not used after this call, because the push
    // changes the stack that `top` refers into.
    ReadScope* block = state_.PushFrame(kReadScopeObjectList, cursor_.offset());
    if (block == nullptr) return;
    // The scope token has already been consumed, so the block must start open; otherwise the next
    // scope end would be reported as unexpected.
    block->opened = 1;
    block->parent = parent;
    return;
  }
  top.opened = 1;
  // Only the scope of an object begins with an object token. Arrays and groups go straight on to
  // their contents.
  if (top.kind != kReadScopeObject) return;
  if (cursor_.tag() != kTagObject) return UnexpectedData();
  const uint16_t object_tag = cursor_.Read<uint16_t>();
  // An object that is being dropped has no container, but its tag is still read so that the cursor
  // reaches the first member.
  if (top.container) top.container->SetObjectTag(object_tag);
  cursor_.NextTag();
}

void BinaryReader::EndScope(ReadScope& top) {
  // A frame that never opened has nothing to close. It stays on the stack, and only the token is
  // consumed so that the read can go on.
  if (!top.IsOpen()) {
    Error("Unexpected end of scope");
    cursor_.NextTag();
    return;
  }
  cursor_.NextTag();
  state_.CloseTopFrame();
}

// Recovers from a bad token by giving up the rest of its scope. The scope end itself stays unread,
// so that EndScope pops the matching frame in the next step.
void BinaryReader::UnexpectedData() {
  Error("Unexpected data");
  // At the top level no enclosing scope can be passed over: the read ends.
  if (cursor_.depth() < 1) return state_.Stop();
  cursor_.SkipToScopeEnd();
}

// Also consumes the scope end, unlike UnexpectedData. It is meant for scopes that got no frame: if
// their end stayed unread, EndScope would pop the frame around them.
void BinaryReader::SkipScope() {
  cursor_.SkipToScopeEnd();
  cursor_.NextTag();
}

void BinaryReader::RejectScope() {
  Error("Unexpected data");
  SkipScope();
}

// Consumes a whole entry header: class, optional name, optional ancestor after ":", scope start
// and object token. The frame is therefore made already open and does not pass through OpenScope.
void BinaryReader::ReadListEntry() {
  if (!IsNameTag(cursor_.tag())) return UnexpectedData();
  // class_name may point into this buffer, which must live until the error message below has been
  // written.
  DynStringBase scratch;
  int32_t word = -1;
  const char* class_name = cursor_.ReadNameToken(scratch, &word);
  // In the place of a class name, "$grp" announces a group, and the real class name follows as the
  // next token.
  if (std::strcmp(class_name, "$grp") == 0) return ReadGroup();
  BaseClass* object_class = state_.FindClass(class_name);
  // An unknown class is reported where its name ends, before the header.
  const uint32_t class_offset = cursor_.offset();
  ResourceName name, ancestor_name;
  if (!ReadHeaderReferences(&name, &ancestor_name) || cursor_.tag() != kTagScope) {
    return UnexpectedData();
  }
  // The header has been read to its end by now, so skipping this one scope puts the cursor at the
  // next entry and the rest of the list is still loaded.
  if (object_class == nullptr) {
    ReportLoadError(adapter(), ERROR, class_offset, "Unknown class '%s'", class_name);
    return SkipScope();
  }
  cursor_.NextTag();
  // The scope has been entered but has no frame yet, so its end must be consumed here too;
  // UnexpectedData would leave it to the enclosing list.
  if (cursor_.tag() != kTagObject) return RejectScope();
  const uint16_t object_tag = cursor_.Read<uint16_t>();
  cursor_.NextTag();
  ReadScope* frame =
      state_.MakeListObject(object_class, name, ancestor_name, /*open=*/true, cursor_.offset());
  // The frame or its container can be missing; the object tag then has no owner and is dropped.
  if (frame != nullptr && frame->container) frame->container->SetObjectTag(object_tag);
}

// Reads what follows "$grp": the class, an optional ":" with an ancestor, and the scope start.
// Class and ancestor are kept for the elements, which do not repeat them.
void BinaryReader::ReadGroup() {
  if (!IsNameTag(cursor_.tag())) return UnexpectedData();
  DynStringBase class_name;
  cursor_.ReadStringToken(class_name);
  BaseClass* group_class = state_.FindClass(class_name.c_str());
  const uint32_t class_offset = cursor_.offset();
  ResourceName ancestor_name;
  if (cursor_.tag() == kTagWord) {
    DynStringBase word;
    cursor_.ReadStringToken(word);
    if (std::strcmp(word.c_str(), ":") != 0 || !IsResourceRefTag(cursor_.tag())) {
      return UnexpectedData();
    }
    ancestor_name = ReadResourceRefToken();
  }
  if (cursor_.tag() != kTagScope) return UnexpectedData();
  if (group_class == nullptr) {
    ReportLoadError(adapter(), ERROR, class_offset, "Unknown class '%s'", class_name.c_str());
    return SkipScope();
  }
  // Taken while the enclosing list is still on top. The elements thus get the same parent as the
  // entries written beside the group.
  BaseContainer* parent = state_.Top().parent;
  // The new frame is not open and its scope token is still unread, so the next step goes through
  // OpenScope before StepInOpenGroup sees the first element.
  ReadScope* group = state_.PushFrame(kReadScopeGroup, cursor_.offset());
  if (group == nullptr) return;
  group->container_class = group_class;
  group->parent = parent;
  if (ancestor_name) state_.SetGroupAncestor(ancestor_name);
}

// Both references are optional: with neither present the names stay untouched and the result is
// true. A lone ":" with its reference fills only the ancestor. False means another word or a ":"
// without a reference; the tokens read so far are not given back, so the caller has to abandon the
// entry.
bool BinaryReader::ReadHeaderReferences(ResourceName* name, ResourceName* ancestor_name) {
  if (IsResourceRefTag(cursor_.tag())) *name = ReadResourceRefToken();
  if (cursor_.tag() != kTagWord) return true;
  DynStringBase word;
  cursor_.ReadStringToken(word);
  if (std::strcmp(word.c_str(), ":") != 0 || !IsResourceRefTag(cursor_.tag())) return false;
  *ancestor_name = ReadResourceRefToken();
  return true;
}

// A reference is a 64-bit GUID, a 16-bit index into the GUID table or a path. Each tag pair is
// decoded alike, and the part that is not in the token is passed on as GUID 0 or an empty path.
// With another tag the result is empty and the cursor does not move.
ResourceName BinaryReader::ReadResourceRefToken() {
  ResourceName name;
  switch (cursor_.tag()) {
    case kTagResourceGuid:
    case kTagResourceGuidOnly:
      ResourceNameFromId(name, cursor_.Read<uint64_t>(), DynStringBase());
      break;
    case kTagResourceIndex:
    case kTagResourceIndexOnly:
      ResourceNameFromId(name, cursor_.TableGuid(cursor_.Read<uint16_t>()), DynStringBase());
      break;
    case kTagResourcePath:
    case kTagResourceNoGuidPath: {
      DynStringBase path;
      cursor_.ReadShortString(path);
      ResourceNameFromId(name, 0, path);
      break;
    }
    default:
      return name;
  }
  cursor_.NextTag();
  return name;
}

const VariableDecl* BinaryReader::FindMember(ReadScope& top, const char* name, int32_t word,
                                             uint32_t* index) {
  // Files name the same members over and over: a word's variable in the class
  // last seen with it is kept.
  MemberOfWord* known = word >= 0 ? &member_of_word_[static_cast<uint32_t>(word)] : nullptr;
  // An index means something only in its own class. A word used by two classes in turn is looked
  // up again at each change.
  if (known != nullptr && known->object_class == top.container_class) {
    *index = known->index;
    return &top.container_class->GetVariable(known->index);
  }
  const VariableDecl* decl = state_.FindMember(name, index);
  // Members without an index of their own are not kept, because the shortcut above needs a real
  // index for GetVariable.
  if (known != nullptr && decl != nullptr && *index != ReadScope::kNoVariable) {
    *known = {top.container_class, *index};
  }
  return decl;
}

// Reads the member's name and then goes by its declared type. Arrays and nested objects push a
// frame and are finished by later steps; other values are read completely here.
void BinaryReader::ReadMember(ReadScope& top) {
  DynStringBase scratch;
  int32_t word = -1;
  const char* name = cursor_.ReadNameToken(scratch, &word);
  uint32_t index = 0;
  const VariableDecl* decl = FindMember(top, name, word, &index);
  if (decl == nullptr) {
    ReportLoadError(adapter(), ERROR, cursor_.offset(), "Unknown keyword/data '%s'", name);
    // The rest of the object is passed over; the object is still complete.
    cursor_.SkipToScopeEnd();
    return;
  }
  if (IsArrayType(decl->type)) return ReadArrayMember(top, *decl, index);
  if (decl->type == VariableType::kObject) return ReadNestedObject(index);
  ReadMemberValue(top, *decl, index);
}

// The optional word "+" before the scope marks an array that continues the inherited one.
void BinaryReader::ReadArrayMember(ReadScope& top, const VariableDecl& decl, uint32_t index) {
  bool continues = false;
  if (cursor_.tag() == kTagWord) {
    DynStringBase word;
    cursor_.ReadStringToken(word);
    continues = std::strcmp(word.c_str(), "+") == 0;
  }
  if (cursor_.tag() != kTagScope) return UnexpectedData();
  // Both values are copied out of `top` before the push, which changes the stack; the RefPtr also
  // keeps the holder alive meanwhile.
  RefPtr<BaseContainer> holder = top.container;
  BaseClass* resolving_class = top.resolving_class;
  ReadScope* array = state_.PushFrame(kReadScopeArray, cursor_.offset());
  if (array == nullptr) return;
  array->opened = 1;
  array->variable_index = index;
  array->decl = &decl;
  array->container = holder;
  array->resolving_class = resolving_class;
  // The call gets nothing but the frame to work from, so the fields above must be set first.
  if (continues) state_.ContinueInheritedArray(*array);
  // A set array without elements is an empty scope: the holder gets its own
  // empty array all the same, as the text reader gives it.
  if (HasElementValues(ElementType(decl.type))) {
    array->array_value = state_.WritableValue(*array, index);
  }
  cursor_.NextTag();
}

void BinaryReader::ReadArrayToken(ReadScope& top) {
  const VariableType element = ElementType(top.decl->type);
  // Strings of a member without an index are gathered in a local array and handed over one by one.
  // Other arrays without storage are passed over.
  const bool unknown_strings =
      top.variable_index == ReadScope::kNoVariable && element == VariableType::kString;
  if (top.array_value == nullptr && !unknown_strings) return cursor_.SkipToScopeEnd();
  // The array token's own tag is not looked at: the declared type decides.
  const uint32_t count = cursor_.Read<uint32_t>();
  if (unknown_strings) {
    GenericArray<DynStringBase> strings;
    ReadArrayElements(top, &strings, element, count);
    for (const DynStringBase& text : strings) state_.SetUnknownValue(top, &text, *top.decl);
  } else {
    ReadArrayElements(top, top.array_value, element, count);
  }
  cursor_.NextTag();
  // The scope of such an array holds exactly one array token, so anything but the scope end is an
  // error.
  if (cursor_.tag() != kTagScopeEnd) UnexpectedData();
}

void BinaryReader::ReadArrayElements(ReadScope& top, void* array_value, VariableType element,
                                     uint32_t count) {
  // Turns the runtime type into a C++ type, which selects the ReadElements overload at compile
  // time. The cast relies on array_value being an array of just that element.
  VisitStoredType(ArrayOf(element), [&](auto row) {
    using Element = typename decltype(row)::Element;
    ReadElements(*static_cast<GenericArray<Element>*>(array_value), count);
  });
}

void BinaryReader::ReadElements(GenericArray<DynStringBase>& strings, uint32_t count) {
  // A string takes at least the two bytes of its length, so 1000 strings need 2000 bytes. Checking
  // this first keeps a huge count from reserving memory.
  if (!cursor_.Fits(count, 2)) return;
  strings.Reserve(strings.Count() + count);
  // The minimum size says nothing about the real lengths: a string may still run past the end, and
  // the loop stops there.
  for (uint32_t i = 0; i < count && !cursor_.failed(); ++i) {
    cursor_.ReadShortString(strings.Push(DynStringBase()));
  }
}

void BinaryReader::ReadElements(GenericArray<ResourceName>& names, uint32_t count) {
  if (!cursor_.Fits(count, 2)) return;
  names.Reserve(names.Count() + count);
  for (uint32_t i = 0; i < count && !cursor_.failed(); ++i) {
    // The elements are bare 16-bit table indexes, with no tag in front of each.
    const uint64_t guid = cursor_.TableGuid(cursor_.Read<uint16_t>());
    ResourceNameFromId(names.Push(ResourceName()), guid, DynStringBase());
  }
}

void BinaryReader::ReadElements(GenericArray<bool>& flags, uint32_t count) {
  if (!cursor_.Fits(count, 1)) return;
  const uint8_t* bytes = cursor_.Take(count);
  flags.Reserve(flags.Count() + count);
  // Each byte is compared with zero rather than copied, since a bool holding a value such as 2 is
  // not valid in C++.
  for (uint32_t i = 0; i < count; ++i) flags.Push(bytes[i] != 0);
}

// Numbers, vectors, colours and matrices are stored back to back; the
// elements without a binary form (never read into) are passed over.
template <class Element>
void BinaryReader::ReadElements(GenericArray<Element>& array, uint32_t count) {
  if (!cursor_.Fits(count, sizeof(Element))) return;
  // The bytes are taken for each element type, even one that is not stored below, so that the
  // cursor gets past the array.
  const uint8_t* bytes = cursor_.Take(uint64_t{count} * sizeof(Element));
  // The visitor instantiates this template for types that must not be filled from raw bytes. A
  // pointer copied from a file, for example, would be a meaningless address.
  if constexpr (std::is_trivially_copyable_v<Element> && !std::is_same_v<Element, uint32_t> &&
                !std::is_pointer_v<Element>) {
    AppendRaw<Element>(&array, bytes, count);
  }
}

// The header has the same form as in a list, but the scope token is left unread, so OpenScope
// opens the object and reads its tag.
void BinaryReader::ReadNestedObject(uint32_t index) {
  if (!IsNameTag(cursor_.tag())) return UnexpectedData();
  DynStringBase class_name;
  cursor_.ReadStringToken(class_name);
  ResourceName name, ancestor_name;
  if (!ReadHeaderReferences(&name, &ancestor_name) || cursor_.tag() != kTagScope) {
    return UnexpectedData();
  }
  BaseClass* object_class = state_.FindClass(class_name.c_str());
  if (object_class == nullptr) {
    ReportLoadError(adapter(), ERROR, cursor_.offset(), "Unknown class '%s'", class_name.c_str());
  }
  // A member found through ResolveUnknownVariable has no storage of its own
  // here: its object is read and dropped.
  if (object_class == nullptr || index == ReadScope::kNoVariable) {
    state_.DropNestedObject(index, cursor_.offset());
    return;
  }
  state_.MakeNestedObject(object_class, name, ancestor_name, index, cursor_.offset());
}

void BinaryReader::ReadMemberValue(ReadScope& top, const VariableDecl& decl, uint32_t index) {
  const uint8_t tag = cursor_.tag();
  // Tested before the scope checks below, because for these types a scope is the expected form of
  // the value and not an error.
  if (!HasBuiltInStorage(decl.type) || decl.type == VariableType::kPointer) {
    return ReadCustomValue(top, index);
  }
  // A value cannot be a scope end; it ends the object early.
  if (tag == kTagScopeEnd) return Error("Unexpected data");
  if (tag == kTagScope) {
    // Matrices have no written form: their member holds an empty text
    // section, and the matrix stays unset.
    if (decl.type != VariableType::kMatrix) Error("Unexpected data");
    return SkipScope();
  }
  if (decl.type == VariableType::kString && !IsNameTag(tag) && tag != kTagResourcePath &&
      tag != kTagResourceNoGuidPath) {
    // Any other token is no string: the value is empty and the token stays.
    if (index != ReadScope::kNoVariable) {
      *static_cast<DynStringBase*>(state_.WritableValue(top, index)) = DynStringBase();
    }
    return;
  }
  // A member without an index has no slot to write to. Its value is decoded into a temporary of
  // the declared type and handed over from there.
  if (index == ReadScope::kNoVariable) {
    ScratchValue value(decl.type);
    DecodeValue(decl, value.get());
    state_.SetUnknownValue(top, value.get(), decl);
    return;
  }
  DecodeValue(decl, state_.WritableValue(top, index));
}

void BinaryReader::DecodeValue(const VariableDecl& decl, void* value) {
  // Strings and names are reset before their token is read; a word beyond
  // the table leaves the string empty.
  if (decl.type == VariableType::kString) {
    auto* text = static_cast<DynStringBase*>(value);
    *text = DynStringBase();
    cursor_.ReadStringToken(*text);
    return;
  }
  if (decl.type == VariableType::kResourceName) {
    *static_cast<ResourceName*>(value) = ReadGuidValue(decl);
    return;
  }
  if (decl.type == VariableType::kBoolean) {
    *static_cast<bool*>(value) = cursor_.Read<uint8_t>() != 0;
  } else if (const uint8_t* bytes = cursor_.Take(VariableStorageSize(decl.type))) {
    // When Take gives no bytes, the value keeps what it held before.
    std::memcpy(value, bytes, VariableStorageSize(decl.type));
  }
  // Strings and names have returned earlier because their readers move to the next tag themselves;
  // a second move would lose a token.
  cursor_.NextTag();
}

ResourceName BinaryReader::ReadGuidValue(const VariableDecl& decl) {
  // Kept in a local because the bit test further down comes after the cursor has moved to the next
  // token.
  const uint8_t tag = cursor_.tag();
  const uint64_t guid = tag == kTagResourceIndex || tag == kTagResourceIndexOnly
                            ? cursor_.TableGuid(cursor_.Read<uint16_t>())
                            : cursor_.Read<uint64_t>();
  cursor_.NextTag();
  ResourceName name;
  // A null name is written as GUID 0: it is no wrong GUID.
  if (guid == 0) return name;
  // One bit of the tag selects the route: if clear, the GUID is resolved with the member's name at
  // hand; if set, the name is made from the GUID alone.
  if ((tag & 0x40) == 0) {
    ResolveResourceNameForProperty(name, guid, DynStringBase(), decl.name);
  } else {
    ResourceNameFromId(name, guid, DynStringBase());
  }
  return name;
}

void BinaryReader::ReadCustomValue(ReadScope& top, uint32_t index) {
  // The value is a text section: the class reads it as text, in place.
  if (cursor_.tag() != kTagScope) return UnexpectedData();
  const uint32_t length = cursor_.ScopeRemaining();
  const uint8_t* bytes = cursor_.Take(length);
  // The text is copied to give it a closing NUL, since in the input the next token may follow
  // directly. The NUL lies just past the range given to the scanner.
  GenericArray<char> text;
  text.Reserve(length + 1);
  for (uint32_t i = 0; i < length; ++i) text.Push(static_cast<char>(bytes[i]));
  text.Push('\0');
  // The contents have been taken, so this only consumes the scope end. The cursor is past the
  // value whatever the class makes of the text.
  SkipScope();
  TextScanner scanner(text.Data(), text.Data() + length);
  top.container_class->ReadCustomValue(*adapter(), &scanner, top.container.Get(), index);
}

}  // namespace

bool ReadContainerBinary(ContainerSerializeInputAdapter* adapter, CInputStream* stream,
                         RefPtr<BaseContainer>* out, const ResourceName& file_name) {
  StreamContents contents(stream);
  if (!contents.IsLoaded()) {
    ReportLoadError(adapter, ERROR, 0, "File too large");
    return true;
  }
  // Locals are destroyed in reverse order: the reader goes first, then the lease, and last the
  // contents whose bytes the reader works on.
  ReadArenaLease arena(adapter, contents.size());
  BinaryReader reader(adapter, file_name, reinterpret_cast<const uint8_t*>(contents.data()),
                      contents.size());
  reader.Run();
  // The root is handed over even when errors were reported, so a filled `out` is no sign of
  // success.
  if (out != nullptr) *out = reader.root();
  return true;
}

}  // namespace tsr
