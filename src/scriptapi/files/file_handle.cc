/*
 * Implements the script file handle: natives that move ints, floats, strings, lines and number
 * arrays between script variables and an open file, plus the table that registers them. With a
 * null self or a closed file they do nothing, or report 0, false or, for ReadLine, -1. String and
 * array reads are capped to what is left in the file and checked against a byte limit before
 * memory is taken. Lines are gathered in a LineCollector, in place where it has room. A handle
 * lives either on the heap or in script memory, and its deletion path follows from that.
 */
#include "scriptapi/files/file_handle.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "script/containers/element_forms.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "scriptapi/files/buffered_file.h"
#include "scriptapi/native_limit.h"
#include "system/log/log.h"

namespace tsr::API {
namespace {

// Line chunks: at most 255 characters and the terminator.
constexpr uint32_t kLineChunk = 256;
// Packed int arrays pass through this buffer chunk by chunk.
constexpr uint32_t kPackBuffer = 1024;

// Null stands for both a missing object and a closed file, so callers need one test. The cast is
// unchecked: `self` must be a FileHandle.
FileSystemFile* OpenFileOf(Instance* self) {
  return self != nullptr ? static_cast<FileHandle*>(self)->file.get() : nullptr;
}

// The bytes from the position to the end; 0 past the end.
uint32_t BytesLeft(FileSystemFile& file) {
  const uint32_t size = file.Size();
  const uint32_t position = file.Position();
  return position < size ? size - position : 0;
}

// The script int array (kInt) or float array (kFloat) argument; null for anything else.
ScriptContainerInstance* NumberArrayArg(const ScriptArgs* args, uint32_t index) {
  const Variable* param = args->GetParam(index);
  uint32_t element_kind = 0;
  if (param == nullptr || !param->GetArrayElementKind(&element_kind)) return nullptr;
  if (element_kind != KIND_INT && element_kind != KIND_FLOAT) return nullptr;
  if (ScriptContainerInstance* ints = GetScriptArrayArg(args, index, ElementForm::kInt))
    return ints;
  return GetScriptArrayArg(args, index, ElementForm::kFloat);
}

// Whether the array argument is an int or float array at all (for the unsupported-type message);
// a null array of a supported type is no error, it only reads and writes nothing.
bool IsNumberArrayParam(const Variable* param) {
  uint32_t element_kind = 0;
  return param != nullptr && param->GetArrayElementKind(&element_kind) &&
         (element_kind == KIND_INT || element_kind == KIND_FLOAT);
}

// Ints and floats share the 4-byte slot layout; the array's block is reached as its ints.
GenericArray<ScriptInt>& Slots(ScriptContainerInstance* array) {
  return array->Elements<ScriptInt>();
}

// Makes the array hold exactly `count` zeroed elements, in a block of exactly `count` slots
// when it must grow.
void ResizeZeroed(GenericArray<ScriptInt>& slots, uint32_t count) {
  // Reserving first means the pushes below find room and do not grow the block themselves.
  if (count > slots.Capacity()) slots.Reallocate(count);
  while (slots.Count() > count) slots.PopBack();
  while (slots.Count() < count) slots.Push(0);
  // Push zeroed only the new elements; those kept from before still hold old values.
  if (count != 0) std::memset(slots.Data(), 0, size_t{count} * sizeof(ScriptInt));
}

void ReadString(FileSystemFile& file, const Variable* param, void* cell, int32_t length,
                Funct* funct) {
  // -1 asks for the whole file; anything past the end is capped to what is left, so no block
  // outgrows the file. Other negative lengths read nothing.
  if (length < -1) {
    SetIntResult(funct->result, 0);
    return;
  }
  // In a 100-byte file at position 40, a length of -1 wants 100 and is capped to 60, while a
  // length of 20 stays 20.
  const uint32_t wanted = length == -1 ? file.Size() : static_cast<uint32_t>(length);
  const uint32_t capped = std::min(wanted, BytesLeft(file));
  // Tested before the variable is cleared, so a refused read leaves the old string in place.
  if (capped > kMaxFileReadBytes) {
    SetIntResult(funct->result, 0);
    return RaiseNativeLimit("FileHandle.Read", "byte count", capped, kMaxFileReadBytes);
  }
  ScriptContext* vm = param->context != nullptr ? param->context->root : CurrentScriptVM;
  // Must come before the cell is overwritten; clearing afterwards would hit the new block.
  param->ClearValue(cell);
  char* block = vm->AllocBlock(capped + 1, nullptr);
  const uint32_t read = capped != 0 ? file.Read(block, capped) : 0;
  // A short read ends the string after the bytes that arrived. The block has one byte more than
  // `capped`, so this index is in range even for a full read.
  block[read] = '\0';
  CellText(cell) = block;
  SetIntResult(funct->result, static_cast<int32_t>(read));
}

// Reads elements of 1 to 3 bytes each, lowest byte first, and widens them without a sign: the
// bytes FE FF at width 2 give 65534, not -2. The result is a byte count, not an element count.
void ReadPacked(FileSystemFile& file, int32_t* elements, uint32_t count, uint32_t width,
                Funct* funct) {
  // Whole elements only, so that none straddles two chunks: at width 3 a chunk is 341 elements, or
  // 1023 of the 1024 bytes.
  const uint32_t per_chunk = kPackBuffer / width;
  unsigned char buffer[kPackBuffer];
  uint32_t total = 0;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(per_chunk, count - done);
    const uint32_t bytes = n * width;
    if (file.Read(buffer, bytes) != bytes) break;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t value = 0;
      for (uint32_t b = 0; b < width; ++b) value |= uint32_t{buffer[i * width + b]} << (8 * b);
      elements[done + i] = static_cast<int32_t>(value);
    }
    total += bytes;
    done += n;
  }
  SetIntResult(funct->result, static_cast<int32_t>(total));
}

}  // namespace

// Adds characters and keeps the text terminated. The capacity doubles until text and terminator
// fit: at a capacity of 256, 255 characters held and 10 more need 266, so it becomes 512.
void LineCollector::Append(const char* text, uint32_t length) {
  if (length_ + length + 1 > capacity_) {
    uint32_t capacity = capacity_;
    while (length_ + length + 1 > capacity) capacity *= 2;
    auto grown = std::make_unique<char[]>(capacity);
    // The copy has to precede the move below, which frees the old heap block the text may be in.
    std::memcpy(grown.get(), this->text(), length_);
    heap_ = std::move(grown);
    capacity_ = capacity;
  }
  char* data = heap_ ? heap_.get() : inline_;
  std::memcpy(data + length_, text, length);
  length_ += length;
  data[length_] = '\0';
}

namespace {

// A template so that a BufferedFile is read through its own IsEOF and ReadLine. The count leaves
// out the line end; -1 means the file was already at its end, while an empty line gives 0.
template <class File>
int32_t ReadLineFrom(File& file, LineCollector* line) {
  if (file.IsEOF()) return -1;
  static_assert(kLineChunk <= 256, "a chunk fits the collector's inline block");
  char spare[kLineChunk];
  char* chunk = spare;
  // The characters of the last chunk still to be kept.
  uint32_t pending = 0;
  int32_t count = 0;
  while (!file.IsEOF()) {
    // An ordinary line is read in place: no copy into the collector.
    char* room = line->Room();
    chunk = room != nullptr ? room : spare;
    // One less than the chunk size, as the terminator is written after the characters.
    if (file.ReadLine(chunk, kLineChunk - 1) == nullptr) {
      chunk[0] = '\0';
      break;
    }
    auto n = static_cast<uint32_t>(std::strlen(chunk));
    count += static_cast<int32_t>(n);
    // The usual two-character line end: "abc" with carriage return and line feed measures 5, so 3
    // characters are kept and counted.
    if (n > 1 && (chunk[n - 2] == '\n' || chunk[n - 2] == '\r')) {
      pending = n - 2;
      count -= 2;
      break;
    }
    // A chunk that begins with a zero byte measures 0 and ends the line.
    if (n == 0) break;
    // A bare line feed, or the second half of a line end split between two chunks; in the latter
    // case n is 1 and nothing more is kept.
    if (chunk[n - 1] == '\n') {
      pending = n - 1;
      count -= 1;
      break;
    }
    // Example: a full chunk of 255 ends in the carriage return, so 254 are counted and kept. The
    // next chunk is the line feed alone, which adds 1 and takes 1 away, leaving 254.
    if (chunk[n - 1] == '\r') {
      // The line feed may start the next chunk.
      count -= 1;
      --n;
    }
    // Characters read in place only need to be counted in; those in `spare` still have to be
    // copied.
    if (chunk == room) {
      line->Commit(n);
    } else {
      line->Append(chunk, n);
    }
  }
  // After a break nothing was committed since the chunk was read, so Room() still returns it if it
  // was read in place. When the loop ran to the file's end instead, `pending` is 0 and either call
  // adds no characters.
  if (chunk == line->Room()) {
    line->Commit(pending);
  } else {
    line->Append(chunk, pending);
  }
  return count;
}

}  // namespace

int32_t ReadFileLine(FileSystemFile& file, LineCollector* line) {
  // A buffered file's line reads skip the generic read-and-seek-back.
  if (auto* buffered = dynamic_cast<BufferedFile*>(&file)) return ReadLineFrom(*buffered, line);
  return ReadLineFrom(file, line);
}

// For callers that already hold the concrete type: no run-time cast per line.
int32_t ReadFileLine(BufferedFile& file, LineCollector* line) {
  return ReadLineFrom(file, line);
}

FileHandle::FileHandle(std::unique_ptr<FileSystemFile> open_file) : file(std::move(open_file)) {}

// `open_file` is empty once `file` has taken it, so the pointer comes from `file`, which has to be
// initialised first. `buffered` owns nothing.
FileHandle::FileHandle(std::unique_ptr<BufferedFile> open_file)
    : file(std::move(open_file)), buffered(static_cast<BufferedFile*>(file.get())) {}

// `buffered` points at the object `file` owns, so it is cleared along with it and cannot dangle.
// Closing twice does no harm.
void FileHandle::CloseFile() {
  buffered = nullptr;
  file.reset();
}

// Used for instances placed in script memory; the flag later decides who detaches and frees the
// object.
FileHandle::FileHandle(Class* type) : ManagedNativeInstance(type), in_vm_memory_(true) {}

// A heap handle takes itself off its class here. One in script memory is deleted through the class
// instead, so it does not detach itself.
FileHandle::~FileHandle() {
  CloseFile();
  if (!in_vm_memory_) {
    if (Class* type = GetClass()) type->DetachInstance(this);
  }
}

// Plain `delete` is only for a handle that came from `new`; script memory goes back through the
// class.
void FileHandle::Delete() {
  if (in_vm_memory_) {
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  delete this;
}

void FileHandle::DeleteObject() {
  // A heap handle goes with its references; only VM memory is the class's to free.
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

namespace FileHandleMethods {

void Close(Instance* self, ScriptArgs* /*args*/, Funct* /*funct*/) {
  if (self != nullptr) static_cast<FileHandle*>(self)->CloseFile();
}

void IsOpen(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  SetBoolResult(funct->result, OpenFileOf(self) != nullptr);
}

// A closed file reports false, so false alone does not mean that there is more to read.
void IsEOF(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  SetBoolResult(funct->result, file != nullptr && file->IsEOF());
}

void GetPos(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  SetIntResult(funct->result, file != nullptr ? static_cast<int32_t>(file->Position()) : 0);
}

void GetLength(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  SetIntResult(funct->result, file != nullptr ? static_cast<int32_t>(file->Size()) : 0);
}

void Seek(Instance* self, ScriptArgs* args, Funct* /*funct*/) {
  FileSystemFile* file = OpenFileOf(self);
  if (file == nullptr) return;
  // Compared unsigned: a negative position is past the end, so it seeks to the end.
  const auto position = static_cast<uint32_t>(GetIntArg(args, 0));
  // In a file of 500 bytes, -1 becomes 4294967295 and the minimum is 500.
  file->Seek(std::min(position, file->Size()), kFileSeekFromStart);
}

// The declared type of argument 0 decides what is read: a string takes up to the given length, an
// int at most its own size, and a float 4 bytes whatever the length. The result is the number of
// bytes read.
void Read(Instance* self, ScriptArgs* args, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  if (file == nullptr) {
    SetIntResult(funct->result, 0);
    return;
  }
  const Variable* param = args->GetParam(0);
  void* cell = args->values[0];
  const int32_t length = GetIntArg(args, 1);
  const uint32_t kind = param != nullptr ? param->GetTypeKind() : KIND_VOID;
  // The bytes go straight into the cell, so anything but a single int, float or string is refused
  // before the file is touched.
  if (param == nullptr || param->IsStaticArray() || IsNullArg(cell) ||
      (kind != KIND_INT && kind != KIND_FLOAT && kind != KIND_STRING)) {
    LogPrintf(ERROR, SCRIPT,
              "FileHandle.Read: unsupported type (supported types: int,float,string)");
    SetIntResult(funct->result, 0);
    return;
  }
  if (kind == KIND_STRING) {
    ReadString(*file, param, cell, length, funct);
    return;
  }
  uint32_t bytes = 4;
  if (kind == KIND_INT) {
    const VarType* type = param->GetType();
    const uint32_t value_size = type != nullptr ? type->valueSize : 4;
    // The cap keeps the read inside the variable. A length of 2 replaces the first two bytes of
    // the int and leaves the rest as they were; -1 is huge as unsigned, so it reads the full value
    // size.
    bytes = std::min({static_cast<uint32_t>(length), value_size, uint32_t{8}});
  }
  SetIntResult(funct->result, static_cast<int32_t>(file->Read(cell, bytes)));
}

void Write(Instance* self, ScriptArgs* args, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  if (file == nullptr) {
    SetIntResult(funct->result, 0);
    return;
  }
  const Variable* param = args->GetParam(0);
  const void* cell = args->values[0];
  const auto length = static_cast<uint32_t>(GetIntArg(args, 1));
  const uint32_t kind = param != nullptr ? param->GetTypeKind() : KIND_VOID;
  if (param == nullptr || param->IsStaticArray() || IsNullArg(cell) ||
      (kind != KIND_INT && kind != KIND_FLOAT && kind != KIND_STRING)) {
    LogPrintf(ERROR, SCRIPT,
              "FileHandle.Write: unsupported type (supported types: int,float,string)");
    SetIntResult(funct->result, 0);
    return;
  }
  uint32_t written = 0;
  if (kind == KIND_STRING) {
    const char* text = CellText(const_cast<void*>(cell));
    const auto text_length = static_cast<uint32_t>(text != nullptr ? std::strlen(text) : 0);
    // A length of -1 is larger than the text when unsigned, so it writes the whole string; a null
    // string has length 0 and writes nothing.
    const uint32_t bytes = std::min(length, text_length);
    written = bytes != 0 ? file->Write(text, bytes) : 0;
  } else {
    // An int writes its first `length` bytes, up to 4, and none for 0. A float ignores the length.
    const uint32_t bytes = kind == KIND_INT ? std::min(length, uint32_t{4}) : 4;
    written = bytes != 0 ? file->Write(cell, bytes) : 0;
  }
  SetIntResult(funct->result, static_cast<int32_t>(written));
}

void ReadLine(Instance* self, ScriptArgs* args, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  if (file == nullptr) {
    SetIntResult(funct->result, -1);
    return;
  }
  LineCollector line;
  BufferedFile* buffered = static_cast<FileHandle*>(self)->buffered;
  const int32_t count =
      buffered != nullptr ? ReadFileLine(*buffered, &line) : ReadFileLine(*file, &line);
  // At -1 the variable keeps its old text, so a script can tell the end from an empty line, which
  // gives 0 and sets an empty string.
  if (count >= 0) {
    const Variable* param = args->GetParam(0);
    void* cell = args->values[0];
    // The line is consumed and its count returned even if the argument cannot take a string.
    if (Variable::IsString(param) && !param->IsStaticArray() && !IsNullArg(cell)) {
      SetStringValue(line.text(), param, cell, true);
    }
  }
  SetIntResult(funct->result, count);
}

void WriteLine(Instance* self, ScriptArgs* args, Funct* /*funct*/) {
  FileSystemFile* file = OpenFileOf(self);
  if (file == nullptr) return;
  const void* cell = args->values[0];
  const char* text = IsNullArg(cell) ? nullptr : CellText(const_cast<void*>(cell));
  // A null string still writes the line end, giving an empty line.
  if (text != nullptr) file->Write(text, static_cast<uint32_t>(std::strlen(text)));
  file->Write("\r\n", 2);
}

void ReadArray(Instance* self, ScriptArgs* args, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  // Set before the checks, so that each early return below reports 0.
  SetIntResult(funct->result, 0);
  if (file == nullptr) return;
  if (!IsNumberArrayParam(args->GetParam(0))) {
    LogPrintf(ERROR, SCRIPT, "FileHandle.ReadArray: unsupported type (supported types: int,float)");
    return;
  }
  ScriptContainerInstance* array = NumberArrayArg(args, 0);
  const int32_t element_size = GetIntArg(args, 1);
  const int32_t count = GetIntArg(args, 2);
  // A negative count or element size, or a size of 0, reads nothing and leaves the array.
  if (array == nullptr || count < 0 || element_size <= 0) return;
  // Only int arrays have a packed form, at 1 to 3 bytes per element. Floats, and ints with a size
  // of 4 or more, take 4 bytes each in the file.
  const bool packed = array->Form() == ElementForm::kInt && element_size < 4;
  const uint32_t width = packed ? static_cast<uint32_t>(element_size) : 4;
  // The array never grows past the elements the rest of the file can reach (a partly reached
  // one included); every element starts at 0, so what no byte reaches reads 0.
  const uint32_t reachable = (BytesLeft(*file) + width - 1) / width;
  // With 10 bytes left, width 4 and a count of 100, (10 + 3) / 4 gives 3 elements; the last gets
  // two bytes from the file and keeps two zero bytes.
  const uint32_t n = std::min(static_cast<uint32_t>(count), reachable);
  // The array holds 4 bytes per element, however few each takes in the file.
  const uint64_t held = uint64_t{n} * sizeof(ScriptInt);
  // The product needs 64 bits: 2^30 elements of width 1 hold 2^32 bytes, which would wrap to 0 in
  // 32. A refusal comes before the resize, so the array is unchanged.
  if (held > kMaxFileReadBytes) {
    return RaiseNativeLimit("FileHandle.ReadArray", "byte count", static_cast<int64_t>(held),
                            kMaxFileReadBytes);
  }
  GenericArray<ScriptInt>& slots = Slots(array);
  // From here the old contents are gone: a count of 0, or a file at its end, leaves the array
  // empty.
  ResizeZeroed(slots, n);
  if (n == 0) return;
  if (!packed) {
    // File and slots have the same layout here, so the bytes need no conversion.
    SetIntResult(funct->result, static_cast<int32_t>(file->Read(slots.Data(), n * 4)));
    return;
  }
  ReadPacked(*file, slots.Data(), n, width, funct);
}

void WriteArray(Instance* self, ScriptArgs* args, Funct* funct) {
  FileSystemFile* file = OpenFileOf(self);
  SetIntResult(funct->result, 0);
  if (file == nullptr) return;
  if (!IsNumberArrayParam(args->GetParam(0))) {
    LogPrintf(ERROR, SCRIPT,
              "FileHandle.WriteArray: unsupported type (supported types: int,float)");
    return;
  }
  ScriptContainerInstance* array = NumberArrayArg(args, 0);
  const int32_t element_size = GetIntArg(args, 1);
  if (array == nullptr || element_size <= 0) return;
  GenericArray<ScriptInt>& slots = Slots(array);
  // A negative count is huge as unsigned and is capped to the array's count, so -1 writes the
  // whole array; in ReadArray a negative count does nothing.
  const uint32_t n = std::min(static_cast<uint32_t>(GetIntArg(args, 2)), slots.Count());
  if (n == 0) return;
  if (array->Form() == ElementForm::kFloat || element_size >= 4) {
    SetIntResult(funct->result, static_cast<int32_t>(file->Write(slots.Data(), n * 4)));
    return;
  }
  const auto width = static_cast<uint32_t>(element_size);
  const uint32_t per_chunk = kPackBuffer / width;
  unsigned char buffer[kPackBuffer];
  uint32_t total = 0;
  for (uint32_t done = 0; done < n;) {
    const uint32_t chunk = std::min(per_chunk, n - done);
    for (uint32_t i = 0; i < chunk; ++i) {
      const auto value = static_cast<uint32_t>(slots[done + i]);
      for (uint32_t b = 0; b < width; ++b) {
        // Lowest byte first, as ReadPacked expects; bytes above the width are dropped, so 300 at
        // width 1 is stored as 44.
        buffer[i * width + b] = static_cast<unsigned char>(value >> (8 * b));
      }
    }
    total += file->Write(buffer, chunk * width);
    done += chunk;
  }
  SetIntResult(funct->result, static_cast<int32_t>(total));
}

}  // namespace FileHandleMethods

namespace {

namespace methods = FileHandleMethods;

const ClassNative kFileHandleNatives[] = {
    MethodNative("Read", methods::Read),           MethodNative("ReadLine", methods::ReadLine),
    MethodNative("ReadArray", methods::ReadArray), MethodNative("Write", methods::Write),
    MethodNative("WriteLine", methods::WriteLine), MethodNative("WriteArray", methods::WriteArray),
    MethodNative("Seek", methods::Seek),           MethodNative("GetPos", methods::GetPos),
    MethodNative("GetLength", methods::GetLength), MethodNative("Close", methods::Close),
    MethodNative("IsOpen", methods::IsOpen),       MethodNative("IsEOF", methods::IsEOF),
};

}  // namespace

// Built during static initialisation from the table above, which has to precede it in this source.
FileHandleClassRegistratorType FileHandleClassRegistrator("FileHandle", kFileHandleNatives);

Class* LinkedFileHandleClass() {
  return FileHandleClassRegistrator.linked_class();
}

}  // namespace tsr::API
