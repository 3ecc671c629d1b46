/*
 * Script-level file tests build on this base: they put scratch files in place, call the natives
 * through script variables as a script would, and check what the variables hold afterwards. The
 * constructor installs the counting file system before it links the classes, and the destructor
 * puts the previous one back. Files are opened through FileIO, and the handle that comes back
 * serves as self for the FileHandle calls. Script variables own the arrays and handles, so a
 * pointer a helper returns is good only while its variable holds the object.
 */
#pragma once
// A VM with FileHandle, FileIO and ParseHandle linked, over a disk file system whose "$profile:"
// root is a scratch folder. The file system counts the files it opens, so tests can tell that a
// refused operation opened nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "scriptapi/files/file_handle.h"
#include "scriptapi/files/file_io_api.h"
#include "scriptapi/files/parse_handle.h"
#include "support/files/temp_dir.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"
#include "system/io/disk_file_system.h"

namespace tsr::test {

// Opens are counted before they are passed on, so a failed open counts too and a count of zero
// means that none was even tried. The other calls reach the disk uncounted.
class CountingFileSystem final : public FileSystem {
 public:
  std::unique_ptr<FileSystemFile> OpenById(uint32_t id, uint32_t mode, uint32_t options) override {
    ++opens;
    return disk.OpenById(id, mode, options);
  }
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase& path, uint32_t mode,
                                             uint32_t options) override {
    ++opens;
    return disk.OpenByName(path, mode, options);
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char* path, uint32_t mode,
                                             uint32_t options) override {
    ++opens;
    return disk.OpenByPath(path, mode, options);
  }
  bool ResolvePath(StringView engine_path, char* native_path, uint32_t capacity) override {
    return disk.ResolvePath(engine_path, native_path, capacity);
  }
  bool Exists(const char* path, int32_t index) override { return disk.Exists(path, index); }
  bool Delete(const char* path) override { return disk.Delete(path); }
  bool MakeDirectory(const char* path) override { return disk.MakeDirectory(path); }
  uint32_t FindFiles(const char* path, const char* pattern, const FindFilesCallback& callback,
                     uint32_t max_count, int32_t index) override {
    return disk.FindFiles(path, pattern, callback, max_count, index);
  }
  uint32_t GetFileSystemCount() const override { return disk.GetFileSystemCount(); }
  DynStringBase GetFileSystemName(uint32_t index) const override {
    return disk.GetFileSystemName(index);
  }

  // Public so that the fixture can add its root to the disk behind the counter.
  DiskFileSystem disk;
  int opens = 0;
};

class FileApiFixture : public ::testing::Test {
 protected:
  FileApiFixture() {
    files_.disk.AddRoot("profile", dir_.path());
    previous_ = SetFileSystem(&files_);
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    API::FileHandleClassRegistrator.Declare(args);
    handle_type_ = m_.module()->FindClass("FileHandle");
    // Cleared after Declare has made the class and before Link runs, so Link already works on a
    // class without the flag.
    if (handle_type_ != nullptr) handle_type_->typeFlags &= ~TYPE_NATIVE;
    API::FileHandleClassRegistrator.Link(args);
    io_type_ = m_.AddClass("FileIO");
    parse_type_ = m_.AddClass("ParseHandle");
    API::FileIORegistrator.Link(args);
    API::ParseHandleRegistrator.Link(args);
    // Fatal assertions cannot be used in a constructor, so a failure here is only recorded and the
    // test body still runs.
    EXPECT_TRUE(DeclareScriptContainerClasses(m_.module()));
  }
  ~FileApiFixture() override {
    // The variables let go of their handles while files_ is still the installed file system; only
    // then is the previous one restored.
    values_.Clear();
    SetFileSystem(previous_);
  }

  // A script array<...> of the element type, held by a strong variable.
  Variable* Array(VarType* element, const char* name) {
    Class* made = ContainerClass(m_.module(), "array", name, element);
    Variable* v = values_.Var(made, VAR_STRONG);
    AssignObjectValue(v, v, made->NewInstance(false));
    return v;
  }
  Variable* IntArray(const std::vector<int32_t>& values) {
    Variable* v = Array(m_.root()->intType, "array<int>");
    for (int32_t value : values) Ints(v).Push(value);
    return v;
  }
  Variable* FloatArray() { return Array(m_.root()->floatType, "array<float>"); }
  Variable* StringArray() { return Array(m_.root()->stringType, "array<string>"); }
  // The cast is unchecked: the variable must hold an array made by Array(), and callers of
  // Elements must name its real element type.
  static ScriptContainerInstance* ArrayOf(Variable* v) {
    return static_cast<ScriptContainerInstance*>(v->value.pointer);
  }
  static GenericArray<ScriptInt>& Ints(Variable* v) { return ArrayOf(v)->Elements<ScriptInt>(); }
  static std::vector<int32_t> IntsOf(Variable* v) {
    GenericArray<ScriptInt>& a = Ints(v);
    return std::vector<int32_t>(a.begin(), a.end());
  }

  // FileHandle natives take self, even a null one, while the others are plain functions without
  // it. When the name is not bound, the assertion returns early and leaves the result as the
  // caller preset it.
  void Call(Class* type, const char* name, std::vector<Variable*> args, Variable* result,
            Instance* self = nullptr) {
    Funct* f = BoundFunction(type, name);
    ASSERT_NE(f, nullptr) << name;
    if (self != nullptr || type == handle_type_) {
      CallNative(reinterpret_cast<ScriptMethodNative>(f->code), self, f, std::move(args), result);
    } else {
      CallNative(reinterpret_cast<ScriptNative>(f->code), f, std::move(args), result);
    }
  }
  bool CallBool(const char* name, std::vector<Variable*> args) {
    Variable* result = values_.BoolResult();
    // The preset fills only the low byte, so a native that writes just one byte still gives
    // exactly 1 for true. An unwritten result reads as false.
    result->value.bits = 0xEE;
    Call(io_type_, name, std::move(args), result);
    return result->value.bits == 1;
  }
  // A handle method's int result (-99 when it wrote none).
  int32_t CallInt(Instance* self, const char* name, std::vector<Variable*> args = {}) {
    Variable* result = values_.IntResult();
    result->value.i = -99;
    Call(handle_type_, name, std::move(args), result, self);
    return result->value.i;
  }
  // The result variable stays in values_, so the returned handle lives until teardown without the
  // test holding it. A refused or failed open gives null.
  Instance* Open(const char* path, int32_t mode) {
    Variable* result = values_.Var(handle_type_, VAR_STRONG);
    Call(io_type_, "OpenFile", {values_.Text(path), values_.Int(mode)}, result);
    return static_cast<Instance*>(result->value.pointer);
  }
  Instance* OpenWith(const std::string& name, const std::string& content) {
    dir_.Write(name, content);
    return Open(("$profile:" + name).c_str(), 1);
  }

  // Declared first, so it is destroyed last and the folder outlives everything that uses files in
  // it.
  TempDir dir_{"tsr_file_io"};
  CountingFileSystem files_;
  FileSystem* previous_ = nullptr;
  ScriptModule m_;
  Class* handle_type_ = nullptr;
  Class* io_type_ = nullptr;
  Class* parse_type_ = nullptr;
  // Last, so the variables let go of what they hold before the rest goes.
  ScriptValues values_{m_.module()};
};

}  // namespace tsr::test
