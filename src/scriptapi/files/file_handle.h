#pragma once
// The script class "FileHandle": one open file of the engine's file system with typed reads and
// writes (raw little-endian values, and text lines that end in "\r\n"). FileIO.OpenFile makes
// the handles; a handle closes its file when its last reference goes or when Close is called,
// after which every method gives its closed value.

#include <cstdint>
#include <memory>

#include "script/instances/instance.h"
#include "script/natives/script_args.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "scriptapi/files/buffered_file.h"
#include "system/io/file_system.h"

namespace tsr::API {

class FileHandle final : public ManagedNativeInstance {
 public:
  // A handle made by native code, on the heap, holding `file`; attach it to a class after.
  explicit FileHandle(std::unique_ptr<FileSystemFile> file);
  explicit FileHandle(std::unique_ptr<BufferedFile> file);
  // A handle the VM placed in its own instance memory (a script `new`): it holds no file.
  explicit FileHandle(Class* type);
  ~FileHandle() override;

  // The last reference: a heap handle deletes itself, a VM-placed one goes back to its class.
  void Delete() override;
  void DeleteObject() override;

  // Closes the file; the handle stays and gives its closed values.
  void CloseFile();

  std::unique_ptr<FileSystemFile> file;
  // `file` itself when it is buffered (line reads take its fast path), else null.
  BufferedFile* buffered = nullptr;

 private:
  bool in_vm_memory_ = false;
};

using FileHandleClass = NativeScriptClass<FileHandle, "FileHandle">;

// Read into a string and ReadArray refuse, with the VM's error, a read that would hold more
// bytes than this in the one string or array: 64 MiB is far more than any save or settings file
// a script reads.
inline constexpr uint32_t kMaxFileReadBytes = 64u << 20;

// The methods, each given the handle, the ScriptArgs and the function (its result variable).
namespace FileHandleMethods {
void Read(Instance* self, ScriptArgs* args, Funct* funct);
void ReadLine(Instance* self, ScriptArgs* args, Funct* funct);
void ReadArray(Instance* self, ScriptArgs* args, Funct* funct);
void Write(Instance* self, ScriptArgs* args, Funct* funct);
void WriteLine(Instance* self, ScriptArgs* args, Funct* funct);
void WriteArray(Instance* self, ScriptArgs* args, Funct* funct);
void Seek(Instance* self, ScriptArgs* args, Funct* funct);
void GetPos(Instance* self, ScriptArgs* args, Funct* funct);
void GetLength(Instance* self, ScriptArgs* args, Funct* funct);
void Close(Instance* self, ScriptArgs* args, Funct* funct);
void IsOpen(Instance* self, ScriptArgs* args, Funct* funct);
void IsEOF(Instance* self, ScriptArgs* args, Funct* funct);
}  // namespace FileHandleMethods

// A line being collected: ordinary lines stay in the inline block, longer ones move to the heap.
class LineCollector {
 public:
  LineCollector() { inline_[0] = '\0'; }
  void Append(const char* text, uint32_t length);
  // NUL-terminated.
  const char* text() const { return heap_ ? heap_.get() : inline_; }
  uint32_t length() const { return length_; }

  // While nothing is collected, a chunk may be read straight into the inline block (room for
  // 256 bytes) and kept with Commit; null otherwise.
  char* Room() { return length_ == 0 && !heap_ ? inline_ : nullptr; }
  void Commit(uint32_t length) {
    length_ = length;
    inline_[length] = '\0';
  }

 private:
  static constexpr uint32_t kInlineSize = 256;
  char inline_[kInlineSize];
  std::unique_ptr<char[]> heap_;
  uint32_t length_ = 0;
  uint32_t capacity_ = kInlineSize;
};

// One line of `file` without its line end, as ReadLine gives it to scripts: the character count,
// or -1 when the file was already at its end (then `line` is left alone). A "\r\n" split between
// two 255-byte chunks is still one line end.
int32_t ReadFileLine(FileSystemFile& file, LineCollector* line);
int32_t ReadFileLine(BufferedFile& file, LineCollector* line);

using FileHandleClassRegistratorType = NativeClassRegistrator<FileHandleClass>;

// The class new handles are attached to: the one the last Link took (null before).
Class* LinkedFileHandleClass();

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern FileHandleClassRegistratorType FileHandleClassRegistrator;

}  // namespace tsr::API
