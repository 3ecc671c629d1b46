// The "System" natives: command-line parameters, heap figures, the tick count, the clipboard,
// names and calendar time, the shared ProfileData object, the renderer queries with their
// fallbacks, screenshots under the script file rule, and the constant answers.

#include "scriptapi/system/system_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/process_heap.h"
#include "platform/recording/recording_renderer.h"
#include "platform/render_target_copy.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/files/file_io_api.h"
#include "scriptapi/system/profile_data.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "support/script/script_values.h"
#include "system/core/engine.h"
#include "system/log/log_history.h"
#include "system/memory/memory.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// Preset for int results and out parameters. A native that writes nothing leaves -99, where a
// preset of 0 could pass for a real answer.
constexpr int32_t kUnwritten = -99;

// Keeps the paths of the screenshots it is asked to save.
class ScreenshotEngine : public Engine {
 public:
  // Only the path is kept and no file is written, so a test can see which paths got past the
  // native's check and in what form.
  void SaveScreenshot(const RenderTargetCopy& /*copy*/, const char* path) override {
    saved.emplace_back(path);
  }
  std::vector<std::string> saved;
};

// Calls the "System" natives with a test engine and a recording renderer installed as the global
// ones. Tests set fields on engine_ and renderer_, or install null to reach the fallbacks, then
// call a native by name. The CallInt, CallBool, CallFloat, CallText, CallPair and CallTriple
// helpers preset the result or out variables with a marker, pass them to Call and return what the
// native left there. The destructor restores the former engine and renderer whatever a test had
// installed.
class SystemApiTest : public ::testing::Test {
 protected:
  SystemApiTest() {
    // Install and SetRenderer return what they replace, which the destructor needs to put back.
    previous_engine_ = Engine::Install(&engine_);
    previous_renderer_ = SetRenderer(&renderer_);
    system_ = m_.AddClass("System");
    // IntArray builds its arrays from the container classes declared here.
    EXPECT_TRUE(DeclareScriptContainerClasses(m_.module()));
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    API::SystemAPIRegistrator.Link(args);
  }
  ~SystemApiTest() override {
    // This body runs before the members are destroyed, so the variables let go of their objects
    // while the test's engine and renderer are still installed.
    values_.Clear();
    SetRenderer(previous_renderer_);
    Engine::Install(previous_engine_);
  }

  Variable* IntArray(const std::vector<int32_t>& values) {
    Class* type = test::ContainerClass(m_.module(), "array", "array<int>", m_.root()->intType);
    Variable* v = values_.Var(type, VAR_STRONG);
    // Ints reaches the elements through the instance, so one has to be assigned before the first
    // Push, even for an empty list.
    AssignObjectValue(v, v, type->NewInstance(false));
    for (int32_t value : values) Ints(v).Push(value);
    return v;
  }
  static GenericArray<ScriptInt>& Ints(Variable* v) {
    // The variable must hold an array instance. One left unset, like the missing widths array in a
    // later test, must not be passed here.
    return static_cast<ScriptContainerInstance*>(v->value.pointer)->Elements<ScriptInt>();
  }
  static std::vector<int32_t> IntsOf(Variable* v) {
    return std::vector<int32_t>(Ints(v).begin(), Ints(v).end());
  }

  Funct* Native(const char* name) { return test::BoundFunction(system_, name); }
  void Call(const char* name, std::vector<Variable*> args = {}, Variable* result = nullptr) {
    Funct* f = Native(name);
    // A missing native ends only this call. The helpers then return their presets, so the caller's
    // own comparison fails as well.
    ASSERT_NE(f, nullptr) << name;
    test::CallNative(reinterpret_cast<ScriptNative>(f->code), f, std::move(args),
                     result != nullptr ? result : m_.root()->voidResult);
  }
  int32_t CallInt(const char* name, std::vector<Variable*> args = {}) {
    Variable* result = values_.Int(kUnwritten);
    Call(name, std::move(args), result);
    return result->value.i;
  }
  bool CallBool(const char* name, std::vector<Variable*> args = {}) {
    Variable* result = values_.Var(m_.root()->boolType);
    // Neither 0 nor 1, so an unwritten result is told apart from both answers. The return below
    // accepts exactly 1 as true.
    result->value.bits = 0xEE;
    Call(name, std::move(args), result);
    EXPECT_NE(result->value.bits, 0xEEu) << name << " wrote no result";
    return result->value.bits == 1;
  }
  float CallFloat(const char* name) {
    Variable* result = values_.Var(m_.root()->floatType);
    // A negative preset, because 0 is the real answer of GetFPS when no engine is installed.
    result->value.f = -1.0f;
    Call(name, {}, result);
    return result->value.f;
  }
  std::string CallText(const char* name, std::vector<Variable*> args = {}) {
    Variable* result = values_.Text("unwritten");
    Call(name, std::move(args), result);
    return result->value.text;
  }
  // The two out ints of a (out int, out int) native.
  std::pair<int32_t, int32_t> CallPair(const char* name) {
    Variable* first = values_.Int(kUnwritten);
    Variable* second = values_.Int(kUnwritten);
    Call(name, {first, second});
    return {first->value.i, second->value.i};
  }
  std::vector<int32_t> CallTriple(const char* name) {
    std::vector<Variable*> outs = {values_.Int(kUnwritten), values_.Int(kUnwritten),
                                   values_.Int(kUnwritten)};
    // Call takes the vector by value, so outs still names the three variables when they are read
    // afterwards.
    Call(name, outs);
    return {outs[0]->value.i, outs[1]->value.i, outs[2]->value.i};
  }

  // The engine and the renderer are declared above the script module, so they are destroyed after
  // it.
  ScreenshotEngine engine_;
  RecordingRenderer renderer_;
  Engine* previous_engine_ = nullptr;
  Renderer* previous_renderer_ = nullptr;
  test::ScriptModule m_;
  Class* system_ = nullptr;
  // Last, so the variables let go of what they hold before the rest goes.
  test::ScriptValues values_{m_.module()};
};

TEST_F(SystemApiTest, BindsTheNativesInOrderAndSharesFindFilesWithFileIo) {
  EXPECT_EQ(API::SystemAPIRegistrator.scriptClass, system_);
  // FindFiles is listed with a function as well as a name: it must be bound to the very function
  // that the file natives use.
  const std::vector<test::ExpectedNative> natives = {
      "MemoryValidation",
      "MemoryAllocationCount",
      "MemoryAllocationKB",
      "GetCLIParam",
      "IsCLIParam",
      "ImportFromClipboard",
      "ExportToClipboard",
      "GetProfileName",
      "GetMachineName",
      "GetUnixTime",
      "GetHourMinuteSecond",
      "GetHourMinuteSecondUTC",
      "GetYearMonthDay",
      "GetYearMonthDayUTC",
      "GetProfileData",
      "GetTickCount",
      "GetAdapterName",
      "GetNativeResolution",
      "GetRenderingResolution",
      "GetSupportedResolutions",
      "MakeScreenshot",
      "GetFPS",
      "GetFrameTimeS",
      {"FindFiles", &FileIO::FindFiles},
      "GetPlatform",
      "IsConsoleApp",
  };
  test::ExpectNativesInOrder(system_, natives);
}

TEST_F(SystemApiTest, CommandLineParameters) {
  // "-name" is followed by a value, "-Flag" by another parameter and so has none, and "-mod" has a
  // value with a semicolon in it, which must come through whole.
  const char* argv[] = {"game", "-name", "value", "-Flag", "-mod", "a;b"};
  engine_.SetCommandLine(6, argv);
  struct Case {
    const char* name;
    bool present;
    const char* value;
  };
  // Names match whatever their letter case. "flag" and "absent" both give an empty value, so only
  // the returned bool tells a parameter without a value from a missing one.
  const Case cases[] = {
      {"name", true, "value"}, {"NAME", true, "value"}, {"flag", true, ""},
      {"mod", true, "a;b"},    {"absent", false, ""},   {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stale text shows that the out parameter is emptied even when the parameter is not found.
    Variable* out = values_.Text("stale");
    EXPECT_EQ(CallBool("GetCLIParam", {values_.Text(c.name), out}), c.present);
    EXPECT_STREQ(out->value.text, c.value);
    EXPECT_EQ(CallBool("IsCLIParam", {values_.Text(c.name)}), c.present);
  }
  // Without an engine nothing is present.
  Engine::Install(nullptr);
  Variable* out = values_.Text("stale");
  EXPECT_FALSE(CallBool("GetCLIParam", {values_.Text("name"), out}));
  EXPECT_STREQ(out->value.text, "");
  EXPECT_FALSE(CallBool("IsCLIParam", {values_.Text("name")}));
}

TEST_F(SystemApiTest, HeapFiguresInKilobytesAndBlocks) {
  struct Case {
    int64_t bytes;
    int32_t kilobytes;
  };
  // The last case is 2^42 + 2048 bytes, which is 2^32 + 2 kilobytes; the low 32 bits of that are
  // 2.
  const Case cases[] = {
      {0, 0}, {1023, 0}, {1024, 1}, {2047, 1}, {(int64_t{1} << 42) + 2048, 2},  // low 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(System::KilobytesLow32(c.bytes), c.kilobytes) << c.bytes;

  // The process already holds memory before the test, so only differences from these first
  // readings are checked.
  const int32_t kilobytes = CallInt("MemoryAllocationKB");
  const int32_t blocks = CallInt("MemoryAllocationCount");
  void* block = MemAlloc(1 << 20);
  // The figure counts what the heap holds for the block, which only the allocator knows (the C
  // library's rounds a large block up to whole pages, a sanitizer's keeps the size asked for);
  // each reading drops its own fraction of a kilobyte.
  const auto held = static_cast<int32_t>(platform::HeapSize(block) / 1024);
  const int32_t grown = CallInt("MemoryAllocationKB") - kilobytes;
  EXPECT_GE(held, 1024);
  EXPECT_GE(grown, held);
  // Rounding can add one kilobyte. If the heap goes from 10.9 to 1035.1 KB, the readings are 10
  // and 1035, a growth of 1025, while the block's 1024.2 KB round down to 1024.
  EXPECT_LE(grown, held + 1);
  EXPECT_EQ(CallInt("MemoryAllocationCount"), blocks + 1);
  MemFree(block);
  EXPECT_EQ(CallInt("MemoryAllocationCount"), blocks);
}

TEST_F(SystemApiTest, TickCountArithmetic) {
  constexpr int64_t kNs = 1000000000;
  struct Case {
    uint32_t start;
    uint64_t now_ticks;
    int64_t frequency;
    int32_t expected;
  };
  // Ticks are turned into milliseconds with the frequency and the start is subtracted in 32 bits.
  // In the second case 3 * 10^9 ticks at 10^9 per second are 3000 ms, less 1000 gives 2000. In the
  // case past 2^32 ms the low 32 bits of the time are 100, less 10 gives 90. A frequency of 0
  // gives 0 instead of a division by zero.
  const Case cases[] = {
      {0, 5000000, kNs, 5},
      {1000, 3 * kNs, kNs, 2000},
      {5, 5000000, kNs, 0},
      // The timer passed 2^32 ms: the start read back from the low 32 bits still works.
      {10, ((uint64_t{1} << 32) + 100) * 1000000, kNs, 90},
      // A start after now is a short negative span, not a wrapped 64-bit one.
      {2000, static_cast<uint64_t>(kNs), kNs, -1000},
      {0x80000000u, 0, 1000, static_cast<int32_t>(0x80000000u)},
      {0, 12345, 0, 0},  // no counter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(System::ElapsedMilliseconds(c.start, c.now_ticks, c.frequency), c.expected);
  }
  // Between two calls no more time passes than the counter saw around them, however long the
  // machine took.
  const uint64_t before = GetPerfTicks();
  // A start of 0 returns the current count itself, which the next call takes as its start.
  const int32_t start = CallInt("GetTickCount", {values_.Int(0)});
  const int32_t elapsed = CallInt("GetTickCount", {values_.Int(start)});
  const uint64_t after = GetPerfTicks();
  EXPECT_GE(elapsed, 0);
  // The extra millisecond allows for rounding: readings at 1.9 and 2.1 ms count as 1 and 2, a
  // difference of 1, although only 0.2 ms passed.
  EXPECT_LE(elapsed, static_cast<int64_t>((after - before) / 1000000) + 1);
}

TEST_F(SystemApiTest, ClipboardRoundTrip) {
  Call("ExportToClipboard", {values_.Text("copied line\twith tab")});
  EXPECT_EQ(CallText("ImportFromClipboard"), "copied line\twith tab");
  // An empty text has to replace the earlier one, not be ignored; otherwise the copied line would
  // come back.
  Call("ExportToClipboard", {values_.Text("")});
  EXPECT_EQ(CallText("ImportFromClipboard"), "");
}

TEST_F(SystemApiTest, ProfileAndMachineNames) {
  engine_.profile_name = "Survivor";
  EXPECT_EQ(CallText("GetProfileName"), "Survivor");
  EXPECT_EQ(CallText("GetMachineName"), "");  // none set
  engine_.machine_name = "rig-7";
  EXPECT_EQ(CallText("GetMachineName"), "rig-7");
  Engine::Install(nullptr);
  EXPECT_EQ(CallText("GetProfileName"), "");
}

time_t RealTimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// The calendar natives against the C library, in a zone whose offset is not a whole hour.
TEST_F(SystemApiTest, CalendarTimeMatchesTheCLibrary) {
  const char* saved = std::getenv("TZ");
  // Copied because the setenv below may invalidate the text that getenv returned.
  const std::string saved_tz = saved != nullptr ? saved : "";
  // In this notation the sign is reversed: "XYZ-5:45" lies 5 hours 45 minutes east of UTC. Local
  // and UTC readings therefore differ in the minutes too, and a native that used the wrong one
  // would be caught.
  setenv("TZ", "XYZ-5:45", 1);
  // localtime_r need not look at TZ again by itself, so the change is announced here, and once
  // more after the old value is restored.
  tzset();
  struct Case {
    const char* native;
    bool local;
    bool date;
  };
  const Case cases[] = {
      {"GetHourMinuteSecond", true, false},
      {"GetHourMinuteSecondUTC", false, false},
      {"GetYearMonthDay", true, true},
      {"GetYearMonthDayUTC", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    // A second boundary between the two readings would make them differ: read again. The
    // readings take the natives' own clock: time() reads a coarser one that can still show the
    // last second.
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
      const time_t before = RealTimeSeconds();
      const std::vector<int32_t> got = CallTriple(c.native);
      // The clock moved on to another second during the call, so the reading cannot be compared
      // and the next attempt starts.
      if (RealTimeSeconds() != before) continue;
      tm expected{};
      if (c.local) {
        localtime_r(&before, &expected);
      } else {
        gmtime_r(&before, &expected);
      }
      // The C library counts years from 1900 and months from 0: a tm_year of 124 and a tm_mon of 2
      // stand for March 2024, which the native gives as 2024 and 3.
      const std::vector<int32_t> want =
          c.date
              ? std::vector<int32_t>{expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday}
              : std::vector<int32_t>{expected.tm_hour, expected.tm_min, expected.tm_sec};
      EXPECT_EQ(got, want);
      compared = true;
    }
    EXPECT_TRUE(compared) << "every reading crossed a second";
  }
  const int64_t before = RealTimeSeconds();
  // The native's 32 bits are read as unsigned before widening, so a time past 2^31 - 1 seconds
  // would not turn negative.
  const int64_t unix_time = static_cast<uint32_t>(CallInt("GetUnixTime"));
  const int64_t after = RealTimeSeconds();
  EXPECT_GE(unix_time, before);
  EXPECT_LE(unix_time, after);
  // An unset TZ is not the same as an empty one: unset selects the system's default zone, while
  // empty means UTC. The checks above use EXPECT, which carries on after a failure, so the zone is
  // put back in that case too.
  if (saved != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Adds the declaration of a "ProfileData" class to the system fixture. GetProfileData hands out
// one shared native object, so these tests look at which class is attached to it, what its floats
// hold and which class layouts it accepts.
class ProfileDataTest : public SystemApiTest {
 protected:
  // A plain class of the root (where GetProfileData looks) with the given members.
  Class* DeclareProfileData(const std::vector<VarType*>& members, bool managed = false) {
    ScriptContext* root = m_.root();
    // The managed form differs in instance size and base class as well as in type; it is the
    // counted kind that the shared object must refuse.
    Class* type = managed ? new ManagedClass(root, "ProfileData", sizeof(ManagedScriptInstance),
                                             root->managedRootClass)
                          : new Class(root, "ProfileData", sizeof(Instance), root->rootClass);
    root->AddType(type, 0);
    for (VarType* member : members) {
      // The members can share one name because the tests read them by index.
      type->AddVariable(root->NewVariable(member, VAR_MEMBER, 1, false, "m"));
    }
    return type;
  }
  Instance* GetProfileData(Variable* result) {
    Call("GetProfileData", {}, result);
    // Reads the pointer the native left in the result, so the caller's variable decides which kind
    // of handle is written.
    return static_cast<Instance*>(result->value.pointer);
  }
};

TEST_F(ProfileDataTest, WritesTheFiveFloatsIntoTheDeclaredClass) {
  // Before the scripts declare the class the object comes without one.
  Class* other = m_.AddClass("Other");
  // No "ProfileData" class exists yet, so the result variable borrows another class just to have
  // an object type.
  Instance* classless = GetProfileData(values_.Var(other));
  ASSERT_EQ(classless, &API::ProfileData::Shared());
  EXPECT_EQ(classless->GetClass(), nullptr);

  VarType* f = m_.root()->floatType;
  Class* type = DeclareProfileData({f, f, f, f, f});
  engine_.last_frame_time = 0.025;
  engine_.frame_timings[0] = 0.5;
  engine_.frame_timings[1] = 1.5;
  engine_.frame_timings[2] = 2.5;
  Variable* result = values_.Var(type);
  Instance* data = GetProfileData(result);
  ASSERT_EQ(data, &API::ProfileData::Shared());
  EXPECT_EQ(data->GetClass(), type);
  // The first two follow from the last frame time: 1 / 0.025 s is 40 frames per second, and 0.025
  // s is 25 ms. The other three are the engine's frame timings in order.
  const float expected[] = {40.0f, 25.0f, 0.5f, 1.5f, 2.5f};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(*static_cast<float*>(data->GetVariablePtr(i)), expected[i]) << i;
  }
  // The same object again, refilled; a script delete leaves the shared object alone.
  engine_.last_frame_time = 0.5;
  // The delete has to leave the object usable, as the next call must return the same address with
  // new figures: half a second gives 2 frames per second and 500 ms.
  data->DeleteObject();
  Variable* again = values_.Var(type);
  EXPECT_EQ(GetProfileData(again), data);
  EXPECT_FLOAT_EQ(*static_cast<float*>(data->GetVariablePtr(0)), 2.0f);
  EXPECT_FLOAT_EQ(*static_cast<float*>(data->GetVariablePtr(1)), 500.0f);
}

TEST_F(ProfileDataTest, OnlyPlainClassesOfSingleFloatsFitTheObject) {
  ScriptContext* root = m_.root();
  VarType* f = root->floatType;
  struct Case {
    const char* what;
    std::vector<VarType*> members;
    uint32_t float_array;  // a float[n] member after the others when n > 0
    bool managed;
    bool fits;
  };
  // The object holds five floats, so a class may declare up to five and fewer also fit. Six are
  // too many, and any other member type is refused. A float[5] is refused too, although it has the
  // size of five single floats, and so is a counted class whose members would fit.
  const std::vector<Case> cases = {
      {"five floats", {f, f, f, f, f}, 0, false, true},
      {"three floats", {f, f, f}, 0, false, true},
      {"no members", {}, 0, false, true},
      {"a text member", {f, root->stringType}, 0, false, false},
      {"an int member", {root->intType}, 0, false, false},
      {"six floats", {f, f, f, f, f, f}, 0, false, false},
      {"a float array", {}, 5, false, false},
      {"a counted class", {f, f, f, f, f}, 0, true, false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The classes all go into the same module, so a serial number gives each its own name.
    const std::string name = "Layout" + std::to_string(serial++);
    Class* type = c.managed ? static_cast<Class*>(m_.AddManagedClass(name.c_str()))
                            : m_.AddClass(name.c_str());
    for (VarType* member : c.members) m_.AddMember(type, "m", member);
    if (c.float_array > 0) m_.AddMember(type, "a", f, 0, c.float_array);
    // Asks the shared object directly, so no class gets attached to it along the way.
    EXPECT_EQ(API::ProfileData::Shared().FitsClass(type), c.fits);
  }
}

TEST_F(ProfileDataTest, AnUnfitClassIsNotAttachedAndIsReportedOnce) {
  VarType* f = m_.root()->floatType;
  Class* type = DeclareProfileData({f, f, f, f, f}, /*managed=*/true);
  // Remembers where the log stands, so that only lines written by the calls below are searched.
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  Variable* result = values_.Var(type, VAR_STRONG);
  // The second call meets the same unfit class and must again give null, but add no second line to
  // the log.
  for (int call = 0; call < 2; ++call) {
    // A counted result cannot hold the plain object: it reads null.
    EXPECT_EQ(GetProfileData(result), nullptr);
    EXPECT_EQ(API::ProfileData::Shared().GetClass(), nullptr);
  }
  const std::string log = test::LogTextSince(first_line);
  const size_t at = log.find("System.GetProfileData: class 'ProfileData'");
  EXPECT_NE(at, std::string::npos) << log;
  // If the message was not found at all, at + 1 wraps round to 0 and the whole log is searched
  // again. That finds nothing as long as the native logged nothing, and the check above reports
  // the failure.
  EXPECT_EQ(log.find("System.GetProfileData", at + 1), std::string::npos) << "logged twice";
}

TEST_F(SystemApiTest, AdapterNameAndRenderingResolution) {
  renderer_.AddAdapter("Adapter A");
  renderer_.AddAdapter("Adapter B");
  renderer_.currentAdapter = 1;
  renderer_.currentWidth = 1600;
  renderer_.currentHeight = 900;
  EXPECT_EQ(CallText("GetAdapterName"), "Adapter B");
  EXPECT_EQ(CallPair("GetRenderingResolution"), std::make_pair(1600, 900));

  const char* const kMessage =
      "Render.GetAdapterName: Could not determine adapter name, returning Unknown";
  // Two adapters were added, so index 2 is one past the last and the name cannot be determined.
  renderer_.currentAdapter = 2;
  uint32_t first_line = GetLogHistory().GetEntryCount();
  EXPECT_EQ(CallText("GetAdapterName"), "Unknown");
  EXPECT_NE(test::LogTextSince(first_line).find(kMessage), std::string::npos);

  SetRenderer(nullptr);
  // The mark is moved forward; otherwise the line logged for the bad index would satisfy the next
  // check.
  first_line = GetLogHistory().GetEntryCount();
  EXPECT_EQ(CallText("GetAdapterName"), "Unknown");
  EXPECT_NE(test::LogTextSince(first_line).find(kMessage), std::string::npos);
  // Unlike the adapter name, the rendering resolution has a plain fallback of 0 by 0 without a
  // renderer.
  EXPECT_EQ(CallPair("GetRenderingResolution"), std::make_pair(0, 0));
}

TEST_F(SystemApiTest, NativeResolutionFallsBackToTheFirstOutputThenTo1920x1080) {
  struct Case {
    const char* what;
    std::optional<RenderNativeMode> first;    // adapter 0, output 0
    std::optional<RenderNativeMode> current;  // adapter 0, output 1 (the current one)
    bool renderer;
    std::pair<int32_t, int32_t> expected;
    bool logged;
  };
  // The cases go down the fallbacks one step at a time: the current output's mode, then that of
  // output 0, then the fixed 1920x1080. Only the last step is logged, whether the modes are
  // unknown or there is no renderer.
  const Case cases[] = {
      {"current output",
       RenderNativeMode{1920, 1200},
       RenderNativeMode{3840, 2160},
       true,
       {3840, 2160},
       false},
      {"first output", RenderNativeMode{1920, 1200}, std::nullopt, true, {1920, 1200}, false},
      {"none known", std::nullopt, std::nullopt, true, {1920, 1080}, true},
      {"no renderer", std::nullopt, std::nullopt, false, {1920, 1080}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new renderer for each case keeps adapters from piling up. It is local to the loop body, so
    // the fixture's renderer is installed again before it goes away.
    RecordingRenderer renderer;
    RecordingRenderer::Adapter& adapter = renderer.AddAdapter("A");
    adapter.outputs.resize(2);
    adapter.outputs[0].native_mode = c.first;
    adapter.outputs[1].native_mode = c.current;
    renderer.currentOutput = 1;
    SetRenderer(c.renderer ? &renderer : nullptr);
    const uint32_t first_line = GetLogHistory().GetEntryCount();
    EXPECT_EQ(CallPair("GetNativeResolution"), c.expected);
    const std::string log = test::LogTextSince(first_line);
    const char* const kMessage =
        "Render.GetNativeResolution: Could not determine native resolution, returning 1920x1080";
    const size_t at = log.find(kMessage);
    EXPECT_EQ(at != std::string::npos, c.logged) << log;
    // Only searched when there was a first match, since at + 1 would otherwise wrap round to the
    // start of the log.
    if (at != std::string::npos) {
      EXPECT_EQ(log.find(kMessage, at + 1), std::string::npos) << "logged twice";
    }
    SetRenderer(&renderer_);
  }
}

TEST_F(SystemApiTest, SupportedResolutionsKeepOrderDropRepeatsAndRespectTheLimit) {
  using Modes = std::vector<RenderDisplayMode>;
  // 1920x1080 appears twice and differs only in the third value, so it must be listed once.
  // 2560x1440 is marked hidden and must not be listed.
  const Modes kCurrent = {{1280, 720},  {1920, 1080}, {1920, 1080, 144}, {2560, 1440, 60, true},
                          {1920, 1200}, {1600, 1080}, {1024, 768}};
  struct Case {
    const char* what;
    std::vector<Modes> outputs;  // of adapter 0
    uint32_t current_adapter;
    uint32_t current_output;
    std::pair<uint32_t, uint32_t> limit;  // {0, 0}: none
    std::vector<int32_t> widths;
    std::vector<int32_t> heights;
  };
  // With a limit, both the width and the height must be below it. At 1920x1080 this also drops
  // 1600x1080, whose height equals the limit, and leaves 1280x720 and 1024x768. At 1921x1081 both
  // 1920x1080 and 1600x1080 come back, while 1920x1200 is still too high. The last two cases name
  // adapter 3, which does not exist, so the outputs of adapter 0 are tried in order and one with
  // only hidden modes is passed over.
  const Case cases[] = {
      {"each size once, hidden left out",
       {kCurrent},
       0,
       0,
       {0, 0},
       {1280, 1920, 1920, 1600, 1024},
       {720, 1080, 1200, 1080, 768}},
      {"limit excludes its own size", {kCurrent}, 0, 0, {1920, 1080}, {1280, 1024}, {720, 768}},
      {"a larger limit keeps it",
       {kCurrent},
       0,
       0,
       {1921, 1081},
       {1280, 1920, 1600, 1024},
       {720, 1080, 1080, 768}},
      {"current output without modes: first output offering one",
       {{{800, 600, 60, true}}, {{1024, 768}, {800, 600}}},
       3,
       0,
       {0, 0},
       {1024, 800},
       {768, 600}},
      {"no output offers a mode", {{{800, 600, 60, true}}, {}}, 3, 0, {0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRenderer renderer;
    RecordingRenderer::Adapter& adapter = renderer.AddAdapter("A");
    for (const Modes& modes : c.outputs) adapter.outputs.push_back({modes, std::nullopt});
    renderer.currentAdapter = c.current_adapter;
    renderer.currentOutput = c.current_output;
    SetRenderer(&renderer);
    // The engine is shared by all cases, so a case without a limit has to clear the one set before
    // it.
    if (c.limit.first != 0) {
      engine_.SetResolutionLimit(c.limit.first, c.limit.second);
    } else {
      engine_.ClearResolutionLimit();
    }
    // Old content of unequal length shows that both arrays are replaced and end up with matching
    // entries.
    Variable* widths = IntArray({7, 7, 7});
    Variable* heights = IntArray({9});
    Call("GetSupportedResolutions", {widths, heights});
    EXPECT_EQ(IntsOf(widths), c.widths);
    EXPECT_EQ(IntsOf(heights), c.heights);
    SetRenderer(&renderer_);
  }
}

TEST_F(SystemApiTest, SupportedResolutionsWriteOnlyIntArrays) {
  renderer_.AddAdapter("A").outputs.push_back({{{640, 480}}, std::nullopt});
  Variable* heights = IntArray({1});
  // A missing widths array: the heights are emptied and nothing is added.
  Variable* none = values_.Var(m_.module()->FindClass("array<int>"), VAR_STRONG);
  Call("GetSupportedResolutions", {none, heights});
  EXPECT_TRUE(IntsOf(heights).empty());
  // With both arrays present the same renderer does offer a mode, so the empty heights before were
  // due to the missing widths array alone.
  Variable* widths = IntArray({});
  Call("GetSupportedResolutions", {widths, heights});
  EXPECT_EQ(IntsOf(widths), std::vector<int32_t>{640});
  EXPECT_EQ(IntsOf(heights), std::vector<int32_t>{480});
}

TEST_F(SystemApiTest, ScreenshotsOnlyToPathsScriptsMayWrite) {
  // An image is available throughout, so when nothing is saved the cause is the path and not a
  // missing picture.
  renderer_.target_image = RenderTargetCopy{1, 1, 4, {0, 0, 0, 255}};
  engine_.local_clock = [](DateTime* now) { *now = DateTime{2024, 3, 2, 13, 5, 9, 7}; };
  const char* const kRefused[] = {"/tmp/shot.png", "$profile:../shot.png", "C:/shot.png", "",
                                  "$saves:b.png",  "shots/../../x.png",    "ab:c",        ".x"};
  for (const char* path : kRefused) Call("MakeScreenshot", {values_.Text(path)});
  // The message after << is evaluated only when the check fails, and then saved has a first entry
  // to show.
  EXPECT_TRUE(engine_.saved.empty()) << engine_.saved.front();

  // A path with the profile prefix is kept as it is, a bare name gets that prefix, and
  // "$screenshot" is replaced by a name made from the time.
  Call("MakeScreenshot", {values_.Text("$profile:shots/a.png")});
  Call("MakeScreenshot", {values_.Text("shot.png")});
  Call("MakeScreenshot", {values_.Text("$screenshot")});
  // ASSERT, because the lines below index into the list.
  ASSERT_EQ(engine_.saved.size(), 3u);
  EXPECT_EQ(engine_.saved[0], "$profile:shots/a.png");
  EXPECT_EQ(engine_.saved[1], "$profile:shot.png");
  // The directory part depends on the file system installed; the name does not.
  const std::string kName = "2024.03.02 13.05.09.007";
  // The sizes are unsigned, so a shorter path would make the subtraction below wrap round.
  ASSERT_GE(engine_.saved[2].size(), kName.size());
  EXPECT_EQ(engine_.saved[2].substr(engine_.saved[2].size() - kName.size()), kName);
}

TEST_F(SystemApiTest, FrameTimingAndConstantAnswers) {
  engine_.last_frame_time = 0.02;
  // The rate is the inverse of the last frame time: 1 / 0.02 s is 50.
  EXPECT_FLOAT_EQ(CallFloat("GetFPS"), 50.0f);
  EXPECT_FLOAT_EQ(CallFloat("GetFrameTimeS"), 0.02f);
  EXPECT_EQ(CallInt("GetPlatform"), System::kPlatformLinux);
  EXPECT_TRUE(CallBool("IsConsoleApp"));
  Engine::Install(nullptr);
  // The preset is -1, so 0 shows that the native answers without an engine instead of leaving the
  // result alone.
  EXPECT_EQ(CallFloat("GetFPS"), 0.0f);
}

}  // namespace
}  // namespace tsr
