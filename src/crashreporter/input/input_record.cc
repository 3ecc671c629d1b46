/*
 * Turns the crash reporter's input text into a ReportInputRecord, one line at a time.
 * ParseInputRecord runs ParseInputLines, which splits a line at its first ':', looks the key up
 * and has ApplyKey store the value or hand it to the parser of that field. The parsers share CutAt
 * and NextPiece, which shorten a view from the front instead of copying text. Malformed fields are
 * not reported: they end in defaults, zeros or shorter lists. The two AMD folders travel apart in
 * InputParseState, because the search that uses them runs only once every line has been applied.
 */
#include "crashreporter/input/input_record.h"

#include <cstring>

#include "crashreporter/files/amd_dump_search.h"
#include "crashreporter/input/report_path.h"
#include "system/strings/fixed_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Stands in for a branch field that is present but empty.
constexpr StringView kMissing = "<missing>";

StringView Before(StringView text, uint32_t index) {
  return StringView(text.text, index);
}

// Skips the character at `index` itself. The index must be below the length, otherwise the
// unsigned subtraction wraps round to a huge length.
StringView After(StringView text, uint32_t index) {
  return StringView(text.text + index + 1, text.length - index - 1);
}

// Takes the text before the first `separator` into `piece` and leaves the
// text after it in `rest`. False, with both untouched, when there is none.
bool CutAt(StringView& rest, char separator, StringView* piece) {
  const uint32_t at = rest.FindChar(separator);
  if (at == StringView::kNotFound) return false;
  *piece = Before(rest, at);
  // Must follow the assignment to `piece`, since both views are computed from the old `rest`.
  rest = After(rest, at);
  return true;
}

// The next piece up to `separator`, or the whole rest when there is none.
StringView NextPiece(StringView& rest, char separator) {
  StringView piece;
  if (!CutAt(rest, separator, &piece)) {
    piece = rest;
    // Emptying the rest is what ends the callers' loops. A separator at the very end leaves an
    // empty rest too, so "a;" gives one piece and ";a" gives two, the first of them empty.
    rest = StringView();
  }
  return piece;
}

// strtol base 10 through a 32-character buffer: a longer field does not fit
// and reads as 0, like every other unreadable number.
int32_t ParseInt32(StringView text) {
  FixedString32 buffer;
  if (!buffer.Assign(text.text, text.length)) return 0;
  return buffer.ToInt(0);
}

// strtoul base 10 with a 32-bit result, read within the view only: leading
// white space and a sign are taken, text after the digits is ignored, and a
// value without digits or beyond 32 bits is 0.
uint32_t ParseUInt32(StringView text) {
  uint32_t i = 0;
  while (i < text.length && IsTextSpace(text.text[i])) ++i;
  bool negative = false;
  if (i < text.length && (text.text[i] == '+' || text.text[i] == '-')) {
    negative = text.text[i] == '-';
    ++i;
  }
  uint64_t value = 0;
  bool any_digit = false;
  for (; i < text.length && text.text[i] >= '0' && text.text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text.text[i] - '0');
    // Checked after every digit, which keeps `value` within 32 bits before the next
    // multiplication, so the 64-bit sum cannot overflow however many digits follow. 4294967295 is
    // kept and 4294967296 reads as 0.
    if (value > UINT32_MAX) return 0;
    any_digit = true;
  }
  if (!any_digit) return 0;
  const uint32_t magnitude = static_cast<uint32_t>(value);
  // A minus sign wraps modulo 2^32 as strtoul does for its own width: "-1" gives 4294967295.
  return negative ? 0u - magnitude : magnitude;
}

void AssignView(DynStringBase& string, StringView text) {
  string.Assign(text.text, text.length);
}

enum class InputKey {
  kUnknown,
  kMode,
  kSeqNum,
  kCmdLine,
  kAddons,
  kAmdPaths,
  kAttachedFiles,
  kDumpvaultConfig,
  kVersion,
  kSystemInfo,
  kRenderInfo,
  kClientIdentity,
  kBackendEnv,
  kServerRoomId,
  kServerId,
  kSessionId,
  kExceptionType,
  kLastKnownPos,
  kNoDialog,
  kDisabled,
  kEngineSettingsPath,
  kGameSettingsPath,
  kErrorType,
  kProfilePath,
  kLogsPath,
  kMiniDumpPath,
  kErrorText,
};

struct KeyName {
  StringView name;
  InputKey key;
};

// Adding a key takes an enumerator, a row here and a case in ApplyKey; without the row its lines
// are ignored as unknown.
constexpr KeyName kKeyNames[] = {
    {"mode", InputKey::kMode},
    {"seqNum", InputKey::kSeqNum},
    {"cmd-line", InputKey::kCmdLine},
    {"addons", InputKey::kAddons},
    {"amd-paths", InputKey::kAmdPaths},
    {"attached-files", InputKey::kAttachedFiles},
    {"dumpvault-config", InputKey::kDumpvaultConfig},
    {"version", InputKey::kVersion},
    {"system-info", InputKey::kSystemInfo},
    {"render-info", InputKey::kRenderInfo},
    {"client-identity", InputKey::kClientIdentity},
    {"backend-env", InputKey::kBackendEnv},
    {"server-room-id", InputKey::kServerRoomId},
    {"server-id", InputKey::kServerId},
    {"session-id", InputKey::kSessionId},
    {"exception-type", InputKey::kExceptionType},
    {"last-known-pos", InputKey::kLastKnownPos},
    {"noDialog", InputKey::kNoDialog},
    {"disabled", InputKey::kDisabled},
    {"engine-settings-path", InputKey::kEngineSettingsPath},
    {"game-settings-path", InputKey::kGameSettingsPath},
    {"error-type", InputKey::kErrorType},
    {"profile-path", InputKey::kProfilePath},
    {"logs-path", InputKey::kLogsPath},
    {"mini-dump-path", InputKey::kMiniDumpPath},
    {"error-text", InputKey::kErrorText},
};

// Exact, case-sensitive: a trailing CR or space makes a different key.
InputKey FindKey(StringView name) {
  for (const KeyName& entry : kKeyNames) {
    // The length is compared first, so memcmp reads only bytes that both views have.
    if (entry.name.length == name.length &&
        std::memcmp(entry.name.text, name.text, name.length) == 0) {
      return entry.key;
    }
  }
  return InputKey::kUnknown;
}

struct ErrorTypeName {
  StringView name;
  ReportErrorType type;
};

constexpr ErrorTypeName kErrorTypeNames[] = {
    {"CRASH", ReportErrorType::CRASH},
    {"VME", ReportErrorType::VME},
    {"ASSERT", ReportErrorType::ASSERT},
    {"SCRIPT_LEAK", ReportErrorType::SCRIPT_LEAK},
};

void SetErrorType(StringView value, ReportInputRecord& record) {
  for (const ErrorTypeName& entry : kErrorTypeNames) {
    if (value == entry.name) {
      record.errorType = entry.type;
      record.errorTypeText = value;
      return;
    }
  }
  record.errorType = ReportErrorType::NONE;
}

void SetBackendConfig(StringView value, ReportInputRecord& record) {
  StringView url;
  // Cuts at the first ';' only, so any later ones stay in the token: "u;a;b" gives the url "u" and
  // the token "a;b". Without a ';' both fields are cleared, even if an earlier line had filled
  // them.
  if (CutAt(value, ';', &url)) {
    record.backendUrl = url;
    record.backendToken = value;
  } else {
    record.backendUrl = StringView();
    record.backendToken = StringView();
  }
}

void SetAmdPaths(StringView value, InputParseState* state) {
  GenericArray<StringView> folders = SplitList(value);
  // "src;" splits into one piece and is ignored, while "src;;" gives two, the second empty. That
  // one is accepted here, but ParseInputRecord then skips the search because the target is empty.
  if (folders.Count() != 2) return;
  state->has_amd_paths = true;
  state->amd_source_folder = folders[0];
  state->amd_target_folder = folders[1];
}

void SetVersion(StringView value, ReportInputRecord& record) {
  const VersionInfo version = ParseVersionInfo(value);
  record.build = version.build;
  record.engineRevision = version.engineRevision;
  record.gamecodeRevision = version.gamecodeRevision;
  record.versionText = version.versionText;
  record.branch = version.branch;
}

// Texts are stored as views, and a repeated text key overwrites the value of the earlier line.
void ApplyKey(InputKey key, StringView value, ReportInputRecord& record, InputParseState* state) {
  switch (key) {
    case InputKey::kMode:
      record.mode = value;
      break;
    case InputKey::kSeqNum:
      record.seqNum = ParseUInt32(value);
      break;
    case InputKey::kCmdLine:
      record.commandLine = value;
      break;
    case InputKey::kAddons:
      record.addons = ParseAddonList(value);
      break;
    case InputKey::kAmdPaths:
      SetAmdPaths(value, state);
      break;
    case InputKey::kAttachedFiles:
      record.attachedFiles = SplitList(value);
      break;
    case InputKey::kDumpvaultConfig:
      SetBackendConfig(value, record);
      break;
    case InputKey::kVersion:
      SetVersion(value, record);
      break;
    case InputKey::kSystemInfo:
      // Replaces the whole SystemInfo, its renderInfo included, so the render information lasts
      // only when its line comes after this one.
      record.systemInfo = ParseSystemInfo(value);
      break;
    case InputKey::kRenderInfo:
      record.systemInfo.renderInfo = ParseRenderInfo(value);
      break;
    case InputKey::kClientIdentity:
      record.clientIdentity = value;
      break;
    case InputKey::kBackendEnv:
      record.backendEnv = value;
      break;
    case InputKey::kServerRoomId:
      record.serverRoomId = value;
      break;
    case InputKey::kServerId:
      record.serverId = value;
      break;
    case InputKey::kSessionId:
      record.sessionId = value;
      break;
    case InputKey::kExceptionType:
      record.exceptionType = value;
      break;
    case InputKey::kLastKnownPos:
      record.lastKnownPos = value;
      break;
    case InputKey::kNoDialog:
      // The value is not looked at: "noDialog:0" sets the flag as well. The colon is still needed,
      // because a line without one is skipped before it gets here.
      record.noDialog = true;
      break;
    case InputKey::kDisabled:
      record.disabled = true;
      break;
    case InputKey::kEngineSettingsPath:
      record.engineSettingsPath = value;
      break;
    case InputKey::kGameSettingsPath:
      record.gameSettingsPath = value;
      break;
    case InputKey::kErrorType:
      SetErrorType(value, record);
      break;
    case InputKey::kProfilePath:
      record.profilePath = value;
      break;
    case InputKey::kLogsPath:
      record.logsPath = value;
      break;
    case InputKey::kMiniDumpPath:
      record.miniDumpPath = value;
      break;
    case InputKey::kErrorText:  // handled by the line loop: it ends the parse
    case InputKey::kUnknown:
      break;
  }
}

}  // namespace

ReportInputRecord ParseInputLines(StringView text, InputParseState* state) {
  ReportInputRecord record;
  *state = InputParseState();
  StringView rest = text;
  while (!rest.empty()) {
    const StringView line = NextPiece(rest, '\n');
    // The first colon ends the key, so a value may hold more of them: "logs-path:C:\logs" gives
    // "C:\logs". A CR before the line feed stays in the value.
    const uint32_t colon = line.FindChar(':');
    if (colon == StringView::kNotFound) continue;
    const InputKey key = FindKey(Before(line, colon));
    // The text starts on the line after this key; anything behind the colon on the key's own line
    // is dropped. Keys that follow are taken as error text, so this one has to come last.
    if (key == InputKey::kErrorText) {
      // The error text is free-form and may hold anything, so it is the rest.
      record.errorText = rest;
      break;
    }
    ApplyKey(key, After(line, colon), record, state);
  }
  return record;
}

ReportInputRecord ParseInputRecord(StringView text) {
  InputParseState state;
  ReportInputRecord record = ParseInputLines(text, &state);
  // Waits for the end of the line parse because an "attached-files" line assigns the list anew,
  // which would drop files the search had attached before it.
  if (state.has_amd_paths && !state.amd_target_folder.empty()) {
    FindAmdDumpFiles(state.amd_source_folder, state.amd_target_folder, record);
  }
  return record;
}

GenericArray<StringView> SplitList(StringView text) {
  GenericArray<StringView> pieces;
  while (!text.empty()) pieces.Push(NextPiece(text, ';'));
  return pieces;
}

VersionInfo ParseVersionInfo(StringView text) {
  VersionInfo version;
  StringView field;
  if (!CutAt(text, ';', &field)) return version;
  const uint32_t dot = FindLastChar(field, '.');
  if (dot == StringView::kNotFound) {
    version.versionText = field;
  } else {
    version.versionText = Before(field, dot);
    version.build = ParseInt32(After(field, dot));
  }
  if (!CutAt(text, ';', &field)) return version;
  version.engineRevision = ParseInt32(field);
  if (!CutAt(text, ';', &field)) return version;
  version.gamecodeRevision = ParseInt32(field);
  // The branch needs its closing ';'. "1.2;10;20;main" leaves it empty, and "1.2;10;20;;" sets it
  // to "<missing>".
  if (!CutAt(text, ';', &field)) return version;
  version.branch = field.empty() ? kMissing : field;
  return version;
}

SystemInfo ParseSystemInfo(StringView text) {
  SystemInfo info;
  StringView field;
  if (!CutAt(text, ';', &field)) return info;
  info.cpu = field;
  if (!CutAt(text, ';', &field)) return info;
  info.memory = ParseInt32(field);
  // Takes everything left, further ';' included.
  info.os = text;
  return info;
}

RenderInfo ParseRenderInfo(StringView text) {
  RenderInfo info;
  StringView field;
  if (!CutAt(text, ';', &field)) return info;
  info.gpu = field;
  if (!CutAt(text, ';', &field)) return info;
  info.vram = ParseInt32(field);
  if (!CutAt(text, ';', &field)) return info;
  info.driverVersion = field;
  if (!CutAt(text, ';', &field)) return info;
  info.driverVersionDate = field;
  if (!CutAt(text, ';', &field)) return info;
  // The count only bounds the list: every device still needs its '|'.
  for (int32_t left = ParseInt32(field); left > 0; --left) {
    StringView device;
    // The last device needs a closing '|' as well: "2;A|B|" as the tail gives A and B, "2;A|B"
    // only A. A count of zero or below gives no devices.
    if (!CutAt(text, '|', &device)) break;
    info.outputDevices.Push(device);
  }
  return info;
}

GenericArray<AddonEntry> ParseAddonList(StringView text) {
  GenericArray<AddonEntry> addons;
  while (!text.empty()) {
    StringView item = NextPiece(text, ';');
    // Added before its fields are read, so an empty item between two ';' still yields an entry
    // with the default texts.
    AddonEntry& entry = addons.Emplace();
    StringView* const fields[] = {&entry.name, &entry.id, &entry.version};
    for (StringView* field : fields) {
      if (item.empty()) break;
      const StringView piece = NextPiece(item, ',');
      // Empty pieces keep the default: ",7" gives the name "<missing>" and the id "7". Pieces
      // after the third are dropped.
      if (!piece.empty()) *field = piece;
    }
  }
  return addons;
}

FourStringRecord ParseLastKnownPos(StringView text) {
  FourStringRecord position;
  StringView field;
  DynStringBase* const coordinates[] = {&position.xPos, &position.yPos, &position.zPos};
  for (DynStringBase* coordinate : coordinates) {
    // A coordinate counts only when a ';' follows it. "1;2;3" fills x and y, then returns with z
    // and the world still empty.
    if (!CutAt(text, ';', &field)) return position;
    AssignView(*coordinate, field);
  }
  AssignView(position.world, text);
  return position;
}

}  // namespace tsr
