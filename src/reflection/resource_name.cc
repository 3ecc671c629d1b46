/*
 * Turns resource references between text, numeric ids and shared records. A text is either
 * "{ID}path", split by ParseResourceGuid, or a bare path, which ResourcePathHash turns into an id.
 * The functions that look names up ask the engine's name table first and build a new record only
 * on a miss, so a registered name wins over the path in the text. Results go into the caller's
 * `out`, which is also returned. An empty name stands for "no resource" and also for a record that
 * could not be allocated.
 */
#include "reflection/resource_name.h"

#include <new>
#include <string>

#include "system/core/engine.h"
#include "system/log/log.h"
#include "system/memory/small_block_allocator.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

constexpr uint64_t kCrc64Polynomial = 0x42F0E1EBA9EA3693ull;  // ECMA-182

// entries[b] is the register after byte b, placed in the top eight bits, has been shifted out bit
// by bit. ResourcePathHash can then take a whole character with one look-up.
struct Crc64Table {
  uint64_t entries[256];
  constexpr Crc64Table() : entries() {
    for (uint64_t byte = 0; byte < 256; ++byte) {
      uint64_t crc = byte << 56;
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & (1ull << 63)) ? (crc << 1) ^ kCrc64Polynomial : crc << 1;
      }
      entries[byte] = crc;
    }
  }
};
constexpr Crc64Table kCrc64Table;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path with every run of separators written as one '/'.
DynStringBase NormalizedPath(const DynStringBase& path) {
  const char* text = path.data();
  bool has_backslash = false;
  for (const char* p = text; p && *p; ++p) has_backslash |= *p == '\\';
  // A path without a backslash is returned unchanged and skips the rebuild. Otherwise a\/b becomes
  // a/b, because the second separator finds a '/' already at the end.
  if (!has_backslash) return path;
  std::string normalized;
  for (const char* p = text; *p; ++p) {
    if (!IsSeparator(*p)) {
      normalized += *p;
    } else if (normalized.empty() || normalized.back() != '/' || !IsSeparator(p[-1])) {
      normalized += '/';
    }
  }
  return DynStringBase(StringView(normalized));
}

// Builds the record in a block from GlobalAllocator; ResourceNameRef::Delete gives it back to the
// same allocator. A failed allocation yields an empty name.
ResourceName MakeRecord(uint64_t guid, const DynStringBase& path, int32_t index) {
  void* block = GlobalAllocator->Alloc(sizeof(ResourceNameRef));
  if (block == nullptr) return ResourceName();
  return ResourceName(::new (block) ResourceNameRef(guid, path, index));
}

const ResourceNameTable* NameTable() {
  Engine* engine = Engine::Get();
  return engine != nullptr ? engine->name_table : nullptr;
}

// Id 0 means "no id" and is never looked up. Without an engine or a table the answer is false and
// `out` stays as it was.
bool FindRegisteredGuid(uint64_t guid, ResourceName& out) {
  const ResourceNameTable* table = NameTable();
  return guid != 0 && table != nullptr && table->FindByGuid(guid, out);
}

}  // namespace

ResourceNameRef::ResourceNameRef(uint64_t guid, const DynStringBase& path, int32_t index)
    : index(index), path(NormalizedPath(path)), guid(guid) {}

ResourceNameRef::~ResourceNameRef() = default;

// Undoes MakeRecord: placement new needs the destructor called by hand before the block is freed.
// The record must not be touched afterwards.
void ResourceNameRef::Delete() {
  this->~ResourceNameRef();
  GlobalAllocator->Free(this);
}

// Orders empty names first, then records without an id, then records by id and index. Paths count
// only when neither side has an id, so two records with the same id and index are equal even if
// their paths differ.
int ResourceName::Compare(const ResourceName& a, const ResourceName& b) {
  const ResourceNameRef* x = a.Get();
  const ResourceNameRef* y = b.Get();
  if (x == y) return 0;
  if (x == nullptr) return -1;
  if (y == nullptr) return 1;
  if ((x->guid != 0) != (y->guid != 0)) return x->guid == 0 ? -1 : 1;
  if (x->guid != 0) {
    if (x->guid != y->guid) return x->guid < y->guid ? -1 : 1;
    // Compared unsigned, so index -1 sorts after the indices from 0 up.
    uint32_t xi = static_cast<uint32_t>(x->index);
    uint32_t yi = static_cast<uint32_t>(y->index);
    return xi == yi ? 0 : (xi < yi ? -1 : 1);
  }
  int order = StrCmp(x->path.c_str(), y->path.c_str());
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

const DynStringBase& ResourceName::GetPath(const ResourceName& name) {
  return name ? name->path : GetEmptyString();
}

// Reads "{1F}a" as id 0x1F and returns a pointer to "a". Only digits and capital A-F are accepted;
// any other character before '}' gives null and leaves *out_guid alone. Past 16 digits the
// earliest ones are shifted out.
const char* ParseResourceGuid(uint64_t* out_guid, const char* text) {
  if (text == nullptr || *text != '{') return nullptr;
  uint64_t guid = 0;
  for (const char* p = text + 1;; ++p) {
    if (*p == '}') {
      *out_guid = guid;
      return p + 1;
    }
    int digit = HexDigitValue(*p);
    if (digit < 0) return nullptr;  // also the end of the text
    guid = (guid << 4) | static_cast<uint64_t>(digit);
  }
}

// `buffer` needs 17 bytes. Filling from the back pads with zeros: 0x1F becomes 000000000000001F.
char* FormatResourceGuid(uint64_t guid, char* buffer) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 15; i >= 0; --i, guid >>= 4) buffer[i] = kDigits[guid & 0xF];
  buffer[16] = '\0';
  return buffer;
}

// Case and separator style don't affect the id: a\/b and A/B hash alike, as the second separator
// of a run is skipped. A null or empty path gives 0, the complement of the untouched start value.
uint64_t ResourcePathHash(const char* path) {
  uint64_t crc = ~0ull;
  bool after_separator = false;
  for (const char* p = path; p && *p; ++p) {
    char c = *p;
    if (IsSeparator(c)) {
      if (after_separator) continue;
      c = '/';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    after_separator = c == '/';
    crc = (crc << 8) ^ kCrc64Table.entries[((crc >> 56) ^ static_cast<uint8_t>(c)) & 0xFF];
  }
  return ~crc;
}

ResourceName& ResourceNameFromText(ResourceName& out, const char* text) {
  if (text == nullptr || *text == '\0') {
    out = ResourceName();
    return out;
  }
  uint64_t guid = 0;
  if (const char* path = ParseResourceGuid(&guid, text)) {
    if (!FindRegisteredGuid(guid, out)) out = MakeRecord(guid, DynStringBase(path), -1);
  } else if (!FindRegisteredGuid(ResourcePathHash(text), out)) {
    // A bare path is registered under the id of its path; a new name keeps no id.
    out = MakeRecord(0, DynStringBase(text), -1);
  }
  return out;
}

ResourceName& ResourceNameCreate(ResourceName& out, uint64_t guid, const DynStringBase& path,
                                 int32_t index) {
  if (guid == 0 && path.IsEmpty()) {
    out = ResourceName();
  } else {
    out = MakeRecord(guid, path, index);
  }
  return out;
}

// Prefers the registered name and otherwise builds one from the given id and path, with index -1.
ResourceName& ResourceNameFromId(ResourceName& out, uint64_t guid, const DynStringBase& path) {
  if (FindRegisteredGuid(guid, out)) return out;
  return ResourceNameCreate(out, guid, path, -1);
}

ResourceName& ResourceNameFromTextUnregistered(ResourceName& out, const char* text) {
  if (text == nullptr || *text == '\0') {
    out = ResourceName();
    return out;
  }
  uint64_t guid = 0;
  if (const char* path = ParseResourceGuid(&guid, text)) {
    if (FindRegisteredGuid(guid, out)) return out;
    // A bare path further down is not looked up here; only an id in braces reaches the name table.
    return ResourceNameCreate(out, guid, DynStringBase(path), -1);
  }
  out = MakeRecord(0, DynStringBase(text), -1);
  return out;
}

ResourceName& ResolveResourceNameForProperty(ResourceName& out, uint64_t guid,
                                             const DynStringBase& path, const char* property) {
  const ResourceNameTable* table = NameTable();
  // With no table there is nothing to check against, so the name is built without logging an
  // error.
  if (table == nullptr) return ResourceNameCreate(out, guid, path, -1);
  if (FindRegisteredGuid(guid, out)) return out;
  char digits[17];
  FormatResourceGuid(guid, digits);
  const char* property_text = property != nullptr ? property : "";
  // The id is unknown but the path is registered: the registered name is used and the mismatch
  // logged. If the path is unknown too, the name is built from what was given.
  if (table->FindByPath(path.c_str(), out)) {
    LogPrintf(ERROR, RESOURCES, "Wrong GUID for resource @\"{%s}%s\" in property \"%s\"", digits,
              path.c_str(), property_text);
    return out;
  }
  LogPrintf(ERROR, RESOURCES, "Wrong GUID/name for resource @\"{%s}%s\" in property \"%s\"", digits,
            path.c_str(), property_text);
  return ResourceNameCreate(out, guid, path, -1);
}

}  // namespace tsr
