/*
 * Makes, finds and orders resource names. Text is first tried as a braced GUID and otherwise
 * hashed as a path; that id is looked up in the engine's table, and a new counted record is made
 * when nothing is registered. The makers put their result in `out` and return it. A record that
 * cannot be allocated comes back as the empty name, so callers must be ready for one.
 */
#include "system/resources/resource_name.h"

#include <atomic>
#include <new>

#include "system/core/engine.h"
#include "system/log/log.h"
#include "system/memory/small_block_allocator.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

std::atomic<int32_t> g_live_resource_names{0};

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The path as a record stores it: shared unchanged unless it holds a
// backslash; then a copy with every run of separators written as one '/'.
DynStringBase NormalizedPath(const DynStringBase& path) {
  const char* text = path.data();
  // Only a backslash triggers the copy: "a//b" is stored as it stands, while "a\\/b" becomes
  // "a/b".
  if (text == nullptr || std::strchr(text, '\\') == nullptr) return path;
  DynStringBase normalized;
  const uint32_t length = path.Length();
  // Normalising never lengthens the text, so its length plus the NUL is enough. Without memory the
  // path is kept unnormalised rather than lost.
  if (!normalized.Reserve(length + 1, 0, false)) return path;
  char* out = normalized.MakeUnique();
  uint32_t written = 0;
  // A separator is written only when the input character before it is not one: in "a\\/b" index 1
  // writes '/', index 2 is skipped, and `written` ends at 3.
  for (uint32_t i = 0; i < length; ++i) {
    if (!IsSeparator(text[i])) {
      out[written++] = text[i];
    } else if (i == 0 || !IsSeparator(text[i - 1])) {
      out[written++] = '/';
    }
  }
  normalized.SetLength(written);
  return normalized;
}

ResourceName MakeRecord(uint64_t guid, const DynStringBase& path, int32_t index) {
  // The block must come from GlobalAllocator, because ResourceNameRef::Delete frees it there.
  void* block = GlobalAllocator->Alloc(sizeof(ResourceNameRef));
  if (block == nullptr) return ResourceName();
  return ResourceName(::new (block) ResourceNameRef(guid, path, index));
}

// No engine, or an engine without a table, registers nothing: every lookup
// answers "not found".
const ResourceNameTable* NameTable() {
  Engine* engine = Engine::Get();
  return engine != nullptr ? engine->name_table : nullptr;
}

bool FindRegistered(uint64_t id, ResourceName& out) {
  const ResourceNameTable* table = NameTable();
  return table != nullptr && table->FindById(&id, out);
}

// The shared body of ResourceNameFromText and ResourceNameParse: a new name
// for a bare path keeps the path hash as its GUID only when asked to.
ResourceName& NameFromText(ResourceName& out, const char* text, bool keep_path_hash) {
  if (text == nullptr || *text == '\0') {
    out = ResourceName();
    return out;
  }
  uint64_t guid = 0;
  // The pointer decides, not the GUID: "{}" is valid with GUID 0, and a GUID with nothing after it
  // gives an empty path, not null.
  if (const char* path = ParseResourceGuid(&guid, text)) {
    if (!FindRegistered(guid, out)) out = MakeRecord(guid, DynStringBase(path), -1);
    return out;
  }
  // The hash ignores case and separator style, so "data\\a.xob" finds a name registered under the
  // hash of "DATA/A.XOB". A new record still keeps the spelling of `text`.
  const uint64_t id = ResourcePathHash(text);
  if (!FindRegistered(id, out)) out = MakeRecord(keep_path_hash ? id : 0, DynStringBase(text), -1);
  return out;
}

}  // namespace

ResourceNameRef::ResourceNameRef(uint64_t guid, const DynStringBase& path, int32_t index)
    : index(index), path(NormalizedPath(path)), guid(guid) {
  g_live_resource_names.fetch_add(1, std::memory_order_relaxed);
}

ResourceNameRef::~ResourceNameRef() {
  g_live_resource_names.fetch_sub(1, std::memory_order_relaxed);
}

void ResourceNameRef::Delete() {
  // The record was built by placement new, so it is destroyed by hand before its block is freed;
  // nothing may touch it afterwards.
  this->~ResourceNameRef();
  GlobalAllocator->Free(this);
}

int32_t ResourceNameRef::GetLiveCount() {
  return g_live_resource_names.load(std::memory_order_relaxed);
}

int ResourceName::Compare(const ResourceName& a, const ResourceName& b) {
  const ResourceNameRef* x = a.Get();
  const ResourceNameRef* y = b.Get();
  if (x == y) return 0;
  if (x == nullptr) return -1;
  if (y == nullptr) return 1;
  // From here both names have a GUID or neither has. With GUIDs the paths are not compared, so
  // records with equal GUID and index are equal even if their paths differ; without GUIDs the
  // index is ignored.
  if ((x->guid != 0) != (y->guid != 0)) return x->guid == 0 ? -1 : 1;
  if (x->guid != 0) {
    if (x->guid != y->guid) return x->guid < y->guid ? -1 : 1;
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

const char* ResourceName::GetExtension(const ResourceName& name) {
  // The result points into the record's own path, so it must not outlive that string. A path
  // ending in '.' gives "", not null.
  const char* path = name ? name->path.data() : nullptr;
  const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
  return dot != nullptr ? dot + 1 : nullptr;
}

void ResourceName::AppendToString(const ResourceName& name, DynStringBase& out) {
  AppendResourceNameText(out, name);
}

uint64_t ResourceIdOrPathHash(const char* text) {
  uint64_t guid = 0;
  if (ParseResourceGuid(&guid, text) != nullptr) return guid;
  return ResourcePathHash(text);
}

ResourceName& ResourceNameFromText(ResourceName& out, const char* text) {
  return NameFromText(out, text, false);
}

ResourceName& ResourceNameParse(ResourceName& out, const char* text) {
  return NameFromText(out, text, true);
}

ResourceName& ResourceNameFromPath(ResourceName& out, const DynStringBase& path) {
  if (path.IsEmpty()) {
    out = ResourceName();
  } else {
    out = MakeRecord(0, path, -1);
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

ResourceName& ResourceNameFromId(ResourceName& out, uint64_t guid, const DynStringBase& path) {
  // Id 0 stands for "no id": only a real one is looked up.
  if (guid != 0 && FindRegistered(guid, out)) return out;
  return ResourceNameCreate(out, guid, path, -1);
}

ResourceName& ResourceNameFromTextUnregistered(ResourceName& out, const char* text) {
  if (text == nullptr || *text == '\0') {
    out = ResourceName();
    return out;
  }
  uint64_t guid = 0;
  if (const char* path = ParseResourceGuid(&guid, text)) {
    if (FindRegistered(guid, out)) return out;
    // Going through ResourceNameCreate makes an unregistered "{}" the empty name, where
    // NameFromText would make a record with GUID 0 and an empty path.
    return ResourceNameCreate(out, guid, DynStringBase(path), -1);
  }
  out = MakeRecord(0, DynStringBase(text), -1);
  return out;
}

ResourceName& ResolveResourceNameForProperty(ResourceName& out, uint64_t guid,
                                             const DynStringBase& path, const char* property) {
  const ResourceNameTable* table = NameTable();
  if (table == nullptr) return ResourceNameCreate(out, guid, path, -1);
  // The GUID is tried before the path, so a file whose path is out of date still resolves, without
  // a message.
  if (table->FindById(&guid, out)) return out;
  char digits[17];
  FormatResourceGuid(guid, digits);
  // A null pointer must not reach the "%s" of the messages.
  const char* property_text = property != nullptr ? property : "";
  if (table->FindByPath(path.c_str(), out)) {
    LogPrintf(ERROR, RESOURCES, "Wrong GUID for resource @\"{%s}%s\" in property \"%s\"", digits,
              path.c_str(), property_text);
    // The registered name replaces the file's reference, so the GUID in `out` may differ from
    // `guid`.
    return out;
  }
  LogPrintf(ERROR, RESOURCES, "Wrong GUID/name for resource @\"{%s}%s\" in property \"%s\"", digits,
            path.c_str(), property_text);
  return ResourceNameCreate(out, guid, path, -1);
}

}  // namespace tsr
