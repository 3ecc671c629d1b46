// The file format of "FileSerializer", its natives and the states that allow reading and
// writing, checked byte for byte against fixtures.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/containers/script_container.h"
#include "script/exception_hook.h"
#include "script/natives/script_args.h"
#include "script/serializer/serializer_fixture.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "system/io/disk_file_system.h"

namespace tsr::test {
namespace {

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty vector and no error here, so a wrong path shows up as a failed comparison or
// read.
std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(test::TestDataDir() + "/serializer/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the tests the class of the worked case and a shortcut for reading text cells. A typical
// test fills a cell, calls StartWrite and WriteRoot and compares Written with the expected bytes,
// then calls StartRead on known bytes and ReadRoot. StartWrite begins with empty output, so one
// test can go through several rounds.
class FileSerializerTest : public SerializerFixture {
 protected:
  // The class of the worked case: int a, string s, vector v.
  struct Record {
    // The variables describe the members of the class and hold no values of an instance;
    // MemberCell combines one of them with an instance to find the value.
    ManagedClass* type;
    Variable* a;
    Variable* s;
    Variable* v;
  };
  // The file format stores a member count and then bare values, without names or types. The
  // members must therefore keep this order and these types to match the fixture.
  Record MakeRecordClass() {
    ManagedClass* type = m_.AddManagedClass("Rec");
    Variable* a = m_.AddMember(type, "a", Int());
    Variable* s = m_.AddMember(type, "s", Str());
    Variable* v = m_.AddMember(type, "v", Vec());
    return {type, a, s, v};
  }
  std::string Text(void* cell) { return CellText(cell); }
};

// Covers both directions against the same fixture, so a mistake made alike in writing and reading
// cannot cancel itself out.
TEST_F(FileSerializerTest, WorkedCaseIsWrittenByteForByteAndReadsBackIntoANewInstance) {
  const Record rec = MakeRecordClass();
  Variable* holder = Cell(rec.type);
  Instance* object = rec.type->NewInstance(false);
  AssignStrongRef(holder, object);
  *static_cast<int32_t*>(MemberCell(object, rec.a)) = 7;
  m_.root()->AssignString("abc", rec.s, MemberCell(object, rec.s), false);
  float* v = CellFloats(MemberCell(object, rec.v));
  v[0] = 1, v[1] = 2, v[2] = 3;

  StartWrite();
  ASSERT_TRUE(S().WriteRoot(holder, holder));
  EXPECT_EQ(Written(), Fixture("worked_case.bin"));

  Variable* target = Cell(rec.type);
  // Reads the fixture and not the bytes just written. The target cell holds no object yet, so the
  // reader has to create one.
  StartRead(Fixture("worked_case.bin"));
  ASSERT_TRUE(S().ReadRoot(target, target));
  auto* read = static_cast<Instance*>(CellPointer(target));
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read, object);
  EXPECT_EQ(*static_cast<int32_t*>(MemberCell(read, rec.a)), 7);
  EXPECT_EQ(Text(MemberCell(read, rec.s)), "abc");
  const float* rv = CellFloats(MemberCell(read, rec.v));
  EXPECT_EQ(rv[0], 1.0f);
  EXPECT_EQ(rv[2], 3.0f);
  // The first read consumed the whole fixture; a further one reports the end by returning false.
  EXPECT_FALSE(S().ReadRoot(target, target)) << "nothing is left";
}

// When the cell already holds an object, the reader fills that one instead of replacing it, so
// other references to it see the new values.
TEST_F(FileSerializerTest, ReadingIntoAHeldObjectFillsItInPlace) {
  const Record rec = MakeRecordClass();
  Variable* holder = Cell(rec.type);
  Instance* object = rec.type->NewInstance(false);
  AssignStrongRef(holder, object);
  StartRead(Fixture("worked_case.bin"));
  ASSERT_TRUE(S().ReadRoot(holder, holder));
  EXPECT_EQ(CellPointer(holder), object);
  EXPECT_EQ(*static_cast<int32_t*>(MemberCell(object, rec.a)), 7);
}

// Consecutive roots carry no separator and no type mark, so the reader must ask for the same types
// in the same order. Here that makes 14 bytes: 4 for the integer, 4 for the float, 4 for the text
// length and 2 for "hi".
TEST_F(FileSerializerTest, ScalarsFollowEachOtherWithNothingBetween) {
  Variable* i = Cell(Int());
  Variable* f = Cell(Float());
  Variable* s = Cell(Str());
  i->value.i = 5;
  f->value.f = 1.5f;
  m_.root()->AssignString("hi", s, s, false);
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(i, i) && S().WriteRoot(f, f) && S().WriteRoot(s, s));
  EXPECT_EQ(Written(), Fixture("int_float_text.bin"));

  // Cleared first, so the values checked below can only come from the read.
  i->value.i = 0;
  f->value.f = 0;
  m_.root()->AssignString("", s, s, false);
  StartRead(Fixture("int_float_text.bin"));
  ASSERT_TRUE(S().ReadRoot(i, i) && S().ReadRoot(f, f) && S().ReadRoot(s, s));
  EXPECT_EQ(i->value.i, 5);
  EXPECT_EQ(f->value.f, 1.5f);
  EXPECT_EQ(Text(s), "hi");
}

// A null object is marked by 0xFFFFFFFF where its member count would stand. A null array is
// written as the count 0, the same as an empty one, so that difference is lost in the file. An
// empty text is just the length 0.
TEST_F(FileSerializerTest, NullObjectNullArrayAndEmptyText) {
  ManagedClass* rec = m_.AddManagedClass("Rec");
  m_.AddMember(rec, "a", Int());
  Class* ints = Container("array", "array<int>", Int());

  Variable* object = Cell(rec);
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(object, object));
  EXPECT_EQ(Written(), Words({0xFFFFFFFF}));
  // The cell is given an object first, so that reading the null mark has something to clear.
  AssignStrongRef(object, rec->NewInstance(false));
  StartRead(Words({0xFFFFFFFF}));
  ASSERT_TRUE(S().ReadRoot(object, object));
  EXPECT_EQ(CellPointer(object), nullptr);

  Variable* array = Cell(ints);
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(array, array));
  EXPECT_EQ(Written(), Words({0}));
  StartRead(Words({0}));
  ASSERT_TRUE(S().ReadRoot(array, array));
  auto* read = static_cast<Instance*>(CellPointer(array));
  ASSERT_NE(read, nullptr) << "a null array reads back as an empty array";
  EXPECT_EQ(ScriptContainerCount(read), 0u);

  Variable* text = Cell(Str());
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(text, text));
  EXPECT_EQ(Written(), Words({0}));
  // The old text must be replaced: a length of 0 is a value to assign, not a reason to leave the
  // cell alone.
  m_.root()->AssignString("old", text, text, false);
  StartRead(Words({0}));
  ASSERT_TRUE(S().ReadRoot(text, text));
  EXPECT_EQ(Text(text), "");
}

// A vector has the same form as a fixed array of three floats: the count 3 and then the
// components, 4 + 3 * 4 = 16 bytes. Whichever of the two wrote the bytes, they look the same.
TEST_F(FileSerializerTest, AVectorIsWrittenAsThreeFloats) {
  Variable* vector = Cell(Vec());
  Variable* floats = Cell(Float(), 0, 3);
  for (int k = 0; k < 3; ++k) {
    CellFloats(vector)[k] = 0.5f * k;
    CellFloats(floats)[k] = 0.5f * k;
  }
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(vector, vector));
  const std::vector<uint8_t> from_vector = Written();
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(floats, floats));
  EXPECT_EQ(Written(), from_vector);
  EXPECT_EQ(from_vector.size(), 16u);
  // The count is stored with its lowest byte first, so the first byte alone is 3.
  EXPECT_EQ(from_vector[0], 3);
}

// An enumeration is a class whose values are integers: walked as an object, its value would be
// taken for an instance pointer.
TEST_F(FileSerializerTest, EnumerationValuesAreWrittenAsIntegers) {
  Class* color = m_.module()->RegisterEnum("Color");
  ASSERT_NE(color, nullptr);
  Variable* value = Cell(color, 0);
  value->value.i = 3;
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(value, value));
  // The value stands alone in four bytes, with no member count before it as an object would have.
  EXPECT_EQ(Written(), Words({3}));
  // The test registers no named values for the enumeration, so neither 3 nor 9 is one; the number
  // is taken as it stands.
  StartRead(Words({9}));
  ASSERT_TRUE(S().ReadRoot(value, value));
  EXPECT_EQ(value->value.i, 9);
}

TEST_F(FileSerializerTest, TextsLongerThanAThousandBytesReadBackWhole) {
  Variable* text = Cell(Str());
  const std::string long_text(5000, 'x');
  m_.root()->AssignString(long_text.c_str(), text, text, false);
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(text, text));
  const std::vector<uint8_t> bytes = Written();
  // Emptied so that the comparison at the end cannot succeed on the text left over from writing.
  m_.root()->AssignString("", text, text, false);
  StartRead(bytes);
  ASSERT_TRUE(S().ReadRoot(text, text));
  EXPECT_EQ(Text(text), long_text);
}

// Texts are read straight from the file buffer: ones that cross its edge and ones larger than it
// come back whole, each after the one before.
TEST_F(FileSerializerTest, TextsAcrossAndBeyondTheFileBufferReadBackInOrder) {
  std::vector<std::string> texts;
  // Each of these takes 1003 bytes, a 4-byte length and 999 characters, about 150000 bytes
  // together. The letter changes from one text to the next, so a text that is repeated, skipped or
  // shifted fails the comparison.
  for (int i = 0; i < 150; ++i) texts.push_back(std::string(999, static_cast<char>('a' + i % 26)));
  // Ten bytes longer than the buffer, so it cannot be held there in one piece. The short text
  // after it checks that reading resumes at the right position.
  texts.push_back(std::string(API::kFileSerializerBuffer + 10, 'y'));
  texts.push_back("last");
  Variable* text = Cell(Str());
  StartWrite();
  for (const std::string& each : texts) {
    m_.root()->AssignString(each.c_str(), text, text, false);
    ASSERT_TRUE(S().WriteRoot(text, text));
  }
  const std::vector<uint8_t> bytes = Written();
  StartRead(bytes);
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(S().ReadRoot(text, text)) << i;
    ASSERT_EQ(Text(text), texts[i]) << i;
  }
  EXPECT_FALSE(S().ReadRoot(text, text));
}

// The leading count covers all three members, although only one value follows it: {3, 11}. A
// reader must therefore not take the count for the number of values in the file.
TEST_F(FileSerializerTest, StaticAndNonSerializedMembersAreCountedButNotWritten) {
  Class* marker = m_.AddClass("NonSerialized");
  ManagedClass* rec = m_.AddManagedClass("Rec");
  Variable* kept = m_.AddMember(rec, "kept", Int());
  m_.AddMember(rec, "shared", Int(), VAR_STATIC);
  Variable* skipped = m_.AddMember(rec, "skipped", Int());
  // What excludes the member is this mark with the class "NonSerialized"; its type is an ordinary
  // integer like that of the kept one.
  Mark(skipped, marker);

  Variable* holder = Cell(rec);
  Instance* object = rec->NewInstance(false);
  AssignStrongRef(holder, object);
  *static_cast<int32_t*>(MemberCell(object, kept)) = 11;
  *static_cast<int32_t*>(MemberCell(object, skipped)) = 22;
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(holder, holder));
  EXPECT_EQ(Written(), Words({3, 11}));

  *static_cast<int32_t*>(MemberCell(object, kept)) = 0;
  // The object in the holder is filled in place, which is why the excluded member can keep its 22.
  StartRead(Words({3, 12}));
  ASSERT_TRUE(S().ReadRoot(holder, holder));
  EXPECT_EQ(*static_cast<int32_t*>(MemberCell(object, kept)), 12);
  EXPECT_EQ(*static_cast<int32_t*>(MemberCell(object, skipped)), 22) << "left unchanged";
}

// The declared type of the variable decides what is written, not the class of the object. The
// instance has two members, but as a Base it gives {1, 1}: one member, with the value 1. The 2 in
// b is not saved.
TEST_F(FileSerializerTest, ADerivedInstanceIsWrittenAndReadAsTheDeclaredBase) {
  ManagedClass* base = m_.AddManagedClass("Base");
  Variable* a = m_.AddMember(base, "a", Int());
  ManagedClass* derived = m_.AddManagedClass("Derived", base);
  Variable* b = m_.AddMember(derived, "b", Int());
  Variable* holder = Cell(base);
  Instance* object = derived->NewInstance(false);
  AssignStrongRef(holder, object);
  *static_cast<int32_t*>(MemberCell(object, a)) = 1;
  *static_cast<int32_t*>(MemberCell(object, b)) = 2;
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(holder, holder));
  EXPECT_EQ(Written(), Words({1, 1}));

  Variable* target = Cell(base);
  StartRead(Written());
  ASSERT_TRUE(S().ReadRoot(target, target));
  ASSERT_NE(CellPointer(target), nullptr);
  // Nothing in the bytes names a class, so the new object is created from the declared type of the
  // target.
  EXPECT_EQ(static_cast<Instance*>(CellPointer(target))->GetClass(), base);
}

// The count in the file may be larger than the number of elements kept. For the set, {3, 5, 2, 5}
// means three elements, 5, 2 and 5; the second 5 is dropped and the rest are held in ascending
// order as 2, 5.
TEST_F(FileSerializerTest, DuplicateSetElementsAndRepeatedMapKeysKeepTheFirst) {
  Class* set_type = Container("set", "set<int>", Int());
  Variable* set = Cell(set_type);
  StartRead(Words({3, 5, 2, 5}));
  ASSERT_TRUE(S().ReadRoot(set, set));
  auto* read_set = static_cast<ScriptContainerInstance*>(CellPointer(set));
  ASSERT_EQ(ScriptContainerCount(read_set), 2u);
  EXPECT_EQ(read_set->Elements<ScriptInt>()[0], 2);
  EXPECT_EQ(read_set->Elements<ScriptInt>()[1], 5);

  Class* map_type = Container("map", "map<int,string>", Int(), Str());
  Variable* map = Cell(map_type);
  // Two pairs follow the count 2: key 1 with the text "a", then key 1 again with "b". Texts are
  // single bytes after their length, so they are appended separately from the four-byte words.
  std::vector<uint8_t> bytes = Words({2, 1, 1});
  bytes.push_back('a');
  for (uint8_t byte : Words({1, 1})) bytes.push_back(byte);
  bytes.push_back('b');
  StartRead(bytes);
  ASSERT_TRUE(S().ReadRoot(map, map));
  auto* read_map = static_cast<ScriptContainerInstance*>(CellPointer(map));
  ASSERT_EQ(ScriptContainerCount(read_map), 1u);
  StartWrite();
  ASSERT_TRUE(S().WriteRoot(map, map));
  // Writing the map out again shows which value survived: one pair, key 1, a text of length 1,
  // "a".
  std::vector<uint8_t> expected = Words({1, 1, 1});
  expected.push_back('a');
  EXPECT_EQ(Written(), expected);
}

// Reaching the end of the data is an ordinary result: the read returns false, leaves the variable
// alone and raises no script exception.
TEST_F(FileSerializerTest, ReadAtTheEndIsFalseAndChangesNothing) {
  Variable* i = Cell(Int());
  i->value.i = 9;
  ExceptionHook hook(m_.root());
  StartRead({});
  EXPECT_FALSE(S().ReadRoot(i, i));
  EXPECT_EQ(i->value.i, 9);
  EXPECT_EQ(hook.Take().reason, "");
}

// The natives over real files: the modes that allow reading and writing, and paths refused
// before the file system sees them.
class FileSerializerNativesTest : public FileSerializerTest {
 protected:
  // Maps "$profile:" paths to a temporary directory and installs that file system for the whole
  // process. The former one is remembered, because code outside this fixture uses the same
  // setting.
  FileSerializerNativesTest() {
    disk_.AddRoot("profile", dir_.path());
    previous_ = SetFileSystem(&disk_);
  }
  // The body of a destructor runs before the members are destroyed, so the former file system is
  // back in place before disk_ goes away.
  ~FileSerializerNativesTest() override { SetFileSystem(previous_); }

  // Calls "Read" or "Write" as the VM does, with a bool result.
  bool CallNative(const char* name, Variable* value) {
    const int32_t index = file_class_->FindFunctionIndex(name);
    EXPECT_GE(index, 0);
    Funct* funct = file_class_->functions[static_cast<uint32_t>(index)];
    Variable* result = m_.module()->NewVariable(m_.root()->boolType, 0, 0, true, "r");
    // Neither true nor false, so the check after the call can tell whether the native stored a
    // result at all.
    result->value.i = 7;
    // The native finds its result variable through the function object, which outlives this call.
    // The old pointer is put back afterwards so that the function does not keep this temporary
    // one.
    Variable* saved = funct->result;
    funct->result = result;
    void* values[] = {value};
    // The variable serves both as the value and as the description of its type.
    Variable* params[] = {value};
    ScriptArgs args{values, params};
    reinterpret_cast<ScriptMethodNative>(funct->code)(serializer_instance(), &args, funct);
    funct->result = saved;
    EXPECT_TRUE(result->value.i == 0 || result->value.i == 1);
    return result->value.i == 1;
  }
  Instance* serializer_instance() { return &S(); }

  TempDir dir_;
  DiskFileSystem disk_;
  FileSystem* previous_ = nullptr;
};

// Goes through the natives and a real file in place of the memory helpers. The file is closed
// after writing and opened again for reading, so the value has to come from what was stored.
TEST_F(FileSerializerNativesTest, WriteThenReadThroughAProfileFile) {
  Variable* i = Cell(Int());
  i->value.i = 42;
  ASSERT_TRUE(S().Open("$profile:values.bin", kFileModeWrite));
  EXPECT_TRUE(CallNative("Write", i));
  S().Close();
  EXPECT_FALSE(S().IsOpen());
  i->value.i = 0;
  ASSERT_TRUE(S().Open("$profile:values.bin", kFileModeRead));
  EXPECT_TRUE(CallNative("Read", i));
  EXPECT_EQ(i->value.i, 42);
  EXPECT_FALSE(CallNative("Read", i)) << "past the last value";
}

TEST_F(FileSerializerNativesTest, ModesThatAllowNeitherRaiseTheirException) {
  Variable* i = Cell(Int());
  // Creates an empty file, so that the later opens for reading succeed and only the mode can cause
  // a refusal.
  ASSERT_TRUE(S().Open("$profile:values.bin", kFileModeWrite));
  S().Close();
  ExceptionHook hook(m_.root());

  // With this flag the file opens and counts as open, yet reading is refused. Success of Open
  // alone thus does not mean that Read is allowed.
  ASSERT_TRUE(S().Open("$profile:values.bin", kFileModeRead | kFileFlagNoPreread));
  EXPECT_TRUE(S().IsOpen());
  EXPECT_FALSE(CallNative("Read", i));
  const ExceptionHook::Raised raised = hook.Take();
  EXPECT_EQ(raised.reason, "ScriptSerializer reading not allowed!");
  EXPECT_EQ(raised.code, 1u);

  ASSERT_TRUE(S().Open("$profile:values.bin", kFileModeRead));
  EXPECT_FALSE(CallNative("Write", i));
  // The native returns false and raises an exception as well, unlike a read at the end of the
  // file, which only returns false.
  EXPECT_EQ(hook.Take().reason, "ScriptSerializer writing not allowed!");
}

TEST_F(FileSerializerNativesTest, FailedAndRefusedOpensLeaveNoFile) {
  ASSERT_TRUE(S().Open("$profile:values.bin", kFileModeWrite));
  EXPECT_FALSE(S().Open("$profile:missing.bin", kFileModeRead));
  EXPECT_FALSE(S().IsOpen()) << "the file open before is closed either way";
  // The mode is that of the failed attempt, not of the file that was open before, so it does not
  // tell whether a file is open.
  EXPECT_EQ(S().mode, kFileModeRead);
  // This is the full path of the file created above. It exists, so the refusal is due to the form
  // of the path and not to a missing file. The next path is refused for stepping out of its root
  // with "..".
  const std::string outside = dir_.path() + "/values.bin";
  EXPECT_FALSE(S().Open(outside.c_str(), kFileModeRead));
  EXPECT_FALSE(S().Open("$profile:../values.bin", kFileModeRead));
  EXPECT_FALSE(S().IsOpen());
  S().Close();  // nothing open: nothing happens
  EXPECT_FALSE(S().IsOpen());
}

// Checks what scripts depend on: the two classes, their inheritance and the native names. The
// instance type names differ, since a "FileSerializer" object carries a working serializer and a
// plain "Serializer" does not.
TEST_F(FileSerializerNativesTest, ClassesAndNativesAreDeclared) {
  Class* base = m_.module()->FindClass("Serializer");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(file_class_->GetBaseClass(), base);
  EXPECT_STREQ(file_class_->GetInstanceTypeName(), "FileScriptSerializer");
  EXPECT_STREQ(base->GetInstanceTypeName(), "ScriptSerializer");
  for (const char* name : {"Open", "Close", "IsOpen", "Read", "Write"}) {
    EXPECT_GE(file_class_->FindFunctionIndex(name), 0) << name;
  }
  // "Serializer" itself makes no serializer: its natives find none and refuse.
  Instance* abstract = base->NewInstance(false);
  EXPECT_EQ(AsScriptSerializer(abstract), nullptr);
  // No variable holds a reference to this instance, so the test has to delete it itself.
  abstract->DeleteObject();
}

}  // namespace
}  // namespace tsr::test
