/*
 * Checks the upload path from the bytes of a multipart body up to a whole crash report with its
 * retries, result line and history entry. Most sending tests put FakeTransport in place of the
 * HTTP request and the sleep, so a script of answers drives the retry loop without network or
 * delay. SendCrashReportTest adds a complete record and a scratch folder, and LoopbackUploadTest
 * builds on it with the real client and a local server that records what arrived. The upload hooks
 * and the fake's script are static state, so only one fake may be active at a time.
 */
#include "crashreporter/upload/report_upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crashreporter/reporter_log_capture.h"
#include "support/files/temp_dir.h"
#include "support/network/loopback_backend.h"
#include "system/threads/thread_manager.h"

namespace tsr {
namespace {

using test::ReporterLogCapture;
using test::TempDir;

// The order of the characters matters: boundaries are prefixes of this text, and the tests work
// out the expected ones with substr. No character occurs twice, and the text is longer than the 70
// characters a boundary may have.
constexpr char kAlphabet[] =
    "eCr`~!@#$%^&*()-_=+\\|[{]};:'\",<.>/?BoUnD1234567890abcdfghijklmpqstuvwxyz"
    "AEFGHIJKLMOPQRSTVWXYZ";

// Record fields set through this view point into `text`, which is why the fixtures keep the folder
// and the base URL as members.
StringView View(const std::string& text) {
  return StringView(text.data(), static_cast<uint32_t>(text.size()));
}

std::string UploadText(const DynStringBase& text) {
  return std::string(text.sv());
}

MultipartPart Part(uint32_t kind, const char* name, const std::string& bytes,
                   const char* fileName = "", const char* contentType = "") {
  MultipartPart part;
  part.kind = kind;
  part.name = name;
  part.data = {bytes.data(), bytes.size()};
  part.fileName = fileName;
  part.contentType = contentType;
  return part;
}
// A part only views its bytes: a temporary would leave it dangling.
MultipartPart Part(uint32_t kind, const char* name, std::string&& bytes, const char* fileName = "",
                   const char* contentType = "") = delete;

// One scripted answer of the fake transport.
struct FakeAnswer {
  int32_t status = 200;
  // With any other value the fake hands over a null body of size 0, whatever `body` holds.
  int32_t error = kHttpOk;
  std::string body;
};

// Owns copies of everything, since the pointers in a request belong to the caller and need not
// stay valid after the call.
struct SentRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int32_t flags = 0;
  int32_t method = -1;
};

// Stands in for the HTTP client and the 429 wait: answers from a script and
// records what was sent. The last answer repeats.
class FakeTransport {
 public:
  // The hooks are plain functions without an object, so the script and the recordings are static,
  // and the constructor clears what an earlier fake left. `answers` must hold at least one entry,
  // because Request always picks one.
  explicit FakeTransport(std::vector<FakeAnswer> answers) {
    answers_ = std::move(answers);
    sent_.clear();
    sleeps_.clear();
    // Installed last, once the script is in place. The returned hooks are the ones replaced; the
    // destructor puts them back, so fakes must end in the reverse order of their start.
    previous_ = SetUploadHooks({&FakeTransport::Request, &FakeTransport::Sleep});
  }
  ~FakeTransport() { SetUploadHooks(previous_); }
  // A copy would restore the old hooks at its own end, while the original still expects to be in
  // place.
  FakeTransport(const FakeTransport&) = delete;
  FakeTransport& operator=(const FakeTransport&) = delete;

  const std::vector<SentRequest>& sent() const { return sent_; }
  const std::vector<uint32_t>& sleeps() const { return sleeps_; }

 private:
  static void Request(HttpRequest& request) {
    SentRequest sent;
    sent.url = request.url;
    for (uint64_t i = 0; i < request.headerCount; ++i) {
      sent.headers.emplace_back(request.headers[i].name, request.headers[i].value);
    }
    // The body comes either as a list of pieces or as one buffer. Both are recorded as one text,
    // so tests can compare bodies without knowing which way was used.
    if (request.bodyPieces != nullptr) {
      for (uint64_t i = 0; i < request.bodyPieceCount; ++i) {
        sent.body.append(static_cast<const char*>(request.bodyPieces[i].data),
                         request.bodyPieces[i].size);
      }
    } else {
      sent.body.assign(static_cast<const char*>(request.body), request.bodySize);
    }
    sent.flags = request.flags;
    sent.method = request.method;
    // Recorded before the answer is picked, so the size of the list is the number of this attempt.
    sent_.push_back(std::move(sent));

    // With two answers, the first request takes index 0 and the second index 1; the third gets
    // min(3, 2) - 1 = 1 again.
    const FakeAnswer& answer = answers_[std::min(sent_.size(), answers_.size()) - 1];
    std::string body = answer.body;  // the client's buffer: writable, NUL after the data
    HttpResponse response{};
    response.status = answer.status;
    response.body = answer.error == kHttpOk ? body.data() : nullptr;
    response.bodySize = answer.error == kHttpOk ? body.size() : 0;
    response.error = answer.error;
    // The callback runs before this function returns, as for a blocking request. The body is a
    // local string, so a receiver has to take what it needs from it during the call.
    request.callback(request.userData, &response, answer.error);
  }

  // Only notes the wait, so the 15000 ms pauses cost the tests no time.
  static void Sleep(uint32_t milliseconds) { sleeps_.push_back(milliseconds); }

  static inline std::vector<FakeAnswer> answers_;
  static inline std::vector<SentRequest> sent_;
  static inline std::vector<uint32_t> sleeps_;
  UploadHooks previous_;
};

// Joins the pieces in list order, which is the order they go out in, so the result is the body as
// it would be on the wire.
std::string Joined(const MultipartBody& body) {
  std::string text;
  for (const HttpBodyPiece& piece : body.pieces) {
    text.append(static_cast<const char*>(piece.data), piece.size);
  }
  return text;
}

std::vector<std::string> LastLines(const std::vector<std::string>& lines, size_t count) {
  // Gives all lines when there are fewer than `count`; without the min the start would lie before
  // the vector.
  return std::vector<std::string>(lines.end() - std::min(count, lines.size()), lines.end());
}

// Each part opens with "--" and the boundary, and a CRLF follows its data. The final boundary is
// closed by a second "--" with no line break after it.
TEST(MultipartTest, BodyFramingIsByteExact) {
  const std::string json = R"({"a":1})";
  // The explicit length keeps the two NULs at the end, which show that part data is handled by
  // size and not as C strings.
  const std::string zip = std::string("PK\x05\x06\0\0", 6);
  const std::string plain = "v";
  GenericArray<MultipartPart> parts;
  parts.Push(Part(kMultipartJson, "dto", json));
  parts.Push(Part(kMultipartFile, "dmp", zip, "crash-minidump.zip", "application/zip"));
  // A part of this kind, without file name or content type, gets only its name and no Content-Type
  // line.
  parts.Push(Part(7, "note", plain));

  const DynStringBase boundary = MakeMultipartBoundary(parts);
  // None of the parts holds the first six characters of the alphabet, so the shortest prefix in
  // use is enough.
  EXPECT_EQ("eCr`~!", UploadText(boundary));
  MultipartBody body;
  BuildMultipartBody(parts, boundary.view(), &body);
  const std::string expected =
      "--eCr`~!\r\n"
      "Content-Disposition: form-data; name=\"dto\"\r\n"
      "Content-Type: application/json\r\n"
      "\r\n"
      "{\"a\":1}\r\n"
      "--eCr`~!\r\n"
      "Content-Disposition: form-data; name=\"dmp\"; filename=\"crash-minidump.zip\"\r\n"
      "Content-Type: application/zip\r\n"
      "\r\n" +
      zip +
      "\r\n"
      "--eCr`~!\r\n"
      "Content-Disposition: form-data; name=\"note\"\r\n"
      "\r\n"
      "v\r\n"
      "--eCr`~!--";
  EXPECT_EQ(expected, Joined(body));
  EXPECT_EQ(expected.size(), body.Size());
  // The parts' bytes are sent from where they lie, not from a copy.
  for (const std::string* bytes : {&json, &zip, &plain}) {
    EXPECT_EQ(1, std::count_if(body.pieces.begin(), body.pieces.end(),
                               [bytes](const HttpBodyPiece& piece) {
                                 return piece.data == bytes->data() && piece.size == bytes->size();
                               }));
  }
}

// Without parts only the closing boundary is left. An empty part still gets its headers, the blank
// line and the line break after its data, which makes three CRLFs in a row before "--B--".
TEST(MultipartTest, EmptyPartsAndNoParts) {
  const std::string empty;
  GenericArray<MultipartPart> parts;
  MultipartBody none;
  BuildMultipartBody(parts, "B", &none);
  EXPECT_EQ("--B--", Joined(none));
  parts.Push(Part(kMultipartJson, "dto", empty));
  MultipartBody one;
  BuildMultipartBody(parts, "B", &one);
  EXPECT_EQ(
      "--B\r\nContent-Disposition: form-data; name=\"dto\"\r\nContent-Type: "
      "application/json\r\n\r\n\r\n--B--",
      Joined(one));
}

TEST(MultipartTest, BoundaryIsShortestPrefixAbsentFromParts) {
  const std::string alphabet = kAlphabet;
  const std::string json = "{}";  // parts only view their bytes
  for (size_t present : {0, 5, 6, 7, 20, 69}) {
    // The part holds the prefix of `present` characters, cut into the middle of other bytes.
    const std::string bytes = "xx" + alphabet.substr(0, present) + "yy";
    GenericArray<MultipartPart> parts;
    parts.Push(Part(kMultipartJson, "dto", json));
    parts.Push(Part(kMultipartFile, "log", bytes, "l.zip", "application/zip"));
    // A boundary has at least six characters: 0 and 5 present both give 6. With 20 present, the
    // prefix of 21 is the first that does not occur; 69 gives 70, the longest one allowed.
    EXPECT_EQ(alphabet.substr(0, std::max<size_t>(6, present + 1)),
              UploadText(MakeMultipartBoundary(parts)))
        << present;
  }
}

// A part that holds the full prefix of 70 characters leaves no usable prefix, so the boundary is
// drawn at random. Its text cannot be predicted; length, absence from the part and the characters
// used are checked instead.
TEST(MultipartTest, BoundaryPastSeventyCharactersIsRandomFromAlphabet) {
  const std::string alphabet = kAlphabet;
  const std::string bytes = alphabet.substr(0, 70);
  GenericArray<MultipartPart> parts;
  parts.Push(Part(kMultipartFile, "log", bytes, "l.zip", "application/zip"));
  const std::string boundary = UploadText(MakeMultipartBoundary(parts));
  ASSERT_EQ(70u, boundary.size());
  EXPECT_EQ(std::string::npos, bytes.find(boundary));
  for (char c : boundary) EXPECT_NE(std::string::npos, alphabet.find(c)) << c;
}

// The first six characters can stand in a header parameter as they are, while the seventh, "@",
// forces quotes. Inside quotes a backslash and a double quote each get a backslash in front: the
// prefix of 20 ends in one backslash, written as two, and the prefix of 29 ends in an escaped
// quote.
TEST(MultipartTest, ContentTypeQuotesBoundaryWhenNeeded) {
  const struct {
    size_t prefix;
    const char* expected;
  } cases[] = {
      {6, "multipart/form-data; boundary=eCr`~!"},
      {7, "multipart/form-data; boundary=\"eCr`~!@\""},
      {20, "multipart/form-data; boundary=\"eCr`~!@#$%^&*()-_=+\\\\\""},
      {29, "multipart/form-data; boundary=\"eCr`~!@#$%^&*()-_=+\\\\|[{]};:'\\\"\""},
  };
  const std::string alphabet = kAlphabet;
  for (const auto& c : cases) {
    const std::string boundary = alphabet.substr(0, c.prefix);
    EXPECT_EQ(c.expected, UploadText(MakeMultipartContentType(View(boundary)))) << c.prefix;
  }
  EXPECT_EQ("multipart/form-data; boundary=abc-_.XYZ19",
            UploadText(MakeMultipartContentType("abc-_.XYZ19")));
}

// A 200 and a 413 end the loop at once, while other outcomes are repeated until the limit is used
// up. Only a 429 waits, 15000 ms before the next attempt, so three attempts have two waits.
TEST(SendWithRetriesTest, RetryPolicy) {
  const FakeAnswer ok{200, kHttpOk, R"({"guid":"g"})"};
  const FakeAnswer failed{500, kHttpOk, ""};
  const FakeAnswer too_large{413, kHttpOk, ""};
  const FakeAnswer busy{429, kHttpOk, ""};
  // A timeout is named in the log, whereas the failed send below shows up only as its status 0.
  const FakeAnswer timeout{0, kHttpTimeout, ""};
  const FakeAnswer unreachable{0, kHttpSend, ""};
  const struct Case {
    const char* name;
    std::vector<FakeAnswer> answers;
    int32_t limit;
    size_t requests;
    std::vector<uint32_t> sleeps;
    int32_t status;
    // Compared with the end of the log. The number in brackets counts the failed attempts so far,
    // and the line is written even after the last one: five timeouts end in [5/5], and a limit of
    // 0, which still sends once, ends in [1/0].
    std::vector<std::string> last_lines;
  } cases[] = {
      {"200 first", {ok}, 5, 1, {}, 200, {"Sending Request..."}},
      {"200 third",
       {failed, failed, ok},
       5,
       3,
       {},
       200,
       {"Error: Request failed: 500", "Repeating Request... [2/5]"}},
      {"413 stops", {too_large, ok}, 5, 1, {}, 413, {"Error: Request failed: 413"}},
      {"429 waits",
       {busy, ok},
       5,
       2,
       {15000},
       200,
       {"Error: Request failed: 429", "Repeating Request... [1/5]"}},
      {"five timeouts",
       {timeout},
       5,
       5,
       {},
       0,
       {"Error: Request failed: TIMEOUT", "Repeating Request... [5/5]"}},
      {"429 to the end",
       {busy},
       3,
       3,
       {15000, 15000},  // nothing waits after the last attempt
       429,
       {"Error: Request failed: 429", "Repeating Request... [3/3]"}},
      {"limit 0 still sends",
       {unreachable},
       0,
       1,
       {},
       0,
       {"Error: Request failed: 0", "Repeating Request... [1/0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReporterLogCapture log;
    FakeTransport transport(c.answers);
    const HttpHeader headers[] = {{"Token", "t"}};
    HttpResult result =
        SendWithRetries("https://h/api", headers, 1, DynStringBase("body"), c.limit);
    EXPECT_EQ(c.requests, transport.sent().size());
    EXPECT_EQ(c.sleeps, transport.sleeps());
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(c.last_lines, LastLines(log.Messages(), c.last_lines.size()));
    // Every attempt must carry the same request, so a body used up or changed by the first one
    // would show here.
    for (const SentRequest& sent : transport.sent()) {
      EXPECT_EQ("https://h/api", sent.url);
      EXPECT_EQ("body", sent.body);
      EXPECT_EQ(kHttpBlocking, sent.flags);
      EXPECT_EQ(kHttpPost, sent.method);
    }
  }
}

// The 500 carries a body that parses, and then the second attempt gets no answer at all. The
// result must describe the second one alone: status 0 and a null answer, with nothing left of
// "stale". A null header list goes with a count of 0.
TEST(SendWithRetriesTest, AnswerBelongsToLastAttemptOnly) {
  ReporterLogCapture log;
  FakeTransport transport({{500, kHttpOk, R"({"guid":"stale"})"}, {0, kHttpRecv, ""}});
  HttpResult result = SendWithRetries("https://h/", nullptr, 0, DynStringBase(), 2);
  EXPECT_EQ(kHttpRecv, result.error);
  EXPECT_EQ(0, result.status);
  EXPECT_TRUE(result.answer.IsNull());
}

// A request the client would refuse is not sent five times over: the log says
// why, naming the header but never showing the token.
TEST(SendWithRetriesTest, RefusedRequestsAreNotSentAndSayWhy) {
  // 6 + 4100 characters go past the header length the client accepts. The token starts like the
  // others, so the search at the end of the test covers it too.
  const std::string long_token = "S3CR3T" + std::string(4100, 'x');
  const struct {
    const char* name;
    std::string url;
    std::string token;
    std::string line;
  } cases[] = {
      {"CR in the token", "https://h/api", "S3C\rR3T",
       "Error: Request not sent: the Token header holds a line break"},
      {"LF in the token", "https://h/api", "S3C\nX-Forged: 1",
       "Error: Request not sent: the Token header holds a line break"},
      {"CR in the URL", "https://h/a\rpi", "S3CR3T",
       "Error: Request not sent: the backend URL holds a control character"},
      {"over-long token", "https://h/api", long_token,
       "Error: Request not sent: the Token header is longer than the client allows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReporterLogCapture log;
    // Scripts a success, so a request that got through despite the check would be recorded and
    // answered instead of refused.
    FakeTransport transport({{200, kHttpOk, ""}});
    const HttpHeader headers[] = {{"Content-Type", "application/json"}, {"Token", c.token.c_str()}};
    HttpResult result = SendWithRetries(c.url.c_str(), headers, 2, DynStringBase("body"), 5);
    EXPECT_TRUE(transport.sent().empty());
    EXPECT_EQ(kHttpBadRequest, result.error);
    EXPECT_EQ(0, result.status);
    const std::vector<std::string> lines = log.Messages();
    // Nothing follows the reason: a refusal does not enter the retry loop, so there is no
    // "Repeating Request..." line in spite of the limit of 5.
    EXPECT_EQ((std::vector<std::string>{"Sending Request...", c.line}), lines);
    // All the tokens begin with these three characters, so a token cut off at its line break would
    // be found as well.
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("S3C")) << line;
  }
}

// A 200 whose answer is over the client's limits is a delivered request; any
// other failure stays a failure and is retried.
TEST(StoreHttpResultTest, UnreadableAnswerToDeliveredRequestCountsAsDelivered) {
  const struct {
    int32_t answered;
    int32_t error;
    int32_t status;
    const char* warning;
  } cases[] = {
      {200, kHttpResponseBodySize, 200,
       "Warning: Request delivered, but its answer could not be read: RESPONSE_BODY_SIZE"},
      {200, kHttpResponseHeadersSize, 200,
       "Warning: Request delivered, but its answer could not be read: RESPONSE_HEADERS_SIZE"},
      {200, kHttpResponseHeadersCount, 200,
       "Warning: Request delivered, but its answer could not be read: RESPONSE_HEADERS_COUNT"},
      {500, kHttpResponseBodySize, 0, nullptr},
      {200, kHttpTimeout, 0, nullptr},  // a stalled answer is retried
      {0, kHttpRecv, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ReporterLogCapture log;
    HttpResultSlot slot;
    HttpResponse response{};
    response.error = c.error;
    // The server's own status travels apart from `status`, which this test never sets. That is how
    // the callback can tell that the request arrived although its answer failed.
    response.answeredStatus = c.answered;
    HttpResultCallback(&slot, &response, c.error);
    EXPECT_EQ(c.status, slot.result.status);
    // The error stays in the result even when the status becomes 200, so a caller must judge
    // delivery by the status.
    EXPECT_EQ(c.error, slot.result.error);
    EXPECT_TRUE(slot.result.answer.IsNull());
    const std::vector<std::string> lines = log.Messages();
    if (c.warning != nullptr) {
      EXPECT_EQ(std::vector<std::string>{c.warning}, lines);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(StoreHttpResultTest, ParsesBodies) {
  // Half a million nested arrays: a parser that calls itself once per level could run out of stack
  // here, while the answer is expected to parse.
  const std::string deep = std::string(500000, '[') + std::string(500000, ']');
  const struct {
    const char* name;
    std::string body;
    bool is_null;
  } cases[] = {
      {"deeply nested", deep, false},
      {"byte-order mark", "\xEF\xBB\xBF{\"guid\":\"x\"}", false},
      {"not JSON", "<html>", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResultSlot slot;
    // The callback is given a writable buffer, as it would be by the client, so the constant text
    // of the case is copied first.
    std::string body = c.body;
    HttpResponse response{};
    response.status = 200;
    response.body = body.data();
    response.bodySize = body.size();
    HttpResultCallback(&slot, &response, kHttpOk);
    EXPECT_TRUE(slot.done);
    // A body that is empty or not JSON does not turn a 200 into a failure; only the answer stays
    // null.
    EXPECT_EQ(200, slot.result.status);
    EXPECT_EQ(c.is_null, slot.result.answer.IsNull());
  }
}

// The GUID is added only when the answer is an object whose "guid" is a string of 1 to 64
// characters without spaces, control characters or non-ASCII letters: 64 times "f" is shown, 65 is
// not. Otherwise the line ends in "SUCCESS " with its trailing space. A status of 500 gives the
// failure text even when a good GUID is present.
TEST(ReportResultLineTest, Texts) {
  const struct {
    int32_t status;
    std::string answer;
    std::string line;
  } cases[] = {
      {200, R"({"guid":"abc-1"})", "Report Result: - SUCCESS - Crash GUID: abc-1"},
      {200, R"({"id":"abc-1"})", "Report Result: - SUCCESS "},
      {200, R"({"guid":7})", "Report Result: - SUCCESS "},
      {200, R"(["guid"])", "Report Result: - SUCCESS "},
      {200, R"({"guid":"{5E55A0C1-0000-4000-8000-00000000002a}"})",
       "Report Result: - SUCCESS - Crash GUID: {5E55A0C1-0000-4000-8000-00000000002a}"},
      {200, R"({"guid":")" + std::string(64, 'f') + R"("})",
       "Report Result: - SUCCESS - Crash GUID: " + std::string(64, 'f')},
      // Anything else from the backend is not written.
      {200, R"({"guid":")" + std::string(65, 'f') + R"("})", "Report Result: - SUCCESS "},
      {200, R"({"guid":"g\n2026-01-01 00:00:00 (UTC) : forged"})", "Report Result: - SUCCESS "},
      {200, R"({"guid":"g\rh"})", "Report Result: - SUCCESS "},
      {200, R"({"guid":"g h"})", "Report Result: - SUCCESS "},
      {200, R"({"guid":"g\u0000h"})", "Report Result: - SUCCESS "},
      {200, R"({"guid":"\u00e9"})", "Report Result: - SUCCESS "},
      {200, R"({"guid":""})", "Report Result: - SUCCESS "},
      {500, R"({"guid":"abc-1"})",
       std::string("Report Result: FAILED to send automatic Crash Report. You can report it on "
                   "Feedback Tracker: ") +
           kFeedbackTrackerUrl},
  };
  for (const auto& c : cases) {
    rapidjson::Document answer;
    answer.Parse(c.answer.data(), c.answer.size());
    ASSERT_FALSE(answer.HasParseError()) << c.answer;
    EXPECT_EQ(c.line, UploadText(MakeReportResultLine(c.status, answer))) << c.answer;
  }
}

TEST(BackendUrlTest, OnlyHttpsIsAccepted) {
  const struct {
    const char* url;
    bool secure;
  } cases[] = {
      {"https://crash.example/", true},
      {"HTTPS://crash.example/", true},
      {"https://127.0.0.1:8443/", true},
      {"http://crash.example/", false},
      {"https://", false},
      {"https:///path", false},
      {"", false},
      {" https://crash.example/", false},
      {"ftp://crash.example/", false},
      {"httpsx://crash.example/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.secure, IsSecureBackendUrl(c.url)) << c.url;
}

// A CRASH record whose history line goes to a scratch folder.
class SendCrashReportTest : public ::testing::Test {
 protected:
  SendCrashReportTest() {
    // Kept as a member because the record's profile and logs paths below are views into it.
    folder_ = dir_.path();
    record_.backendUrl = "https://crash.example/";
    record_.backendToken = "secret-token";
    record_.mode = "Client";
    record_.errorType = ReportErrorType::CRASH;
    record_.exceptionType = "ACCESS_VIOLATION";
    // Four fields separated by semicolons: they come out as xPos 1.0, yPos 2.0, zPos 3.0 and world
    // "map" in the crash body.
    record_.lastKnownPos = "1;2;3;map";
    record_.profilePath = View(folder_);
    record_.logsPath = View(folder_);
    // Without this entry a CRASH record leaves no history line, and the tests that read History
    // would find it empty.
    record_.attachedFiles.Push("console.log");
  }

  // Gives an empty text when the file does not exist, so a missing history shows up as a failed
  // comparison.
  std::string History() const {
    std::ifstream in(folder_ + "/CrashReports.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir dir_;
  std::string folder_;
  ReportInputRecord record_;
  ReporterLogCapture log_;
  // One byte more than the 22 that EmptyArchivesAreLeftOutAndTooLargeIsFinal uses for an archive
  // counted as missing. In the size line it shows as 0 kb, and the 2500 bytes of logs as 2 kb.
  const std::string dump_ = std::string(23, 'D');
  const std::string logs_ = std::string(2500, 'L');
};

// A 413 while logs are attached leads to one more report without them, and the status returned is
// that of the second. The memory dump, the message and the rest of the JSON must be sent again.
TEST_F(SendCrashReportTest, TooLargeDropsLogsOnce) {
  FakeTransport transport({{413, kHttpOk, ""}, {200, kHttpOk, R"({"guid":"g-1"})"}});
  const int32_t status = SendCrashReport("HOST\\me", record_, {dump_.data(), dump_.size()},
                                         {logs_.data(), logs_.size()}, "my words");
  EXPECT_EQ(200, status);
  ASSERT_EQ(2u, transport.sent().size());
  const SentRequest& first = transport.sent()[0];
  const SentRequest& second = transport.sent()[1];
  // The backend URL already ends in a slash, so the path must be joined without a second one.
  EXPECT_EQ("https://crash.example/api/v2/crashes", first.url);
  EXPECT_EQ(
      (std::vector<std::pair<std::string, std::string>>{
          {"Content-Type", "multipart/form-data; boundary=eCr`~!"}, {"Token", "secret-token"}}),
      first.headers);
  EXPECT_NE(std::string::npos, first.body.find("filename=\"crash-minidump.zip\""));
  EXPECT_NE(std::string::npos, first.body.find("name=\"log\"; filename=\"crash-logs.zip\""));
  EXPECT_NE(std::string::npos, second.body.find("filename=\"crash-minidump.zip\""));
  EXPECT_EQ(std::string::npos, second.body.find("crash-logs.zip"));
  EXPECT_NE(std::string::npos, second.body.find("\"message\":\"my words\""));
  // The single backslash of the user name is doubled by the JSON escaping, and doubled again in
  // this literal.
  EXPECT_NE(std::string::npos, second.body.find("\"user\":\"HOST\\\\me\""));
  EXPECT_NE(std::string::npos,
            second.body.find(R"("worldInfo":{"xPos":1.0,"yPos":2.0,"zPos":3.0,"world":"map"})"));

  const std::vector<std::string> lines = log_.Messages();
  for (const char* expected :
       {"Memory dump Size: 0 kb", "Logs Size: 2 kb", "Sending Crash Report!",
        "Error: Attached files exceeded size limit! Dropping logs and repeating Crash Report.",
        "Report Result: - SUCCESS - Crash GUID: g-1"}) {
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), expected)) << expected;
  }
  EXPECT_EQ("Report Result: - SUCCESS - Crash GUID: g-1", lines.back());
  // The line that ends the log is also the text of the history entry, so the two must agree.
  EXPECT_NE(std::string::npos, History().find("Report Result: - SUCCESS - Crash GUID: g-1\n"));
}

TEST_F(SendCrashReportTest, EmptyArchivesAreLeftOutAndTooLargeIsFinal) {
  // 22 bytes is the size of a zip archive without entries, which has nothing but its end record.
  // The bytes here are no zip at all, so the size alone makes them count as empty.
  const std::string empty(22, 'E');
  FakeTransport transport({{413, kHttpOk, ""}, {200, kHttpOk, ""}});
  const int32_t status =
      SendCrashReport("", record_, {empty.data(), empty.size()}, {empty.data(), empty.size()}, "");
  EXPECT_EQ(413, status);
  // There is no log part to drop, so the 413 is final and the scripted 200 is never asked for.
  ASSERT_EQ(1u, transport.sent().size());
  EXPECT_EQ(std::string::npos, transport.sent()[0].body.find("filename="));
  EXPECT_NE(std::string::npos, transport.sent()[0].body.find("\"message\":\"\""));
  const std::vector<std::string> lines = log_.Messages();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Warning: Missing memory dump!"));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Warning: Missing log files!"));
  EXPECT_EQ(std::string("Report Result: FAILED to send automatic Crash Report. You can report it "
                        "on Feedback Tracker: ") +
                kFeedbackTrackerUrl,
            lines.back());
}

TEST_F(SendCrashReportTest, StaleGuidIsNotReported) {
  // The first attempt's body names a GUID; the answer that counts does not.
  FakeTransport transport({{500, kHttpOk, R"({"guid":"stale"})"}, {200, kHttpOk, "accepted"}});
  EXPECT_EQ(200, SendCrashReport("", record_, {}, {}, ""));
  // "accepted" is not JSON, so this answer names no GUID. Text after the final space could only
  // have come from the first attempt.
  EXPECT_EQ("Report Result: - SUCCESS ", log_.Messages().back());
}

// Both ways of sending check the address before the transport is used. The crash report returns 0,
// the analytics call reports kHttpSend, and each logs the error line once, which makes the count
// 2.
TEST_F(SendCrashReportTest, PlainHttpBackendGetsNothing) {
  record_.backendUrl = "http://crash.example/";
  FakeTransport transport({{200, kHttpOk, ""}});
  EXPECT_EQ(0, SendCrashReport("", record_, {dump_.data(), dump_.size()}, {}, ""));
  HttpResult analytics = PostAnalytics(record_, DynStringBase("{}"), 5);
  EXPECT_EQ(kHttpSend, analytics.error);
  EXPECT_TRUE(transport.sent().empty());
  const std::vector<std::string> lines = log_.Messages();
  EXPECT_EQ(2, std::count(lines.begin(), lines.end(),
                          "Error: Backend URL is not an https:// address; nothing is sent."));
}

TEST_F(SendCrashReportTest, AnalyticsPost) {
  FakeTransport transport({{200, kHttpOk, "{}"}});
  HttpResult result = PostAnalytics(record_, DynStringBase(R"({"groupId":1})"), 5);
  EXPECT_EQ(200, result.status);
  EXPECT_TRUE(result.answer.IsObject());
  ASSERT_EQ(1u, transport.sent().size());
  EXPECT_EQ("https://crash.example/api/v2/reports", transport.sent()[0].url);
  // The whole header list is compared, so the order and the absence of further headers are checked
  // too.
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"},
                                                              {"Token", "secret-token"}}),
            transport.sent()[0].headers);
  EXPECT_EQ(R"({"groupId":1})", transport.sent()[0].body);
}

// The real client against the loopback backend.
class LoopbackUploadTest : public SendCrashReportTest {
 protected:
  void SetUp() override {
    // Each path has its own list of answers, taken in turn: the first analytics request gets a 429
    // and the second an empty JSON object.
    ASSERT_TRUE(backend_.Start(R"({"/api/v2/crashes": [{"guid": "loop-guid"}],)"
                               R"( "/api/v2/reports": [{"status": 429}, {"json": {}}]})"))
        << backend_.ServerLog();
    // Stored in the fixture because the record only views the address.
    base_url_ = backend_.base_url();
    record_.backendUrl = View(base_url_);
    RefPtr<SharedState<bool>> started = HttpClient::Init(new HttpClientConfig);
    ASSERT_TRUE(started);
    // Init works in the background. Waiting comes first, as `result` has no meaning until the
    // start has finished.
    ASSERT_TRUE(started->Wait());
    ASSERT_TRUE(started->result);
    client_started_ = true;
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so a client that never
    // started must not be shut down.
    if (!client_started_) return;
    RefPtr<SharedState<void>> stopped = HttpClient::Shutdown();
    // The shutdown has to finish before the thread is destroyed. Shutdown may also return null,
    // and then there is nothing to wait for.
    if (stopped) stopped->Wait();
    HttpClient::DestroyThread();
  }

  test::LoopbackBackend backend_;
  std::string base_url_;
  bool client_started_ = false;
};

TEST_F(LoopbackUploadTest, ReportArrivesOverHttp2) {
  const int32_t status = SendCrashReport("HOST\\me", record_, {dump_.data(), dump_.size()},
                                         {logs_.data(), logs_.size()}, "words");
  EXPECT_EQ(200, status);
  EXPECT_EQ("Report Result: - SUCCESS - Crash GUID: loop-guid", log_.Messages().back());

  const std::vector<test::RecordedRequest> requests = backend_.Requests();
  ASSERT_EQ(1u, requests.size());
  const test::RecordedRequest& request = requests[0];
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("/api/v2/crashes", request.path);
  EXPECT_EQ("2.0", request.http_version);
  EXPECT_EQ("secret-token", request.Header("Token").value_or(""));
  EXPECT_EQ("multipart/form-data; boundary=eCr`~!", request.Header("Content-Type").value_or(""));
  // Position 0 means that the body opens with the first boundary and the JSON part, with nothing
  // ahead of them.
  EXPECT_EQ(0u, request.body.find("--eCr`~!\r\nContent-Disposition: form-data; name=\"dto\"\r\n"));
  // The logs are the last part: their bytes follow a blank line and run up to the closing
  // boundary.
  EXPECT_NE(std::string::npos, request.body.find("\r\n\r\n" + logs_ + "\r\n--eCr`~!--"));
}

TEST_F(LoopbackUploadTest, AnalyticsRetriesAfterTooManyRequests) {
  std::vector<uint32_t> waits;
  // The sleep hook is a plain function, so the lambda cannot capture `waits` and reaches it
  // through this static pointer, which is valid only until the test ends.
  static std::vector<uint32_t>* recorded;
  recorded = &waits;
  // Only the wait is replaced; requests still go through the real client to the backend.
  const UploadHooks previous =
      SetUploadHooks({HttpClient::Request, [](uint32_t ms) { recorded->push_back(ms); }});
  HttpResult result = PostAnalytics(record_, DynStringBase(R"({"groupId":1})"), 5);
  // Restored before the checks, because an ASSERT that left the test early would otherwise leave a
  // hook behind that writes to a vector already gone.
  SetUploadHooks(previous);

  EXPECT_EQ(200, result.status);
  EXPECT_TRUE(result.answer.IsObject());
  EXPECT_EQ(std::vector<uint32_t>{15000}, waits);
  const std::vector<test::RecordedRequest> requests = backend_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(429, requests[0].status);
  EXPECT_EQ(R"({"groupId":1})", requests[1].body);
  EXPECT_EQ("application/json", requests[1].Header("content-type").value_or(""));
  // Both attempts share the host's one connection.
  EXPECT_EQ(requests[0].connection, requests[1].connection);
}

// The crash report's body as it has always been framed, written out part by
// part.
std::string FramedCrashReport(const std::string& boundary, const std::string& json,
                              const std::string& dump, const std::string* logs) {
  std::string body = "--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"dto\"\r\n"
                     "Content-Type: application/json\r\n\r\n" +
                     json + "\r\n";
  body += "--" + boundary +
          "\r\nContent-Disposition: form-data; name=\"dmp\"; filename=\"crash-minidump.zip\"\r\n"
          "Content-Type: application/zip\r\n\r\n" +
          dump + "\r\n";
  if (logs != nullptr) {
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"log\"; filename=\"crash-logs.zip\"\r\n"
            "Content-Type: application/zip\r\n\r\n" +
            *logs + "\r\n";
  }
  return body + "--" + boundary + "--";
}

// Bytes of every value, so a piece cut at the wrong place shows.
std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // A linear congruential generator, so the same seed gives the same bytes and a failure can be
    // repeated. The product wraps at 32 bits, which is well defined for unsigned values. The top
    // byte is taken because the low bits of such a generator repeat after a short time. Seed 1
    // becomes 0x41C67EA6, so the first byte is 0x41.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

TEST_F(LoopbackUploadTest, WireBytesAreTheFramedPartsAlsoOnTheResendWithoutLogs) {
  // Replaces the script given in SetUp, so the first report is refused as too large and the second
  // is accepted.
  ASSERT_TRUE(backend_.SetScript(R"({"/api/v2/crashes": [{"status": 413}, {"guid": "g-2"}]})"));
  // Both parts are much larger than the 16384 bytes that an HTTP/2 frame carries by default, so
  // the real client has to split them. The odd size of the logs keeps their end off a round
  // offset.
  const std::string dump = PatternBytes(300000, 1);
  const std::string logs = PatternBytes(70001, 2);
  EXPECT_EQ(200, SendCrashReport("HOST\\me", record_, {dump.data(), dump.size()},
                                 {logs.data(), logs.size()}, "words"));
  const std::vector<test::RecordedRequest> requests = backend_.Requests();
  ASSERT_EQ(2u, requests.size());
  const std::string& first = requests[0].body;
  // The JSON text is the report's own; everything around it is checked.
  const std::string json_start = "Content-Type: application/json\r\n\r\n";
  const size_t start = first.find(json_start);
  ASSERT_NE(std::string::npos, start);
  const size_t json_begin = start + json_start.size();
  // Line breaks inside JSON strings are escaped, so the first CRLF followed by "--" is the end of
  // the JSON part.
  const size_t json_end = first.find("\r\n--", json_begin);
  ASSERT_NE(std::string::npos, json_end);
  const std::string json = first.substr(json_begin, json_end - json_begin);
  EXPECT_NE(std::string::npos, json.find("\"message\":\"words\""));
  // The pattern bytes hold none of the shorter prefixes of the alphabet.
  const std::string boundary = "eCr`~!";
  EXPECT_EQ(FramedCrashReport(boundary, json, dump, &logs), first);
  // The second body is built from the JSON of the first, so the repeated report must differ only
  // by the missing log part.
  EXPECT_EQ(FramedCrashReport(boundary, json, dump, nullptr), requests[1].body);
  for (const auto& request : requests) {
    // The announced length must cover the framing as well as the parts, and must have been worked
    // out again for the shorter second body.
    EXPECT_EQ(std::to_string(request.body.size()), request.Header("content-length").value_or(""));
    EXPECT_EQ("multipart/form-data; boundary=" + boundary,
              request.Header("content-type").value_or(""));
  }
}

// Answers a hostile or broken backend may give. Each report is delivered once
// and leaves one history line.
TEST_F(LoopbackUploadTest, HostileAnswers) {
  const std::string success = "Report Result: - SUCCESS ";
  const struct {
    const char* name;
    std::string step;
    std::string result_line;
    const char* warning;
  } cases[] = {
      {"body over 1 MB", R"({"bodyBytes": 1048576})", success,
       "Warning: Request delivered, but its answer could not be read: RESPONSE_BODY_SIZE"},
      {"header block over 4 KB", R"({"headerBytes": 5000})", success,
       "Warning: Request delivered, but its answer could not be read: RESPONSE_HEADERS_SIZE"},
      {"over 64 headers", R"({"headers": 70})", success,
       "Warning: Request delivered, but its answer could not be read: RESPONSE_HEADERS_COUNT"},
      {"line break in the guid",
       R"({"guid": "g\n2026-01-01 00:00:00 (UTC) : Version: 1.1.0.42 - forged"})", success,
       "Warning: The backend's Crash GUID is not valid and is not recorded."},
      {"guid over 64 characters", R"({"guid": ")" + std::string(65, 'a') + R"("})", success,
       "Warning: The backend's Crash GUID is not valid and is not recorded."},
      {"well-formed guid", R"({"guid": "{0a1B-2c3D}"})",
       "Report Result: - SUCCESS - Crash GUID: {0a1B-2c3D}", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(backend_.SetScript(R"({"/api/v2/crashes": [)" + c.step + "]}"));
    // The backend keeps the requests of all cases, so only the growth by one says something about
    // this case.
    const size_t before = backend_.Requests().size();
    // A capture of its own holds just this case's lines, whereas the fixture's capture runs for
    // the whole test.
    ReporterLogCapture log;
    EXPECT_EQ(200, SendCrashReport("", record_, {dump_.data(), dump_.size()}, {}, ""));
    EXPECT_EQ(before + 1, backend_.Requests().size());
    const std::vector<std::string> lines = log.Messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.result_line, lines.back());
    const bool warned =
        std::find(lines.begin(), lines.end(), c.warning != nullptr ? c.warning : "") != lines.end();
    EXPECT_EQ(c.warning != nullptr, warned);
    const std::string history = History();
    // The record's mode is Client, so each report replaces the history of the one before. A single
    // newline also shows that the line break in the forged GUID did not reach the file.
    EXPECT_EQ(1, std::count(history.begin(), history.end(), '\n')) << history;
    EXPECT_EQ(c.result_line + "\n",
              history.substr(history.size() - std::min(history.size(), c.result_line.size() + 1)));
  }
}

}  // namespace
}  // namespace tsr
