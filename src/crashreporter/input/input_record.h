#pragma once
// The crash reporter's input record: what the crashed program told us about
// its event, parsed from the key:value lines of the input text.
//
// Every text of the record is a view into the input text (or a static text),
// so the input text must outlive the record and each copy of it.

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

enum class ReportErrorType : int32_t {
  NONE = 0,  // absent or not one of the known texts
  CRASH = 1,
  VME = 2,  // script virtual-machine exception
  ASSERT = 3,
  SCRIPT_LEAK = 4,
};

struct ContentVariable {
  DynStringBase name;
  StringView value;  // into the error text
};

// The text sent as the crash report's content, chosen by the flow from the
// error text and the script call stack.
struct CrashContent {
  DynStringBase content;
  GenericArray<ContentVariable> variables;
  bool noTextLines = true;
};

struct RenderInfo {
  StringView gpu;
  int64_t vram = 0;  // megabytes
  StringView driverVersion;
  StringView driverVersionDate;
  GenericArray<StringView> outputDevices;
};

struct SystemInfo {
  StringView cpu;
  int64_t memory = 0;  // megabytes
  StringView os;
  RenderInfo renderInfo;
};

struct AddonEntry {
  StringView name = "<missing>";
  StringView id;
  StringView version;
};

struct VersionInfo {
  int32_t build = 0;
  int32_t engineRevision = 0;
  int32_t gamecodeRevision = 0;
  StringView versionText;
  StringView branch;
};

// The player's last known position, made on demand from `lastKnownPos`.
struct FourStringRecord {
  DynStringBase xPos;
  DynStringBase yPos;
  DynStringBase zPos;
  DynStringBase world;
};

// Copies share the viewed texts and copy the arrays (engine strings inside
// them are shared by reference count).
struct ReportInputRecord {
  StringView backendUrl;
  StringView backendToken;
  StringView mode = "<missing>";
  StringView commandLine = "<missing>";
  StringView exceptionType;
  StringView lastKnownPos;
  StringView errorText;
  CrashContent crashContent;
  StringView profilePath;
  StringView logsPath;
  StringView miniDumpPath;
  StringView dumpFileName;
  StringView engineSettingsPath;
  StringView gameSettingsPath;
  GenericArray<StringView> attachedFiles;
  GenericArray<DynStringBase> addedFileNames;  // texts behind the AMD search's attached views
  StringView clientIdentity;
  StringView serverRoomId;
  StringView serverId;
  StringView sessionId;
  StringView backendEnv;
  int32_t build = 0;
  int32_t engineRevision = 0;
  int32_t gamecodeRevision = 0;
  StringView versionText;
  StringView branch;
  SystemInfo systemInfo;
  GenericArray<AddonEntry> addons;
  ReportErrorType errorType = ReportErrorType::NONE;
  StringView errorTypeText = "UNKNOWN";
  bool noDialog = false;
  bool disabled = false;
  uint32_t seqNum = 0;
};

// What the line parse leaves beside the record: the two "amd-paths" folders.
struct InputParseState {
  bool has_amd_paths = false;  // the last "amd-paths" line held exactly two folders
  StringView amd_source_folder;
  StringView amd_target_folder;
};

// Fills a fresh record from the lines of `text`; the AMD search is not run.
ReportInputRecord ParseInputLines(StringView text, InputParseState* state);

// The whole parse: the lines, then the AMD GPU crash file search when
// "amd-paths" named a target folder.
ReportInputRecord ParseInputRecord(StringView text);

// The pieces between ';'. A ';' at the very end adds no empty piece; a leading
// ';' and ";;" do. An empty text gives none.
GenericArray<StringView> SplitList(StringView text);

// versionText.build;engineRevision;gamecodeRevision;branch;
VersionInfo ParseVersionInfo(StringView text);

// cpu;memory;os (the render information stays at its defaults).
SystemInfo ParseSystemInfo(StringView text);

// gpu;vram;driverVersion;driverVersionDate;count;device|device|...
RenderInfo ParseRenderInfo(StringView text);

// name,id,version;name,id,version;...
GenericArray<AddonEntry> ParseAddonList(StringView text);

// x;y;z;world
FourStringRecord ParseLastKnownPos(StringView text);

}  // namespace tsr
