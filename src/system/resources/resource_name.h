#pragma once
// Resource names: a shared, counted record {index, path, 64-bit GUID} held
// through ResourceName, whose null holder is the empty name. The text form is
// "{" 16 upper-case hex digits "}" and the path; a bare path is identified by
// the CRC-64 of its normalised text (resource_path_hash.h). Names registered
// in the engine's name table (Engine::name_table) are found there first;
// without an engine, or without a table, nothing is registered and the makers
// make new records.

#include <cstdint>
#include <cstring>

#include "system/core/ref_count.h"
#include "system/resources/resource_guid.h"
#include "system/resources/resource_path_hash.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class ResourceNameRef final : public RefCountObject {
 public:
  // A path holding a backslash is stored normalised ('\\' and '/' written as
  // one '/' per run); any other path shares the caller's string.
  ResourceNameRef(uint64_t guid, const DynStringBase& path, int32_t index);
  ~ResourceNameRef() override;

  // Records live in the GlobalAllocator.
  void Delete() override;

  // Records alive in the process (made and not yet destroyed): a statistic.
  static int32_t GetLiveCount();

  int32_t index;
  DynStringBase path;
  uint64_t guid;
};

class ResourceName : public RefPtr<ResourceNameRef> {
 public:
  using RefPtr::RefPtr;
  ResourceName() = default;
  ResourceName(const RefPtr<ResourceNameRef>& other) : RefPtr(other) {}  // NOLINT

  // -1, 0 or 1: empty first; without GUID before with; GUIDs by value then by
  // index (unsigned, so -1 last); paths byte-wise.
  static int Compare(const ResourceName& a, const ResourceName& b);
  // The path, or the shared empty string for the empty name.
  static const DynStringBase& GetPath(const ResourceName& name);
  // The text after the last '.' of the path (separators do not stop the
  // search: "dir.old/file" gives "old/file"); null without a '.'.
  static const char* GetExtension(const ResourceName& name);
  // Appends the text form (see AppendResourceNameText).
  static void AppendToString(const ResourceName& name, DynStringBase& out);
};
static_assert(sizeof(ResourceName) == sizeof(void*));

// Appends "{", the 16 upper-case hex digits and "}" when the name has a GUID,
// then its path; nothing for the empty name. Any engine text type will do.
template <class Text>
void AppendResourceNameText(Text& out, const ResourceName& name) {
  if (name.Get() == nullptr) return;
  if (name->guid != 0) {
    char digits[17];
    out.AppendChar('{');
    out.Append(FormatResourceGuid(name->guid, digits), 16);
    out.AppendChar('}');
  }
  out.Append(name->path.view());
}

// The id under which a name text is registered: the GUID of a text that starts
// with a valid braced GUID, else the path hash of the whole text.
uint64_t ResourceIdOrPathHash(const char* text);

// A braced GUID ("{}" included) gives its registered name, else a name with
// that GUID and the rest as path; a bare path the name registered under its
// path hash, else a name with GUID 0; null or empty text the empty name.
ResourceName& ResourceNameFromText(ResourceName& out, const char* text);
// As ResourceNameFromText, but a new name for a bare path keeps the path hash
// as its GUID, so its text form is "{hash}path".
ResourceName& ResourceNameParse(ResourceName& out, const char* text);
// Always a new record {0, path, -1}, without lookup; the empty name for an
// empty path.
ResourceName& ResourceNameFromPath(ResourceName& out, const DynStringBase& path);
// Always a new record; GUID 0 with an empty path gives the empty name.
ResourceName& ResourceNameCreate(ResourceName& out, uint64_t guid, const DynStringBase& path,
                                 int32_t index);
// The registered name of a non-zero GUID, else a new name {guid, path, -1};
// GUID 0 with an empty path gives the empty name.
ResourceName& ResourceNameFromId(ResourceName& out, uint64_t guid, const DynStringBase& path);
// A braced GUID ("{}" included) gives its registered name, else a new name
// with the rest as path; any other non-empty text a new name with GUID 0 and
// the whole text as path, without lookup; null or empty text the empty name.
ResourceName& ResourceNameFromTextUnregistered(ResourceName& out, const char* text);
// The name a file's {guid}path reference stands for: the registered name of
// the GUID (0 included), else that of the path (logging "Wrong GUID for
// resource ..."), else a new name {guid, path, -1} (logging "Wrong
// GUID/name for resource ..."); `property` names the reference in the
// messages. Without a name table nothing can be checked: a new name, and no
// message (a reporter without an engine would otherwise log every name).
ResourceName& ResolveResourceNameForProperty(ResourceName& out, uint64_t guid,
                                             const DynStringBase& path, const char* property);

// Whether a name stands for a stored resource: it has a GUID and its path
// names a file (holds a '.'). Names made up for objects inside a file (a new
// object id without a path) and bare paths are not stored resources.
inline bool IsResourceNameSet(const ResourceName& name) {
  if (!name || name->guid == 0) return false;
  return std::strrchr(name->path.c_str(), '.') != nullptr;
}

// The identity by which a container's name is looked up in the engine's
// resource database: the address of the name's GUID, or of a shared GUID of 0
// for the empty name.
inline const uint64_t* ContainerNameRef(const ResourceName& name) {
  static constexpr uint64_t kNoGuid = 0;
  return name ? &name->guid : &kNoGuid;
}

}  // namespace tsr
