#include "widgets/manager/localize_text.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "system/log/log.h"
#include "widgets/manager/localization_table.h"

namespace tsr {
namespace {

// Parameters are translated with the parameters again, so a parameter could name itself:
// nesting stops here, and a parameter already being expanded is inserted as written.
constexpr int kMaxParameterDepth = 9;

struct Translation {
  const LocalizationTable* table;
  const char* const* params;
  int32_t count;
  // "%1" to "%9" stay as written: a parameter's own text when what parameters bring is text.
  bool keep_parameters = false;
};

// Which units below 256 may be part of an id, looked up instead of tested one range at a time.
struct IdUnitTable {
  constexpr IdUnitTable() : is_id() {
    for (int unit = 0; unit < 256; ++unit) {
      is_id[unit] = unit == '-' || (unit >= '0' && unit <= '9') || unit == '@' ||
                    (unit >= 'A' && unit <= 'Z') || unit == '_' || unit == '`' ||
                    (unit >= 'a' && unit <= 'z') || unit >= 0x8A;
    }
  }
  bool is_id[256];
};
constexpr IdUnitTable kIdUnits;

// The same for the bytes of an 8-bit text, where every byte from 0x80 on (a unit of 0xFF80 or
// more when widened with its sign) belongs to an id.
struct IdByteTable {
  constexpr IdByteTable() : is_id() {
    for (int byte = 0; byte < 256; ++byte) is_id[byte] = byte >= 0x80 || kIdUnits.is_id[byte];
  }
  bool is_id[256];
};
constexpr IdByteTable kIdBytes;

bool IsIdUnit(char16_t unit) {
  return unit >= 256 || kIdUnits.is_id[unit];
}

// The parameter index of "%N" at `p` (N from 1 to 9), or -1.
int ParameterAt(const char16_t* p) {
  return p[0] == u'%' && p[1] >= u'1' && p[1] <= u'9' ? p[1] - u'1' : -1;
}

// Work buffers reused between calls, so a translation allocates only its result once they
// have grown. One set per thread: translation runs on the interface thread, but nothing is lost
// by making it safe elsewhere.
std::string& IdBuffer() {
  thread_local std::string id;
  return id;
}

// The text, first-pass and parameter buffers of each nesting level.
struct LevelBuffers {
  std::u16string source;
  std::u16string first;
  std::u16string value;
};

LevelBuffers& Buffers(int depth) {
  thread_local LevelBuffers levels[kMaxParameterDepth + 1];
  return levels[depth];
}

// Appends the UTF-16 form of a UTF-8 text, up to its first invalid sequence. ASCII, the usual
// case, is widened in place without a decoder.
void AppendUtf8(std::u16string& out, const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t ascii = 0;
  while (bytes[ascii] != 0 && bytes[ascii] < 0x80) ++ascii;
  const size_t start = out.size();
  out.resize(start + ascii);
  char16_t* to = out.data() + start;
  for (size_t i = 0; i < ascii; ++i) to[i] = bytes[i];
  if (bytes[ascii] == 0) return;
  UnicodeString rest;
  rest.AssignUtf8(text + ascii);
  out.append(rest.c_str(), rest.Length());
}

// True when a parameter has nothing to translate: no id, no "##" and no "%".
bool IsPlainText(const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '#' || *p == '%') return false;
  }
  return true;
}

void Translate(std::u16string& out, const char* text, const Translation& t, uint32_t active,
               int depth);

// Widens a parameter that is plain ASCII (no id, "##" or "%") and says true; false, with
// `out` untouched, when it needs more.
bool AppendPlainAscii(std::u16string& out, const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t length = 0;
  for (unsigned char byte; (byte = bytes[length]) != 0; ++length) {
    if (byte >= 0x80 || byte == '#' || byte == '%') return false;
  }
  const size_t start = out.size();
  out.resize(start + length);
  char16_t* to = out.data() + start;
  for (size_t i = 0; i < length; ++i) to[i] = bytes[i];
  return true;
}

void AppendParameter(std::u16string& out, const char* param, const Translation& t, uint32_t active,
                     int depth) {
  if (param == nullptr || AppendPlainAscii(out, param)) return;
  if (IsPlainText(param) || depth >= kMaxParameterDepth) {
    AppendUtf8(out, param);
    return;
  }
  std::u16string& value = Buffers(depth + 1).value;
  value.clear();
  Translate(value, param, t, active, depth + 1);
  out += value;
}

// Appends a run of units: UTF-16 as it is, ASCII widened.
void AppendRun(std::u16string& out, const char16_t* run, size_t count) {
  out.append(run, count);
}
void AppendRun(std::u16string& out, const char* run, size_t count) {
  const size_t start = out.size();
  out.resize(start + count);
  char16_t* to = out.data() + start;
  for (size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(run[i]);
}

// The parameter index of "%N" at `p` (N from 1 to 9), or -1.
template <typename Unit>
int ParameterIn(const Unit* p) {
  return p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? p[1] - '1' : -1;
}

// The first unit at or after `p` that is '%', '#' or the end.
const char16_t* SkipPlainUnits(const char16_t* p) {
  while (*p != 0 && *p != u'%' && *p != u'#') ++p;
  return p;
}
const char* SkipPlainUnits(const char* p) {
  return p + std::strcspn(p, "%#");
}

// Collects the id after a '#' at `p`, which moves to the first unit that is not an id unit.
// An 8-bit id is looked up where it stands, by its length; a UTF-16 one is narrowed first.
template <typename Unit>
void AppendLookup(std::u16string& out, const Unit*& p, const LocalizationTable* table) {
  const Unit* start = p;
  std::string_view id;
  std::string& narrowed = IdBuffer();
  if constexpr (sizeof(Unit) == 1) {
    while (kIdBytes.is_id[static_cast<unsigned char>(*p)]) ++p;
    id = std::string_view(start, static_cast<size_t>(p - start));
  } else {
    while (IsIdUnit(*p)) ++p;
    narrowed.resize(static_cast<size_t>(p - start));
    for (size_t i = 0; i < narrowed.size(); ++i) narrowed[i] = static_cast<char>(start[i] & 0xFF);
    // A unit whose low byte is 0 ends the id text, as it does for the table's lookup by text.
    id = std::string_view(narrowed.c_str());
  }
  const std::u16string* found = table != nullptr ? table->FindEntry(id) : nullptr;
  if (found != nullptr) {
    out += *found;
    return;
  }
  if constexpr (sizeof(Unit) == 1) narrowed.assign(id);
  LogPrintf(WARNING, GUI, "Missing string ID = %s", narrowed.c_str());
  out.push_back(u'#');
  for (char c : narrowed) out.push_back(static_cast<unsigned char>(c));
}

// Ids, "##" and the parameters written in the text itself; the text is UTF-16, or ASCII read
// as it is.
template <typename Unit>
void FirstPass(std::u16string& out, const Unit* p, const Translation& t, uint32_t active, int depth,
               std::vector<TextSpan>* inserted) {
  while (*p != 0) {
    const Unit* run = p;
    p = SkipPlainUnits(p);
    AppendRun(out, run, static_cast<size_t>(p - run));
    if (*p == '%') {
      const int index = ParameterIn(p);
      if (index < 0) {
        out.push_back(u'%');  // only the '%': what follows is examined afresh
        ++p;
        continue;
      }
      if (t.keep_parameters) {
        AppendRun(out, p, 2);
        p += 2;
        continue;
      }
      p += 2;
      if (index >= t.count) continue;
      const uint32_t bit = 1u << index;
      const size_t start = out.size();
      if (inserted != nullptr) {
        const Translation literal{t.table, nullptr, 0, true};
        AppendParameter(out, t.params[index], literal, 0, depth);
      } else if ((active & bit) != 0) {
        AppendUtf8(out, t.params[index] != nullptr ? t.params[index] : "");
      } else {
        AppendParameter(out, t.params[index], t, active | bit, depth);
      }
      if (inserted != nullptr) inserted->push_back({start, out.size()});
    } else if (*p == '#') {
      if (p[1] == '#') {
        out.push_back(u'#');
        p += 2;
        continue;
      }
      ++p;
      AppendLookup(out, p, t.table);
    }
  }
}

// Eight bytes at a time: a text is ASCII when no byte has its top bit.
bool IsAscii(const char* text) {
  const size_t length = std::strlen(text);
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof(word));
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// The first pass over the text as it comes: ASCII directly, anything else converted first.
void FirstPassOver(std::u16string& out, const char* text, const Translation& t, uint32_t active,
                   int depth, std::vector<TextSpan>* inserted = nullptr) {
  if (IsAscii(text)) {
    FirstPass(out, text, t, active, depth, inserted);
    return;
  }
  std::u16string& source = Buffers(depth).source;
  source.clear();
  AppendUtf8(source, text);
  FirstPass(out, source.c_str(), t, active, depth, inserted);
}

// The "%N" that came in with looked-up texts, given parameters translated without parameters.
void SecondPass(std::u16string& out, std::u16string_view first, const Translation& t, int depth) {
  const Translation plain{t.table, nullptr, 0};
  const char16_t* p = first.data();
  const char16_t* end = p + first.size();
  while (p != end) {
    const char16_t* run = p;
    while (p != end && (*p != u'%' || end - p < 2 || ParameterAt(p) < 0)) {
      ++p;
      while (p != end && *p != u'%') ++p;
    }
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const int index = ParameterAt(p);
    if (index < t.count) {
      AppendParameter(out, t.params[index], plain, 0, depth);
    } else {
      out.append(p, 2);
    }
    p += 2;
  }
}

// The second pass when what parameters insert is text: the first pass's insertions are copied
// as they are, and every insertion's place in `out` is recorded.
void SecondPassMarking(std::u16string& out, std::u16string_view first, const Translation& t,
                       const std::vector<TextSpan>& first_inserted,
                       std::vector<TextSpan>& inserted) {
  const Translation literal{t.table, nullptr, 0, true};
  size_t next = 0;
  size_t i = 0;
  while (i < first.size() || next < first_inserted.size()) {
    if (next < first_inserted.size() && i >= first_inserted[next].begin) {
      const TextSpan& span = first_inserted[next++];
      const size_t start = out.size();
      out.append(first.substr(span.begin, span.end - span.begin));
      inserted.push_back({start, out.size()});
      i = span.end;
      continue;
    }
    const size_t stop = next < first_inserted.size() ? first_inserted[next].begin : first.size();
    while (i < stop) {
      const int index = first[i] == u'%' && i + 1 < stop ? ParameterAt(&first[i]) : -1;
      if (index < 0) {
        out.push_back(first[i++]);
        continue;
      }
      if (index < t.count) {
        const size_t start = out.size();
        AppendParameter(out, t.params[index], literal, 0, 0);
        inserted.push_back({start, out.size()});
      } else {
        out.append(first.substr(i, 2));
      }
      i += 2;
    }
  }
}

void Translate(std::u16string& out, const char* text, const Translation& t, uint32_t active,
               int depth) {
  if (text == nullptr) text = "";
  if (t.count <= 0) {
    FirstPassOver(out, text, t, active, depth);
    return;
  }
  std::u16string& first = Buffers(depth).first;
  first.clear();
  FirstPassOver(first, text, t, active, depth);
  SecondPass(out, first, t, depth);
}

}  // namespace

void LocalizeText(UnicodeString& out, const char* text, const LocalizationTable* table,
                  const char* const* params, int32_t count) {
  if (params == nullptr) count = 0;
  thread_local std::u16string result;
  result.clear();
  Translate(result, text, Translation{table, params, count < 0 ? 0 : count}, 0, 0);
  out.Assign(std::u16string_view(result));
}

void LocalizeTextMarkingParameters(UnicodeString& out, const char* text,
                                   const LocalizationTable* table, const char* const* params,
                                   int32_t count, std::vector<TextSpan>& inserted) {
  inserted.clear();
  if (params == nullptr || count <= 0) {
    LocalizeText(out, text, table, nullptr, 0);
    return;
  }
  const Translation t{table, params, count};
  std::vector<TextSpan> first_inserted;
  std::u16string& first = Buffers(0).first;
  first.clear();
  FirstPassOver(first, text != nullptr ? text : "", t, 0, 0, &first_inserted);
  thread_local std::u16string result;
  result.clear();
  SecondPassMarking(result, first, t, first_inserted, inserted);
  out.Assign(std::u16string_view(result));
}

}  // namespace tsr
