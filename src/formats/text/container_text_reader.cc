/*
 * Turns the text of one container file into objects by a loop over a stack of scopes.
 * ReadContainerText loads the stream into memory and gives the buffer to a TextReader, whose Run
 * peeks at one token per round and lets Pass choose a handler from that token and the frame on
 * top. The handlers take names, headers and values from the scanner, while the ContainerReadState
 * they share makes the objects and keeps the frames. A header leaves the brace after it unread,
 * and a later pass opens the scope with it. Unexpected data in object position ends the read;
 * unknown classes and members are reported and passed over.
 */
#include "formats/text/container_text_reader.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/container_read_state.h"
#include "formats/containers/load_error.h"
#include "formats/containers/read_arena_lease.h"
#include "formats/containers/read_scope_stack.h"
#include "formats/containers/scratch_value.h"
#include "formats/containers/stream_contents.h"
#include "formats/lexer/c_parser.h"
#include "formats/lexer/text_scanner.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// The text buffer is not owned: the scanner and start_ point into it, so it must outlive the
// reader.
class TextReader {
 public:
  TextReader(ContainerSerializeInputAdapter* adapter, const ResourceName& file_name, char* text,
             uint32_t size)
      : state_(adapter, file_name, /*related_first_ancestor=*/true),
        scanner_(text, text + size),
        start_(text) {
    // Both words are kept as the pointers MatchWord gives, and later checks compare a token's text
    // with them by address, not by characters. The keywords must therefore be registered before a
    // reader is constructed.
    colon_ = CParser::MatchWord(":", 1, nullptr);
    backslash_ = CParser::MatchWord("\\", 1, nullptr);
  }

  void Run();
  const RefPtr<BaseContainer>& root() const { return state_.root(); }

 private:
  // Byte position in the text, for error reports and frames. An error reported after a token was
  // read carries the position behind that token.
  uint32_t Offset() const { return static_cast<uint32_t>(scanner_.position() - start_); }
  ContainerSerializeInputAdapter* adapter() const { return state_.adapter(); }
  bool AtEnd() const { return scanner_.position() >= scanner_.end(); }
  // A name may be bare or quoted. Keywords arrive as kTokenWord and do not count, which is why the
  // text writer quotes resource and option names that match one.
  static bool IsName(uint16_t kind) { return kind == kTokenIdentifier || kind == kTokenString; }

  void Pass(uint16_t kind, const char* word);
  void OpenScope(ReadScope& top);
  void CloseScope(ReadScope& top);
  void* ArrayStorage(ReadScope& frame);
  void ReadGroupElementName(uint16_t kind);
  void ReadInObjectPosition(uint16_t kind);
  void ReadObject(uint16_t kind);
  void ReadGroupHeader();
  void ReadObjectHeader(ResourceName* name, ResourceName* ancestor_name);
  void ReadMember(ReadScope& top, uint16_t kind);
  void ReadObjectMember(uint32_t index);
  void ReadMemberValue(ReadScope& top, const VariableDecl& decl, uint32_t index);
  void ReadArrayElement(ReadScope& top);
  void SkipLine();
  // Reads one token of `kind` (0: any) and drops it.
  void SkipToken(uint16_t kind = kTokenNone);
  void StopWithUnexpectedData(uint16_t kind, const char* text);

  // Value readers. Each answers whether it has a value for the target.
  bool ReadFloatToken(const VariableDecl& decl, float* out);
  bool ReadIntToken(const VariableDecl& decl, int32_t* out);
  bool ReadFloatRun(uint32_t count, float* out);
  void ReadBoolToken(bool* out);
  // One token of any kind where a value stands; a closing brace is left for
  // the scope it closes (kind 0).
  uint16_t ReadValueToken(const char** text);
  void ReadTextValue(DynStringBase& out);
  void ReadResourceNameValue(const VariableDecl& decl, ResourceName& out);
  // Reads a value of a scalar type with built-in storage into `value`; false
  // when nothing is to be stored.
  bool ReadScalarValue(const VariableDecl& decl, void* value);
  // The same per C++ value type. Vectors, colours and matrices are a run of
  // numbers; pointers and objects have no value form.
  bool ReadValueOf(const VariableDecl& decl, float& value);
  bool ReadValueOf(const VariableDecl& decl, int32_t& value);
  bool ReadValueOf(const VariableDecl& decl, uint32_t& value);
  bool ReadValueOf(const VariableDecl& decl, bool& value);
  bool ReadValueOf(const VariableDecl& decl, DynStringBase& value);
  bool ReadValueOf(const VariableDecl& decl, ResourceName& value);
  template <class T>
  bool ReadValueOf(const VariableDecl& decl, T& value);

  ContainerReadState state_;
  TextScanner scanner_;
  char* start_;
  const char* colon_;
  const char* backslash_;
};

void TextReader::Run() {
  state_.PushFrame(kReadScopeObjectList, 0);
  while (!state_.stopped()) {
    const char* word = nullptr;
    const uint16_t kind = scanner_.PeekKind(&word);
    // The kind alone does not prove the end, because a character that begins no token gives none
    // as well.
    if (kind == kTokenNone && AtEnd()) break;
    const char* before = scanner_.position();
    // A pass can make progress without reading anything, as when a brace in a group only makes an
    // element. The frame count shows this, so the brace is not passed over below.
    const uint32_t frames_before = state_.frames().Count();
    Pass(kind, word);
    // A character that begins no token where a member, a value or an element
    // is expected: pass over it rather than stall on it.
    if (scanner_.position() == before && state_.frames().Count() == frames_before) {
      scanner_.set_position(scanner_.position() + 1);
    }
  }
  // A file cut short inside open scopes lost what would have closed them.
  if (!state_.stopped() && (state_.frames().Count() > 1 || state_.Top().IsOpen())) {
    ReportLoadError(adapter(), ERROR, Offset(), "Unexpected end of file");
  }
}

// `word` may still be null for a token that is no keyword, so it is looked at only after the test
// of the kind.
void TextReader::Pass(uint16_t kind, const char* word) {
  ReadScope& top = state_.Top();
  // A brace in an open group starts an element without a name. This test must come before the
  // general one, which would open a plain block instead. The brace stays unread, for the next pass
  // to open the element with.
  if (top.kind == kReadScopeGroup && top.IsOpen() && kind == kTokenOpenBrace) {
    state_.MakeGroupElement(ResourceName(), Offset());
    return;
  }
  if (kind == kTokenOpenBrace) return OpenScope(top);
  if (kind == kTokenCloseBrace) return CloseScope(top);
  // A word starting with "+" is neither a member nor an element, so it has to be caught before the
  // handlers below.
  if (kind == kTokenWord && word[0] == '+') {
    SkipToken(kTokenWord);
    state_.ContinueInheritedArray(top);
    return;
  }
  switch (top.kind) {
    case kReadScopeGroup:
      return ReadGroupElementName(kind);
    case kReadScopeObjectList:
      return ReadInObjectPosition(kind);
    case kReadScopeArray:
      // Arrays of objects are written like an object list, class name first; other arrays hold
      // plain values.
      return top.IsObjectArray() ? ReadInObjectPosition(kind) : ReadArrayElement(top);
    case kReadScopeSkipped:
      return SkipLine();
    default:
      return ReadMember(top, kind);
  }
}

// The first brace after a header only marks the waiting frame as open. A brace in a frame that is
// open already starts a nested block: an object list that is open from the start and has the outer
// frame's container as its parent.
void TextReader::OpenScope(ReadScope& top) {
  if (top.IsOpen()) {
    ReadScope* block = state_.PushFrame(kReadScopeObjectList, Offset());
    if (block == nullptr) return;
    block->opened = 1;
    block->parent = top.container.Get();
  } else {
    top.opened = 1;
  }
  // "name {}" sets the array, empty: the holder gets its own array here.
  if (top.kind == kReadScopeArray && top.decl != nullptr &&
      top.variable_index != ReadScope::kNoVariable) {
    // Arrays of objects need no storage here and are no error. Another element type without values
    // is reported, yet the scope still opens, so that ReadArrayElement can drop its tokens up to
    // the closing brace.
    const VariableType element = ElementType(top.decl->type);
    if (HasElementValues(element)) {
      ArrayStorage(top);
    } else if (element != VariableType::kObject) {
      ReportLoadError(adapter(), ERROR, Offset(), "Unsupported type %d", static_cast<int>(element));
    }
  }
  SkipToken(kTokenOpenBrace);
}

// A frame whose opening brace never came stays on the stack, and the stray closing brace is
// reported and dropped.
void TextReader::CloseScope(ReadScope& top) {
  if (!top.IsOpen()) {
    ReportLoadError(adapter(), ERROR, Offset(), "Unexpected end of scope");
    SkipToken(kTokenCloseBrace);
    return;
  }
  SkipToken(kTokenCloseBrace);
  state_.CloseTopFrame();
}

// The holder's own array of an array frame whose elements have a text form.
void* TextReader::ArrayStorage(ReadScope& frame) {
  // The pointer is fetched on first need and kept in the frame, so later elements reuse it. For
  // element types without values the answer is null, and callers must check for it. The frame's
  // `decl` must be set.
  if (frame.array_value == nullptr && HasElementValues(ElementType(frame.decl->type))) {
    frame.array_value = state_.WritableValue(frame, frame.variable_index);
  }
  return frame.array_value;
}

void TextReader::SkipToken(uint16_t kind) {
  const char* text = nullptr;
  scanner_.ReadToken(&text, kind);
}

// Ends Run's loop, unlike a plain error report: with the structure lost, later tokens could not be
// matched to an object. Run then gives no end-of-file error on top.
void TextReader::StopWithUnexpectedData(uint16_t kind, const char* text) {
  ReportLoadError(adapter(), ERROR, Offset(), "Unexpected data '%s'",
                  kind != kTokenNone && text != nullptr ? text : "null");
  state_.Stop();
}

// The class was given once in the group's header, so an element starts with its name alone.
void TextReader::ReadGroupElementName(uint16_t kind) {
  const char* text = nullptr;
  const uint16_t read = scanner_.ReadToken(&text, kind);
  if (!IsName(read)) return StopWithUnexpectedData(read, text);
  state_.MakeGroupElement(ObjectNameFromText(text), Offset());
}

void TextReader::ReadInObjectPosition(uint16_t kind) {
  if (IsName(kind)) return ReadObject(kind);
  const char* text = nullptr;
  const uint16_t read = scanner_.ReadToken(&text, kind);
  // A "$" at the end of the text gives a dollar word without text.
  if (read == kTokenDollarWord && text != nullptr && std::strcmp(text, "grp") == 0) {
    return ReadGroupHeader();
  }
  StopWithUnexpectedData(read, text);
}

// Reads a header such as "Crate box : base" and stops before the brace. The class is looked up
// only after the header has been read, so the text of the first token must stay valid while later
// ones are read.
void TextReader::ReadObject(uint16_t kind) {
  const char* class_name = nullptr;
  scanner_.ReadToken(&class_name, kind);
  ResourceName name, ancestor_name;
  ReadObjectHeader(&name, &ancestor_name);
  BaseClass* object_class = state_.FindClass(class_name);
  if (object_class == nullptr) {
    ReportLoadError(adapter(), ERROR, Offset(), "Unknown class '%s'", class_name);
  }
  // An unknown class is passed on as null, not dropped: its scope still has to be read to the end,
  // and ReadMember skips the lines of a frame without a class.
  state_.MakeListObject(object_class, name, ancestor_name, /*open=*/false, Offset());
}

// Both parts are optional: "box : crate {" gives a name and an ancestor, ": crate {" only an
// ancestor, and "{" neither. A brace is left for Pass to handle.
void TextReader::ReadObjectHeader(ResourceName* name, ResourceName* ancestor_name) {
  const char* text = nullptr;
  uint16_t kind = scanner_.PeekKind();
  if (IsName(kind)) {
    scanner_.ReadToken(&text, kind);
    *name = ObjectNameFromText(text);
    kind = scanner_.PeekKind();
  }
  if (kind == kTokenOpenBrace || kind == kTokenCloseBrace) return;
  // A token other than the colon is used up all the same and ends the header without an ancestor.
  if (scanner_.ReadToken(&text, kind) != kTokenWord || text != colon_) return;
  if (IsName(scanner_.ReadToken(&text))) *ancestor_name = AncestorNameFromText(text);
}

void TextReader::ReadGroupHeader() {
  const char* class_name = nullptr;
  const uint16_t kind = scanner_.ReadToken(&class_name);
  if (kind == kTokenNone) class_name = nullptr;
  BaseClass* group_class = class_name != nullptr ? state_.FindClass(class_name) : nullptr;
  if (group_class == nullptr) {
    ReportLoadError(adapter(), ERROR, Offset(), "Unknown class '%s'",
                    class_name != nullptr ? class_name : "null");
  }
  // Taken before the push, because afterwards Top() is the group itself.
  BaseContainer* parent = state_.Top().parent;
  ReadScope* group = state_.PushFrame(kReadScopeGroup, Offset());
  if (group == nullptr) return;
  // May be null after the error above; the group keeps its frame so that its scope can still be
  // read.
  group->container_class = group_class;
  group->parent = parent;
  const uint16_t next = scanner_.PeekKind();
  if (next == kTokenOpenBrace) return;
  const char* text = nullptr;
  if (scanner_.ReadToken(&text, next) != kTokenWord || text != colon_) return;
  if (!IsName(scanner_.ReadToken(&text))) return;
  ResourceName ancestor_name;
  uint64_t guid = 0;
  // Text with a GUID and a path is resolved by both, with "grp" in place of a property name.
  // Without a GUID, or with nothing behind it, the whole text is taken as the name.
  const char* path = ParseResourceGuid(&guid, text);
  if (path != nullptr && *path != '\0') {
    ResolveResourceNameForProperty(ancestor_name, guid, DynStringBase(path), "grp");
  } else {
    ResourceNameFromText(ancestor_name, text);
  }
  state_.SetGroupAncestor(ancestor_name);
}

// Drops the rest of the line. When a brace comes next, the block belongs to what was skipped and
// gets a frame of its own, in which Pass skips line by line until the closing brace.
void TextReader::SkipLine() {
  scanner_.SkipToLineEnd();
  if (scanner_.PeekKind() == kTokenOpenBrace) state_.PushFrame(kReadScopeSkipped, Offset());
}

// A keyword is accepted too, because a variable may have the same name as one. Numbers and other
// strays are dropped one token at a time.
void TextReader::ReadMember(ReadScope& top, uint16_t kind) {
  const char* name = nullptr;
  if (!IsName(kind) && kind != kTokenWord) return SkipToken(kind);
  scanner_.ReadToken(&name, kind);
  // No member can be looked up without a class. The unknown class was reported where it was read,
  // so its members add no further errors.
  if (top.container_class == nullptr) return SkipLine();
  uint32_t index = 0;
  const VariableDecl* decl = state_.FindMember(name, &index);
  if (decl == nullptr) {
    ReportLoadError(adapter(), ERROR, Offset(), "Unknown keyword/data '%s'", name);
    return SkipLine();
  }
  if (IsArrayType(decl->type)) {
    RefPtr<BaseContainer> holder = top.container;
    BaseClass* resolving_class = top.resolving_class;
    ReadScope* array = state_.PushFrame(kReadScopeArray, Offset());
    if (array == nullptr) return;
    // The frame needs the holder, the index and the declaration because the array is fetched
    // later, when its brace or first element is met.
    array->variable_index = index;
    array->decl = decl;
    array->container = holder;
    array->resolving_class = resolving_class;
  } else if (decl->type == VariableType::kObject) {
    ReadObjectMember(index);
  } else {
    ReadMemberValue(top, *decl, index);
  }
}

// Expects "Class name : ancestor" after the member's name. The header is read even when the class
// is missing, so that the scanner reaches the brace of the object to be dropped.
void TextReader::ReadObjectMember(uint32_t index) {
  const char* class_name = nullptr;
  const uint16_t kind = scanner_.PeekKind();
  if (IsName(kind)) scanner_.ReadToken(&class_name, kind);
  ResourceName name, ancestor_name;
  ReadObjectHeader(&name, &ancestor_name);
  BaseClass* object_class = class_name != nullptr ? state_.FindClass(class_name) : nullptr;
  if (object_class == nullptr) {
    ReportLoadError(adapter(), ERROR, Offset(), "Unknown class '%s'",
                    class_name != nullptr ? class_name : "null");
  }
  // A member found through ResolveUnknownVariable has no storage of its own
  // here: its object is read and dropped.
  if (object_class == nullptr || index == ReadScope::kNoVariable) {
    if (scanner_.PeekKind() == kTokenOpenBrace) state_.DropNestedObject(index, Offset());
    return;
  }
  state_.MakeNestedObject(object_class, name, ancestor_name, index, Offset());
}

// Types without built-in storage, and pointers, are left to the container's class, which reads
// from the same scanner. ReadMember has already made sure that this class is not null.
void TextReader::ReadMemberValue(ReadScope& top, const VariableDecl& decl, uint32_t index) {
  BaseContainer* container = top.container.Get();
  if (!HasBuiltInStorage(decl.type) || decl.type == VariableType::kPointer) {
    top.container_class->ReadCustomValue(*adapter(), &scanner_, container, index);
    return;
  }
  // Matrices have no written form: a matrix member without numbers stays unset.
  if (decl.type == VariableType::kMatrix && scanner_.PeekKind() != kTokenNumber) return;
  if (index == ReadScope::kNoVariable) {
    ScratchValue value(decl.type);
    if (ReadScalarValue(decl, value.get())) state_.SetUnknownValue(top, value.get(), decl);
    return;
  }
  // Strings and names are read aside and moved in; the other types are read
  // into a local block first, so that a value that cannot be read leaves the
  // variable as it was.
  if (decl.type == VariableType::kString || decl.type == VariableType::kResourceName) {
    // Both types take a value from any input, so a missing string stores the empty text and a
    // missing name the null name.
    ReadScalarValue(decl, container->GetWritableValue(index));
    return;
  }
  // The block has room for a matrix, the largest type read here. It starts from the type's initial
  // value because a run may be short: "1 2" for a Vector3 fills two components and leaves the
  // third as initialised.
  alignas(16) unsigned char local[sizeof(Matrix44)];
  InitVariableValue(local, decl.type);
  if (ReadScalarValue(decl, local)) {
    std::memcpy(container->GetWritableValue(index), local, VariableStorageSize(decl.type));
  }
}

// Turns the runtime type into a C++ type: the row passed to the lambda names the type, which
// selects the ReadValueOf overload. `value` must point to storage of exactly that type.
bool TextReader::ReadScalarValue(const VariableDecl& decl, void* value) {
  return VisitStoredType(decl.type, [&](auto row) {
    using Row = decltype(row);
    if constexpr (Row::kIsArray) {
      return false;
    } else {
      return ReadValueOf(decl, *static_cast<typename Row::Type*>(value));
    }
  });
}

bool TextReader::ReadValueOf(const VariableDecl& decl, float& value) {
  return ReadFloatToken(decl, &value);
}

bool TextReader::ReadValueOf(const VariableDecl& decl, int32_t& value) {
  return ReadIntToken(decl, &value);
}

// The bits are kept as the signed reader gives them, so a parsed -1 becomes 4294967295.
bool TextReader::ReadValueOf(const VariableDecl& decl, uint32_t& value) {
  return ReadIntToken(decl, reinterpret_cast<int32_t*>(&value));
}

bool TextReader::ReadValueOf(const VariableDecl&, bool& value) {
  ReadBoolToken(&value);
  return true;
}

bool TextReader::ReadValueOf(const VariableDecl&, DynStringBase& value) {
  // ReadTextValue appends to what it is given, so it must start from an empty text; otherwise the
  // variable's old value would become the beginning of the new one.
  DynStringBase text;
  ReadTextValue(text);
  value = std::move(text);
  return true;
}

bool TextReader::ReadValueOf(const VariableDecl& decl, ResourceName& value) {
  ReadResourceNameValue(decl, value);
  return true;
}

template <class T>
bool TextReader::ReadValueOf(const VariableDecl& decl, T& value) {
  // The component count follows from the size: 3 for a Vector3, 16 for a Matrix44. It has a
  // meaning only for the types tested below, which are plain runs of floats.
  constexpr uint32_t kFloats = sizeof(T) / sizeof(float);
  if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                std::is_same_v<T, Vector4> || std::is_same_v<T, Matrix44>) {
    return ReadFloatRun(kFloats, reinterpret_cast<float*>(&value));
  } else {
    return false;
  }
}

// Reads one element per pass, so "1 2 3 4" in a Vector2 array takes two passes and gives (1, 2)
// and (3, 4). Closing braces do not get here, since Pass handles them first.
void TextReader::ReadArrayElement(ReadScope& top) {
  const VariableDecl& decl = *top.decl;
  const VariableType element = ElementType(decl.type);
  if (top.variable_index == ReadScope::kNoVariable) {
    // A variable without storage receives its strings one by one through SetUnknownValue; elements
    // of other types are dropped.
    if (element != VariableType::kString) return SkipToken();
    DynStringBase text;
    ReadTextValue(text);
    state_.SetUnknownValue(top, &text, decl);
    return;
  }
  void* array = ArrayStorage(top);
  if (array == nullptr) return SkipToken();
  const bool stored = VisitStoredType(ArrayOf(element), [&](auto row) {
    using Row = decltype(row);
    if constexpr (!HasElementValues(Row::kElementType)) {
      SkipToken();
    } else {
      // Vectors, colours and matrices: a run of numbers per element.
      if (Row::kRules.floats > 1 && scanner_.PeekKind() != kTokenNumber) {
        // No element is added for it, and dropping the token lets the next pass meet a new one.
        SkipToken();
        return true;
      }
      auto& items = *static_cast<GenericArray<typename Row::Element>*>(array);
      // The element is added first and read in place, and the answer is ignored. One that cannot
      // be read therefore keeps its slot, and the elements after it keep their indexes.
      ReadValueOf(decl, items.Push(typename Row::Element()));
    }
    return true;
  });
  // Elements of a type without storage: only a token that is no number goes.
  if (!stored && scanner_.PeekKind() != kTokenNumber) SkipToken();
}

// Takes a number or the name of one of the variable's options, whose integer value is stored as a
// float: an option of value 3 gives 3.0. A name that is no option is used up without changing the
// target.
bool TextReader::ReadFloatToken(const VariableDecl& decl, float* out) {
  bool stored = false;
  if (scanner_.PeekKind() == kTokenNumber) {
    if (scanner_.ReadFloat(out)) return true;
    // The value read so far stays; the token after it may still be an option.
    stored = true;
  }
  const char* text = nullptr;
  const uint16_t kind = ReadValueToken(&text);
  int32_t option = 0;
  if (IsName(kind) && decl.FindEnumValueByName(text, &option) != nullptr) {
    *out = static_cast<float>(option);
    return true;
  }
  return stored;
}

// A name that is no option gives false without an error; other tokens, and a closing brace, are
// reported.
bool TextReader::ReadIntToken(const VariableDecl& decl, int32_t* out) {
  if (scanner_.ReadInt(out)) return true;
  const char* text = nullptr;
  const uint16_t kind = ReadValueToken(&text);
  if (IsName(kind)) return decl.FindEnumValueByName(text, out) != nullptr;
  ReportLoadError(adapter(), ERROR, Offset(), "Cannot parse integer value");
  return false;
}

bool TextReader::ReadFloatRun(uint32_t count, float* out) {
  // Only numbers are scanned: a brace after too few numbers stays for the
  // structure it closes.
  uint32_t read = 0;
  while (read < count && scanner_.PeekKind() == kTokenNumber) {
    // A number that fails to parse ends the run but is counted, so the answer tells that a number
    // was met, not that each one was read.
    if (!scanner_.ReadFloat(&out[read++])) break;
  }
  return read > 0;
}

// Input that is no bool costs one token and gives false, so the target is set in either case.
void TextReader::ReadBoolToken(bool* out) {
  if (scanner_.ReadBool(out)) return;
  const char* text = nullptr;
  ReadValueToken(&text);
  *out = false;
}

// For a closing brace `text` is not touched, so callers must start it as null.
uint16_t TextReader::ReadValueToken(const char** text) {
  const uint16_t kind = scanner_.PeekKind();
  if (kind == kTokenCloseBrace) return kTokenNone;
  return scanner_.ReadToken(text, kind);
}

void TextReader::ReadTextValue(DynStringBase& out) {
  const char* text = nullptr;
  const uint16_t kind = scanner_.PeekKind();
  if (kind != kTokenString) {
    if (ReadValueToken(&text) != kTokenNone && text != nullptr) out = text;
    return;
  }
  scanner_.ReadToken(&text, kTokenString);
  const char* word = nullptr;
  while (scanner_.PeekKind(&word) == kTokenWord && word == backslash_) {
    out.Append(text);
    out.AppendChar('\n');
    SkipToken(kTokenWord);
    // The piece is already in `out`. Without this reset, a backslash with no string after it would
    // make the last step append the piece twice.
    text = "";
    if (scanner_.PeekKind() != kTokenString) break;
    scanner_.ReadToken(&text, kTokenString);
  }
  if (out.IsEmpty()) {
    out = text;
  } else {
    out.Append(text);
  }
}

// A missing or empty value clears the target, so the "" that the text writer gives for a null name
// reads back as null.
void TextReader::ReadResourceNameValue(const VariableDecl& decl, ResourceName& out) {
  const char* text = nullptr;
  if (ReadValueToken(&text) == kTokenNone || text == nullptr || *text == '\0') {
    out = ResourceName();
    return;
  }
  uint64_t guid = 0;
  const char* path = ParseResourceGuid(&guid, text);
  if (path != nullptr && *path != '\0') {
    ResolveResourceNameForProperty(out, guid, DynStringBase(path), decl.name);
  } else {
    ResourceNameFromTextUnregistered(out, text);
  }
}

}  // namespace

bool ReadContainerText(ContainerSerializeInputAdapter* adapter, CInputStream* stream,
                       RefPtr<BaseContainer>* out, const ResourceName& file_name) {
  // The keywords come first because the TextReader constructor looks up its words among them.
  CParser::RegisterScriptKeywords();
  // The adapter starts as successful, and errors reported during the read change that; its final
  // state is the result.
  adapter->SetSuccess(true);
  StreamContents contents(stream);
  if (!contents.IsLoaded()) {
    ReportLoadError(adapter, ERROR, 0, "File too large");
    return false;
  }
  // The contents and the lease are declared before the reader and so outlive it, which its
  // pointers into the text depend on.
  ReadArenaLease arena(adapter, contents.size());
  TextReader reader(adapter, file_name, contents.data(), contents.size());
  reader.Run();
  // Handed over after errors too, so a caller can receive a partly read object together with
  // false.
  if (out != nullptr) *out = reader.root();
  return adapter->Succeeded();
}

}  // namespace tsr
