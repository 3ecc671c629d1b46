#pragma once
// ScriptContext: one loaded script module (its types, global functions and variables, pooled
// texts and code) in a tree of contexts. The root context is the virtual machine itself: it also
// owns the built-in types, the shared constants every value rule compares against (null
// markers, the empty text, default results), the VM blocks that hold script texts, the debugger
// hook, the current script thread and the VM lock.
//
//   RefPtr<ScriptContext> vm = ScriptContext::CreateRoot();
//   RefPtr<ScriptContext> module = ScriptContext::CreateChild(vm.Get());
//   Class* type = new Class(module.Get(), "Player", sizeof(Instance), GetRootClass());
//   module->AddType(type, 0);
//
// Instances of a context's classes hold module references on it; a child holds one on its
// parent, so the root goes last. Holders that must not keep a module alive (callbacks) take a
// weak reference through the WeakPtrBase part; it reads null from the start of the teardown.

#include <cstdint>

#include "script/context/context_pool.h"
#include "script/context/entity_event_observer.h"
#include "script/instances/weak_ptr.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter/debug_info.h"
#include "script/interpreter/script_thread.h"
#include "script/types/script_types.h"
#include "script/types/variable.h"
#include "system/containers/generic_array.h"
#include "system/containers/string_hash_map.h"
#include "system/core/ref_count.h"
#include "system/threads/critical_section.h"

namespace tsr {

struct NativeArgList;
class ParamRedirects;
struct ScriptBreakState;

// The debugger's view of the VM. The VM always passes level 1.
class ScriptDebugHook {
 public:
  virtual ~ScriptDebugHook() = default;
  virtual void Report(int32_t level, const char* text) = 0;
  // 0: ask again; 1: report from now on.
  virtual uint32_t Ask(int32_t level, const char* text, const char* function_name) = 0;
  virtual bool Notify(const char* text) = 0;
};

// Decides whether a member is written or read by Instance::Serialize and Deserialize; a non-zero
// out word makes every value an object reference of that type tag.
using MemberFilter = bool (*)(const Variable* member, uint32_t* out_word);

struct TypeLookup {
  VarType* type;
  uint32_t flags;  // the type's typeVarFlags
};

// LookupType flags.
inline constexpr uint32_t kLookupChildren = 1;     // no match in the chain: search the children
inline constexpr uint32_t kLookupKeepTypedef = 2;  // keep a typedef whose target is no class
inline constexpr uint32_t kLookupEnumAsInt = 4;    // an enumeration resolves to int

class ScriptContext : public WeakPtrBase {
 public:
  // The virtual machine, with its built-in types and variables.
  static RefPtr<ScriptContext> CreateRoot();
  // Sets up a context a subclass made (a VM with allocators of its own) as a root.
  static RefPtr<ScriptContext> InitRoot(ScriptContext* vm);
  // A module context below `parent`, its pool registered with the root.
  static RefPtr<ScriptContext> CreateChild(ScriptContext* parent,
                                           uint32_t pool_bytes = ContextPool::kDefaultBlockBytes);
  ~ScriptContext() override;
  void Delete() override;
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // The context's virtual operations; the defaults use the engine heap.
  virtual bool DescribeInstance(Instance* instance, char* buffer);
  virtual void FreeMemory(void* block, const char* tag);
  virtual void* AllocMemory(uint64_t bytes, uint32_t flags, const char* source, int32_t line);
  virtual void FreeInstanceMemory(void* memory, Class* type);
  virtual void* AllocInstanceMemory(uint64_t bytes, uint64_t word_1, uint64_t word_2);
  virtual void OnThreadSuspended(Instance* instance, ScriptThread* thread);
  virtual void DrawStatistics(void* arg_1, void* arg_2, void* arg_3);

  bool IsRoot() const { return root == this; }

  // Pooled texts.
  const char* FindPooledString(const char* text) const;
  const char* InternString(const char* text);
  ContextPool* FindOwningStringPool(const void* pointer) const;

  // Types and names.
  TypeLookup LookupType(const char* type_name, uint32_t lookup_flags) const;
  Class* FindClassByName(const char* class_name, uint32_t lookup_flags) const;
  VarType* FindTypeInChildren(const char* type_name) const;
  bool AddType(VarType* type, uint32_t type_flags);
  void AppendType(VarType* type);
  VarType* GetIntType() const;
  Variable* FindGlobalVariable(const char* variable_name) const;
  // A function or global variable owned by this context.
  Funct* NewFunct(uint32_t flags, const char* function_name);
  int32_t AddGlobalFunction(Funct* funct);
  int32_t AddGlobalVariable(Variable* variable);
  // A new variable record in this context's pool, storage filled when `allocate`.
  Variable* NewVariable(VarType* type, uint32_t var_flags, uint32_t count, bool allocate,
                        const char* variable_name);

  // VM blocks: the storage of script texts that are not pooled constants.
  char* AllocBlock(uint32_t length, const char* source);
  void FreeBlock(char* text);
  void ConcatStrings(const char* first, const char* second, void* destination);

  // The value rules for texts.
  void AssignString(const char* text, const Variable* destination, void* cell, bool force_copy);
  void AssignStringValue(const char* text, void* cell, bool force_copy);
  // Stores a copy of a text that no pool holds, given as `length` bytes without terminator; a
  // NUL among them ends it, as it would end a terminated text. AssignString of such a text.
  void AssignStringCopy(const char* text, uint32_t length, void* cell);
  void AssignVariable(void* source_cell, const Variable* source, void* destination_cell,
                      const Variable* destination);

  // Instances.
  void* AllocateInstance(Class* type, uint64_t extra);
  void FreeInstance(Instance* instance, bool keep_in_cache);
  void ReleaseInstanceModuleRef(Instance* instance);
  void CallConstructors(Class* type, Instance* instance, Variable** args);
  void CallDestructors(Class* type, Instance* instance);

  // Native registration (declare pass).
  bool RegisterClass(Class* type);
  Class* RegisterEnum(const char* enum_name);
  Variable* AddEnumValue(Class* enumeration, const char* value_name, uint32_t var_flags);
  // Linking (link pass).
  Class* FindClass(const char* class_name) const;
  Funct* RegisterNativeMethod(Class* type, const char* method_name, void* entry,
                              uint32_t result_block_size, bool create);
  Funct* RegisterManagedMethod(Class* type, const char* method_name, void* entry,
                               uint32_t result_block_size);
  Funct* RegisterGlobalFunction(const char* function_name, void* entry, uint32_t result_block_size);
  Funct* AttachMethodData(Class* type, const char* method_name, uint32_t result_block_size);
  Funct* LinkGlobalFunction(const char* function_name, void* entry);
  Funct* LinkMethodOrCreate(Class* type, const char* method_name, void* entry);
  Funct* LinkMethodChecked(Class* type, const char* method_name, void* entry, bool create);

  // VM exceptions (called on the root).
  void RaiseException(const char* function_name, const char* reason, uint32_t code);
  void Error(const char* reason, uint32_t code);
  bool NotifyDebugHook(const char* text);

  // Runs a function on a script thread with the instance as `this`; the caller holds the lock.
  void RunFunction(ScriptThread* thread, Funct* funct, Instance* instance, Variable** args);
  void SetCurrentThread(ScriptThread* thread) { currentThread = thread; }
  // One of the root's result variables that functions share (defaults, voidResult, null
  // markers): nothing may be attached to or released from them.
  bool IsSharedResult(const Variable* result) const;

  // Calls into script from native code (the caller holds the lock).
  void CallFunction(ScriptThread* thread, Funct* funct);
  void CallFunctionOn(ScriptThread* thread, Funct* funct, Instance* instance);
  // The script call-stack text; returns the characters written.
  uint32_t FormatCallStack(char* destination, uint32_t capacity);

  // The interpreter: runs from the frame until the thread's frame count returns to stop_depth,
  // the thread stops, or the run state says stop.
  void Execute(ScriptThread* thread, ScriptFrame* frame, uint32_t stop_depth);

  // Script threads and frames.
  ScriptThread* AcquireThread(ScriptContext* context, const ThreadStartOptions& options);
  bool EndThread();
  void ParkCurrentThread();
  // Before a thread is started from running script: a started thread's activations nest on the
  // native stack of those it was started from, so their frames together stay within the frame
  // limit. False, with "Stack overflow" reported, when one more frame would not fit.
  bool CheckThreadNesting();
  ScriptFrame* PushFrame(ScriptThread* thread, Funct* funct, Instance* instance);
  ScriptFrame* PrepareMethodCall(ScriptContext* context, ScriptThread* thread, void* instance_cell,
                                 Class* type, uint32_t function_index);
  void PassArguments(ScriptFrame* frame, ScriptThread* thread, void* const* cells,
                     Variable* const* variables);
  ScriptFrame* LeaveFrame(ScriptThread* thread);
  ScriptFrame* PopFrame(ScriptThread* thread, ScriptFrame* frame);
  void CallNativeFunction(ScriptContext* context, ScriptThread* thread, ScriptFrame* frame,
                          Funct* funct, void* const* cells, const uint32_t* operand_words);
  void CallNative(ScriptContext* context, ScriptThread* thread, ScriptFrame* frame, Funct* funct,
                  Instance* instance, void* const* cells);

  // Thread records at the root's teardown: ended, parked and still current ones are freed once.
  void ReleaseThreads();

  // The interpreter's object creation (called on the class's context): the instance made, its
  // constructors run with one argument operand per parameter of the nearest constructor; a
  // managed instance comes with one reference. Then the constructors run on the current thread.
  Instance* NewInstanceFromOperands(Class* type, ScriptContext* caller,
                                    const uint32_t* operand_words);
  void CallConstructorsDirect(ScriptContext* caller, Class* type, Instance* instance,
                              void* const* values, Variable* const* params);

  // Native arguments into script parameters (script/call_into_script.h): returns the mask of
  // reference parameters now pointing at the caller's storage; `redirects` keeps what each
  // redirected parameter had.
  uint32_t PackArguments(Funct* funct, NativeArgList args, uint32_t first,
                         ParamRedirects* redirects);
  // Runs the constructors with the native arguments packed into the nearest one's parameters.
  void CallConstructorsWithArgs(Class* type, Instance* instance, NativeArgList args);

  // Every context.
  GenericArray<Funct*> functions;
  GenericArray<Variable*> globals;
  GenericArray<Variable*> typeVariables;
  GenericArray<VarType*> types;
  ContextPool pool;
  DebugInfo* debugInfo = nullptr;  // owned
  ScriptContext* root = nullptr;
  ScriptContext* parent = nullptr;
  ScriptContext* firstChild = nullptr;
  ScriptContext* nextSibling = nullptr;
  StringKeyHashMap<uint32_t> functionNames;
  StringKeyHashMap<uint32_t> globalNames;
  StringKeyHashMap<uint32_t> typeNames;
  // The compiled code's operand and call-site tables.
  GenericArray<OperandEntry> operandTable;
  GenericArray<CallSiteEntry> callSiteTable;

  // The root only.
  int32_t liveInstances = 0;
  MemberFilter memberFilter = nullptr;
  Variable* thisVariable = nullptr;
  Variable* superVariable = nullptr;
  Variable* valueVariable = nullptr;
  Variable* intResult = nullptr;  // also kinds 1, 2, 8, 9 and 10
  Variable* floatResult = nullptr;
  Variable* vectorResult = nullptr;
  Variable* stringResult = nullptr;
  Variable* voidResult = nullptr;
  Variable* nullArg = nullptr;
  Variable* absentArg = nullptr;
  uint32_t exceptionCount = 0;
  uint32_t lastExceptionCode = 0;
  uint32_t debugHookMode = 0;  // 0 off, 1 report, 2 ask, 3 report and exit
  uint8_t exceptionReported = 0;
  ScriptThread* currentThread = nullptr;
  uint64_t* currentLocals = nullptr;
  // Interpreter state.
  uint64_t instructionCount = 0;
  uint64_t callCount = 0;
  GenericArray<Variable*> intTemps;
  GenericArray<Variable*> vectorTemps;
  GenericArray<Variable*> stringTemps;
  GenericArray<Variable*> objectTemps;
  GenericArray<Variable*> floatTemps;
  ScriptThread* freeThreads = nullptr;
  ScriptThread* parkedThreads = nullptr;
  ScriptDebugHook* debugHook = nullptr;
  char* freeLists[16] = {};
  uint32_t freeCounts[16] = {};
  struct PoolRange {
    const char* start;
    ContextPool* pool;
  };
  GenericArray<PoolRange> poolRanges;
  CriticalSection lock;
  VarType* intType = nullptr;
  VarType* floatType = nullptr;
  VarType* stringType = nullptr;
  Class* rootClass = nullptr;
  Class* managedRootClass = nullptr;
  VarType* vectorType = nullptr;
  VarType* boolType = nullptr;
  VarType* resourceNameType = nullptr;
  VarType* pointerType = nullptr;  // values print as 64-bit pointers
  VarType* voidType = nullptr;
  char* emptyString = nullptr;
  // Unique in the process for every context ever made, so holders of a context's objects that
  // outlive it (static registrators) can tell it from a later context at the same address.
  const uint64_t serialNumber;
  // The class whose attribute instances mark the key member of a sorted object array: looked
  // up in this VM on its first sort, so a sort never reads a class of a VM that is gone.
  Class* sortAttributeClass = nullptr;
  bool sortAttributeLooked = false;
  // The main VM's receiver of every delivered entity event; never owned, null for none.
  EntityEventObserver* entityEventObserver = GetDefaultEntityEventObserver();
  // The root only: the state an attached debugger keeps here (not owned); null without one.
  ScriptBreakState* breakState = nullptr;

 protected:
  explicit ScriptContext(uint32_t pool_bytes = ContextPool::kDefaultBlockBytes);

 private:
  void SetUpBuiltins();
  void RegisterPoolRange(ContextPool* context_pool);
  void UnregisterPoolRange(ContextPool* context_pool);
  char* TakeFreeBlock(uint32_t length);
  // A block's memory, header included, back to the allocator it came from.
  void ReleaseBlockMemory(char* memory);

  RefPtr<ScriptContext> parent_ref_;
  GenericArray<Funct*> owned_functions_;
};

// The root context of the script code being run; written at every entry into script.
extern ScriptContext* CurrentScriptVM;
// The engine's main virtual machine.
extern RefPtr<ScriptContext> MainScriptVM;

// The built-in classes of MainScriptVM: the base of plain native classes and of managed ones.
Class* GetRootClass();
Class* GetManagedRootClass();

}  // namespace tsr
