// FileHandle: line reading across chunk edges, typed reads and writes and their lengths, packed
// int arrays, seeking, and a closed handle.

#include "scriptapi/files/file_handle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "file_api_fixture.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

class FileHandleTest : public test::FileApiFixture {
 protected:
  // Every ReadLine result until -1: the texts and their counts.
  std::vector<std::pair<std::string, int32_t>> ReadAllLines(Instance* handle) {
    std::vector<std::pair<std::string, int32_t>> lines;
    // The bound turns a ReadLine that never reports the end into a wrong list instead of an
    // endless loop.
    for (int guard = 0; guard < 100; ++guard) {
      // A fresh marker text for each call shows that the final -1 leaves the variable alone.
      Variable* line = values_.Text("untouched");
      const int32_t count = CallInt(handle, "ReadLine", {line});
      if (count == -1) {
        EXPECT_STREQ(line->value.text, "untouched");
        break;
      }
      lines.emplace_back(line->value.text, count);
    }
    return lines;
  }
};

// A chunk holds 255 characters. 253 characters and their line end fill it exactly, 254 push the
// line feed into the next chunk, 300 take two chunks and 600 take three. The line end must be
// missing from both the text and the count wherever the edge falls.
TEST_F(FileHandleTest, ReadLineSplitsCrLfTextsAcrossChunkEdges) {
  using Lines = std::vector<std::pair<std::string, int32_t>>;
  const std::string x253(253, 'x');
  const std::string y254(254, 'y');
  const std::string z300(300, 'z');
  const std::string w600(600, 'w');
  struct Case {
    const char* name;
    std::string content;
    Lines expected;
  };
  const Case cases[] = {
      {"two lines, last without end", "ab\r\ncd", {{"ab", 2}, {"cd", 2}}},
      {"empty file", "", {}},
      {"blank line", "\r\n\r\nq\r\n", {{"", 0}, {"", 0}, {"q", 1}}},
      {"300 characters", z300 + "\r\nend", {{z300, 300}, {"end", 3}}},
      {"600 characters (heap)", w600 + "\r\n", {{w600, 600}}},
      {"line end fills the chunk", x253 + "\r\nnext", {{x253, 253}, {"next", 4}}},
      {"\\r last in the chunk, \\n first in the next",
       y254 + "\r\nnext",
       {{y254, 254}, {"next", 4}}},
      {"line feed only", "a\nb\n", {{"a", 1}, {"b", 1}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier handles stay open until teardown, so each case gets a file of its own.
    Instance* handle = OpenWith("lines" + std::to_string(n++) + ".txt", c.content);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ReadAllLines(handle), c.expected);
  }
}

// The writes add 4, 1, 4, 5, 2 and 6 bytes, 22 in all, with the first text at offset 9. The second
// half reads the same file back through a new handle.
TEST_F(FileHandleTest, WriteAndReadLengthsOnIntsAndStrings) {
  Instance* out = Open("$profile:values.bin", 4);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(CallInt(out, "Write", {values_.Int(0x04030201), values_.Int(8)}),
            4);  // at most the int's 4 bytes
  // Only the lowest byte, 05, reaches the file; the 7F bytes would show up in the comparison if
  // more were written.
  EXPECT_EQ(CallInt(out, "Write", {values_.Int(0x7F7F7F05), values_.Int(1)}), 1);
  EXPECT_EQ(CallInt(out, "Write", {values_.Float(1.5f), values_.Int(0)}), 4);     // floats always 4
  EXPECT_EQ(CallInt(out, "Write", {values_.Text("hello"), values_.Int(-1)}), 5);  // no terminator
  EXPECT_EQ(CallInt(out, "Write", {values_.Text("hello"), values_.Int(2)}), 2);
  CallInt(out, "WriteLine", {values_.Text("tail")});
  // Closed before the file is compared, so the check does not depend on when writes reach the
  // disk.
  CallInt(out, "Close");

  std::string expected("\x01\x02\x03\x04\x05", 5);
  const float f = 1.5f;
  expected.append(reinterpret_cast<const char*>(&f), 4);
  expected += "hellohetail\r\n";
  EXPECT_EQ(test::ReadFile(dir_.path() + "/values.bin"), expected);

  Instance* in = Open("$profile:values.bin", 1);
  ASSERT_NE(in, nullptr);
  Variable* i = values_.Int(static_cast<int32_t>(0xAABBCCDD));
  EXPECT_EQ(CallInt(in, "Read", {i, values_.Int(1)}), 1);
  EXPECT_EQ(static_cast<uint32_t>(i->value.i), 0xAABBCC01u);  // only the low byte
  Variable* whole = values_.Text("old");
  // The one-byte read above moved the position to 1, so go back to read the whole file.
  CallInt(in, "Seek", {values_.Int(0)});
  EXPECT_EQ(CallInt(in, "Read", {whole, values_.Int(-1)}), static_cast<int32_t>(expected.size()));
  // The length is given because 1.5f has zero bytes: a plain C string would end at offset 5,
  // inside the float.
  EXPECT_EQ(std::string(whole->value.text, expected.size()), expected);

  // From a later position -1 reads what remains; a length past the end reads what the file
  // holds; other negative lengths read nothing.
  struct Case {
    int32_t position;
    int32_t length;
    std::string text;
    int32_t read;
  };
  const int32_t size = static_cast<int32_t>(expected.size());
  // From offset 9, 13 of the 22 bytes remain. The request for 1 << 30 bytes is far above the read
  // cap but passes, since the cap applies to what the file can still give. At the end of the file
  // -1 empties the text, while -2 does not touch it.
  const Case cases[] = {
      {9, -1, "hellohetail\r\n", size - 9},
      {9, 1 << 30, "hellohetail\r\n", size - 9},
      {9, 5, "hello", 5},
      {9, -2, "untouched", 0},
      {size, -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Variable* s = values_.Text("untouched");
    CallInt(in, "Seek", {values_.Int(c.position)});
    EXPECT_EQ(CallInt(in, "Read", {s, values_.Int(c.length)}), c.read);
    // Comparing as a C string works here because there are no zero bytes from offset 9 on.
    EXPECT_EQ(std::string(s->value.text), c.text);
  }
}

TEST_F(FileHandleTest, UnsupportedValueKindsLogAndGiveZero) {
  Instance* handle = OpenWith("u.bin", "abcd");
  ASSERT_NE(handle, nullptr);
  // Taken before the calls, so the search below sees only the log entries they add.
  const uint32_t first = GetLogHistory().GetEntryCount();
  Variable* vector = values_.Var(m_.root()->vectorType, 0, 0);
  EXPECT_EQ(CallInt(handle, "Read", {vector, values_.Int(4)}), 0);
  // This handle is open for reading, so a 0 alone would not tell why the write failed; the log
  // text checked below shows that the type was the reason.
  EXPECT_EQ(CallInt(handle, "Write", {vector, values_.Int(4)}), 0);
  EXPECT_EQ(CallInt(handle, "ReadArray", {StringArray(), values_.Int(4), values_.Int(1)}), 0);
  const std::string log = test::LogTextSince(first);
  EXPECT_NE(log.find("FileHandle.Read: unsupported type (supported types: int,float,string)"),
            std::string::npos);
  EXPECT_NE(log.find("FileHandle.Write: unsupported type (supported types: int,float,string)"),
            std::string::npos);
  EXPECT_NE(log.find("FileHandle.ReadArray: unsupported type (supported types: int,float)"),
            std::string::npos);
  // The refused reads must not have consumed any of the four bytes.
  EXPECT_EQ(CallInt(handle, "GetPos"), 0);
}

TEST_F(FileHandleTest, ReadArrayTrustsNoCountAndZeroesWhatNoByteReached) {
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  const std::string six("\x01\x00\x02\x00\x03\x00", 6);
  struct Case {
    const char* name;
    std::string content;
    int32_t element_size;
    int32_t count;
    int32_t read;
    std::vector<int32_t> elements;  // starting from {7, 7, 7, 7, 7}
  };
  // The array is sized by what the file can fill, a partial element included: six bytes at size 4
  // give two elements, 01 00 02 00 as 0x00020001 and 03 00 as 3 with zero upper bytes. Five bytes
  // at size 2 give three elements, all zero because the short chunk is dropped. A negative count
  // or a size below 1 leaves the array alone, but count 0 empties it.
  const Case cases[] = {
      {"size 2, count 3", six, 2, 3, 6, {1, 2, 3}},
      {"size 2 on 5 bytes: the short chunk is not stored", six.substr(0, 5), 2, 3, 0, {0, 0, 0}},
      {"size 1", six, 1, 4, 4, {1, 0, 2, 0}},
      {"size 4 short file: partial count", six, 4, 4, 6, {0x00020001, 0x0003}},
      {"count -1 reads nothing", six, 4, -1, 0, {7, 7, 7, 7, 7}},
      {"count past 16 GiB of slots", six, 4, 0x7FFFFFFF, 6, {0x00020001, 0x0003}},
      {"element size 0", six, 0, 3, 0, {7, 7, 7, 7, 7}},
      {"negative element size", six, -2, 3, 0, {7, 7, 7, 7, 7}},
      {"count 0 empties", six, 4, 0, 0, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance* handle = OpenWith("a" + std::to_string(n++) + ".bin", c.content);
    ASSERT_NE(handle, nullptr);
    // The sevens reveal both a wrong length and any slot that was neither read nor zeroed.
    Variable* values = IntArray({7, 7, 7, 7, 7});
    EXPECT_EQ(
        CallInt(handle, "ReadArray", {values, values_.Int(c.element_size), values_.Int(c.count)}),
        c.read);
    EXPECT_EQ(IntsOf(values), c.elements);
  }
}

// A read that would take more than the cap into one string or array is refused with the VM's
// error before any block is made; the value is left as it was. Smaller reads of the same file
// go on.
TEST_F(FileHandleTest, ReadsIntoOneValueKeepWithinTheCap) {
  const std::string path = dir_.Write("big.bin", "");
  ASSERT_EQ(truncate(path.c_str(), API::kMaxFileReadBytes + 1), 0);  // sparse: no disk used
  Instance* handle = Open("$profile:big.bin", 1);
  ASSERT_NE(handle, nullptr);
  test::RaisedErrors raised(m_.root());
  const char* string_limit = "FileHandle.Read: byte count 67108865 is above the limit 67108864";
  // Both lengths come to 67108865 bytes, the first from the file's size and the second from the
  // request, so one message fits both.
  for (int32_t length : {-1, static_cast<int32_t>(API::kMaxFileReadBytes) + 1}) {
    SCOPED_TRACE(length);
    Variable* text = values_.Text("kept");
    int32_t read = -99;
    EXPECT_EQ(raised.By([&] {
      read = CallInt(handle, "Read", {text, values_.Int(length)});
    }),
              string_limit);
    EXPECT_EQ(read, 0);
    EXPECT_STREQ(text->value.text, "kept");
  }
  Variable* values = IntArray({7, 7});
  int32_t read = -99;
  EXPECT_EQ(raised.By([&] {
    // 67108864 / 4 + 1 is 16777217 elements, or 67108868 bytes. The file is 3 bytes shorter than
    // that, yet the message counts whole elements.
    read = CallInt(handle, "ReadArray",
                   {values, values_.Int(4), values_.Int(API::kMaxFileReadBytes / 4 + 1)});
  }),
            "FileHandle.ReadArray: byte count 67108868 is above the limit 67108864");
  EXPECT_EQ(read, 0);
  EXPECT_EQ(IntsOf(values), (std::vector<int32_t>{7, 7}));

  Variable* text = values_.Text("");
  // No error is raised and three bytes arrive, so the refusals left the handle usable.
  EXPECT_EQ(raised.By([&] { read = CallInt(handle, "Read", {text, values_.Int(3)}); }), "");
  EXPECT_EQ(read, 3);
}

TEST_F(FileHandleTest, WriteArrayPacksAndStopsAtTheArray) {
  Instance* out = Open("$profile:w.bin", 4);
  ASSERT_NE(out, nullptr);
  Variable* values = IntArray({0x0201, 0x0403, 0x7FFF0605});
  // The count of 100 is cut to the three elements present, 2 bytes each. The upper half of
  // 0x7FFF0605 is dropped without an error.
  EXPECT_EQ(CallInt(out, "WriteArray", {values, values_.Int(2), values_.Int(100)}), 6);
  EXPECT_EQ(CallInt(out, "WriteArray", {values, values_.Int(4), values_.Int(1)}), 4);
  EXPECT_EQ(CallInt(out, "WriteArray", {values, values_.Int(0), values_.Int(3)}), 0);
  Variable* floats = FloatArray();
  ArrayOf(floats)->Elements<ScriptFloat>().Push(2.0f);
  EXPECT_EQ(CallInt(out, "WriteArray", {floats, values_.Int(1), values_.Int(5)}),
            4);  // floats ignore the size
  CallInt(out, "Close");
  // Six bytes from the first call and four from the second; the explicit length keeps the two
  // zeros at the end.
  std::string expected("\x01\x02\x03\x04\x05\x06\x01\x02\x00\x00", 10);
  const float two = 2.0f;
  expected.append(reinterpret_cast<const char*>(&two), 4);
  EXPECT_EQ(test::ReadFile(dir_.path() + "/w.bin"), expected);

  // Many elements pass through the buffer chunk by chunk and come back whole.
  std::vector<int32_t> many(1500);
  // The largest value is 1499 * 7 = 10493, so each one fits the two bytes it is packed into and
  // can come back unchanged.
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(i * 7 % 65536);
  Instance* big = Open("$profile:big.bin", 4);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(CallInt(big, "WriteArray", {IntArray(many), values_.Int(2), values_.Int(1500)}), 3000);
  CallInt(big, "Close");
  Instance* back = Open("$profile:big.bin", 1);
  ASSERT_NE(back, nullptr);
  // Starts empty, so ReadArray itself has to grow it to 1500 elements.
  Variable* read = IntArray({});
  EXPECT_EQ(CallInt(back, "ReadArray", {read, values_.Int(2), values_.Int(1500)}), 3000);
  EXPECT_EQ(IntsOf(read), many);
}

TEST_F(FileHandleTest, SeekClampsUnsignedAndClosedHandlesGiveClosedValues) {
  Instance* handle = OpenWith("s.txt", "0123456789");
  ASSERT_NE(handle, nullptr);
  // Targets are taken as unsigned: -1 becomes 4294967295 and is cut to the length, 10, just as 100
  // is.
  const std::pair<int32_t, int32_t> seeks[] = {{4, 4}, {-1, 10}, {100, 10}, {0, 0}};
  for (const auto& [to, at] : seeks) {
    CallInt(handle, "Seek", {values_.Int(to)});
    EXPECT_EQ(CallInt(handle, "GetPos"), at) << to;
  }
  EXPECT_EQ(CallInt(handle, "GetLength"), 10);

  Variable* flag = values_.BoolResult();
  Call(handle_type_, "IsOpen", {}, flag, handle);
  EXPECT_EQ(flag->value.bits & 0xFF, 1u);
  // Close drops the file but not the object, which its variable still holds, so the calls below
  // run on a live handle. They answer as at the end of a file and leave the text as it was.
  CallInt(handle, "Close");
  Call(handle_type_, "IsOpen", {}, flag, handle);
  EXPECT_EQ(flag->value.bits & 0xFF, 0u);
  Variable* line = values_.Text("keep");
  EXPECT_EQ(CallInt(handle, "ReadLine", {line}), -1);
  EXPECT_STREQ(line->value.text, "keep");
  EXPECT_EQ(CallInt(handle, "Read", {line, values_.Int(-1)}), 0);
  EXPECT_EQ(CallInt(handle, "GetLength"), 0);
  EXPECT_EQ(CallInt(handle, "ReadArray", {IntArray({}), values_.Int(4), values_.Int(1)}), 0);

  // A handle a script makes itself holds no file and lives in VM memory.
  Variable* made = values_.Var(handle_type_, VAR_STRONG);
  // NewInstance gives a handle that never had a file, and it must answer like a closed one.
  AssignObjectValue(made, made, handle_type_->NewInstance(false));
  auto* empty = static_cast<Instance*>(made->value.pointer);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CallInt(empty, "ReadLine", {line}), -1);
  EXPECT_EQ(CallInt(empty, "GetPos"), 0);
  // Releases the instance within the test instead of leaving it to teardown.
  made->ClearValue(made);
}

}  // namespace
}  // namespace tsr
