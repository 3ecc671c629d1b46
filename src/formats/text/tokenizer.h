#pragma once
// Tokenizer: the writer interface the container write driver calls, in the
// order of the tree (an object's header words, BeginObject, each member's name
// and value or array, the children, EndScope), and the writer of the
// container text format itself. TokenizerBinary overrides the operations to
// write TBIN and falls back to these in its text sections.
//
// Layout comes from three flags: an opening brace is owed from BeginScope
// until the next word, a line end from EndLine (or a brace) until the next
// word, and a space between two words of one line. So an empty scope shows
// its brace only when it is closed, and a brace owed after EndLine follows
// the previous word without a space ("ids +{").
//
//   Tokenizer writer(&stream);
//   writer.WriteWord("Light", false);
//   writer.BeginObject(nullptr);
//   writer.WriteIdentifierOrQuoted("range");
//   writer.WriteValue(range_decl, &range);
//   writer.EndLine();
//   writer.EndScope();  // "Light {\n range 2.5\n}"
//
// Text is collected in a small buffer and handed to the stream in large
// pieces: when the top-level object is closed, when the buffer is full, on
// Flush and at destruction.

#include <cstddef>
#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"
#include "system/strings/local_string.h"
#include "system/strings/string_view.h"

namespace tsr {

class BaseContainer;
class COutputStream;
class DynStringBase;
class ResourceName;
class VariableDecl;

// The text a value is formatted into; longer texts move to the heap.
using ValueText = LocalString<512>;

// Appends the text form of `value` (a block of decl.type): vector and colour
// components joined by one space, bools "1"/"0", flags and ints as signed
// decimals, floats by the float rule with the declaration's decimals, strings
// as they are and resource names as "{GUID}path". Floats and ints give the
// name of the first matching option unless `no_options`. False, with `out`
// emptied, for types without a text form.
bool FormatValueText(const void* value, const VariableDecl& decl, ValueText& out, bool no_options);

class Tokenizer {
 public:
  // `stream` is not owned and must outlive the writer.
  explicit Tokenizer(COutputStream* stream);
  virtual ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Owes a line end before the next word.
  virtual void EndLine();
  // One word: bare exactly as given (spaces included), or quoted with each
  // quote written as \" and each line feed closing the line as "\ and
  // reopening the text on the next one.
  virtual void WriteWord(const char* text, bool quoted);
  // Nothing for the empty name; a name without GUID as its path (bare when
  // it is an identifier); else "{GUID}path" quoted. `force_index` only
  // matters to the binary writer.
  virtual void WriteResourceRef(const ResourceName& name, bool force_index);
  // Bare when every character is a letter, '_' or a digit after a letter.
  virtual void WriteIdentifierOrQuoted(const char* text);
  virtual void BeginObject(const BaseContainer* container);
  virtual void BeginScope();
  virtual void EndScope();
  // A section in which a class writes a value in text; nothing in text.
  virtual void BeginTextSection();
  virtual void EndTextSection();
  // Writes a single value; false, with nothing written, for a type that has
  // no form here (matrix, pointer, object, arrays, types without storage).
  virtual bool WriteValue(const VariableDecl& decl, const void* value);
  // The shortest fixed-point text that reads back as the same float.
  virtual void WriteFloat(float value);
  virtual void WriteInt(int32_t value);
  virtual void WriteUInt16(uint16_t value);

  // Elements from index `first` on, separated by spaces, or each on its own
  // line with `one_per_line` (every element but the array's very first); a
  // line end is owed afterwards, also when nothing was written.
  virtual void WriteResourceArray(const GenericArray<ResourceName>& array, uint8_t decimals,
                                  uint32_t first, bool one_per_line);
  virtual void WriteStringArray(const GenericArray<DynStringBase>& array, uint8_t decimals,
                                uint32_t first, bool one_per_line);
  virtual void WriteVector4Array(const GenericArray<Vector4>& array, uint8_t decimals,
                                 uint32_t first, bool one_per_line);
  virtual void WriteVector3Array(const GenericArray<Vector3>& array, uint8_t decimals,
                                 uint32_t first, bool one_per_line);
  virtual void WriteVector2Array(const GenericArray<Vector2>& array, uint8_t decimals,
                                 uint32_t first, bool one_per_line);
  virtual void WriteColourArray(const GenericArray<Vector4>& array, uint8_t decimals,
                                uint32_t first, bool one_per_line);
  virtual void WriteFloatArray(const GenericArray<float>& array, uint8_t decimals, uint32_t first,
                               bool one_per_line);
  virtual void WriteIntArray(const GenericArray<int32_t>& array, uint8_t decimals, uint32_t first,
                             bool one_per_line);
  virtual void WriteBoolArray(const GenericArray<bool>& array, uint8_t decimals, uint32_t first,
                              bool one_per_line);

  // True once the writer met something its format cannot hold; the text
  // writer never fails.
  virtual bool HasFailed() const { return false; }

  // Hands the buffered text to the stream.
  void Flush();
  int32_t GetDepth() const { return depth_; }

 protected:
  // Clears the layout flags, as for a new writer.
  void ResetLayout();
  void SetStream(COutputStream* stream) { stream_ = stream; }

  int32_t depth_ = 0;

 private:
  static constexpr uint32_t kBufferSize = 16384;

  // The text operations; they never dispatch to an override, so that they
  // stay text inside the binary writer's text sections.
  void TextWord(StringView text, bool quoted);
  void TextIdentifierOrQuoted(StringView text);
  void TextResourceRef(const ResourceName& name);
  void TextBeginScope();
  void TextEndScope();
  bool TextValue(const VariableDecl& decl, const void* value);
  // One overload per C++ value type that has a value text.
  void TextValueOf(const float& scalar, const VariableDecl& decl);
  void TextValueOf(const int32_t& integer, const VariableDecl& decl);
  void TextValueOf(const DynStringBase& text, const VariableDecl& decl);
  void TextValueOf(const ResourceName& name, const VariableDecl& decl);
  template <typename T>
  void TextValueOf(const T& value, const VariableDecl& decl);
  void TextInt(int64_t value);

  template <typename T, typename WriteElement>
  void WriteElements(const GenericArray<T>& array, uint32_t first, bool one_per_line,
                     WriteElement write_element);
  template <int kCount, typename T>
  void WriteVectorElements(const GenericArray<T>& array, uint8_t decimals, uint32_t first,
                           bool one_per_line);

  // Writes what a new word owes first: the scope's brace and line end, or the
  // line end, then the space between words.
  void BeginWord();
  void FlushPending();
  void NewLine();
  void WriteQuotedBody(StringView text);
  void WriteQuotedResourceName(const ResourceName& name);
  void PutFloat(double value, uint8_t decimals);
  void PutInt(int64_t value);
  template <int kCount>
  void PutComponents(const float* components, uint8_t decimals);

  void Put(const char* text, size_t length);
  void Put(StringView text) { Put(text.text, text.length); }
  void PutChar(char c) {
    if (used_ == kBufferSize) Flush();
    buffer_[used_++] = c;
  }
  // Room for `length` bytes at the end of the buffer.
  char* Reserve(uint32_t length) {
    if (kBufferSize - used_ < length) Flush();
    return buffer_ + used_;
  }

  COutputStream* stream_;
  bool pending_brace_ = false;
  bool pending_newline_ = false;
  bool need_space_ = false;
  char indent_char_ = ' ';
  uint32_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace tsr
