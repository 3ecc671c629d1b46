#include "widgets/manager/localize_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/strings/string_tables.h"
#include "reflection/containers/base_container.h"
#include "support/process/capture_log.h"
#include "widgets/manager/localization_table.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {
namespace {

// A table of the current language holding `entries` (id, text) pairs.
class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_class_.RegisterVariables(nullptr, nullptr);
    runtime_ = runtime_class_.CreateContainer(ResourceName());
    BaseContainer* runtime = runtime_.Get();
    auto* ids =
        runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::ids_index);
    auto* texts =
        runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::texts_index);
    const std::pair<const char*, const char*> entries[] = {{"title", "Score"},
                                                           {"points", "You have %1 points"},
                                                           {"a", "A"},
                                                           {"", "(empty id)"},
                                                           {"key", "Key"},
                                                           {"menu_item_12", "12"},
                                                           {"\xc3\xa9t\xc3\xa9", "Summer"}};
    for (const auto& [id, text] : entries) {
      ids->Push(DynStringBase(id));
      texts->Push(DynStringBase(text));
    }
    ASSERT_TRUE(table_.AddRuntimeTable(runtime));
  }

  std::u16string Translate(const char* text, std::vector<const char*> params = {}) {
    UnicodeString out;
    LocalizeText(out, text, &table_, params.data(), static_cast<int32_t>(params.size()));
    return std::u16string(out.sv());
  }

  StringTableRuntimeClass runtime_class_{"StringTableRuntime", nullptr};
  RefPtr<BaseContainer> runtime_;
  LocalizationTable table_;
};

TEST_F(TranslationTest, ReplacesIdsAndParameters) {
  struct Case {
    const char* text;
    std::vector<const char*> params;
    std::u16string expected;
  };
  const Case cases[] = {
      {"Hello", {}, u"Hello"},
      {"##tag", {}, u"#tag"},
      {"#title: %1", {"12"}, u"Score: 12"},
      {"#points", {"5"}, u"You have 5 points"},  // the looked-up text's own parameter
      {"%2", {"x"}, u""},                        // beyond the count: dropped
      {"#points", {}, u"You have %1 points"},    // no parameters: stays as written
      {"%%1", {"x"}, u"%x"},
      {"%0 %A 100%", {"x"}, u"%0 %A 100%"},
      {"%1", {"#title"}, u"Score"},      // a parameter is translated too
      {"#a.b", {}, u"A.b"},              // '.' ends the id
      {"end #", {}, u"end (empty id)"},  // '#' at the end looks up the empty id
      {"Gr\xc3\xbc\xc3\x9f #title", {}, u"Gr\u00fc\u00df Score"},
      {nullptr, {}, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Translate(c.text, c.params), c.expected) << (c.text ? c.text : "(null)");
  }
}

TEST_F(TranslationTest, IdsAreFoundByTheirBytes) {
  // Ids of every length modulo four and with bytes above 0x7F, cut out of a longer text: the
  // hash over the known length must agree with the one the table's keys were stored under.
  for (const char* id : {"a", "title", "points", "key", "menu_item_12", "\xc3\xa9t\xc3\xa9", ""}) {
    const std::string longer = std::string(id) + "_and_more";
    const std::u16string* found = table_.FindEntry(std::string_view(longer).substr(0, strlen(id)));
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(found, table_.FindEntry(id)) << id;
  }
  // A prefix or an extension of an id is another id.
  EXPECT_EQ(table_.FindEntry(std::string_view("titl")), nullptr);
  EXPECT_EQ(table_.FindEntry(std::string_view("titles")), nullptr);
  std::u16string result;
  const std::string log = test::CaptureLog([&] { result = Translate("#key.#menu_item_12 #keys"); });
  EXPECT_EQ(result, u"Key.12 #keys");
  EXPECT_NE(log.find("Missing string ID = keys"), std::string::npos) << log;
}

TEST_F(TranslationTest, AMissingIdIsLoggedAndKept) {
  std::u16string result;
  const std::string log = test::CaptureLog([&] { result = Translate("#no_such_id."); });
  EXPECT_EQ(result, u"#no_such_id.");
  EXPECT_NE(log.find("Missing string ID = no_such_id"), std::string::npos) << log;

  // An id that ends the text is looked up where it stands; missing, it is logged once.
  const std::string at_end = test::CaptureLog([&] { result = Translate("x #no_such_id"); });
  EXPECT_EQ(result, u"x #no_such_id");
  const size_t first = at_end.find("Missing string ID = no_such_id");
  ASSERT_NE(first, std::string::npos) << at_end;
  EXPECT_EQ(at_end.find("Missing string ID", first + 1), std::string::npos) << at_end;

  UnicodeString out;
  test::CaptureLog([&] { LocalizeText(out, "#title", nullptr, nullptr, 0); });
  EXPECT_EQ(std::u16string(out.sv()), u"#title");  // no table finds nothing
}

TEST_F(TranslationTest, ParametersThatReferToThemselvesStayAsWritten) {
  // Directly, and through one another: the expansion stops where a parameter meets itself,
  // inserting it as written; the second pass then fills the "%N" that brought in once, with
  // parameters translated without parameters, so the text ends.
  EXPECT_EQ(Translate("[%1]", {"a%1b"}), u"[aaabbb]");
  EXPECT_EQ(Translate("%1", {"<%2>", "(%1)"}), u"<(<()>)>");
  // A parameter naming another id still translates.
  EXPECT_EQ(Translate("%1 %2", {"#title", "%1!"}), u"Score Score!");
}

TEST_F(TranslationTest, TheManagerTranslatesWithItsOwnTable) {
  WidgetManager manager;
  ASSERT_TRUE(manager.GetLocalizationTable()->AddRuntimeTable(runtime_.Get()));
  UnicodeString out;
  const char* const params[] = {"12", "x", nullptr};
  manager.Translate(out, "#title: %1 %3", params);  // the list ends at its null entry
  EXPECT_EQ(std::u16string(out.sv()), u"Score: 12 ");
  manager.Translate(out, "%1", nullptr);
  EXPECT_EQ(std::u16string(out.sv()), u"");
  manager.TranslateN(out, "#points", params, 1);
  EXPECT_EQ(std::u16string(out.sv()), u"You have 12 points");
}

}  // namespace
}  // namespace tsr
