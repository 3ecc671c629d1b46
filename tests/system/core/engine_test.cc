/*
 * Checks an engine's command line, its modules and event handlers, and its resolution limit. The
 * command-line tests either go through SetCommandLine and then GetCommandLineParam, or call
 * CommandLineParamTraits directly to pin how names are hashed and compared. In the module and
 * handler tests the engine gets bare pointers to fakes on the test's stack, declared before the
 * engine so that they outlive it. The fakes of one test append their names to one shared vector,
 * and the broadcast tests compare its order with the expected one.
 */
#include "system/core/engine.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "system/strings/text.h"

namespace tsr {
namespace {

struct CommandLineCase {
  std::vector<const char*> argv;  // argv[0] is the program
  // Looked up without the leading dash. It may be null, which finds nothing.
  const char* name;
  const char* expected;  // null: absent
};

class EngineCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(EngineCommandLineTest, FindsTheParameter) {
  const CommandLineCase& c = GetParam();
  Engine engine;
  // For the case with no words at all the count is 0 and data() may be null, so the engine must
  // not reach for a program name.
  engine.SetCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
  const char* value = engine.GetCommandLineParam(c.name);
  if (c.expected == nullptr) {
    // The value is streamed only when the check fails, and then it is not null.
    EXPECT_EQ(value, nullptr) << value;
  } else {
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, c.expected);
  }
}

// A lone dash names nothing, so looking up the empty name fails even with a word after it. In the
// non-ASCII pair the bytes C3 89 and C3 A9 differ and nothing folds them, while the second lookup
// differs from the command line only in its ASCII T and is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineCommandLineTest,
    testing::Values(CommandLineCase{{"game", "-profile", "p1"}, "profile", "p1"},
                    // Names match whatever the case of their ASCII letters.
                    CommandLineCase{{"game", "-Profile", "p1"}, "PROFILE", "p1"},
                    CommandLineCase{{"game", "-profile", "p1"}, "profil", nullptr},
                    CommandLineCase{{"game", "-profile", "p1"}, "profile2", nullptr},
                    // A flag is present with the empty value, whether last or followed
                    // by another name.
                    CommandLineCase{{"game", "-window"}, "window", ""},
                    CommandLineCase{{"game", "-window", "-profile", "p1"}, "window", ""},
                    CommandLineCase{{"game", "-window", "-profile", "p1"}, "profile", "p1"},
                    // The program and stray words are not parameters; a value is not a name.
                    CommandLineCase{{"game", "stray", "-a", "b"}, "game", nullptr},
                    CommandLineCase{{"game", "stray", "-a", "b"}, "stray", nullptr},
                    CommandLineCase{{"game", "-a", "b", "c"}, "b", nullptr},
                    CommandLineCase{{"game", "-a", "b", "c"}, "c", nullptr},
                    CommandLineCase{{"game", "-", "x"}, "", nullptr},
                    // The last of a repeated name wins, whatever its case.
                    CommandLineCase{{"game", "-mod", "one", "-MOD", "two"}, "mod", "two"},
                    CommandLineCase{{"game", "-mod", "one", "-mod"}, "Mod", ""},
                    // Letters beyond ASCII are compared as they are.
                    CommandLineCase{
                        {"game", "-\xC3\xA9t\xC3\xA9", "x"}, "\xC3\x89T\xC3\x89", nullptr},
                    CommandLineCase{{"game", "-\xC3\xA9t\xC3\xA9", "x"}, "\xC3\xA9T\xC3\xA9", "x"},
                    CommandLineCase{{"game", "-a", "b"}, nullptr, nullptr},
                    CommandLineCase{{}, "a", nullptr}));

TEST(EngineTest, CommandLineIsReplacedAndKeptAsCopies) {
  Engine engine;
  std::string value = "first";
  std::vector<const char*> argv = {"game", "-name", value.c_str()};
  engine.SetCommandLine(3, argv.data());
  // The new text is as long as "first", so the string can overwrite its buffer in place, and an
  // engine that had kept the pointer would then read the new text.
  value = "xxxxx";  // the caller's text changes after the call
  EXPECT_STREQ(engine.GetCommandLineParam("name"), "first");

  std::vector<const char*> other = {"game", "-other"};
  engine.SetCommandLine(2, other.data());
  EXPECT_EQ(engine.GetCommandLineParam("name"), nullptr);
  EXPECT_STREQ(engine.GetCommandLineParam("other"), "");

  // A null array counts as an empty command line even though the count says 2, and it still clears
  // what was set before.
  engine.SetCommandLine(2, nullptr);
  EXPECT_EQ(engine.GetCommandLineParam("other"), nullptr);
}

TEST(EngineTest, ParameterNamesHashWithAsciiLettersFoldedOverSignedBytes) {
  EXPECT_EQ(CommandLineParamTraits::Hash(nullptr), 0u);
  EXPECT_EQ(CommandLineParamTraits::Hash(""), 0u);
  // Each step multiplies by 37 and adds the folded character: 97 * 37 + 98 = 3687.
  EXPECT_EQ(CommandLineParamTraits::Hash("Ab"), 'a' * 37u + 'b');
  EXPECT_EQ(CommandLineParamTraits::Hash("aB"), CommandLineParamTraits::Hash("ab"));
  // 0xC3 adds -61; 0xC9 (a letter outside A-Z) stays as it is.
  EXPECT_EQ(CommandLineParamTraits::Hash("\xC3"), 0xFFFFFFC3u);
  // 120 * 37 = 4440, and the byte C9 is -55 when signed, so the sum wraps round to 4385.
  EXPECT_EQ(CommandLineParamTraits::Hash("x\xC9"), 'x' * 37u + 0xFFFFFFC9u);
  // Long names (hashed eight characters at a time) give the one-at-a-time value.
  const std::string long_name = "Mod\xC3\xA9-Z@[`{_PATHtoSomeWhere\x80\xFF~";
  // The name has 30 bytes, so it covers three groups of eight and a tail of six. It holds the
  // characters just outside both letter ranges, which a range test off by one would fold, and the
  // bytes 80 and FF, which are -128 and -1 when signed.
  uint32_t expected = 0;
  for (char c : long_name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // Going through int8_t extends the sign even on platforms where plain char is unsigned.
    expected = expected * 37 + static_cast<uint32_t>(static_cast<int8_t>(c));
  }
  EXPECT_EQ(CommandLineParamTraits::Hash(long_name.c_str()), expected);
}

// Names compare eight bytes at a time; the answer must be StrICmp's for every pair of bytes, in
// a full word and in the tail.
TEST(EngineTest, ParameterNamesAreEqualExactlyWhenStrICmpSaysSo) {
  int mismatches = 0;
  std::string first_mismatch;
  // Both strings have ten characters: position 3 lies in the first group of eight, position 9 in
  // the two left over.
  for (size_t position : {3u, 9u}) {
    // Zero is left out because it would end the string early.
    for (int c = 1; c < 256; ++c) {
      for (int d = 1; d < 256; ++d) {
        std::string key = "abcdefghij";
        std::string name = "ABCDEFGHIJ";
        key[position] = static_cast<char>(c);
        name[position] = static_cast<char>(d);
        const bool equal = CommandLineParamTraits::Equal(DynStringBase(key.c_str()), name.c_str());
        // The increment runs only when the two answers differ, because && stops before it
        // otherwise. Its old value is 0 just once, so the text describes the first of the 130050
        // pairs that went wrong.
        if (equal != (StrICmp(key.c_str(), name.c_str()) == 0) && mismatches++ == 0) {
          first_mismatch =
              std::to_string(position) + ": " + std::to_string(c) + " vs " + std::to_string(d);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << first_mismatch;
  // A shared start is not enough, whichever side is longer.
  EXPECT_FALSE(CommandLineParamTraits::Equal(DynStringBase("abc"), "abcd"));
  EXPECT_FALSE(CommandLineParamTraits::Equal(DynStringBase("abcd"), "abc"));
  EXPECT_FALSE(CommandLineParamTraits::Equal(DynStringBase("abc"), nullptr));
  // A null name equals the empty string, though not "abc" above.
  EXPECT_TRUE(CommandLineParamTraits::Equal(DynStringBase(), nullptr));
}

// Enough names to grow the table several times, so lookups probe past other entries.
TEST(EngineTest, ManyParametersAreAllFoundInEitherCase) {
  std::vector<std::string> words = {"game"};
  for (int i = 0; i < 200; ++i) {
    words.push_back("-Param" + std::to_string(i));
    words.push_back("v" + std::to_string(i));
  }
  // The pointers are collected only once words is complete. Growing that vector moves its strings,
  // and a short string may keep its text inside the object, so pointers taken earlier could
  // dangle.
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  Engine engine;
  engine.SetCommandLine(static_cast<int>(argv.size()), argv.data());
  for (int i = 0; i < 200; ++i) {
    const std::string upper = "PARAM" + std::to_string(i);
    const char* value = engine.GetCommandLineParam(upper.c_str());
    ASSERT_NE(value, nullptr) << upper;
    // Comparing with a std::string compares the text, not the pointers.
    EXPECT_EQ(value, "v" + std::to_string(i));
  }
  // One past the last name added, though it shares its start with param2 and param20.
  EXPECT_EQ(engine.GetCommandLineParam("param200"), nullptr);
}

class NamedModule : public EngineModule {
  TSR_TYPED_ITEM(NamedModule, EngineModule);

 public:
  NamedModule(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}
  int32_t OnEvent(Event& /*event*/) override {
    calls_->push_back(name_);
    return 0;
  }

 private:
  // Borrowed from the test and shared with its other fakes, which is what makes their order
  // relative to each other visible.
  std::vector<std::string>* calls_;
  std::string name_;
};

// One class further down the chain, so that looking up its hash has to step past a plain
// NamedModule that was added first.
class OtherModule : public NamedModule {
  TSR_TYPED_ITEM(OtherModule, NamedModule);

 public:
  using NamedModule::NamedModule;
};

class NamedHandler : public EventHandler {
 public:
  NamedHandler(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}
  // Returns 1 where the modules return 0. The broadcast test expects everyone to be called, so
  // neither value may end the delivery.
  int32_t OnEvent(Event& /*event*/) override {
    calls_->push_back(name_);
    return 1;
  }

 private:
  std::vector<std::string>* calls_;
  std::string name_;
};

// Carries no data: the fakes ignore their event argument and record only that they were called.
class TestEvent : public Event {
  TSR_TYPED_ITEM(TestEvent, Event);
};

TEST(EngineTest, FindModuleAnswersTheFirstModuleWhoseTypeTestAccepts) {
  std::vector<std::string> calls;
  NamedModule named(&calls, "named");
  OtherModule other(&calls, "other");
  Engine engine;
  EXPECT_EQ(engine.FindModule(NamedModule::kClassHash), nullptr);
  engine.AddModule(&named);
  // Adding null must not upset the lookups below, including the one for a module added after it.
  engine.AddModule(nullptr);
  engine.AddModule(&other);
  EXPECT_EQ(engine.FindModule(NamedModule::kClassHash), &named);
  EXPECT_EQ(engine.FindModule(OtherModule::kClassHash), &other);
  // Both modules derive from EngineModule, so the one added first is the answer.
  EXPECT_EQ(engine.FindModule(EngineModule::kClassHash), &named);
  // The root of every item is no answer.
  EXPECT_EQ(engine.FindModule(BaseItem::kClassHash), nullptr);
  EXPECT_EQ(engine.FindModule(ClassHash("Missing")), nullptr);
}

TEST(EngineTest, BroadcastReachesHandlersInOrderThenModules) {
  std::vector<std::string> calls;
  NamedModule first_module(&calls, "module 1");
  NamedModule second_module(&calls, "module 2");
  NamedHandler first_handler(&calls, "handler 1");
  NamedHandler second_handler(&calls, "handler 2");
  NamedHandler removed(&calls, "removed");
  Engine engine;
  // The modules are added before the handlers, so the order expected below comes from the kind of
  // receiver and not from the time of adding.
  engine.AddModule(&first_module);
  engine.AddModule(&second_module);
  engine.AddEventHandler(&first_handler);
  engine.AddEventHandler(&removed);
  engine.AddEventHandler(&second_handler);
  engine.RemoveEventHandler(&removed);
  engine.RemoveEventHandler(&removed);  // absent now: nothing happens
  TestEvent event;
  engine.BroadcastEvent(event);
  EXPECT_EQ(calls, (std::vector<std::string>{"handler 1", "handler 2", "module 1", "module 2"}));
}

// A handler whose call runs an action on the engine.
class ActingHandler : public EventHandler {
 public:
  ActingHandler(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}
  int32_t OnEvent(Event& /*event*/) override {
    calls_->push_back(name_);
    // The name is already recorded here, so a handler that removes itself in its action still
    // shows up. The check matters because calling an empty std::function throws.
    if (action) action();
    return 1;
  }
  std::function<void()> action;

 private:
  std::vector<std::string>* calls_;
  std::string name_;
};

TEST(EngineTest, HandlersMayRemoveAndAddHandlersWhileTheyAreCalled) {
  std::vector<std::string> calls;
  ActingHandler first(&calls, "first"), second(&calls, "second"), third(&calls, "third");
  ActingHandler late(&calls, "late");
  Engine engine;
  engine.AddEventHandler(&first);
  engine.AddEventHandler(&second);
  engine.AddEventHandler(&third);
  engine.AddEventHandler(&first);  // once is enough
  // The first handler leaves and takes the second with it; a newcomer waits for the next event.
  first.action = [&] {
    engine.RemoveEventHandler(&first);
    engine.RemoveEventHandler(&second);
    engine.AddEventHandler(&late);
  };
  TestEvent event;
  engine.BroadcastEvent(event);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  // The first handler is gone, so its action does not run again, and the newcomer added during the
  // last event comes after the third.
  engine.BroadcastEvent(event);
  EXPECT_EQ(calls, (std::vector<std::string>{"third", "late"}));
}

TEST(EngineTest, ResolutionLimit) {
  Engine engine;
  // Start values other than 0 show that a false answer also writes zeros.
  uint32_t width = 7;
  uint32_t height = 7;
  EXPECT_FALSE(engine.GetResolutionLimit(width, height));
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  engine.SetResolutionLimit(1920, 1080);
  EXPECT_TRUE(engine.GetResolutionLimit(width, height));
  EXPECT_EQ(width, 1920u);
  EXPECT_EQ(height, 1080u);
  engine.ClearResolutionLimit();
  EXPECT_FALSE(engine.GetResolutionLimit(width, height));
  EXPECT_EQ(width, 0u);
}

}  // namespace
}  // namespace tsr
