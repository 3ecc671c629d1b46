/*
 * Keeps each thread's stack of open log scopes and turns its entries into text. A push runs in two
 * halves: Fill prepares the slot just past the open entries, the push stores its kind of subject
 * there, and Open prints if asked, raises the count and starts the timer. Pop undoes this in
 * reverse and drops the subject's reference. Text goes through LineWriter, which cuts at its
 * limit, so formatting code needs no length checks of its own. The stack is thread-local and
 * therefore takes no lock.
 */
#include "system/log/log_scope.h"

#include <cstring>
#include <utility>

#include "system/log/log.h"
#include "system/time/timer.h"

namespace tsr {
namespace log_internal {

constexpr uint32_t kCategoryWidth = 10;
// The NORMAL tag: scope lines carry it whatever the level of the message.
constexpr const char* kScopeLineTag = "   : ";

// The scan stops at the remaining room, so a long text is neither read nor copied past it: with
// limit 10 and 8 characters written, "abc" adds only "ab". Null adds nothing.
void LineWriter::Append(const char* text) {
  if (text == nullptr) return;
  uint32_t length = static_cast<uint32_t>(strnlen(text, room()));
  std::memcpy(buffer_ + length_, text, length);
  Extend(length);
}

void LineWriter::Append(const char* text, uint32_t length) {
  if (text == nullptr) return;
  if (length > room()) length = room();
  std::memcpy(buffer_ + length_, text, length);
  Extend(length);
}

void LineWriter::AppendBlanks(uint32_t count) {
  if (count > room()) count = room();
  std::memset(buffer_ + length_, ' ', count);
  Extend(count);
}

// The padding is measured from what was really written, so a 4-character name gets 6 blanks and
// one of 10 or more gets none.
void LineWriter::AppendCategory(int32_t category) {
  const char* name = GetLogCategoryName(category);
  uint32_t start = length_;
  Append(name);
  uint32_t written = length_ - start;
  if (written < kCategoryWidth) AppendBlanks(kCategoryWidth - written);
}

// The terminator may land at index `limit`, which is why the buffer needs one byte more than the
// limit. The count is not checked here; callers clamp it first.
void LineWriter::Extend(uint32_t count) {
  length_ += count;
  buffer_[length_] = '\0';
}

}  // namespace log_internal

namespace {

constexpr int32_t kDefaultCategory = 1;
constexpr int32_t kProfilingCategory = 11;
constexpr int32_t kMillisecondsMultiplier = 1000;

thread_local LogScopeStack t_scopes;

void WriteEntity(log_internal::LineWriter& out, const LogSubject& entity) {
  out.Append("entity ");
  // The local keeps the returned string alive while its characters are copied.
  const DynStringBase description = entity.DescribeForLog();
  out.Append(description.c_str());
}

}  // namespace

LogScopeStack& GetThreadLogScopes() {
  return t_scopes;
}

// Fill stores categories already resolved through here, so for pushed scopes the innermost entry
// decides at once.
int32_t InheritLogCategory(int32_t category) {
  if (category != 0) return category;
  const LogScopeStack& stack = t_scopes;
  for (uint32_t i = stack.count; i-- > 0;) {
    if (stack.entries[i].category() != 0) return stack.entries[i].category();
  }
  return kDefaultCategory;
}

bool LogScope::HasSubject() const {
  if (kind_ == kLogScopeResource) return object_ != nullptr;
  if (kind_ == kLogScopeEntity) return entity_ != nullptr;
  const char* text = SubjectText();
  return text != nullptr && text[0] != '\0';
}

const char* LogScope::SubjectText() const {
  switch (kind_) {
    case kLogScopeRefString:
      return string_.c_str();
    case kLogScopeText:
      return text_;
    default:
      return nullptr;
  }
}

void LogScope::ReleaseSubject() {
  string_.Release();
  text_ = nullptr;
  entity_ = nullptr;
  // The pointer is cleared as its reference is given back, so neither the next reuse of the slot
  // nor the destructor releases it twice.
  ReleaseReference(std::exchange(object_, nullptr));
  object_writer_ = nullptr;
}

LogScope* LogScope::PushText(int32_t category, CStr title, const char* subject, uint32_t flags) {
  LogScope* entry = Fill(category, title, flags, kLogScopeText);
  if (entry == nullptr) return nullptr;
  // Only the pointer is kept, and it is read again whenever the scope line is printed, so the text
  // must stay valid until Pop.
  entry->text_ = subject;
  return Open(entry);
}

LogScope* LogScope::PushRefString(int32_t category, CStr title, const DynStringBase& subject,
                                  uint32_t flags) {
  return PushString(category, title, flags, subject);
}

LogScope* LogScope::PushEntity(int32_t category, CStr title, const LogSubject* entity,
                               uint32_t flags) {
  LogScope* entry = Fill(category, title, flags, kLogScopeEntity);
  if (entry == nullptr) return nullptr;
  entry->entity_ = entity;
  return Open(entry);
}

LogScope* LogScope::PushString(int32_t category, CStr title, uint32_t flags,
                               const DynStringBase& subject) {
  LogScope* entry = Fill(category, title, flags, kLogScopeRefString);
  if (entry == nullptr) return nullptr;
  entry->string_ = subject;  // shares the block: one more reference
  return Open(entry);
}

LogScope* LogScope::PushObject(int32_t category, CStr title, uint32_t flags,
                               RefCountObject* subject, LogSubjectWriter writer) {
  LogScope* entry = Fill(category, title, flags, kLogScopeResource);
  if (entry == nullptr) return nullptr;
  // Taken only after Fill has succeeded; a push refused on a full stack leaves the reference count
  // untouched.
  AddReference(subject);
  entry->object_ = subject;
  entry->object_writer_ = writer;
  return Open(entry);
}

LogScope* LogScope::Fill(int32_t category, CStr title, uint32_t flags, uint32_t kind) {
  LogScopeStack& stack = t_scopes;
  if (stack.count >= kMaxDepth) return nullptr;
  LogScope* entry = &stack.entries[stack.count];
  entry->ReleaseSubject();
  entry->kind_ = kind;
  // Overwriting all flags also clears the printed bits left by the slot's previous scope.
  entry->flags_ = flags;
  // The count has not risen yet, so category 0 inherits from the enclosing scopes and not from
  // this entry.
  entry->category_ = InheritLogCategory(category);
  entry->title_ = title;
  return entry;
}

LogScope* LogScope::Open(LogScope* entry) {
  if (entry->flags_ & kLogScopePrintOnOpen) {
    // Logged before the count rises, so the line stands at the enclosing
    // scopes' depth and follows their pending lines.
    char line[kLogLineBufferSize];
    log_internal::LineWriter out(line, kLogLineBufferSize - 1);
    out.Append(entry->title_.c_str());
    if (entry->HasSubject()) {
      out.Append(" ");
      FormatSubject(out, *entry);
    }
    LogPrintf(NORMAL, entry->category_, "%s", line);
    // The line is already out, so it counts as printed for levels below 16.
    entry->flags_ |= kLogScopePrintedLower;
  }
  ++t_scopes.count;
  // Started last, so printing the opening line is not part of the measured time.
  if (entry->flags_ & kLogScopeTimed) TimerStackPush();
  return entry;
}

void LogScope::Pop() {
  LogScopeStack& stack = t_scopes;
  if (stack.count == 0) return;
  // The count falls before the duration is logged, so that message belongs to the enclosing scopes
  // and this scope's own mute no longer applies to it.
  LogScope& entry = stack.entries[--stack.count];
  if (entry.flags_ & kLogScopeTimed) {
    double milliseconds = TimerStackPop(kMillisecondsMultiplier, false);
    LogPrintf(NORMAL, kProfilingCategory, "%s took: %lf ms", entry.title_.c_str(), milliseconds);
  }
  // Comes last because the subject must not outlive the scope, while the slot itself stays for the
  // next push.
  entry.ReleaseSubject();
}

// One muting scope at any depth is enough; an inner scope cannot lift it.
bool LogScope::IsMuted() {
  const LogScopeStack& stack = t_scopes;
  for (uint32_t i = 0; i < stack.count; ++i) {
    if (stack.entries[i].flags_ & kLogScopeMute) return true;
  }
  return false;
}

uint32_t LogScope::FormatLine(char* buffer, uint32_t limit, uint32_t level, LogScope& entry,
                              uint32_t indentation) {
  log_internal::LineWriter out(buffer, limit);
  // With indentation 2 and a category name of up to 10 characters, the title starts after 2 + 10 +
  // 5 = 17 characters.
  out.AppendBlanks(indentation);
  out.AppendCategory(entry.category_);
  out.Append(log_internal::kScopeLineTag);
  out.Append(entry.title_.c_str());
  if (entry.HasSubject()) {
    out.Append(" ");
    FormatSubject(out, entry);
  }
  entry.flags_ |= log_internal::PrintedBit(level);
  return out.length();
}

// Expects HasSubject to have been true: the entity is dereferenced and the writer called without a
// null test.
void LogScope::FormatSubject(log_internal::LineWriter& out, const LogScope& entry) {
  bool link = entry.flags_ & kLogScopeQuoteLink;
  out.Append(link ? "@\"" : "'");
  if (entry.kind_ == kLogScopeResource) {
    entry.object_writer_(out, entry.object_);
  } else if (entry.kind_ == kLogScopeEntity) {
    WriteEntity(out, *entry.entity_);
  } else {
    out.Append(entry.SubjectText());
  }
  out.Append(link ? "\"" : "'");
}

}  // namespace tsr
