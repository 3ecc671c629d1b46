#pragma once
// The two JSON documents the crash reporter sends to the crash-collection
// backend: the small analytics record posted at start and the crash report
// proper (the "dto" part of the upload). Both are written from one
// ReportPayload.

#include <cstdint>

#include "crashreporter/input/input_record.h"
#include "system/containers/generic_array.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

// Mode numbers the backend knows.
inline constexpr int32_t kModeClient = 1;
inline constexpr int32_t kModeServer = 2;
inline constexpr int32_t kModeForgedesk = 3;
inline constexpr int32_t kModeOther = 4;

// What both bodies are written from. Views point into texts that outlive the
// record (the input record, the user and computer names, the user's message);
// the strings and arrays belong to the record.
struct ReportPayload {
  int32_t modeId = kModeOther;
  StringView user;
  StringView pc;
  StringView commandLine;
  StringView reason;
  DynStringBase xPos;
  DynStringBase yPos;
  DynStringBase zPos;
  DynStringBase world;
  DynStringBase content;
  GenericArray<ContentVariable> variables;
  StringView message;
  GenericArray<AddonEntry> addons;
  StringView identity;
  StringView roomId;
  StringView serverId;
  StringView sessionId;
  StringView environment;
  int32_t build = 0;
  int32_t engineRevision = 0;
  int32_t gamecodeRevision = 0;
  StringView version;
  StringView branch;
  SystemInfo systemInfo;
  int32_t groupId = 0;

  // Back to the defaults: mode 4, empty views, zero numbers, null position
  // strings, empty arrays.
  void Init();
};

// 1 "Client", 2 "Server", 3 "Forgedesk" (whole text, case-sensitive); 4 for
// anything else, the empty text included.
int32_t ParseModeId(StringView mode);

// The analytics body, compact JSON. Both bodies are valid UTF-8 whatever the
// record holds: a text or key with an invalid byte sequence is written with
// U+FFFD in its place.
DynStringBase WriteAnalyticsJson(const ReportPayload& payload);

// The crash body, compact JSON. A coordinate that converts to no finite
// number is written as 0.0; a UTF-16 surrogate pair that reached the message
// as two 3-byte sequences is written as the one 4-byte sequence of its code
// point, and a lone surrogate as U+FFFD, so the body stays valid UTF-8.
DynStringBase WriteCrashJson(const ReportPayload& payload);

}  // namespace tsr
