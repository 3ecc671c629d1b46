// The "BaseContainer" natives that fill script arrays: GetEnumValues (a variable's named options)
// and GetSourceAddons (the add-ons a container and its ancestors were loaded from).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_decl.h"
#include "script/containers/element_array.h"
#include "script/containers/script_string.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "scriptapi/containers/base_container_api.h"
#include "support/files/resource_names.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "support/script/script_values.h"
#include "system/io/file_system.h"
#include "system/log/log_history.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

namespace CA = API::ContainersAPI;
using test::ScriptArrayVars;

// Mounted file systems that have names and nothing else.
class NamedFileSystems : public FileSystem {
 public:
  // A name's position in this vector is its file system index.
  explicit NamedFileSystems(std::vector<std::string> names) : names_(std::move(names)) {}
  std::unique_ptr<FileSystemFile> OpenById(uint32_t, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase&, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char*, uint32_t, uint32_t) override {
    return nullptr;
  }
  bool ResolvePath(StringView, char*, uint32_t) override { return false; }
  uint32_t GetFileSystemCount() const override { return static_cast<uint32_t>(names_.size()); }
  DynStringBase GetFileSystemName(uint32_t index) const override {
    // An index past the end gives an empty name instead of reading outside the vector.
    return DynStringBase(index < names_.size() ? names_[index].c_str() : "");
  }

 private:
  std::vector<std::string> names_;
};

// The table is passed as a bare pointer without a length, so the empty last entry marks its end.
// Values cannot serve as the mark, since -1 is a normal option value here.
const ParmEnumInteger kQualityOptions[] = {{"Low", -1}, {"Medium", 5}, {"Ultra", 40}, {}};

// Common ground for both natives: a class with and without named options, helpers that build
// script arrays and read them back, and one Call for natives that fill arrays.
class BaseContainerSourcesTest : public ::testing::Test {
 protected:
  BaseContainerSourcesTest() {
    // Declaration order gives the indices used in the cases: quality 0, qualities 1, scale 2,
    // plain 3. Only the first two have options; plain is an integer without any.
    Declare(VariableType::kInteger, "quality", kQualityOptions);
    Declare(VariableType::kIntegerArray, "qualities", kQualityOptions);
    Declare(VariableType::kScalar, "scale", nullptr);
    Declare(VariableType::kInteger, "plain", nullptr);
    container_ = NewContainer();
    native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
  }

  void Declare(VariableType type, const char* name, const ParmEnumInteger* options) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, options, 0);
    class_.RegisterVariable(decl);
  }
  RefPtr<BaseSource> NewContainer() { return RefPtr<BaseSource>(new BaseSource(&class_)); }

  // Builds a script string array whose cells own their texts, so a test can tell whether a native
  // frees or reuses them.
  Variable* Strings(std::vector<const char*> texts) {
    Variable* v = arrays_.Make(m_.root()->stringType, "array<string>");
    for (const char* text : texts) {
      ScriptString cell;
      ScriptStrings::FromText(&cell, text);  // a VM block the array must free
      // An index beyond the elements appends, so the texts keep their order.
      ScriptStringArray::InsertAt(Texts(v), UINT32_MAX, &cell);
    }
    return v;
  }
  Variable* Ints(std::vector<int32_t> values) {
    Variable* v = arrays_.Make(m_.root()->intType, "array<int>");
    for (int32_t value : values) ScriptArrayVars::Elements<ScriptInt>(v).Push(value);
    return v;
  }
  // Returns the variable's own array and not a copy, so insertions through it are seen by the
  // native.
  static GenericArray<ScriptString>& Texts(Variable* v) {
    return ScriptArrayVars::Elements<ScriptString>(v);
  }
  // Copies the texts out, so the comparison uses plain strings that do not depend on the script's
  // memory.
  static std::vector<std::string> TextsOf(Variable* v) {
    std::vector<std::string> out;
    for (const ScriptString& s : Texts(v)) out.emplace_back(s.text);
    return out;
  }
  static std::vector<int32_t> IntsOf(Variable* v) {
    GenericArray<ScriptInt>& ints = ScriptArrayVars::Elements<ScriptInt>(v);
    return std::vector<int32_t>(ints.begin(), ints.end());
  }

  // Calls a native with the arguments (a null entry is an absent argument); the int result, or
  // -99 when none was written.
  int32_t Call(ScriptNative native, std::vector<Variable*> args) {
    // -99 is no result any test expects, so a native that skips its result shows up where the
    // result is checked.
    Variable* result = values_.Int(-99);
    test::CallNative(native, native_, std::move(args), result);
    return result->value.i;
  }

  test::ScriptModule m_;
  ScriptArrayVars arrays_{m_.module()};
  BaseClass class_{"Settings", nullptr};
  RefPtr<BaseSource> container_;
  Funct* native_ = nullptr;
  // Last, so the variables let go of what they hold before the rest goes.
  test::ScriptValues values_{m_.module()};
};

TEST_F(BaseContainerSourcesTest, EnumValuesReplaceWhatTheArraysHeld) {
  struct Case {
    int32_t index;
    std::vector<std::string> names;  // empty with `filled` false: the arrays stay as they were
    std::vector<int32_t> values;
    bool filled;
    uint32_t freed;  // of the five old texts; the kept slots' blocks take the option names
  };
  const Case cases[] = {
      {0, {"Low", "Medium", "Ultra"}, {-1, 5, 40}, true, 2},
      {1, {"Low", "Medium", "Ultra"}, {-1, 5, 40}, true, 2},  // the element type counts
      {3, {}, {}, true, 5},                                   // no options: emptied
      {2, {}, {}, false, 0},                                  // not an integer
      {4, {}, {}, false, 0},
      {-1, {}, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Five old texts against three options cover both paths at once: slots that are kept and slots
    // that are dropped.
    Variable* names = Strings({"a", "b", "c", "d", "e"});
    Variable* values = Ints({9});
    // The old texts are short VM blocks: freed ones wait on the root's smallest size class.
    const uint32_t free_before = m_.root()->freeCounts[0];
    Call(CA::GetEnumValues,
         {values_.Handle(container_.Get()), values_.Int(c.index), names, values});
    // With three options, 5 - 3 = 2 blocks come free; with none, all 5 do; a refused call frees 0.
    // An exact count catches a block that was lost as well as one freed needlessly.
    EXPECT_EQ(m_.root()->freeCounts[0] - free_before, c.freed);
    if (c.filled) {
      EXPECT_EQ(TextsOf(names), c.names);
      EXPECT_EQ(IntsOf(values), c.values);
    } else {
      // A refused call must not even empty the arrays, unlike a valid integer variable that merely
      // has no options.
      EXPECT_EQ(TextsOf(names), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
      EXPECT_EQ(IntsOf(values), std::vector<int32_t>{9});
    }
  }
}

TEST_F(BaseContainerSourcesTest, EnumValuesGrowToExactlyTheOptionCountAndTakeEitherArray) {
  Variable* names = Strings({});
  Variable* values = Ints({});
  // The values array is absent here, and the names must still be filled. The second call below
  // does the reverse.
  Call(CA::GetEnumValues, {values_.Handle(container_.Get()), values_.Int(0), names, nullptr});
  EXPECT_EQ(TextsOf(names), (std::vector<std::string>{"Low", "Medium", "Ultra"}));
  // Starting from an empty array, the native reserves room for exactly the three options, with no
  // spare slots.
  EXPECT_EQ(Texts(names).Capacity(), 3u);

  Call(CA::GetEnumValues, {values_.Handle(container_.Get()), values_.Int(0), nullptr, values});
  EXPECT_EQ(IntsOf(values), (std::vector<int32_t>{-1, 5, 40}));
  EXPECT_EQ(ScriptArrayVars::Elements<ScriptInt>(values).Capacity(), 3u);

  // An array of another element type is no array of names.
  Variable* wrong = Ints({7});
  Call(CA::GetEnumValues, {values_.Handle(container_.Get()), values_.Int(0), wrong, nullptr});
  // The 7 is still there: the mismatched array was neither emptied nor filled.
  EXPECT_EQ(IntsOf(wrong), std::vector<int32_t>{7});

  // No container: nothing is touched.
  Call(CA::GetEnumValues, {values_.Handle(nullptr), values_.Int(0), names, values});
  EXPECT_EQ(TextsOf(names).size(), 3u);
}

class SourceAddonsTest : public BaseContainerSourcesTest {
 protected:
  // The files_ member is already built when this body runs, so its address can be installed. The
  // earlier file system is kept for the destructor.
  SourceAddonsTest() { previous_ = SetFileSystem(&files_); }
  // The body runs before the members are destroyed, so files_ is no longer installed by the time
  // it goes away.
  ~SourceAddonsTest() override { SetFileSystem(previous_); }

  // A container named {guid}path from file system `index`, deriving from `ancestor`.
  BaseSource* Named(uint64_t guid, const char* path, int32_t index, BaseSource* ancestor) {
    RefPtr<BaseSource> made = NewContainer();
    made->SetResourceName(test::MakeName(guid, path, index));
    if (ancestor != nullptr) SetAncestor(made.Get(), ancestor);
    // chain_ holds a reference, which keeps the returned bare pointer valid until the fixture is
    // destroyed.
    chain_.push_back(made);
    return made.Get();
  }

  // Indices run from 0 for "core" to 4 for "Rivers"; the tests name add-ons by these positions.
  NamedFileSystems files_{{"core", "Winter", "Ships", "Desert", "Rivers"}};
  FileSystem* previous_ = nullptr;
  std::vector<RefPtr<BaseSource>> chain_;
};

TEST_F(SourceAddonsTest, AppendsEachAddonOnceFromTheHighestIndexDown) {
  BaseSource* base = Named(0xA1, "Configs/base.conf", 3, nullptr);
  BaseSource* middle = Named(0xA2, "Configs/middle.conf", 1, base);
  // The chain from top to base has the indices 3, 1 and 3, so one add-on occurs twice, with
  // another between.
  BaseSource* top = Named(0xA3, "Configs/top.conf", 3, middle);
  Variable* names = Strings({"kept"});
  // Two names are added, yet the result is 3, which matches the length of the array including
  // "kept".
  EXPECT_EQ(Call(CA::GetSourceAddons, {values_.Handle(top), names}), 3);
  // Desert, index 3, comes before Winter, index 1, and appears once although two containers come
  // from it. Earlier content stays in front.
  EXPECT_EQ(TextsOf(names), (std::vector<std::string>{"kept", "Desert", "Winter"}));
}

TEST_F(SourceAddonsTest, NamesThatAreNoStoredResourceAreSkippedAndBadIndicesReported) {
  // Only indices 0 to 4 exist, so 7 has no name to append and must be reported instead.
  BaseSource* bad = Named(0xB1, "Configs/lost.conf", 7, nullptr);
  // This container and the next carry index 2, which is valid. If they were not skipped for their
  // missing guid and missing extension, "Ships" would appear in the array.
  BaseSource* no_guid = Named(0, "Configs/plain.conf", 2, bad);
  BaseSource* no_file = Named(0xB2, "Configs/NoExtension", 2, no_guid);
  // The start of the chain has no resource name at all, and the walk still has to go on to its
  // ancestors.
  BaseSource* unnamed = chain_.emplace_back(NewContainer()).Get();
  SetAncestor(unnamed, no_file);
  Variable* names = Strings({});
  // Notes where the log stands now, so that only messages from this call are searched.
  const uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_EQ(Call(CA::GetSourceAddons, {values_.Handle(unnamed), names}), 0);
  EXPECT_TRUE(Texts(names).IsEmpty());
  const std::string log = test::LogTextSince(first);
  // The message is matched letter for letter as the native writes it, so any change to its wording
  // has to be made here too.
  EXPECT_NE(log.find("BaseContaier.GetSourceAddons: invalid filesystem index (7) for resource "
                     "'Configs/lost.conf'"),
            std::string::npos)
      << log;
  // The two skipped names are passed over silently; only the bad index is worth a message.
  EXPECT_EQ(log.find("plain.conf"), std::string::npos) << log;
  EXPECT_EQ(log.find("NoExtension"), std::string::npos) << log;
}

TEST_F(SourceAddonsTest, WithoutContainerOrArrayNothingIsAppended) {
  BaseSource* named = Named(0xC1, "Configs/c.conf", 2, nullptr);
  Variable* names = Strings({"kept"});
  // A result of 0 and not -99 shows that the native writes its result even when it has nothing to
  // do.
  EXPECT_EQ(Call(CA::GetSourceAddons, {values_.Handle(nullptr), names}), 0);
  EXPECT_EQ(TextsOf(names), std::vector<std::string>{"kept"});
  // This container alone would yield "Ships", so the 0 here is due to the absent array.
  EXPECT_EQ(Call(CA::GetSourceAddons, {values_.Handle(named), nullptr}), 0);
  // An int array is treated like an absent one, because names can only go into an array of
  // strings.
  EXPECT_EQ(Call(CA::GetSourceAddons, {values_.Handle(named), Ints({1})}), 0);
}

}  // namespace
}  // namespace tsr
