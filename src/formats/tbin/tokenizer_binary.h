#pragma once
// TokenizerBinary: the TBIN writer. It takes the text writer's operations in
// the same order and writes tokens instead: each word as an index into a
// string table, resource GUIDs directly or as an index into a GUID table, and
// each brace pair as a scope that starts with its own byte size.
//
// File: "TBIN", u32 version 1, u16 string count, u16 GUID count, the strings
// (u16 length + bytes each), the GUIDs (u64 each), then the body tokens up to
// the end of the file. All little-endian.
//
// The body is built in memory with the scope sizes patched in place; the
// file reaches the stream only in Finish (run by the destructor), in one
// sequence of writes. Between BeginTextSection and EndTextSection every
// operation writes text, as the text writer does, into the body.
//
// The format's fields set limits: 65,535 entries per table, short strings of
// 65,535 bytes, 32-bit scope sizes, and 128 open scopes. A write that would
// pass one fails: an ERROR is logged, HasFailed() answers true and Finish
// writes nothing, rather than a file whose indexes or sizes are cut short.

#include <cstdint>

#include "formats/text/tokenizer.h"
#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/containers/string_hash_map.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"

namespace tsr {

// Token tags of the TBIN body.
enum BinaryTokenTag : uint8_t {
  kTagObject = 0x00,
  kTagInt = 0x01,
  kTagResourcePath = 0x03,
  kTagResourceGuid = 0x04,
  kTagResourceIndex = 0x05,
  kTagFloat = 0x06,
  kTagVector2 = 0x07,
  kTagVector3 = 0x08,
  kTagVector4 = 0x09,
  kTagBool = 0x0B,
  kTagString = 0x0C,
  kTagWord = 0x0D,
  kTagScope = 0x0E,
  kTagScopeEnd = 0x0F,  // given by readers at the end of a scope; never in a file
  // Bit 0x40 of a resource reference: the name has no GUID (path form) or an
  // empty path (GUID forms).
  kTagResourceNoGuidPath = 0x43,
  kTagResourceGuidOnly = 0x44,
  kTagResourceIndexOnly = 0x45,
  kTagArrayBit = 0x80,
  kTagIntArray = 0x81,
  kTagResourceArray = 0x85,
  kTagFloatArray = 0x86,
  kTagVector2Array = 0x87,
  kTagVector3Array = 0x88,
  kTagVector4Array = 0x89,
  kTagBoolArray = 0x8B,
  kTagStringArray = 0x8C,
};

inline constexpr char kBinaryMagic[4] = {'T', 'B', 'I', 'N'};
inline constexpr uint32_t kBinaryVersion = 1;

class TokenizerBinary final : public Tokenizer {
 public:
  static constexpr uint32_t kMaxOpenScopes = 128;
  static constexpr uint32_t kMaxTableEntries = 0xFFFF;
  static constexpr uint32_t kMaxShortString = 0xFFFF;
  static constexpr uint64_t kInitialBodyCapacity = 1 << 20;

  // `file_stream` receives the whole file in Finish; not owned.
  explicit TokenizerBinary(COutputStream* file_stream);
  ~TokenizerBinary() override;

  void EndLine() override;
  void WriteWord(const char* text, bool quoted) override;
  void WriteResourceRef(const ResourceName& name, bool force_index) override;
  void WriteIdentifierOrQuoted(const char* text) override;
  void BeginObject(const BaseContainer* container) override;
  void BeginScope() override;
  void EndScope() override;
  void BeginTextSection() override;
  void EndTextSection() override;
  bool WriteValue(const VariableDecl& decl, const void* value) override;
  void WriteFloat(float value) override;
  void WriteInt(int32_t value) override;
  // The text writer's decimal in either mode (meant for text sections).
  void WriteUInt16(uint16_t value) override;
  void WriteResourceArray(const GenericArray<ResourceName>& array, uint8_t decimals, uint32_t first,
                          bool one_per_line) override;
  void WriteStringArray(const GenericArray<DynStringBase>& array, uint8_t decimals, uint32_t first,
                        bool one_per_line) override;
  void WriteVector4Array(const GenericArray<Vector4>& array, uint8_t decimals, uint32_t first,
                         bool one_per_line) override;
  void WriteVector3Array(const GenericArray<Vector3>& array, uint8_t decimals, uint32_t first,
                         bool one_per_line) override;
  void WriteVector2Array(const GenericArray<Vector2>& array, uint8_t decimals, uint32_t first,
                         bool one_per_line) override;
  void WriteColourArray(const GenericArray<Vector4>& array, uint8_t decimals, uint32_t first,
                        bool one_per_line) override;
  void WriteFloatArray(const GenericArray<float>& array, uint8_t decimals, uint32_t first,
                       bool one_per_line) override;
  void WriteIntArray(const GenericArray<int32_t>& array, uint8_t decimals, uint32_t first,
                     bool one_per_line) override;
  void WriteBoolArray(const GenericArray<bool>& array, uint8_t decimals, uint32_t first,
                      bool one_per_line) override;

  bool HasFailed() const override { return failed_; }

  // Writes header, tables and body to the file stream (nothing after a
  // failure) and frees them; later calls do nothing.
  void Finish();

 private:
  // Index of the text in the string table, added on first use.
  uint16_t InternString(const char* text);
  uint16_t InternGuid(uint64_t guid);
  // Logs the reason once and stops the write.
  void Fail(const char* reason);

  void PutBytes(const void* data, uint64_t size) { body_.Write(data, size); }
  void PutByte(uint8_t byte) { PutBytes(&byte, 1); }
  // A tag and its payload in one buffer write.
  template <typename... Parts>
  void PutToken(uint8_t tag, const Parts&... parts);
  // A tag and a value block of kSize bytes.
  template <size_t kSize>
  void PutValueToken(uint8_t tag, const void* value);
  // The TBIN value token of one value, per C++ value type.
  template <typename T>
  void PutValueOf(const T& value);
  void PutValueOf(const bool& value);
  void PutValueOf(const DynStringBase& text);
  void PutValueOf(const ResourceName& name);
  void PutShortString(StringView text);
  // Tag, element count from `first`, then the elements' bytes.
  template <typename T>
  void PutPlainArray(uint8_t tag, const GenericArray<T>& array, uint32_t first);
  void PutWord(const char* text);
  // The engine's resource service may ask for the index form of a name.
  static bool WantsGuidIndex(const ResourceName& name);

  MemoryBuffer body_;
  CMemoryOutputStream body_stream_;
  COutputStream* file_stream_;
  GenericArray<DynStringBase> strings_;
  // Table entries by text; the keys point into strings_.
  HashMap<const char*, uint16_t, TextKeyTraits> string_index_;
  // Words come mostly as the same interned pointers (class and variable
  // names): a pointer hit, confirmed by comparing the texts, skips hashing.
  struct WordCacheEntry {
    const char* text = nullptr;
    uint16_t index = 0;
  };
  static constexpr uint32_t kWordCacheSize = 256;
  WordCacheEntry word_cache_[kWordCacheSize];
  GenericArray<uint64_t> guids_;
  HashMap<uint64_t, uint16_t> guid_index_;
  uint64_t open_scopes_[kMaxOpenScopes] = {};
  bool text_mode_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace tsr
