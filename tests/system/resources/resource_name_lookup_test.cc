// The name makers that consult the engine's name table, with and without an
// engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files/resource_names.h"
#include "system/core/engine.h"
#include "system/log/log_history.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

using test::MakeName;

// The log lines added while the object lives.
class LogLines {
 public:
  // Remembers where the log stood, so Text can start at the first entry added afterwards.
  LogLines() : first_(GetLogHistory().GetEntryCount()) {}
  std::string Text() const {
    std::string text;
    LogHistoryEntry entry;
    // GetEntry returning false ends the loop, so lines logged between two calls of Text are picked
    // up by the second.
    for (uint32_t i = first_; GetLogHistory().GetEntry(i, &entry); ++i) {
      text += std::string(entry.text.c_str()) + "\n";
    }
    return text;
  }

 private:
  uint32_t first_;
};

// Remembers every id it is asked for.
class RecordingNameTable : public test::TestNameTable {
 public:
  using TestNameTable::TestNameTable;
  // Notes the id before delegating, so misses are recorded as well as hits. Lookups by path leave
  // no trace in asked.
  bool FindByGuid(uint64_t guid, ResourceName& out) const override {
    asked.push_back(guid);
    return TestNameTable::FindByGuid(guid, out);
  }
  // Mutable because FindByGuid is const.
  mutable std::vector<uint64_t> asked;
};

// Tests begin without this engine and call Install when they want it. Call it at most once per
// test: a second call would overwrite previous_ with this fixture's own engine.
class ResourceNameLookupTest : public ::testing::Test {
 protected:
  void Install(bool with_table = true) {
    engine_.name_table = with_table ? &table_ : nullptr;
    previous_ = Engine::Install(&engine_);
    installed_ = true;
  }
  ~ResourceNameLookupTest() override {
    // Runs before the members are destroyed, so the installed engine never points to a dead
    // engine_ or table_.
    if (installed_) Engine::Install(previous_);
  }

  // Entry 0 has an id unrelated to its path; entry 1 is registered under the hash of its path,
  // which is how a bare path finds it.
  RecordingNameTable table_{
      {MakeName(0xAB, "known.et"), MakeName(ResourcePathHash("data/hashed.et"), "data/hashed.et")}};
  Engine engine_;
  Engine* previous_ = nullptr;
  bool installed_ = false;
};

TEST_F(ResourceNameLookupTest, WithoutEngineEveryNameIsNewAndNothingIsLogged) {
  LogLines lines;
  ResourceName name;
  ResolveResourceNameForProperty(name, 0xAB, DynStringBase("x.et"), "Model");
  EXPECT_EQ(name->guid, 0xABu);
  EXPECT_STREQ(name->path.c_str(), "x.et");
  EXPECT_EQ(name->index, -1);
  // Neither id nor path is given, so the result is an empty name and not a record with empty
  // fields.
  ResourceNameFromId(name, 0, DynStringBase());
  EXPECT_FALSE(name);
  ResourceNameFromTextUnregistered(name, "{00AB}rest");
  EXPECT_EQ(name->guid, 0xABu);
  EXPECT_STREQ(name->path.c_str(), "rest");
  // Braces count as an id only at the start of the text; here they are part of the path.
  ResourceNameFromTextUnregistered(name, "plain/{x}");
  EXPECT_EQ(name->guid, 0u);
  EXPECT_STREQ(name->path.c_str(), "plain/{x}");
  ResourceNameFromTextUnregistered(name, "");
  EXPECT_FALSE(name);
  EXPECT_EQ(lines.Text(), "");
}

TEST_F(ResourceNameLookupTest, RegisteredNamesComeFirstAndMismatchesAreLogged) {
  Install();
  const ResourceName& known = table_.names[0];
  ResourceName name;
  ResourceNameFromId(name, 0xAB, DynStringBase("other.et"));
  // Compares record addresses: the registered record itself must come back, not an equal copy. The
  // path "other.et" is ignored because the id was found.
  EXPECT_EQ(name.Get(), known.Get());
  ResourceNameFromTextUnregistered(name, "{00000000000000AB}");
  EXPECT_EQ(name.Get(), known.Get());
  // A bare path is found by the id of its normalised path, in any spelling;
  // an unregistered one is a new name without id.
  ResourceNameFromText(name, "DATA\\Hashed.et");
  EXPECT_EQ(name.Get(), table_.names[1].Get());
  ResourceNameFromText(name, "data/other.et");
  // ResourceNameFromText leaves the GUID at 0 for an unregistered path, whereas ResourceNameParse
  // would store the path's hash.
  EXPECT_EQ(name->guid, 0u);
  EXPECT_STREQ(name->path.c_str(), "data/other.et");

  struct Case {
    uint64_t guid;
    const char* path;
    const ResourceNameRef* expected;  // null: a new name of that GUID and path
    const char* logged;
  };
  // The id is tried first, then the path. 0xAB hits at once, whatever the path says. 0xCD misses,
  // but "known.et" leads to the record with id 0xAB and a GUID complaint. When both miss, a new
  // name keeps 0xCD and the given path, and the complaint covers both.
  const Case cases[] = {
      {0xAB, "whatever", known.Get(), ""},
      {0xCD, "known.et", known.Get(),
       "Wrong GUID for resource @\"{00000000000000CD}known.et\" in property \"Model\""},
      {0xCD, "new.et", nullptr,
       "Wrong GUID/name for resource @\"{00000000000000CD}new.et\" in property \"Model\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LogLines lines;
    ResolveResourceNameForProperty(name, c.guid, DynStringBase(c.path), "Model");
    if (c.expected != nullptr) {
      EXPECT_EQ(name.Get(), c.expected);
    } else {
      EXPECT_EQ(name->guid, c.guid);
      EXPECT_STREQ(name->path.c_str(), c.path);
    }
    EXPECT_NE(lines.Text().find(c.logged), std::string::npos) << lines.Text();
  }
}

// Id 0 is a key like any other where a text or a property spells it out;
// only ResourceNameFromId takes 0 as "no id".
TEST_F(ResourceNameLookupTest, GuidZeroIsLookedUpWhereItIsWritten) {
  ResourceName zero = MakeName(0, "registered-under-0");
  table_.names.push_back(zero);
  Install();
  ResourceName name;
  // The three makers share one signature, so a single loop can run them all; "{}" reads as id 0.
  for (auto make : {ResourceNameFromText, ResourceNameParse, ResourceNameFromTextUnregistered}) {
    table_.asked.clear();
    make(name, "{}x");
    EXPECT_EQ(table_.asked, std::vector<uint64_t>{0});
    EXPECT_EQ(name.Get(), zero.Get());
  }
  LogLines lines;
  table_.asked.clear();
  ResolveResourceNameForProperty(name, 0, DynStringBase("x.et"), "Model");
  EXPECT_EQ(table_.asked, std::vector<uint64_t>{0});
  EXPECT_EQ(name.Get(), zero.Get());
  // The hit on id 0 counts as a proper match, so no wrong GUID is reported.
  EXPECT_EQ(lines.Text(), "");

  table_.asked.clear();
  ResourceNameFromId(name, 0, DynStringBase("x.et"));
  // No lookup takes place at all, so the name is new even though a record is registered under 0.
  EXPECT_TRUE(table_.asked.empty());
  EXPECT_NE(name.Get(), zero.Get());
  EXPECT_EQ(name->guid, 0u);
  EXPECT_STREQ(name->path.c_str(), "x.et");
}

TEST_F(ResourceNameLookupTest, ParseFindsRegisteredPathsAndHashesTheOthers) {
  Install();
  const ResourceName& hashed = table_.names[1];
  ResourceName name;
  ResourceNameParse(name, "Data/HASHED.et");
  EXPECT_EQ(name.Get(), hashed.Get());
  ResourceNameParse(name, "{00000000000000AB}elsewhere");
  EXPECT_EQ(name.Get(), table_.names[0].Get());
  ResourceNameParse(name, "data/new.et");
  // The hash ignores case, so the upper-case spelling gives the same id, while the stored path
  // keeps the case it was written in.
  EXPECT_EQ(name->guid, ResourcePathHash("DATA/NEW.ET"));
  EXPECT_STREQ(name->path.c_str(), "data/new.et");
}

// The makers that need a name table treat a missing one as "nothing
// registered": no engine, and an engine without a table, both work.
TEST_F(ResourceNameLookupTest, MissingTableMeansNotFound) {
  for (bool engine : {false, true}) {
    SCOPED_TRACE(engine ? "engine without table" : "no engine");
    // The pass without an engine has to come first, since Install stays in force until the fixture
    // is destroyed.
    if (engine) Install(false);
    ResourceName name;
    ResourceNameParse(name, "data/hashed.et");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->guid, ResourcePathHash("data/hashed.et"));
    // The GUID equals that of the entry in table_, but the record is a new one because the table
    // cannot be reached.
    EXPECT_NE(name.Get(), table_.names[1].Get());
    ResourceNameParse(name, "{00000000000000AB}known.et");
    ASSERT_TRUE(name);
    EXPECT_NE(name.Get(), table_.names[0].Get());
    EXPECT_EQ(name->guid, 0xABu);
    ResourceNameFromId(name, 0xAB, DynStringBase("known.et"));
    EXPECT_NE(name.Get(), table_.names[0].Get());
    ResourceNameFromText(name, "{}x");
    EXPECT_STREQ(name->path.c_str(), "x");
  }
  // Covers both passes: nothing reached table_ behind the makers' backs.
  EXPECT_TRUE(table_.asked.empty());
}

}  // namespace
}  // namespace tsr
