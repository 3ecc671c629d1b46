/*
 * Checks the two JSON bodies written from a ReportPayload, one for analytics and one for crashes,
 * down to member order, number forms and text encoding. Tests fill a payload by hand or through
 * FullPayload, write it with WriteAnalyticsJson or WriteCrashJson, and either compare the raw text
 * or parse it back with RapidJSON. Parsing shows that the syntax is sound, while Keys exposes the
 * order and repetition of members. The last tests feed in surrogates and broken bytes and expect
 * strict UTF-8 to come out.
 */
#include "crashreporter/upload/report_json.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace tsr {
namespace {

// Makes its own copy, so a temporary body can be passed straight in, as in
// Text(WriteCrashJson(payload)).
std::string Text(const DynStringBase& text) {
  return std::string(text.sv());
}

// A parse error marks the test as failed but does not stop it; the caller then gets a null
// document, on which member lookups are not allowed.
rapidjson::Document Parse(const DynStringBase& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.Length());
  EXPECT_FALSE(document.HasParseError()) << Text(text);
  return document;
}

// RapidJSON keeps members in the order of the text and does not merge equal names, so comparing
// this list checks both order and duplicates. The value must be an object.
std::vector<std::string> Keys(const rapidjson::Value& object) {
  std::vector<std::string> keys;
  for (const auto& member : object.GetObject()) keys.emplace_back(member.name.GetString());
  return keys;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = bytes[i];
    size_t extra = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // The lead byte's high bits tell how many continuation bytes follow, and its low bits begin
      // the code point: 0xC3 is 1100 0011, so one byte follows and the code starts as 3.
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      // Reached by a continuation byte without a lead (0x80 to 0xBF) and by 0xF8 and above, which
      // start no UTF-8 sequence.
      return false;
    }
    // i + extra is the index of the sequence's last byte. A three-byte sequence at index 5 needs
    // index 7, so a text of 7 bytes is cut short.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC the code goes from 2 to 130 and then to
      // 8364, which is U+20AC.
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // The table is indexed by the number of continuation bytes and holds the smallest code that
    // needs that many. C0 80 decodes to 0, below 0x80, so it is an overlong form; ED A0 80 decodes
    // to D800, a surrogate.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Gives the fields filled here values that differ from a fresh payload's, so that a lost field
// shows. The coordinates and the world stay unset, so a test that wants worldInfo must add them.
// The views point at string literals, which live for the whole program, so returning the payload
// leaves none dangling.
ReportPayload FullPayload() {
  ReportPayload payload;
  payload.modeId = 2;
  payload.user = "HOST\\player";
  payload.pc = "HOST";
  payload.commandLine = "game -server";
  payload.reason = "ACCESS_VIOLATION";
  payload.content = "stack";
  payload.variables.Push(ContentVariable{DynStringBase("a"), StringView("1")});
  payload.variables.Push(ContentVariable{DynStringBase("a"), StringView("2")});
  payload.message = "it broke";
  payload.addons.Push(AddonEntry{"Mod", "m1", "1.2"});
  payload.identity = "ident";
  payload.roomId = "room";
  payload.serverId = "srv";
  payload.sessionId = "sess";
  payload.environment = "prod";
  payload.build = 77;
  payload.engineRevision = 5;
  payload.gamecodeRevision = -6;
  payload.version = "1.0";
  payload.branch = "main";
  payload.systemInfo.cpu = "cpu";
  payload.systemInfo.memory = 16384;
  payload.systemInfo.os = "Linux";
  payload.systemInfo.renderInfo.gpu = "gpu";
  payload.systemInfo.renderInfo.vram = 8192;
  payload.systemInfo.renderInfo.driverVersion = "1.2.3";
  payload.systemInfo.renderInfo.driverVersionDate = "2024";
  payload.systemInfo.renderInfo.outputDevices.Push("screen0");
  payload.groupId = 1;
  return payload;
}

// Only the three exact names have ids of their own. Other case, a trailing space, a prefix or an
// empty text all fall to 4.
TEST(ReportJsonTest, ModeIdTable) {
  const struct {
    const char* mode;
    int32_t id;
  } cases[] = {{"Client", 1}, {"Server", 2},  {"Forgedesk", 3}, {"", 4},
               {"client", 4}, {"Server ", 4}, {"Serv", 4},      {"<missing>", 4}};
  for (const auto& c : cases) EXPECT_EQ(c.id, ParseModeId(c.mode)) << c.mode;
}

TEST(ReportJsonTest, FreshPayloadGivesDefaultAnalyticsBody) {
  ReportPayload payload = FullPayload();
  // Starting from a filled payload makes a field that Init misses show up as a leftover value. The
  // whole text is compared below, so order and the absence of spaces count as well. Unlike the
  // zeros around them, modeId and platformId reset to 4 and 1.
  payload.Init();
  EXPECT_TRUE(payload.xPos.IsEmpty());
  EXPECT_EQ(
      R"({"groupId":0,"modeId":4,"build":0,"version":"","platformId":1,"reason":"",)"
      R"("attributes":{"backend":{"roomId":"","serverId":"","sessionId":"","identity":"",)"
      R"("environment":""},"systemInfo":{"cpu":"","memory":0,"os":"","renderInfo":{"gpu":"",)"
      R"("vram":0,"driverVersion":"","driverVersionDate":"","outputDevices":[]}}},"addons":[]})",
      Text(WriteAnalyticsJson(payload)));
}

TEST(ReportJsonTest, AnalyticsBodyMembersInOrder) {
  rapidjson::Document body = Parse(WriteAnalyticsJson(FullPayload()));
  EXPECT_EQ((std::vector<std::string>{"groupId", "modeId", "build", "version", "platformId",
                                      "reason", "attributes", "addons"}),
            Keys(body));
  EXPECT_EQ((std::vector<std::string>{"backend", "systemInfo"}), Keys(body["attributes"]));
  EXPECT_EQ(
      (std::vector<std::string>{"roomId", "serverId", "sessionId", "identity", "environment"}),
      Keys(body["attributes"]["backend"]));
  EXPECT_STREQ("ident", body["attributes"]["backend"]["identity"].GetString());
  EXPECT_EQ(16384, body["attributes"]["systemInfo"]["memory"].GetInt());
  // The entry was filled in the order name, id, version but is written with the id first, so the
  // value check below guards against the two being swapped.
  EXPECT_EQ((std::vector<std::string>{"id", "name", "version"}), Keys(body["addons"][0]));
  EXPECT_STREQ("m1", body["addons"][0]["id"].GetString());
}

TEST(ReportJsonTest, CrashBodyMembersInOrder) {
  ReportPayload payload = FullPayload();
  // Coordinates are texts in the payload and numbers in the body. Setting one of them is enough
  // for all three to be written, as the yPos and zPos keys below show.
  payload.xPos = "1.5";
  payload.world = "map";
  rapidjson::Document body = Parse(WriteCrashJson(payload));
  EXPECT_EQ((std::vector<std::string>{"groupId", "build", "platformId", "modeId", "user", "pc",
                                      "commandLine", "content", "reason", "message", "attributes",
                                      "addons", "revisions", "version"}),
            Keys(body));
  const rapidjson::Value& attributes = body["attributes"];
  EXPECT_EQ((std::vector<std::string>{"backend", "systemInfo", "variables", "worldInfo", "branch"}),
            Keys(attributes));
  EXPECT_EQ((std::vector<std::string>{"cpu", "memory", "os", "renderInfo"}),
            Keys(attributes["systemInfo"]));
  EXPECT_EQ((std::vector<std::string>{"gpu", "vram", "driverVersion", "driverVersionDate",
                                      "outputDevices"}),
            Keys(attributes["systemInfo"]["renderInfo"]));
  EXPECT_STREQ("screen0", attributes["systemInfo"]["renderInfo"]["outputDevices"][0].GetString());
  // Duplicate variable names stay two members.
  EXPECT_EQ((std::vector<std::string>{"a", "a"}), Keys(attributes["variables"]));
  EXPECT_EQ((std::vector<std::string>{"xPos", "yPos", "zPos", "world"}),
            Keys(attributes["worldInfo"]));
  EXPECT_DOUBLE_EQ(1.5, attributes["worldInfo"]["xPos"].GetDouble());
  EXPECT_STREQ("HOST\\player", body["user"].GetString());
  EXPECT_STREQ("it broke", body["message"].GetString());
  EXPECT_STREQ("main", attributes["branch"].GetString());
  const std::string text = Text(WriteCrashJson(payload));
  // The two revision fields turn into an array of name and version pairs. The closing brace at the
  // end of the searched text shows that the version is the body's last member.
  EXPECT_NE(std::string::npos, text.find(R"("revisions":[{"name":"engine","version":5},)"
                                         R"({"name":"gamecode","version":-6}],"version":"1.0"})"));
}

TEST(ReportJsonTest, CrashBodyOfFreshPayload) {
  // Used without a call to Init, so the member defaults themselves must give a complete body.
  // Empty variables stay as {}, while worldInfo is left out altogether.
  ReportPayload payload;
  const std::string text = Text(WriteCrashJson(payload));
  EXPECT_NE(std::string::npos, text.find(R"("content":"","reason":"","message":"",)"));
  EXPECT_NE(std::string::npos, text.find(R"("variables":{},"branch":"")"));
  EXPECT_EQ(std::string::npos, text.find("worldInfo"));
  EXPECT_NE(std::string::npos, text.find(R"("revisions":[{"name":"engine","version":0},)"
                                         R"({"name":"gamecode","version":0}])"));
}

// worldInfo appears once one of the four texts is filled, be it the world alone or xPos alone. A
// coordinate that is empty or not a number is written as 0.0, and 1e999, too large for a double,
// is treated the same way.
TEST(ReportJsonTest, WorldInfoCoordinates) {
  const struct {
    const char* x;
    const char* y;
    const char* z;
    const char* world;
    const char* expected;  // null: no worldInfo member
  } cases[] = {
      {"", "", "", "", nullptr},
      {"", "", "", "map", R"("worldInfo":{"xPos":0.0,"yPos":0.0,"zPos":0.0,"world":"map"})"},
      {"1.25", "-3", "abc", "", R"("worldInfo":{"xPos":1.25,"yPos":-3.0,"zPos":0.0,"world":""})"},
      // No JSON form for these: 0.0 rather than a key without a value.
      {"nan", "inf", "-inf", "w", R"("worldInfo":{"xPos":0.0,"yPos":0.0,"zPos":0.0,"world":"w"})"},
      {"1e999", "", "", "", R"("worldInfo":{"xPos":0.0,"yPos":0.0,"zPos":0.0,"world":""})"},
  };
  for (const auto& c : cases) {
    ReportPayload payload;
    payload.xPos = c.x;
    payload.yPos = c.y;
    payload.zPos = c.z;
    payload.world = c.world;
    const DynStringBase body = WriteCrashJson(payload);
    // Called for its own check: the body must parse in every case, including the one without
    // worldInfo.
    Parse(body);
    if (c.expected == nullptr) {
      EXPECT_EQ(std::string::npos, Text(body).find("worldInfo")) << c.world;
    } else {
      EXPECT_NE(std::string::npos, Text(body).find(c.expected)) << Text(body);
    }
  }
}

TEST(ReportJsonTest, EscapesAndNumbers) {
  ReportPayload payload;
  // The literal is split because a hex escape takes every hex digit that follows, and "d" is one.
  // The pieces hold 8 and 2 bytes, which makes the length 10.
  payload.reason = StringView(
      "q\"b\\t\tc\x01"
      "d\x7f",
      10);
  payload.systemInfo.memory = -5;
  payload.systemInfo.renderInfo.vram = 0x100000007;  // low 32 bits only
  const std::string text = Text(WriteAnalyticsJson(payload));
  // 0x01 needs an escape because JSON forbids raw characters below 0x20. 0x7F lies above that
  // range and is written as it is.
  EXPECT_NE(std::string::npos, text.find(R"("reason":"q\"b\\t\tc\u0001d)"
                                         "\x7f\""));
  EXPECT_NE(std::string::npos, text.find(R"("memory":-5)"));
  EXPECT_NE(std::string::npos, text.find(R"("vram":7)"));
  // The explicit length carries the NUL into the body: a, NUL, b and 0x1F are four bytes.
  payload.reason = StringView("a\0b\x1f", 4);
  EXPECT_NE(std::string::npos, Text(WriteAnalyticsJson(payload)).find(R"("a\u0000b\u001F")"));
}

// A high unit followed by a low one joins into one code point: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. A low unit followed by a high one is no pair, so each becomes U+FFFD. The
// last row ends in U+D7FF, which shares the lead byte ED with the surrogates but must pass.
TEST(ReportJsonTest, MessageSurrogatesBecomeValidUtf8) {
  const struct {
    const char* message;
    const char* expected;
  } cases[] = {
      // U+1F600 as two per-unit sequences (D83D DE00) becomes one 4-byte sequence.
      {"hi \xED\xA0\xBD\xED\xB8\x80!", "hi \xF0\x9F\x98\x80!"},
      // U+10FFFF (DBFF DFFF), the last code point.
      {"\xED\xAF\xBF\xED\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // Lone surrogates cannot be paired.
      {"a\xED\xA0\xBDz", "a\xEF\xBF\xBDz"},
      {"\xED\xB8\x80\xED\xA0\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Ordinary UTF-8 passes unchanged.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\x9F\xBF",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\x9F\xBF"},
  };
  for (const auto& c : cases) {
    ReportPayload payload;
    payload.message = c.message;
    rapidjson::Document body = Parse(WriteCrashJson(payload));
    const std::string message(body["message"].GetString(), body["message"].GetStringLength());
    EXPECT_EQ(c.expected, message);
    EXPECT_TRUE(IsValidUtf8(Text(WriteCrashJson(payload))));
  }
}

// Texts arrive in any encoding; the backend reads the bodies as UTF-8. Every text
// that reaches a body, keys included, is written with U+FFFD for its invalid bytes.
TEST(ReportJsonTest, InvalidUtf8InEveryTextGivesStrictUtf8Bodies) {
  // E9, FF and C3 become one U+FFFD each, since none is followed by a continuation byte. ED A0 80
  // gives three, because a surrogate is not a valid start of any sequence, and the truncated F0 9F
  // gives one. That makes three before the last four in `shown`.
  const StringView bad = "x\xE9\xFF\xC3(\xED\xA0\x80\xF0\x9F";
  const std::string shown =
      "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
  ReportPayload payload;
  // These members are plain views and can share one loop. The owning texts and the lists are
  // filled separately below.
  for (StringView* text :
       {&payload.user, &payload.pc, &payload.commandLine, &payload.reason, &payload.message,
        &payload.identity, &payload.roomId, &payload.serverId, &payload.sessionId,
        &payload.environment, &payload.version, &payload.branch, &payload.systemInfo.cpu,
        &payload.systemInfo.os, &payload.systemInfo.renderInfo.gpu,
        &payload.systemInfo.renderInfo.driverVersion,
        &payload.systemInfo.renderInfo.driverVersionDate}) {
    *text = bad;
  }
  payload.content = DynStringBase(bad);
  payload.world = DynStringBase(bad);
  payload.variables.Push(ContentVariable{DynStringBase(bad), bad});
  payload.addons.Push(AddonEntry{bad, bad, bad});
  payload.systemInfo.renderInfo.outputDevices.Push(bad);

  for (const DynStringBase& text : {WriteAnalyticsJson(payload), WriteCrashJson(payload)}) {
    rapidjson::Document body;
    // RapidJSON does not check the encoding inside strings unless this flag is set, so without it
    // broken bytes would parse without an error.
    body.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.Length());
    ASSERT_FALSE(body.HasParseError()) << Text(text);
    EXPECT_EQ(std::string(body["reason"].GetString()), shown);
    EXPECT_EQ(std::string(body["addons"][0]["name"].GetString()), shown);
    EXPECT_EQ(
        std::string(body["attributes"]["systemInfo"]["renderInfo"]["outputDevices"][0].GetString()),
        shown);
  }
  rapidjson::Document crash = Parse(WriteCrashJson(payload));
  EXPECT_EQ(std::string(crash["commandLine"].GetString()), shown);
  // The message's 3-byte surrogate encoding is one unpaired unit: one U+FFFD.
  EXPECT_EQ(std::string(crash["message"].GetString()), shown.substr(0, shown.size() - 2 * 3));
  // Looking the variable up by the mended text shows that the key was cleaned as well as the
  // value.
  EXPECT_EQ(std::string(crash["attributes"]["variables"][shown.c_str()].GetString()), shown);
}

}  // namespace
}  // namespace tsr
