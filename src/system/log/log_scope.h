#pragma once
// Per-thread log scopes. Code that works on a named task, text or resource opens
// a scope with a title and a subject; every message logged inside it is indented
// one blank deeper, and the scope's own line is printed just before the first
// message of each pass (standard output, standard error) that is logged inside
// it, so quiet scopes cost nothing on the console. A scope may also mute
// everything inside it or time itself.
//
// Usage: keep the pushed entry and, on every way out, Pop only when it is not
// null (a failed push is never popped).

#include <cstdint>
#include <type_traits>
#include <utility>

#include "system/core/ref_count.h"
#include "system/log/log_subject.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

enum LogScopeKind : uint32_t {
  kLogScopeNone = 0,
  kLogScopeRefString = 1,  // an engine string; the scope holds a reference
  kLogScopeText = 2,       // a plain text the scope neither copies nor owns
  kLogScopeResource = 3,   // a resource name; the scope holds a reference
  kLogScopeEntity = 4,     // a LogSubject (an entity) the scope neither owns nor counts
};

enum LogScopeFlags : uint32_t {
  kLogScopePrintOnOpen = 1,  // print the scope line at the push
  kLogScopeTimed = 2,        // log the duration at the pop
  kLogScopeMute = 4,         // drop every message logged while the scope is open
  kLogScopeQuoteLink = 8,    // quote the subject as @"..." (a source link) instead of '...'
  kLogScopePrintedUpper = 0x40000000,
  kLogScopePrintedLower = 0x80000000,
};

namespace log_internal {

// Appends into a caller's line buffer, cutting everything beyond `limit`
// characters and keeping the text terminated.
class LineWriter {
 public:
  // `limit` + 1 bytes must be writable at `buffer`.
  LineWriter(char* buffer, uint32_t limit) : buffer_(buffer), limit_(limit) { buffer_[0] = '\0'; }

  void Append(const char* text);
  void Append(const char* text, uint32_t length);
  void Append(StringView text) { Append(text.text, text.length); }
  void AppendChar(char c) { Append(&c, 1); }
  void AppendBlanks(uint32_t count);
  // The category's name padded with blanks to 10 characters (longer names stay whole).
  void AppendCategory(int32_t category);

  char* data() const { return buffer_; }
  uint32_t length() const { return length_; }
  uint32_t room() const { return limit_ - length_; }
  // Takes over text written directly after the current end (at most room()).
  void Extend(uint32_t count);

 private:
  char* buffer_;
  uint32_t limit_;
  uint32_t length_ = 0;
};

// The printed bit of the pass a level belongs to.
constexpr uint32_t PrintedBit(uint32_t level) {
  return level < 16 ? kLogScopePrintedLower : kLogScopePrintedUpper;
}

}  // namespace log_internal

// Writes the text of a counted subject (the record a resource name holds).
using LogSubjectWriter = void (*)(log_internal::LineWriter& out, RefCountObject* record);

class LogScope {
 public:
  static constexpr uint32_t kMaxDepth = 64;

  LogScope() = default;
  // A thread that ends with scopes open gives their references back.
  ~LogScope() { ReleaseReference(object_); }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

  // Each returns the new entry, or null when 64 scopes are already open on this
  // thread. Category 0 takes the innermost open scope's category, else DEFAULT.
  static LogScope* PushText(int32_t category, CStr title, const char* subject, uint32_t flags);
  static LogScope* PushRefString(int32_t category, CStr title, const DynStringBase& subject,
                                 uint32_t flags);
  // `Name` is the engine's resource name (a counted holder of a record with a GUID and a
  // path), whose helpers live in a higher layer: IsResourceNameSet and AppendResourceNameText
  // are found next to it by argument-dependent lookup. The scope holds a reference to the
  // record; a stored resource (a GUID, a path with a '.') is quoted as a link.
  template <class Name>
  static LogScope* PushResource(int32_t category, CStr title, const Name& name, uint32_t flags) {
    if (IsResourceNameSet(name)) flags |= kLogScopeQuoteLink;
    return PushObject(category, title, flags, name.Get(), &WriteResourceName<Name>);
  }
  // The subject is printed as "entity " and the entity's own description; a
  // null entity is no subject. The entity must outlive the scope.
  static LogScope* PushEntity(int32_t category, CStr title, const LogSubject* entity,
                              uint32_t flags);
  // Closes the innermost open scope of this thread; nothing when none is open.
  static void Pop();
  // True when an open scope of this thread mutes its messages: callers skip
  // building texts that would be dropped.
  static bool IsMuted();

  // Writes the scope line (indentation blanks, the padded category, the NORMAL
  // tag whatever the level, the title and the subject) without a newline, cut at
  // `limit` characters; marks the entry printed for `level`'s pass and returns
  // the line's length.
  static uint32_t FormatLine(char* buffer, uint32_t limit, uint32_t level, LogScope& entry,
                             uint32_t indentation);
  // Writes the quoted subject.
  static void FormatSubject(log_internal::LineWriter& out, const LogScope& entry);

  uint32_t kind() const { return kind_; }
  uint32_t flags() const { return flags_; }
  int32_t category() const { return category_; }
  CStr title() const { return title_; }
  bool HasSubject() const;
  void MarkPrinted(uint32_t bit) { flags_ |= bit; }

 private:
  static LogScope* PushString(int32_t category, CStr title, uint32_t flags,
                              const DynStringBase& subject);
  static LogScope* PushObject(int32_t category, CStr title, uint32_t flags, RefCountObject* subject,
                              LogSubjectWriter writer);
  template <class Name>
  static void WriteResourceName(log_internal::LineWriter& out, RefCountObject* record) {
    using Record = std::remove_pointer_t<decltype(std::declval<const Name&>().Get())>;
    const Name name(static_cast<Record*>(record));
    AppendResourceNameText(out, name);
  }
  // Fills the next free entry, or answers null when the stack is full.
  static LogScope* Fill(int32_t category, CStr title, uint32_t flags, uint32_t kind);
  static LogScope* Open(LogScope* entry);
  const char* SubjectText() const;
  void ReleaseSubject();

  uint32_t kind_ = kLogScopeNone;
  uint32_t flags_ = 0;
  int32_t category_ = 0;
  CStr title_;
  const char* text_ = nullptr;          // kLogScopeText
  const LogSubject* entity_ = nullptr;  // kLogScopeEntity
  DynStringBase string_;                // kLogScopeRefString: the scope's reference
  RefCountObject* object_ = nullptr;    // kLogScopeResource: the scope's reference
  LogSubjectWriter object_writer_ = nullptr;
};

// One thread's open scopes: entries [0, count) are open, the innermost last.
struct LogScopeStack {
  uint32_t count = 0;
  LogScope entries[LogScope::kMaxDepth];
};

// The calling thread's stack.
LogScopeStack& GetThreadLogScopes();

// The category a message or push with category 0 takes: the innermost open
// scope's non-zero category, else DEFAULT.
int32_t InheritLogCategory(int32_t category);

}  // namespace tsr
