#include "widgets/manager/localize_text.h"

#include <string>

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
};

bool IsIdUnit(char16_t unit) {
  return unit == u'-' || (unit >= u'0' && unit <= u'9') || unit == u'@' ||
         (unit >= u'A' && unit <= u'Z') || unit == u'_' || unit == u'`' ||
         (unit >= u'a' && unit <= u'z') || unit >= 0x8A;
}

// The parameter index of "%N" at `p` (N from 1 to 9), or -1.
int ParameterAt(const char16_t* p) {
  return p[0] == u'%' && p[1] >= u'1' && p[1] <= u'9' ? p[1] - u'1' : -1;
}

// Reused between calls, so collecting an id stops allocating once it has grown. One per
// thread: translation runs on the interface thread, but nothing is lost by making it safe.
std::string& IdBuffer() {
  thread_local std::string id;
  return id;
}

void Append(UnicodeString& out, const UnicodeString& text) {
  out.Append(text.c_str(), static_cast<int32_t>(text.Length()));
}

void Translate(UnicodeString& out, const char* text, const Translation& t, uint32_t active,
               int depth);

void AppendParameter(UnicodeString& out, int index, const Translation& t, uint32_t active,
                     int depth) {
  const char* param = t.params[index] != nullptr ? t.params[index] : "";
  const uint32_t bit = 1u << index;
  UnicodeString value;
  if ((active & bit) != 0 || depth >= kMaxParameterDepth) {
    value.AssignUtf8(param);
  } else {
    Translate(value, param, t, active | bit, depth + 1);
  }
  Append(out, value);
}

// Collects the id after a '#' at `p`, which moves to the first unit that is not an id unit.
void AppendLookup(UnicodeString& out, const char16_t*& p, const LocalizationTable* table) {
  std::string& id = IdBuffer();
  id.clear();
  for (; IsIdUnit(*p); ++p) id += static_cast<char>(*p & 0xFF);
  const char16_t* found = table != nullptr ? table->FindText(id.c_str()) : nullptr;
  if (found != nullptr) {
    out.Append(found);
    return;
  }
  LogPrintf(WARNING, GUI, "Missing string ID = %s", id.c_str());
  out.AppendChar(u'#');
  for (char c : id) out.AppendChar(static_cast<unsigned char>(c));
}

// Ids, "##" and the parameters written in the text itself.
void FirstPass(UnicodeString& out, const char16_t* p, const Translation& t, uint32_t active,
               int depth) {
  while (*p != 0) {
    const char16_t* run = p;
    while (*p != 0 && *p != u'%' && *p != u'#') ++p;
    if (p != run) out.Append(run, static_cast<int32_t>(p - run));
    if (*p == u'%') {
      const int index = ParameterAt(p);
      if (index < 0) {
        out.AppendChar(*p++);  // only the '%': what follows is examined afresh
        continue;
      }
      if (index < t.count) AppendParameter(out, index, t, active, depth);
      p += 2;
    } else if (*p == u'#') {
      if (p[1] == u'#') {
        out.AppendChar(u'#');
        p += 2;
        continue;
      }
      ++p;
      AppendLookup(out, p, t.table);
    }
  }
}

// The "%N" that came in with looked-up texts, given parameters translated without parameters.
void SecondPass(UnicodeString& out, const UnicodeString& first, const Translation& t, int depth) {
  const Translation plain{t.table, nullptr, 0};
  for (const char16_t* p = first.c_str(); *p != 0;) {
    const char16_t* run = p;
    while (*p != 0 && ParameterAt(p) < 0) ++p;
    if (p != run) out.Append(run, static_cast<int32_t>(p - run));
    if (*p == 0) break;
    const int index = ParameterAt(p);
    if (index < t.count) {
      UnicodeString value;
      const char* param = t.params[index] != nullptr ? t.params[index] : "";
      Translate(value, param, plain, 0, depth + 1);
      Append(out, value);
    } else {
      out.Append(p, 2);
    }
    p += 2;
  }
}

void Translate(UnicodeString& out, const char* text, const Translation& t, uint32_t active,
               int depth) {
  UnicodeString source;
  source.AssignUtf8(text);
  out.Assign(u"");
  if (t.count <= 0) {
    FirstPass(out, source.c_str(), t, active, depth);
    return;
  }
  UnicodeString first;
  FirstPass(first, source.c_str(), t, active, depth);
  SecondPass(out, first, t, depth);
}

}  // namespace

void LocalizeText(UnicodeString& out, const char* text, const LocalizationTable* table,
                  const char* const* params, int32_t count) {
  if (params == nullptr) count = 0;
  Translate(out, text, Translation{table, params, count < 0 ? 0 : count}, 0, 0);
}

}  // namespace tsr
