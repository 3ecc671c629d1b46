#include "system/log/log_scope.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/process/capture_log.h"
#include "system/core/ref_count.h"
#include "system/log/log.h"
#include "system/log/log_subject.h"

namespace tsr {
namespace scope_test {

// The shape of the engine's resource name, which lives in a higher layer: a counted record of
// GUID and path, its holder, and the two helpers the scope finds beside them.
class NameRecord final : public RefCountObject {
 public:
  NameRecord(uint64_t guid, const char* path) : guid(guid), path(path) { ++live; }
  ~NameRecord() override { --live; }
  uint64_t guid;
  DynStringBase path;
  static inline int live = 0;
};

class Name : public RefPtr<NameRecord> {
 public:
  using RefPtr::RefPtr;
};

bool IsResourceNameSet(const Name& name) {
  return name && name->guid != 0 && std::strrchr(name->path.c_str(), '.') != nullptr;
}

template <class Text>
void AppendResourceNameText(Text& out, const Name& name) {
  if (!name) return;
  if (name->guid != 0) {
    char digits[17];
    std::snprintf(digits, sizeof(digits), "%016" PRIX64, name->guid);
    out.AppendChar('{');
    out.Append(digits, 16);
    out.AppendChar('}');
  }
  out.Append(name->path.view());
}

}  // namespace scope_test

namespace {

using scope_test::Name;
using scope_test::NameRecord;

class LogScopeResourceTest : public testing::Test {
 protected:
  void SetUp() override { NameRecord::live = 0; }
  void TearDown() override {
    while (GetThreadLogScopes().count > 0) LogScope::Pop();
    EXPECT_EQ(NameRecord::live, 0);
  }
};

// What a NORMAL line prints to standard output.
std::string CaptureNormal(const char* message) {
  return test::CaptureStreams([&] { LogPrintf(NORMAL, 0, "%s", message); }).out;
}

TEST_F(LogScopeResourceTest, SubjectTextAndQuoting) {
  struct Case {
    uint64_t guid;
    const char* path;
    uint32_t flags;
    const char* expected_scope_line;
  };
  const Case cases[] = {
      // A stored resource is quoted as a link.
      {0xAB, "worlds/a.ent", 0, "SCRIPT       : Load @\"{00000000000000AB}worlds/a.ent\"\n"},
      // Without a GUID, or without a '.' in the path, it is not.
      {0, "worlds/a.ent", 0, "SCRIPT       : Load 'worlds/a.ent'\n"},
      {0x1234567890ABCDEF, "worlds/a", 0, "SCRIPT       : Load '{1234567890ABCDEF}worlds/a'\n"},
      // The caller's flags stay; the link quote is only ever added.
      {0, "a", kLogScopeQuoteLink, "SCRIPT       : Load @\"a\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Name name(new NameRecord(c.guid, c.path));
    LogScope* entry = LogScope::PushResource(SCRIPT, "Load", name, c.flags);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind(), kLogScopeResource);
    EXPECT_EQ(CaptureNormal("inside"),
              std::string(c.expected_scope_line) + " SCRIPT       : inside\n");
    LogScope::Pop();
  }
}

TEST_F(LogScopeResourceTest, EmptyNameShowsNoSubject) {
  ASSERT_NE(LogScope::PushResource(SCRIPT, "Load", Name(), 0), nullptr);
  EXPECT_EQ(CaptureNormal("x"), "SCRIPT       : Load\n SCRIPT       : x\n");
}

TEST_F(LogScopeResourceTest, ScopeHoldsAReferenceUntilThePop) {
  NameRecord* record = nullptr;
  {
    Name name(new NameRecord(1, "a.ent"));
    record = name.Get();
    ASSERT_NE(LogScope::PushResource(0, "Load", name, 0), nullptr);
    EXPECT_EQ(record->RefCount(), 2);
  }
  EXPECT_EQ(NameRecord::live, 1);
  EXPECT_EQ(record->RefCount(), 1);
  // Formatting the subject borrows the record without losing the scope's count.
  CaptureNormal("x");
  EXPECT_EQ(record->RefCount(), 1);
  LogScope::Pop();
  EXPECT_EQ(NameRecord::live, 0);
}

TEST_F(LogScopeResourceTest, ThreadEndingWithTheScopeOpenGivesTheReferenceBack) {
  Name name(new NameRecord(1, "a.ent"));
  std::thread([&] { LogScope::PushResource(0, "Load", name, 0); }).join();
  EXPECT_EQ(name->RefCount(), 1);
}

TEST_F(LogScopeResourceTest, PrintOnOpenAndFullStack) {
  Name name(new NameRecord(0x10, "b.conf"));
  testing::internal::CaptureStdout();
  ASSERT_NE(LogScope::PushResource(SCRIPT, "Open", name, kLogScopePrintOnOpen), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "SCRIPT       : Open @\"{0000000000000010}b.conf\"\n");

  while (GetThreadLogScopes().count < LogScope::kMaxDepth) {
    ASSERT_NE(LogScope::PushText(0, "s", nullptr, 0), nullptr);
  }
  EXPECT_EQ(LogScope::PushResource(SCRIPT, "Open", name, 0), nullptr);
  EXPECT_EQ(name->RefCount(), 2);  // the failed push took no reference
}

// A subject that describes itself, as entities do.
class DescribedThing final : public LogSubject {
 public:
  explicit DescribedThing(const char* text) : text(text) {}
  DynStringBase DescribeForLog() const override { return DynStringBase(text); }
  const char* text;
};

TEST_F(LogScopeResourceTest, EntitySubjectIsItsOwnDescriptionAtPrintTime) {
  DescribedThing thing("Tree 'oak' (12)");
  LogScope* entry = LogScope::PushEntity(ENTITY, "Update", &thing, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind(), kLogScopeEntity);
  // The scope keeps the subject, not a copy of its text.
  thing.text = "Tree 'elm' (12)";
  EXPECT_EQ(CaptureNormal("a"),
            "ENTITY       : Update 'entity Tree 'elm' (12)'\n ENTITY       : a\n");
  LogScope::Pop();

  // A subject with nothing to say is still named as an entity.
  DescribedThing silent("");
  ASSERT_NE(LogScope::PushEntity(ENTITY, "Update", &silent, 0), nullptr);
  EXPECT_EQ(CaptureNormal("b"), "ENTITY       : Update 'entity '\n ENTITY       : b\n");
  LogScope::Pop();

  // No entity: no subject.
  ASSERT_NE(LogScope::PushEntity(ENTITY, "Update", nullptr, 0), nullptr);
  EXPECT_EQ(CaptureNormal("c"), "ENTITY       : Update\n ENTITY       : c\n");
  LogScope::Pop();
}

}  // namespace
}  // namespace tsr
