/*
 * Writes the JSON bodies for analytics and crash reports from a ReportPayload. Both writers stream
 * straight into a buffer through the same helpers, so members appear in the order of the calls,
 * and each key must be followed by exactly one value. Texts from the payload go through
 * AsValidUtf8 on their way out; the crash message first has its surrogate pairs joined. TakeText
 * then turns the finished buffer into the string that is returned.
 */
#include "crashreporter/upload/report_json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <string>
#include <string_view>

#include "system/strings/utf.h"

namespace tsr {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The game hands over texts in any encoding; the backend reads the bodies as
// UTF-8 and rejects a body with a broken sequence. `write` gets the text with its
// invalid bytes as U+FFFD; valid text, the common case, is passed without a copy.
template <typename Write>
void AsValidUtf8(std::string_view text, Write write) {
  if (IsValidUtf8(text)) {
    write(text);
    return;
  }
  // The replacement lives only until this function returns, so write must use the view at once and
  // not keep it.
  const std::string valid = Utf8Replacing(text);
  write(std::string_view(valid));
}

void WriteText(JsonWriter& writer, std::string_view text) {
  AsValidUtf8(text, [&writer](std::string_view valid) {
    // The length is passed along because a view need not end in a zero and may contain one.
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
  });
}

void WriteText(JsonWriter& writer, StringView text) {
  WriteText(writer, text.sv());
}

void WriteText(JsonWriter& writer, const DynStringBase& text) {
  WriteText(writer, text.sv());
}

void WriteKey(JsonWriter& writer, std::string_view key) {
  // Variable names come from the payload and serve as keys, so they need the same check as values.
  AsValidUtf8(key, [&writer](std::string_view valid) {
    writer.Key(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
  });
}

// For the literals in this code, which are plain ASCII and need no check.
void WriteKey(JsonWriter& writer, const char* key) {
  writer.Key(key);
}

// The backend takes 32-bit numbers: keep the low 32 bits, signed.
// A member whose value is a text.
template <typename Text>
void WriteTextMember(JsonWriter& writer, const char* key, const Text& text) {
  WriteKey(writer, key);
  WriteText(writer, text);
}

void WriteLow32(JsonWriter& writer, int64_t value) {
  // Wraps instead of clamping: 4294967295 is written as -1 and 4294967297 as 1.
  writer.Int(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// "nan" and "inf" convert to values JSON cannot hold; the writer would leave
// the key without a value.
void WriteCoordinate(JsonWriter& writer, const DynStringBase& text) {
  const double value = text.ToFloat(0.0);
  writer.Double(std::isfinite(value) ? value : 0.0);
}

// A 3-byte sequence ED A0..BF xx: one UTF-16 surrogate encoded on its own.
bool IsEncodedSurrogate(const unsigned char* bytes, uint32_t left) {
  // The length is tested first, so the bytes behind the end of the text are not read.
  return left >= 3 && bytes[0] == 0xED && (bytes[1] & 0xE0) == 0xA0 && (bytes[2] & 0xC0) == 0x80;
}

uint32_t SurrogateUnit(const unsigned char* bytes) {
  // Puts the 16-bit unit back together: ED A0 BD gives 0xD83D and ED B8 80 gives 0xDE00.
  return 0xD000u | ((bytes[1] & 0x3Fu) << 6) | (bytes[2] & 0x3Fu);
}

// The window's text arrives converted unit by unit, so a character beyond the
// Basic Multilingual Plane is two 3-byte surrogate encodings, which is not
// UTF-8. Joins each pair into its 4-byte sequence; a lone surrogate becomes
// U+FFFD. Every other byte passes unchanged.
std::string JoinSurrogatePairs(StringView text) {
  std::string out;
  // Enough for any input, as the output never grows: a pair shrinks from 6 bytes to 4, a lone
  // surrogate stays at 3, and other bytes are copied one by one.
  out.reserve(text.length);
  // An empty view may have a null pointer, on which the reinterpretation and offsets below should
  // not rest.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.text ? text.text : "");
  uint32_t i = 0;
  while (i < text.length) {
    if (!IsEncodedSurrogate(bytes + i, text.length - i)) {
      out.push_back(static_cast<char>(bytes[i++]));
      continue;
    }
    const uint32_t high = SurrogateUnit(bytes + i);
    // The subtraction cannot wrap, because the test above has found at least 3 bytes left. A pair
    // needs a high unit (below 0xDC00) followed by a low one; a low unit in first place counts as
    // lone.
    const bool paired = high < 0xDC00u && IsEncodedSurrogate(bytes + i + 3, text.length - i - 3) &&
                        SurrogateUnit(bytes + i + 3) >= 0xDC00u;
    if (!paired) {
      out.append("\xEF\xBF\xBD");
      // Skips only the lone unit. After two high units in a row, the second is looked at again and
      // may still pair with what follows.
      i += 3;
      continue;
    }
    // Each unit gives 10 bits above 0x10000: 0xD83D and 0xDE00 make 0xF400 + 0x200 + 0x10000 =
    // 0x1F600, written as F0 9F 98 80.
    const uint32_t code =
        0x10000u + ((high - 0xD800u) << 10) + (SurrogateUnit(bytes + i + 3) - 0xDC00u);
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    i += 6;
  }
  return out;
}

void WriteBackend(JsonWriter& writer, const ReportPayload& payload) {
  WriteKey(writer, "backend");
  writer.StartObject();
  WriteTextMember(writer, "roomId", payload.roomId);
  WriteTextMember(writer, "serverId", payload.serverId);
  WriteTextMember(writer, "sessionId", payload.sessionId);
  WriteTextMember(writer, "identity", payload.identity);
  WriteTextMember(writer, "environment", payload.environment);
  writer.EndObject();
}

// The renderInfo object is nested in systemInfo, hence the two EndObject calls at the end. Without
// output devices the array is still written, empty.
void WriteSystemInfo(JsonWriter& writer, const SystemInfo& info) {
  WriteKey(writer, "systemInfo");
  writer.StartObject();
  WriteTextMember(writer, "cpu", info.cpu);
  WriteKey(writer, "memory");
  WriteLow32(writer, info.memory);
  WriteTextMember(writer, "os", info.os);
  WriteKey(writer, "renderInfo");
  writer.StartObject();
  WriteTextMember(writer, "gpu", info.renderInfo.gpu);
  WriteKey(writer, "vram");
  WriteLow32(writer, info.renderInfo.vram);
  WriteTextMember(writer, "driverVersion", info.renderInfo.driverVersion);
  WriteTextMember(writer, "driverVersionDate", info.renderInfo.driverVersionDate);
  WriteKey(writer, "outputDevices");
  writer.StartArray();
  for (const StringView& device : info.renderInfo.outputDevices) WriteText(writer, device);
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
}

void WriteAddons(JsonWriter& writer, const GenericArray<AddonEntry>& addons) {
  WriteKey(writer, "addons");
  writer.StartArray();
  for (const AddonEntry& addon : addons) {
    writer.StartObject();
    WriteTextMember(writer, "id", addon.id);
    WriteTextMember(writer, "name", addon.name);
    WriteTextMember(writer, "version", addon.version);
    writer.EndObject();
  }
  writer.EndArray();
}

// Writes the variables as members of one object, named by the variable. The writer does not check
// for repeated keys, so two variables of the same name appear twice.
void WriteVariables(JsonWriter& writer, const GenericArray<ContentVariable>& variables) {
  WriteKey(writer, "variables");
  writer.StartObject();
  for (const ContentVariable& variable : variables) {
    WriteKey(writer, variable.name.sv());
    WriteText(writer, variable.value);
  }
  writer.EndObject();
}

void WriteWorldInfo(JsonWriter& writer, const ReportPayload& payload) {
  // Without any position data the worldInfo key is left out altogether; one filled field is enough
  // for all four members to be written.
  if (payload.xPos.IsEmpty() && payload.yPos.IsEmpty() && payload.zPos.IsEmpty() &&
      payload.world.IsEmpty()) {
    return;
  }
  WriteKey(writer, "worldInfo");
  writer.StartObject();
  WriteKey(writer, "xPos");
  WriteCoordinate(writer, payload.xPos);
  WriteKey(writer, "yPos");
  WriteCoordinate(writer, payload.yPos);
  WriteKey(writer, "zPos");
  WriteCoordinate(writer, payload.zPos);
  WriteTextMember(writer, "world", payload.world);
  writer.EndObject();
}

void WriteRevision(JsonWriter& writer, const char* name, int32_t version) {
  writer.StartObject();
  WriteKey(writer, "name");
  // Goes out without the UTF-8 check, so the name must be a literal like those passed below.
  writer.String(name);
  WriteKey(writer, "version");
  writer.Int(version);
  writer.EndObject();
}

// The buffer is a local of the calling writer, so its text has to be taken out before that
// returns. Call this only after the outermost EndObject, or the JSON is cut short.
DynStringBase TakeText(const rapidjson::StringBuffer& buffer) {
  return DynStringBase(StringView(buffer.GetString(), static_cast<uint32_t>(buffer.GetSize())));
}

}  // namespace

// Assigning a fresh payload also resets members added later, with no list to keep up to date.
void ReportPayload::Init() {
  *this = ReportPayload();
}

int32_t ParseModeId(StringView mode) {
  if (mode == "Client") return kModeClient;
  if (mode == "Server") return kModeServer;
  if (mode == "Forgedesk") return kModeForgedesk;
  // Any other text ends here, an empty one included, so an unknown mode does not stop a report.
  return kModeOther;
}

// Writes a smaller body than WriteCrashJson: the user, computer name, command line, message,
// content and variables are not in it, though the backend block with the identity is.
DynStringBase WriteAnalyticsJson(const ReportPayload& payload) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  WriteKey(writer, "groupId");
  writer.Int(payload.groupId);
  WriteKey(writer, "modeId");
  writer.Int(payload.modeId);
  WriteKey(writer, "build");
  writer.Int(payload.build);
  WriteTextMember(writer, "version", payload.version);
  WriteKey(writer, "platformId");
  writer.Int(1);
  WriteTextMember(writer, "reason", payload.reason);
  WriteKey(writer, "attributes");
  writer.StartObject();
  WriteBackend(writer, payload);
  WriteSystemInfo(writer, payload.systemInfo);
  writer.EndObject();
  WriteAddons(writer, payload.addons);
  writer.EndObject();
  return TakeText(buffer);
}

DynStringBase WriteCrashJson(const ReportPayload& payload) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  WriteKey(writer, "groupId");
  writer.Int(payload.groupId);
  WriteKey(writer, "build");
  writer.Int(payload.build);
  WriteKey(writer, "platformId");
  writer.Int(1);
  WriteKey(writer, "modeId");
  writer.Int(payload.modeId);
  WriteTextMember(writer, "user", payload.user);
  WriteTextMember(writer, "pc", payload.pc);
  WriteTextMember(writer, "commandLine", payload.commandLine);
  WriteTextMember(writer, "content", payload.content);
  WriteTextMember(writer, "reason", payload.reason);
  WriteKey(writer, "message");
  // The pairs must be joined before the UTF-8 check in WriteText, which would otherwise turn both
  // halves into U+FFFD and lose the character.
  WriteText(writer, JoinSurrogatePairs(payload.message));
  WriteKey(writer, "attributes");
  writer.StartObject();
  WriteBackend(writer, payload);
  WriteSystemInfo(writer, payload.systemInfo);
  // Variables, world position and branch belong to attributes, so they have to be written before
  // the EndObject that closes it; addons and revisions sit one level up.
  WriteVariables(writer, payload.variables);
  WriteWorldInfo(writer, payload);
  WriteTextMember(writer, "branch", payload.branch);
  writer.EndObject();
  WriteAddons(writer, payload.addons);
  WriteKey(writer, "revisions");
  writer.StartArray();
  WriteRevision(writer, "engine", payload.engineRevision);
  WriteRevision(writer, "gamecode", payload.gamecodeRevision);
  writer.EndArray();
  WriteTextMember(writer, "version", payload.version);
  writer.EndObject();
  return TakeText(buffer);
}

}  // namespace tsr
