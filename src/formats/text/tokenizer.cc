/*
 * Writes the container text format through a fixed buffer and decides spaces, line breaks and
 * opening braces as late as possible. The virtual operations pass their work to Text functions,
 * which call BeginWord before they put anything. BeginWord settles the layout that earlier calls
 * left in the pending flags, using the current depth for the indentation. Once its text is out, a
 * word asks for a space before the next one. Text reaches the stream when the buffer is full, when
 * the outermost scope closes, and in the destructor.
 */
#include "formats/text/tokenizer.h"

#include <charconv>
#include <cstring>

#include "formats/lexer/c_parser.h"
#include "reflection/values/float_text.h"
#include "reflection/values/value_text_append.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/io/stream.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion in PutInt
// cannot run out of room.
constexpr uint32_t kIntTextCapacity = 24;

// Covers ASCII only and does not depend on the locale; other bytes make a text need quotes.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A word is bare when each character is a letter, '_', or a digit once a
// letter has come; the empty word is bare.
bool NeedsQuotes(StringView text) {
  // "_a1" is bare, but "_1" is quoted, because its digit comes before any letter.
  bool seen_letter = false;
  for (uint32_t i = 0; i < text.length; ++i) {
    const char c = text.text[i];
    if (IsLetter(c)) {
      seen_letter = true;
    } else if (c != '_' && !(IsDigit(c) && seen_letter)) {
      return true;
    }
  }
  return false;
}

// A keyword of the lexer's word table reads back as that keyword, not as a
// name: such a name must be quoted to survive.
bool IsRegisteredWord(StringView text) {
  if (text.empty()) return false;
  CParser::RegisterScriptKeywords();
  uint32_t length = 0;
  // The match must cover the whole text; a keyword that is only its beginning does not count.
  return CParser::MatchWord(text.text, text.length, &length) != nullptr && length == text.length;
}

// Names that the reader takes as names only when they are identifiers or
// quoted (resource names, option names): keywords are quoted too.
bool NameNeedsQuotes(StringView text) {
  return NeedsQuotes(text) || IsRegisteredWord(text);
}

}  // namespace

// On failure `out` is emptied, so no half-written value is left in it.
bool FormatValueText(const void* value, const VariableDecl& decl, ValueText& out, bool no_options) {
  if (AppendValueText(out, value, decl, no_options)) return true;
  out.SetLength(0);
  return false;
}

Tokenizer::Tokenizer(COutputStream* stream) : stream_(stream) {}

// Only buffered text is written. A line break still pending is dropped, so the output ends right
// after its last word.
Tokenizer::~Tokenizer() {
  Flush();
}

// Without a stream the text is discarded, but the buffer is emptied all the same, so writing can
// go on.
void Tokenizer::Flush() {
  if (used_ == 0) return;
  if (stream_ != nullptr) stream_->Write(buffer_, used_);
  used_ = 0;
}

// Forgets the pending layout only; the depth stays as it is.
void Tokenizer::ResetLayout() {
  pending_brace_ = false;
  pending_newline_ = false;
  need_space_ = false;
}

void Tokenizer::Put(const char* text, size_t length) {
  if (length == 0) return;  // an absent text is null
  // The buffer is flushed first to keep the order of the output. A text larger than the whole
  // buffer then goes straight to the stream.
  if (length > kBufferSize - used_) {
    Flush();
    if (length > kBufferSize) {
      if (stream_ != nullptr) stream_->Write(text, length);
      return;
    }
  }
  std::memcpy(buffer_ + used_, text, length);
  used_ += static_cast<uint32_t>(length);
}

void Tokenizer::NewLine() {
  // A negative depth, after more scope ends than begins, counts as no indentation.
  const uint32_t indent = depth_ > 0 ? static_cast<uint32_t>(depth_) : 0;
  // The break and its indentation are written in one piece if they fit the buffer together; deeper
  // indentation goes out character by character.
  if (indent < kBufferSize) {
    char* out = Reserve(indent + 1);
    out[0] = '\n';
    std::memset(out + 1, indent_char_, indent);
    used_ += indent + 1;
  } else {
    PutChar('\n');
    for (uint32_t i = 0; i < indent; ++i) PutChar(indent_char_);
  }
  // The break takes the place of a pending one and of the space before the next word.
  pending_newline_ = false;
  need_space_ = false;
}

// The depth was raised when the scope began, so the line after the brace already has the inner
// indentation. After the word "box" the result is "box {" and a new line. NewLine also clears the
// pending break that TextBeginScope set, so only one is written.
void Tokenizer::FlushPending() {
  if (pending_brace_) {
    if (need_space_) {
      PutChar(' ');
      need_space_ = false;
    }
    PutChar('{');
    pending_brace_ = false;
    NewLine();
  } else if (pending_newline_) {
    NewLine();
  }
}

// Must come before the characters of each word. It does not clear need_space_; the callers set the
// flag again once their word is complete.
void Tokenizer::BeginWord() {
  FlushPending();
  if (need_space_) PutChar(' ');
}

void Tokenizer::PutFloat(double value, uint8_t decimals) {
  used_ += WriteFloatText(Reserve(kFloatTextCapacity), value, decimals);
}

void Tokenizer::PutInt(int64_t value) {
  char* out = Reserve(kIntTextCapacity);
  used_ += static_cast<uint32_t>(std::to_chars(out, out + kIntTextCapacity, value).ptr - out);
}

template <int kCount>
void Tokenizer::PutComponents(const float* components, uint8_t decimals) {
  for (int i = 0; i < kCount; ++i) {
    if (i > 0) PutChar(' ');
    PutFloat(components[i], decimals);
  }
}

// Writes the text between the quotes in runs, stopping only at quotes and line breaks. A quote
// gets a backslash before it. A line break closes the string, adds a backslash and opens a new
// string on the next line, which ReadTextValue joins again.
void Tokenizer::WriteQuotedBody(StringView text) {
  const char* p = text.text;
  const char* const end = p + text.length;
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '"' && *p != '\n') ++p;
    Put(run, static_cast<size_t>(p - run));
    if (p == end) break;
    if (*p == '"') {
      Put("\\\"", 2);
    } else {
      // The line is closed with a continuation; the next piece reopens.
      Put("\"\\", 2);
      NewLine();
      PutChar('"');
    }
    ++p;
  }
}

void Tokenizer::TextWord(StringView text, bool quoted) {
  BeginWord();
  if (quoted) {
    PutChar('"');
    WriteQuotedBody(text);
    PutChar('"');
  } else {
    Put(text);
  }
  // Set after the body, because a text of several lines calls NewLine, which clears the flag.
  need_space_ = true;
}

// Only the characters count here, so a keyword stays bare; ReadMember accepts one as a member
// name.
void Tokenizer::TextIdentifierOrQuoted(StringView text) {
  TextWord(text, NeedsQuotes(text));
}

// A null name still gives "", so that an array element keeps its place. A name with a GUID becomes
// "{GUID}path".
void Tokenizer::WriteQuotedResourceName(const ResourceName& name) {
  BeginWord();
  PutChar('"');
  if (name.Get() != nullptr) {
    if (name->guid != 0) {
      // One opening brace, 16 characters of GUID and one closing brace make 18.
      char* out = Reserve(18);
      out[0] = '{';
      FormatResourceGuid(name->guid, out + 1);
      out[17] = '}';
      used_ += 18;
    }
    WriteQuotedBody(name->path.view());
  }
  PutChar('"');
  need_space_ = true;
}

// A null name writes nothing at all here, not even empty quotes. A name with a GUID is quoted in
// any case, since its text starts with a brace.
void Tokenizer::TextResourceRef(const ResourceName& name) {
  if (name.Get() == nullptr) return;
  if (name->guid == 0) {
    const StringView path = name->path.view();
    TextWord(path, NameNeedsQuotes(path));
  } else {
    WriteQuotedResourceName(name);
  }
}

// What is pending from before is settled at the old depth, and only then is the depth raised. The
// brace waits for the next word, so it follows the last word on its line, or stands on a line of
// its own after EndLine.
void Tokenizer::TextBeginScope() {
  FlushPending();
  ++depth_;
  pending_brace_ = true;
  pending_newline_ = true;
}

// The depth is lowered first so that the closing brace lines up with the outer scope. In an empty
// scope the opening brace is still pending, and TextWord writes it before the closing one.
void Tokenizer::TextEndScope() {
  --depth_;
  TextWord("}", false);
  pending_newline_ = true;
  if (depth_ == 0) Flush();
}

// Floats and ints may be written as an option's name, which is a word read
// back as a name; strings and resource names are quoted; every other value
// text is one bare word.
void Tokenizer::TextValueOf(const float& scalar, const VariableDecl& decl) {
  if (const char* option = decl.FindEnumNameByFloat(scalar)) {
    TextWord(option, NameNeedsQuotes(option));
  } else {
    BeginWord();
    PutFloat(scalar, decl.decimals);
    need_space_ = true;
  }
}

void Tokenizer::TextValueOf(const int32_t& integer, const VariableDecl& decl) {
  if (const char* option = decl.FindEnumNameByInt(integer)) {
    TextWord(option, NameNeedsQuotes(option));
  } else {
    TextInt(integer);
  }
}

void Tokenizer::TextValueOf(const DynStringBase& text, const VariableDecl&) {
  TextWord(text.view(), true);
}

void Tokenizer::TextValueOf(const ResourceName& name, const VariableDecl&) {
  WriteQuotedResourceName(name);
}

template <typename T>
void Tokenizer::TextValueOf(const T& value, const VariableDecl& decl) {
  ValueText text;
  // Option names were handled by the float and integer overloads, so they are turned off here.
  FormatValueText(&value, decl, text, /*no_options=*/true);
  TextWord(text.view(), false);
}

// False means that nothing was written: arrays and types without a value text have to be handled
// by the caller. The compile-time test repeats the check so that TextValueOf is built only for
// types that have one.
bool Tokenizer::TextValue(const VariableDecl& decl, const void* value) {
  if (IsArrayType(decl.type) || !ElementRules(decl.type).value_text) return false;
  return VisitStoredType(decl.type, [&](auto row) {
    using Row = decltype(row);
    if constexpr (!Row::kIsArray && Row::kRules.value_text) {
      TextValueOf(*static_cast<const typename Row::Type*>(value), decl);
      return true;
    } else {
      return false;
    }
  });
}

// Only sets a flag, so repeated calls give one line break and no empty lines.
void Tokenizer::EndLine() {
  pending_newline_ = true;
  need_space_ = false;
}

void Tokenizer::WriteWord(const char* text, bool quoted) {
  TextWord(text, quoted);
}

// Text has no index form, so `force_index` has no effect here.
void Tokenizer::WriteResourceRef(const ResourceName& name, bool force_index) {
  TextResourceRef(name);
}

void Tokenizer::WriteIdentifierOrQuoted(const char* text) {
  TextIdentifierOrQuoted(text);
}

void Tokenizer::BeginObject(const BaseContainer* container) {
  TextBeginScope();
}

void Tokenizer::BeginScope() {
  TextBeginScope();
}

void Tokenizer::EndScope() {
  TextEndScope();
}

// Outside the binary writer everything is text already, so there is no mode to switch.
void Tokenizer::BeginTextSection() {}

void Tokenizer::EndTextSection() {}

bool Tokenizer::WriteValue(const VariableDecl& decl, const void* value) {
  return TextValue(decl, value);
}

void Tokenizer::WriteFloat(float value) {
  char digits[64];
  const auto result =
      std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed);
  TextWord(StringView(digits, static_cast<uint32_t>(result.ptr - digits)), false);
}

// The 64-bit parameter holds both int32_t and uint16_t values unchanged, so 65535 stays positive.
void Tokenizer::TextInt(int64_t value) {
  BeginWord();
  PutInt(value);
  need_space_ = true;
}

void Tokenizer::WriteInt(int32_t value) {
  TextInt(value);
}

void Tokenizer::WriteUInt16(uint16_t value) {
  TextInt(value);
}

// With `one_per_line`, element 0 stays on the current line and each later one starts a new line.
// The test is against 0, not `first`, so a write that starts at element 2 begins with a break. The
// line is ended even when there are no elements.
template <typename T, typename WriteElement>
void Tokenizer::WriteElements(const GenericArray<T>& array, uint32_t first, bool one_per_line,
                              WriteElement write_element) {
  for (uint32_t i = first; i < array.Count(); ++i) {
    if (one_per_line && i != 0) EndLine();
    write_element(array[i]);
  }
  EndLine();
}

// Vectors, colours and floats: the components of each element as one word.
template <int kCount, typename T>
void Tokenizer::WriteVectorElements(const GenericArray<T>& array, uint8_t decimals, uint32_t first,
                                    bool one_per_line) {
  // The cast below reads an element as an array of floats, which holds only if the type has
  // nothing but its components.
  static_assert(sizeof(T) == kCount * sizeof(float));
  WriteElements(array, first, one_per_line, [this, decimals](const T& element) {
    BeginWord();
    PutComponents<kCount>(reinterpret_cast<const float*>(&element), decimals);
    need_space_ = true;
  });
}

void Tokenizer::WriteResourceArray(const GenericArray<ResourceName>& array, uint8_t decimals,
                                   uint32_t first, bool one_per_line) {
  WriteElements(array, first, one_per_line,
                [this](const ResourceName& name) { WriteQuotedResourceName(name); });
}

void Tokenizer::WriteStringArray(const GenericArray<DynStringBase>& array, uint8_t decimals,
                                 uint32_t first, bool one_per_line) {
  WriteElements(array, first, one_per_line,
                [this](const DynStringBase& text) { TextWord(text.view(), true); });
}

void Tokenizer::WriteVector4Array(const GenericArray<Vector4>& array, uint8_t decimals,
                                  uint32_t first, bool one_per_line) {
  WriteVectorElements<4>(array, decimals, first, one_per_line);
}

void Tokenizer::WriteVector3Array(const GenericArray<Vector3>& array, uint8_t decimals,
                                  uint32_t first, bool one_per_line) {
  WriteVectorElements<3>(array, decimals, first, one_per_line);
}

void Tokenizer::WriteVector2Array(const GenericArray<Vector2>& array, uint8_t decimals,
                                  uint32_t first, bool one_per_line) {
  WriteVectorElements<2>(array, decimals, first, one_per_line);
}

// Colours have the same four components as a Vector4 and are written alike.
void Tokenizer::WriteColourArray(const GenericArray<Vector4>& array, uint8_t decimals,
                                 uint32_t first, bool one_per_line) {
  WriteVectorElements<4>(array, decimals, first, one_per_line);
}

void Tokenizer::WriteFloatArray(const GenericArray<float>& array, uint8_t decimals, uint32_t first,
                                bool one_per_line) {
  WriteVectorElements<1>(array, decimals, first, one_per_line);
}

// No declaration is passed, so the elements are written as numbers and not as option names.
void Tokenizer::WriteIntArray(const GenericArray<int32_t>& array, uint8_t decimals, uint32_t first,
                              bool one_per_line) {
  WriteElements(array, first, one_per_line, [this](int32_t value) { TextInt(value); });
}

void Tokenizer::WriteBoolArray(const GenericArray<bool>& array, uint8_t decimals, uint32_t first,
                               bool one_per_line) {
  WriteElements(array, first, one_per_line,
                [this](bool value) { TextWord(value ? "1" : "0", false); });
}

}  // namespace tsr
