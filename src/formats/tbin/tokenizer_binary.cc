/*
 * Writes containers in binary form behind the Tokenizer interface. Tokens go into a body in memory
 * while words and GUIDs are gathered in tables; Finish then writes header, tables and body, since
 * the tables stand first but are complete only at the end. Between BeginTextSection and
 * EndTextSection the base class writes text into the same body. Each BeginScope needs its
 * EndScope, which fills in the size. After a failure nothing reaches the file.
 */
#include "formats/tbin/tokenizer_binary.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/core/engine.h"
#include "system/log/log.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// Values and array elements are copied as the engine holds them.
static_assert(std::endian::native == std::endian::little, "TBIN is little-endian");

namespace {

// Written with each scope token to reserve the four bytes that EndScope later overwrites with the
// size.
constexpr uint32_t kScopeSizePlaceholder = 0xFFFFFFFFu;

uint64_t GuidOf(const ResourceName& name) {
  return name ? name->guid : 0;
}

// The number of elements an array operation writes: those from `first` on.
template <typename T>
uint32_t CountFrom(const GenericArray<T>& array, uint32_t first) {
  // The test keeps the unsigned subtraction from wrapping: of 5 elements, 3 remain from index 2
  // and 0 from index 7, instead of 4294967294.
  return first < array.Count() ? array.Count() - first : 0;
}

}  // namespace

// The base class is built before body_stream_ exists, so it starts without a stream and gets one
// here, after the buffer is set up. The file stream is not used before Finish, so it must live
// until then.
TokenizerBinary::TokenizerBinary(COutputStream* file_stream)
    : Tokenizer(nullptr), body_stream_(body_), file_stream_(file_stream) {
  body_.Init(kInitialBodyCapacity);
  SetStream(&body_stream_);
}

TokenizerBinary::~TokenizerBinary() {
  Finish();
}

void TokenizerBinary::Fail(const char* reason) {
  // Only the first reason is logged. Callers carry on with harmless results such as index 0, which
  // Finish keeps out of the file.
  if (failed_) return;
  failed_ = true;
  LogPrintf(ERROR, RESOURCES, "Binary container not written: %s", reason);
}

// Looks in a small cache keyed by the address of the text first, then in the index keyed by its
// contents, and only then adds a new word. Equal texts thus share one index.
uint16_t TokenizerBinary::InternString(const char* text) {
  if (text == nullptr) text = "";
  // The shift drops address bits that differ little between aligned strings: 0x1000 and 0x1008
  // become 0x200 and 0x201 and fall into neighbouring slots. The mask works only if the cache size
  // is a power of two.
  WordCacheEntry& cached =
      word_cache_[(reinterpret_cast<uintptr_t>(text) >> 3) & (kWordCacheSize - 1)];
  // The same address may hold another text by now, so the contents are compared as well.
  if (cached.text == text && std::strcmp(text, strings_[cached.index].c_str()) == 0) {
    return cached.index;
  }
  if (const uint16_t* found = string_index_.Get(text)) {
    cached = {text, *found};
    return *found;
  }
  if (strings_.Count() >= kMaxTableEntries) {
    // The count and the indexes are 16-bit: one more word would alias another.
    Fail("more than 65535 distinct words");
    return 0;
  }
  const DynStringBase& entry = strings_.Emplace(text);
  if (entry.Length() > kMaxShortString) Fail("a word longer than 65535 bytes");
  const uint16_t index = static_cast<uint16_t>(strings_.Count() - 1);
  // The key comes from the table's own copy, as the memory of `text` belongs to the caller.
  string_index_.Insert(entry.c_str(), index);
  cached = {text, index};
  return index;
}

// Numbers GUIDs in the order they first appear: the first gets 0, the next new one 1, and a repeat
// gets its old number. GUID 0 takes an entry like any other.
uint16_t TokenizerBinary::InternGuid(uint64_t guid) {
  if (const uint16_t* found = guid_index_.Get(guid)) return *found;
  if (guids_.Count() >= kMaxTableEntries) {
    Fail("more than 65535 distinct GUIDs");
    return 0;
  }
  const uint16_t index = static_cast<uint16_t>(guids_.Count());
  guids_.Push(guid);
  guid_index_.Insert(guid, index);
  return index;
}

// Packs the tag and the parts without padding, so a tag with a uint16_t takes 3 bytes. The
// argument type sets the width, which is why callers must pass fixed-width values.
template <typename... Parts>
void TokenizerBinary::PutToken(uint8_t tag, const Parts&... parts) {
  uint8_t bytes[1 + (sizeof(Parts) + ... + 0)];
  bytes[0] = tag;
  size_t at = 1;
  ((std::memcpy(bytes + at, &parts, sizeof(Parts)), at += sizeof(Parts)), ...);
  PutBytes(bytes, sizeof(bytes));
}

template <size_t kSize>
void TokenizerBinary::PutValueToken(uint8_t tag, const void* value) {
  uint8_t bytes[1 + kSize];
  bytes[0] = tag;
  std::memcpy(bytes + 1, value, kSize);
  PutBytes(bytes, sizeof(bytes));
}

// Writes a 16-bit length and the bytes without a NUL: "abc" becomes 03 00 61 62 63. A text that is
// too long is written as empty, and the failure keeps the file from being written.
void TokenizerBinary::PutShortString(StringView text) {
  uint16_t length = static_cast<uint16_t>(text.length);
  if (text.length > kMaxShortString) {
    Fail("a text longer than 65535 bytes");
    length = 0;
  }
  PutBytes(&length, sizeof(length));
  PutBytes(text.text, length);
}

void TokenizerBinary::PutWord(const char* text) {
  PutToken(kTagWord, InternString(text));
}

template <typename T>
void TokenizerBinary::PutPlainArray(uint8_t tag, const GenericArray<T>& array, uint32_t first) {
  const uint32_t count = CountFrom(array, first);
  PutToken(tag, count);
  // With nothing to write, `first` may lie beyond the end, and no pointer is formed from it.
  if (count > 0) PutBytes(array.Data() + first, uint64_t{count} * sizeof(T));
}

// Without an engine or a resource service the answer is no, and references carry the full GUID.
bool TokenizerBinary::WantsGuidIndex(const ResourceName& name) {
  const Engine* engine = Engine::Get();
  return engine != nullptr && engine->resource_service != nullptr &&
         engine->resource_service->WritesGuidAsIndex(name);
}

void TokenizerBinary::EndLine() {
  if (text_mode_) Tokenizer::EndLine();
}

// `quoted` matters only to the text form; in binary, both kinds become the same word token.
void TokenizerBinary::WriteWord(const char* text, bool quoted) {
  if (text_mode_) {
    Tokenizer::WriteWord(text, quoted);
    return;
  }
  PutWord(text);
}

void TokenizerBinary::WriteIdentifierOrQuoted(const char* text) {
  if (text_mode_) {
    Tokenizer::WriteIdentifierOrQuoted(text);
    return;
  }
  PutWord(text);
}

void TokenizerBinary::WriteResourceRef(const ResourceName& name, bool force_index) {
  if (text_mode_) {
    Tokenizer::WriteResourceRef(name, force_index);
    return;
  }
  if (GuidOf(name) == 0) {
    PutByte(kTagResourceNoGuidPath);
    PutShortString(ResourceName::GetPath(name).view());
    return;
  }
  // The path itself is not written next to a GUID; only the tag tells whether there was one. An
  // index token takes 3 bytes and a full GUID 9.
  const bool has_path = !name->path.IsEmpty();
  if (force_index || WantsGuidIndex(name)) {
    PutToken(has_path ? kTagResourceIndex : kTagResourceIndexOnly, InternGuid(name->guid));
  } else {
    PutToken(has_path ? kTagResourceGuid : kTagResourceGuidOnly, name->guid);
  }
}

void TokenizerBinary::BeginObject(const BaseContainer* container) {
  if (text_mode_) {
    Tokenizer::BeginObject(container);
    return;
  }
  // The object token must directly follow the scope token, as the reader expects it there. A null
  // container gets tag 0.
  BeginScope();
  PutToken(kTagObject, uint16_t{container != nullptr ? container->GetObjectTag() : uint16_t{0}});
}

void TokenizerBinary::BeginScope() {
  if (text_mode_) {
    Tokenizer::BeginScope();
    return;
  }
  // Beyond the limit there is no slot for the start position, but depth_ is still counted so that
  // the EndScope calls stay balanced.
  if (depth_ >= static_cast<int32_t>(kMaxOpenScopes)) {
    Fail("more than 128 nested scopes");
  } else {
    // Points past the tag byte: for a token at 100 the size field is at 101.
    open_scopes_[depth_] = body_.Position() + 1;
  }
  PutToken(kTagScope, kScopeSizePlaceholder);
  ++depth_;
}

void TokenizerBinary::EndScope() {
  if (text_mode_) {
    Tokenizer::EndScope();
    return;
  }
  --depth_;
  // After a failure the start of this scope may never have been recorded.
  if (failed_ || depth_ < 0) return;
  const uint64_t start = open_scopes_[depth_];
  // The size includes its own field: with the field at 101 and the body now at 125, it is 24. No
  // end token is written, so this number alone marks the end.
  const uint64_t size = body_.Position() - start;
  if (size > 0xFFFFFFFFu) {
    Fail("a scope larger than 4 GB");
    return;
  }
  const uint32_t size32 = static_cast<uint32_t>(size);
  // Patched directly in the buffer, which leaves the write position alone and is possible only
  // because the body stays in memory.
  std::memcpy(body_.Data() + start, &size32, sizeof(size32));
}

void TokenizerBinary::BeginTextSection() {
  if (text_mode_) return;
  // Must run before text_mode_ is set, or the base class would write a text scope instead.
  BeginScope();
  text_mode_ = true;
  ResetLayout();
}

void TokenizerBinary::EndTextSection() {
  if (!text_mode_) return;
  // Text still buffered must reach the body before EndScope measures the size, and the mode must
  // be reset first so that EndScope takes its binary branch.
  Flush();
  text_mode_ = false;
  EndScope();
}

bool TokenizerBinary::WriteValue(const VariableDecl& decl, const void* value) {
  if (text_mode_) return Tokenizer::WriteValue(decl, value);
  // False tells the caller that nothing was written for this type.
  if (IsArrayType(decl.type) || !ElementRules(decl.type).value_text) return false;
  VisitStoredType(decl.type, [&](auto row) {
    using Row = decltype(row);
    // The branch is dropped at compile time for rows without a plain value, for which PutValueOf
    // could not be built.
    if constexpr (!Row::kIsArray && Row::kRules.value_text) {
      PutValueOf(*static_cast<const typename Row::Type*>(value));
    }
  });
  return true;
}

// Numbers and vectors are their tag and bytes; INTEGER and FLAGS share the
// int tag and COLOR the vector4 one.
template <typename T>
void TokenizerBinary::PutValueOf(const T& value) {
  if constexpr (std::is_same_v<T, float>) {
    PutValueToken<4>(kTagFloat, &value);
  } else if constexpr (std::is_same_v<T, Vector2>) {
    PutValueToken<8>(kTagVector2, &value);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    PutValueToken<12>(kTagVector3, &value);
  } else if constexpr (std::is_same_v<T, Vector4>) {
    PutValueToken<16>(kTagVector4, &value);
  } else {
    // A type without a branch of its own stops the build here instead of being written as an
    // integer.
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>);
    PutValueToken<4>(kTagInt, &value);
  }
}

void TokenizerBinary::PutValueOf(const bool& value) {
  // Looks at the stored byte, so a nonzero value other than 1 is still written as 1.
  PutToken(kTagBool, uint8_t{*reinterpret_cast<const uint8_t*>(&value) != 0});
}

void TokenizerBinary::PutValueOf(const DynStringBase& text) {
  // String values are written in place and do not use up entries of the 16-bit word table.
  PutByte(kTagString);
  PutShortString(text.view());
}

void TokenizerBinary::PutValueOf(const ResourceName& name) {
  // Values always go through the GUID table; a name without GUID is GUID
  // 0, and its path is not kept (stored files rely on this form).
  PutToken(kTagResourceIndex, InternGuid(GuidOf(name)));
}

void TokenizerBinary::WriteFloat(float value) {
  if (text_mode_) {
    Tokenizer::WriteFloat(value);
    return;
  }
  PutToken(kTagFloat, value);
}

void TokenizerBinary::WriteInt(int32_t value) {
  if (text_mode_) {
    Tokenizer::WriteInt(value);
    return;
  }
  PutToken(kTagInt, value);
}

void TokenizerBinary::WriteUInt16(uint16_t value) {
  // The base class formats the number as text in both modes; there is no binary token for it here.
  Tokenizer::WriteUInt16(value);
  // Outside a section the text must land here, not when a section ends.
  if (!text_mode_) Flush();
}

void TokenizerBinary::WriteResourceArray(const GenericArray<ResourceName>& array, uint8_t decimals,
                                         uint32_t first, bool one_per_line) {
  if (text_mode_) {
    Tokenizer::WriteResourceArray(array, decimals, first, one_per_line);
    return;
  }
  // One tag and one count cover the array, followed by a 16-bit index per name: three names take 5
  // + 6 = 11 bytes.
  PutToken(kTagResourceArray, CountFrom(array, first));
  for (uint32_t i = first; i < array.Count(); ++i) {
    const uint16_t index = InternGuid(GuidOf(array[i]));
    PutBytes(&index, sizeof(index));
  }
}

void TokenizerBinary::WriteStringArray(const GenericArray<DynStringBase>& array, uint8_t decimals,
                                       uint32_t first, bool one_per_line) {
  if (text_mode_) {
    Tokenizer::WriteStringArray(array, decimals, first, one_per_line);
    return;
  }
  PutToken(kTagStringArray, CountFrom(array, first));
  for (uint32_t i = first; i < array.Count(); ++i) PutShortString(array[i].view());
}

// Serves element types that are stored in the file just as in memory. `decimals` and
// `one_per_line` concern only the text form.
#define TSR_PLAIN_ARRAY_WRITER(Name, Element, kTag)                                                \
  void TokenizerBinary::Name(const GenericArray<Element>& array, uint8_t decimals, uint32_t first, \
                             bool one_per_line) {                                                  \
    if (text_mode_) {                                                                              \
      Tokenizer::Name(array, decimals, first, one_per_line);                                       \
      return;                                                                                      \
    }                                                                                              \
    PutPlainArray(kTag, array, first);                                                             \
  }

TSR_PLAIN_ARRAY_WRITER(WriteVector4Array, Vector4, kTagVector4Array)
TSR_PLAIN_ARRAY_WRITER(WriteVector3Array, Vector3, kTagVector3Array)
TSR_PLAIN_ARRAY_WRITER(WriteVector2Array, Vector2, kTagVector2Array)
TSR_PLAIN_ARRAY_WRITER(WriteColourArray, Vector4, kTagVector4Array)
TSR_PLAIN_ARRAY_WRITER(WriteFloatArray, float, kTagFloatArray)
TSR_PLAIN_ARRAY_WRITER(WriteIntArray, int32_t, kTagIntArray)
TSR_PLAIN_ARRAY_WRITER(WriteBoolArray, bool, kTagBoolArray)

#undef TSR_PLAIN_ARRAY_WRITER

void TokenizerBinary::Finish() {
  // The destructor calls this again after an explicit Finish, when the tables and the body are
  // already released.
  if (finished_) return;
  finished_ = true;
  Flush();  // text of a section left open
  if (!failed_ && file_stream_ != nullptr) {
    COutputStream& out = *file_stream_;
    // The casts lose nothing, because interning refuses entries beyond the 16-bit limit and marks
    // the write as failed.
    const uint16_t string_count = static_cast<uint16_t>(strings_.Count());
    const uint16_t guid_count = static_cast<uint16_t>(guids_.Count());
    out.Write(kBinaryMagic, sizeof(kBinaryMagic));
    out.Write(&kBinaryVersion, sizeof(kBinaryVersion));
    out.Write(&string_count, sizeof(string_count));
    out.Write(&guid_count, sizeof(guid_count));
    for (const DynStringBase& text : strings_) {
      const uint16_t length = static_cast<uint16_t>(text.Length());
      out.Write(&length, sizeof(length));
      out.Write(text.c_str(), length);
    }
    out.Write(guids_.Data(), uint64_t{guid_count} * sizeof(uint64_t));
    out.Write(body_.Data(), body_.Size());
  }
  // The base class lets go of the stream before that stream is closed and its buffer freed.
  SetStream(nullptr);
  string_index_ = {};
  strings_ = {};
  guid_index_ = {};
  guids_ = {};
  body_stream_.Close();
  body_.Free();
}

}  // namespace tsr
