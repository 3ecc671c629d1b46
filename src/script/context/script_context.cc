/*
 * Creates, links and tears down script contexts, and gives them their functions, globals and
 * instance memory. A root context owns the built-in types and shared result variables; children
 * reach them through root and look names up through parent. A context must go through InitRoot or
 * CreateChild before use, because its destructor relies on root being set. Teardown runs in two
 * steps: Delete releases values and functions while the types still exist, then the destructor
 * removes the types and unlinks the context.
 */
#include "script/context/script_context.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "script/instances/instance.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

ScriptContext* CurrentScriptVM = nullptr;
RefPtr<ScriptContext> MainScriptVM;

namespace {

// The one shared declaration of a named built-in value (this, results, null markers).
Variable* NewBuiltinVariable(ScriptContext* root, VarType* type, const char* variable_name) {
  return root->NewVariable(type, 0, 1, true, root->InternString(variable_name));
}

}  // namespace

namespace {

// Starts at 1, so no context is given serial 0 at first. The increment is atomic, which is enough
// for distinct numbers; it orders no other memory, hence relaxed.
std::atomic<uint64_t> g_next_context_serial{1};

}  // namespace

ScriptContext::ScriptContext(uint32_t pool_bytes)
    : pool(pool_bytes),
      serialNumber(g_next_context_serial.fetch_add(1, std::memory_order_relaxed)) {}

RefPtr<ScriptContext> ScriptContext::CreateRoot() {
  return InitRoot(new ScriptContext());
}

// Takes a freshly made context, which may be of a subclass. root and emptyString are set before
// SetUpBuiltins, which creates types and interns names in this context.
RefPtr<ScriptContext> ScriptContext::InitRoot(ScriptContext* context) {
  RefPtr<ScriptContext> vm(context);
  vm->root = vm.Get();
  vm->emptyString = const_cast<char*>(vm->pool.GetEmptyText());
  vm->RegisterPoolRange(&vm->pool);
  vm->SetUpBuiltins();
  return vm;
}

RefPtr<ScriptContext> ScriptContext::CreateChild(ScriptContext* parent_context,
                                                 uint32_t pool_bytes) {
  RefPtr<ScriptContext> child(new ScriptContext(pool_bytes));
  child->root = parent_context->root;
  child->parent = parent_context;
  child->parent_ref_.Reset(parent_context);
  // Walks to the end of the sibling list, so children stay in the order they were created. The
  // links are plain pointers, and the destructor takes the child out again.
  ScriptContext** link = &parent_context->firstChild;
  while (*link != nullptr) link = &(*link)->nextSibling;
  *link = child.Get();
  // Ranges are kept at the root, so a search from any context of the tree also recognises this
  // child's pooled texts.
  child->root->RegisterPoolRange(&child->pool);
  return child;
}

// The order matters: the variables at the end are declared with the types and classes made before
// them.
void ScriptContext::SetUpBuiltins() {
  struct BuiltinType {
    VarType** slot;
    uint32_t kind;
    const char* name;
    uint32_t value_size;
  };
  // The kind alone does not give the size: pointer shares KIND_INT with int and bool but takes 8
  // bytes instead of 4.
  const BuiltinType builtins[] = {
      {&intType, KIND_INT, "int", 4},          {&floatType, KIND_FLOAT, "float", 4},
      {&stringType, KIND_STRING, "string", 8}, {&vectorType, KIND_VECTOR, "vector", 4},
      {&boolType, KIND_INT, "bool", 4},        {&resourceNameType, KIND_STRING, "ResourceName", 8},
      {&pointerType, KIND_INT, "pointer", 8},  {&voidType, KIND_VOID, "void", 0},
  };
  for (const BuiltinType& builtin : builtins) {
    auto* type = new VarType(this, builtin.kind, builtin.name, nullptr);
    type->valueSize = builtin.value_size;
    *builtin.slot = type;
    AddType(type, 0);
  }
  rootClass = new Class(this, "Class", sizeof(Instance), nullptr);
  AddType(rootClass, 0);
  managedRootClass = new ManagedClass(this, "Managed", sizeof(ManagedScriptInstance), nullptr);
  AddType(managedRootClass, 0);

  thisVariable = NewBuiltinVariable(this, rootClass, "this");
  superVariable = NewBuiltinVariable(this, rootClass, "super");
  valueVariable = NewBuiltinVariable(this, rootClass, "value");
  intResult = NewBuiltinVariable(this, intType, "$int");
  floatResult = NewBuiltinVariable(this, floatType, "$float");
  vectorResult = NewBuiltinVariable(this, vectorType, "$vector");
  stringResult = NewBuiltinVariable(this, stringType, "$string");
  voidResult = NewBuiltinVariable(this, voidType, "$void");
  nullArg = NewBuiltinVariable(this, rootClass, "$null");
  absentArg = NewBuiltinVariable(this, rootClass, "$absent");
}

// The last module reference: values are released while the context's virtual operations still
// dispatch to the subclass (a destructor would reach only this class's).
void ScriptContext::Delete() {
  // Weak holders see the module gone before its functions and types start to go.
  if (WeakPtrTracker* tracker = GetTracker()) tracker->target = nullptr;
  // Values go first, because freeing an instance reads its class to learn the block size (see
  // FreeInstanceMemory). The types themselves are deleted later, in the destructor.
  for (VarType* type : types) type->ReleaseMembers();
  for (Funct* funct : functions) ReleaseFunctionValues(funct);
  for (Variable* global : globals) global->ClearValue(global);
  for (Funct* funct : owned_functions_) delete funct;
  owned_functions_.Clear();
  if (IsRoot()) {
    ReleaseThreads();
    for (char*& head : freeLists) {
      while (head != nullptr) {
        // A free block keeps the link to the next one in its first 8 bytes, so it is read before
        // the memory goes. The allocation itself begins 8 bytes before the block.
        char* next = *reinterpret_cast<char**>(head);
        ReleaseBlockMemory(head - 8);
        head = next;
      }
    }
  }
  delete this;
}

ScriptContext::~ScriptContext() {
  // Keeps the global from pointing at a destroyed context.
  if (CurrentScriptVM == this) CurrentScriptVM = nullptr;
  delete debugInfo;
  // Newest first, so the built-in types outlast those added after them. The test comes before the
  // decrement, so an empty list is skipped and the unsigned index never wraps inside the loop.
  for (uint32_t i = types.Count(); i-- > 0;) delete types[i];
  // Working on the link rather than the node removes a first child and a later one alike. The loop
  // has no end test: the context must be in its parent's list.
  if (parent != nullptr) {
    ScriptContext** link = &parent->firstChild;
    while (*link != this) link = &(*link)->nextSibling;
    *link = nextSibling;
  }
  // For a root this is its own table, still alive because members are destroyed after the
  // destructor's body.
  root->UnregisterPoolRange(&pool);
}

bool ScriptContext::DescribeInstance(Instance* /*instance*/, char* /*buffer*/) {
  return false;
}
void ScriptContext::FreeMemory(void* block, const char* /*tag*/) {
  MemFree(block);
}
void* ScriptContext::AllocMemory(uint64_t bytes, uint32_t /*flags*/, const char* /*source*/,
                                 int32_t /*line*/) {
  return MemAlloc(bytes);
}

// Instances that fit come from the small-block allocator: rounded to 16 bytes, its blocks are
// 16-byte aligned. The class's size decides at both ends (a class's layout is complete before
// its first instance is made).
namespace {

// Rounds up to a multiple of 16: 20 becomes 35 and, with the low four bits cleared, 32; 16 stays
// 16.
uint64_t InstanceBlockBytes(uint64_t bytes) {
  return (bytes + 15) & ~uint64_t{15};
}

bool IsSmallInstance(uint64_t bytes) {
  return InstanceBlockBytes(bytes) <= ISmallBlockAllocator::kMaxBlockSize;
}

}  // namespace

// The block is not asked for its size, so the sum of native and script size must fall on the same
// side of the limit as the bytes given to AllocInstanceMemory; otherwise the block would go back
// to the wrong allocator.
void ScriptContext::FreeInstanceMemory(void* memory, Class* type) {
  if (IsSmallInstance(uint64_t{type->nativeSize} + static_cast<uint32_t>(type->scriptSize))) {
    GlobalAllocator->Free(memory);
  } else {
    MemFree(memory);
  }
}

void* ScriptContext::AllocInstanceMemory(uint64_t bytes, uint64_t /*word_1*/, uint64_t /*word_2*/) {
  if (IsSmallInstance(bytes)) {
    return GlobalAllocator->Alloc(static_cast<uint32_t>(InstanceBlockBytes(bytes)));
  }
  return MemAlloc(bytes);
}

void ScriptContext::OnThreadSuspended(Instance* /*instance*/, ScriptThread* /*thread*/) {}
void ScriptContext::DrawStatistics(void* /*arg_1*/, void* /*arg_2*/, void* /*arg_3*/) {}

// The context owns the function from here on and deletes it in Delete. Making it does not register
// it by name; AddGlobalFunction does that.
Funct* ScriptContext::NewFunct(uint32_t flags, const char* function_name) {
  auto* funct = new Funct(flags, function_name);
  funct->context = this;
  owned_functions_.Push(funct);
  return funct;
}

int32_t ScriptContext::AddGlobalFunction(Funct* funct) {
  const uint32_t index = functions.Count();
  functions.Push(funct);
  functionNames.Insert(funct->name, index);
  return static_cast<int32_t>(index);
}

int32_t ScriptContext::AddGlobalVariable(Variable* variable) {
  const uint32_t index = globals.Count();
  globals.Push(variable);
  globalNames.Insert(variable->name, index);
  return static_cast<int32_t>(index);
}

// The nearest context wins, so a child's global hides a parent's of the same name. A name with no
// pooled copy here or in a parent ends the search early.
Variable* ScriptContext::FindGlobalVariable(const char* variable_name) const {
  const char* pooled = FindPooledString(variable_name);
  if (pooled == nullptr) return nullptr;
  for (const ScriptContext* context = this; context != nullptr; context = context->parent) {
    if (const uint32_t* index = context->globalNames.Get(pooled)) {
      return context->globals[*index];
    }
  }
  return nullptr;
}

// Compares identity, not type, against the root's variables, since children have no built-ins set
// up. The this, super and value variables do not count as results.
bool ScriptContext::IsSharedResult(const Variable* result) const {
  const ScriptContext& vm = *root;
  return result == vm.voidResult || result == vm.intResult || result == vm.floatResult ||
         result == vm.vectorResult || result == vm.stringResult || result == vm.nullArg ||
         result == vm.absentArg;
}

bool ScriptContext::NotifyDebugHook(const char* text) {
  if (debugHook == nullptr || debugHookMode == 0) return false;
  return debugHook->Notify(text);
}

Class* GetRootClass() {
  return MainScriptVM ? MainScriptVM->rootClass : nullptr;
}
Class* GetManagedRootClass() {
  return MainScriptVM ? MainScriptVM->managedRootClass : nullptr;
}

}  // namespace tsr
