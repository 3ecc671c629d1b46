// The script interpreter against Lua 5.4 on the same algorithms: an integer loop, recursive
// Fibonacci, string concatenation, calls of a native with number arguments and method calls on
// an object. Our code is assembled by hand the way the script compiler lays it out.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/bytecode.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptAssembler;
using test::ScriptModule;

constexpr int32_t kLoopCount = 10000000;
// Fib(27) is 196418, the value both Fibonacci benchmarks check; change them together.
constexpr int32_t kFibArgument = 27;
// One run makes 1000 * 100 = 100000 concatenations.
constexpr int32_t kConcatRounds = 1000;
constexpr int32_t kConcatPieces = 100;
constexpr int32_t kCallCount = 1000000;

// ---------------------------------------------------------------------------------------------
// Our side.

class ScriptBench {
 public:
  ScriptBench() : a(m.module()) {}

  ScriptContext* vm() { return m.root(); }
  ScriptContext* module() { return m.module(); }

  // Creates a script function with its int result and adds it to its owner class, or to the
  // module's global functions without one. It is registered before it has code, so a call site can
  // refer to it while its body is still being assembled.
  Funct* Function(const char* name, uint32_t params, uint32_t locals, Class* owner = nullptr,
                  VarType* type = nullptr) {
    Funct* f = module()->NewFunct(FUNC_SCRIPT | (owner ? FUNC_METHOD : 0), name);
    // Parameters come first, then locals: with one parameter and two locals, slot 0 is the
    // parameter and slots 1 and 2 the locals.
    for (uint32_t i = 0; i < params + locals; ++i) {
      f->variables.Push(module()->NewVariable(type ? type : vm()->intType, 0, 1, false, "v"));
    }
    f->paramCount = static_cast<uint8_t>(params);
    f->result = module()->NewVariable(vm()->intType, 0, 1, true, "result");
    if (owner != nullptr) {
      owner->AddFunction(f);
    } else {
      module()->AddGlobalFunction(f);
    }
    return f;
  }
  // Call sites take positions counted from 1, so the first function gives 1, and 0 means the
  // function is not in the table.
  uint16_t IndexOf(const GenericArray<Funct*>& table, Funct* f) {
    for (uint32_t i = 0; i < table.Count(); ++i) {
      if (table[i] == f) return static_cast<uint16_t>(i + 1);
    }
    return 0;
  }
  // Stores the value in a variable of its own and returns its record, which instructions then use
  // as an operand.
  uint32_t Constant(int32_t value) {
    Variable* v = module()->NewVariable(vm()->intType, 0, 1, false, "");
    v->value.i = value;
    return a.Record(v);
  }

  // Runs the function on a main thread with the records as arguments.
  int32_t Run(Funct* f, Variable* arg = nullptr) {
    // The answer is read from the function's own result variable after the thread ends. If no
    // frame can be pushed, nothing executes and that variable keeps its former value.
    ScriptThread* thread = vm()->AcquireThread(module(), ThreadStartOptions{0, 0});
    if (ScriptFrame* frame = vm()->PushFrame(thread, f, nullptr)) {
      // There is room for one argument only; for a function without parameters the entry stays
      // null.
      void* cells[1] = {arg};
      Variable* variables[1] = {arg};
      vm()->PassArguments(frame, thread, cells, variables);
      vm()->Execute(thread, frame, 0);
    }
    vm()->EndThread();
    return f->result->value.i;
  }

  // Must be declared before the assembler, which is constructed from this module.
  ScriptModule m;
  ScriptAssembler a;
};

// s = 0; for (i = 0; i < n; ++i) s += i;
Funct* AssembleLoop(ScriptBench& b) {
  Funct* f = b.Function("Loop", 0, 2);
  ScriptAssembler& a = b.a;
  const uint32_t s = a.Local(0), i = a.Local(1), n = b.Constant(kLoopCount);
  const ScriptAssembler::Label top = a.NewLabel();
  a.LoadImm(s, 0);
  a.LoadImm(i, 0);
  a.Bind(top);
  a.Three(OP_ADD, i, s, s);
  a.One(OP_INC, i);
  // The jump tests the second operand against the first: it goes back while i < n and falls
  // through once i reaches n.
  a.Two(OP_CMP_INT, n, i);
  a.Jump(OP_JLT, top);
  a.Two(OP_MOV4, s, a.Record(f->result));
  a.Return();
  a.Finish(f);
  return f;
}

// Fib(n) = n < 2 ? n : Fib(n - 1) + Fib(n - 2)
Funct* AssembleFib(ScriptBench& b) {
  Funct* f = b.Function("Fib", 1, 2);
  ScriptAssembler& a = b.a;
  const uint32_t n = a.Local(0, f->variables[0]), t = a.Local(1), sum = a.Local(2);
  const uint32_t one = b.Constant(1), two = b.Constant(2), result = a.Record(f->result);
  // The site refers to the function being assembled, which works because Function has already put
  // it in the module's table.
  const uint32_t site = a.CallSite(b.module(), b.IndexOf(b.module()->functions, f));
  const ScriptAssembler::Label recurse = a.NewLabel();
  a.Two(OP_CMP_INT, two, n);
  // Jumps when n >= 2; otherwise n itself is the result.
  a.Jump(OP_JGE, recurse);
  a.Two(OP_MOV4, n, result);
  a.Return();
  a.Bind(recurse);
  a.Three(OP_SUB, n, one, t);
  a.CallScript(site, 0, {t});
  // The second call overwrites the shared result variable, so the first answer is saved in sum.
  // For n = 2: Fib(1) leaves 1, saved in sum; Fib(0) leaves 0; the last add gives 0 + 1 = 1.
  a.Two(OP_MOV4, result, sum);
  a.Three(OP_SUB, n, two, t);
  a.CallScript(site, 0, {t});
  a.Three(OP_ADD, result, sum, result);
  a.Return();
  a.Finish(f);
  return f;
}

// Rounds of building a text of 100 pieces "ab"; returns the last length.
Funct* AssembleConcat(ScriptBench& b) {
  Funct* f = b.Function("Concat", 0, 3);
  // Function made every local an int; slot 0 is swapped for a string variable before any operand
  // refers to it.
  f->variables[0] = b.module()->NewVariable(b.vm()->stringType, 0, 1, false, "s");
  ScriptAssembler& a = b.a;
  const uint32_t s = a.Local(0, f->variables[0]), round = a.Local(1), piece = a.Local(2);
  Variable* ab = b.module()->NewVariable(b.vm()->stringType, 0, 1, false, "");
  ab->value.text = const_cast<char*>(b.module()->InternString("ab"));
  Variable* empty = b.module()->NewVariable(b.vm()->stringType, 0, 1, false, "");
  empty->value.text = b.vm()->emptyString;
  const uint32_t rounds = b.Constant(kConcatRounds), pieces = b.Constant(kConcatPieces);
  const ScriptAssembler::Label outer = a.NewLabel(), inner = a.NewLabel();
  a.LoadImm(round, 0);
  a.Bind(outer);
  // Clearing s each round keeps the text at 200 characters or fewer (100 pieces of 2); without it
  // the text would grow over all rounds.
  a.Two(OP_MOV_STRING, a.Record(empty), s);
  a.LoadImm(piece, 0);
  a.Bind(inner);
  a.Three(OP_CONCAT, s, a.Record(ab), s);
  a.One(OP_INC, piece);
  a.Two(OP_CMP_INT, pieces, piece);
  a.Jump(OP_JLT, inner);
  a.One(OP_INC, round);
  a.Two(OP_CMP_INT, rounds, round);
  a.Jump(OP_JLT, outer);
  a.Return();
  a.Finish(f);
  return f;
}

// Each entry of values points to an argument's cell. The sum goes into the function's result
// variable, from where the calling script copies it.
void AddNative(ScriptArgs* args, Funct* funct) {
  funct->result->value.i =
      *static_cast<int32_t*>(args->values[0]) + *static_cast<int32_t*>(args->values[1]);
}

// s = 0; for (i = 0; i < n; ++i) s = Add(s, i);
Funct* AssembleNativeCalls(ScriptBench& b) {
  // Built by hand because Function makes script functions; here code holds the C++ function's
  // address instead of bytecode.
  Funct* add = b.module()->NewFunct(FUNC_NATIVE | FUNC_STATIC, "Add");
  add->code = reinterpret_cast<void*>(&AddNative);
  add->result = b.module()->NewVariable(b.vm()->intType, 0, 1, true, "result");
  for (int k = 0; k < 2; ++k) {
    add->variables.Push(b.module()->NewVariable(b.vm()->intType, 0, 1, true, "p"));
  }
  add->paramCount = 2;
  // Has to come before the call site below, which looks up the function's position in this table.
  b.module()->AddGlobalFunction(add);

  Funct* f = b.Function("CallNatives", 0, 2);
  ScriptAssembler& a = b.a;
  const uint32_t s = a.Local(0), i = a.Local(1), n = b.Constant(kCallCount);
  const uint32_t site = a.CallSite(b.module(), b.IndexOf(b.module()->functions, add));
  const ScriptAssembler::Label top = a.NewLabel();
  a.LoadImm(s, 0);
  a.LoadImm(i, 0);
  a.Bind(top);
  a.CallNative(site, {s, i}, /*static_form=*/true);
  // Moves the native's result into s, so the next round passes the running sum back in.
  a.Two(OP_MOV4, a.Record(add->result), s);
  a.One(OP_INC, i);
  a.Two(OP_CMP_INT, n, i);
  a.Jump(OP_JLT, top);
  a.Two(OP_MOV4, s, a.Record(f->result));
  a.Return();
  a.Finish(f);
  return f;
}

// counter.Inc(1) n times, Inc adding its argument to the member v.
struct MethodProgram {
  Funct* caller;
  Instance* counter;
  Variable* v;
};
MethodProgram AssembleMethodCalls(ScriptBench& b) {
  auto* type = new ManagedClass(b.module(), "Counter", sizeof(ManagedScriptInstance),
                                b.vm()->managedRootClass);
  b.module()->AddType(type, 0);
  Variable* v = b.module()->NewVariable(b.vm()->intType, VAR_MEMBER, 1, false, "v");
  // The member joins the class before its slot is read for the method's code and before an
  // instance is created.
  type->AddVariable(v);
  ScriptAssembler& a = b.a;

  Funct* inc = b.Function("Inc", 1, 0, type);
  // Addresses v through the this variable, so the method works on whichever object it is called
  // on.
  const uint32_t member = a.Member(a.PointerCell(b.vm()->thisVariable), 0, v->memberSlot, v);
  a.Three(OP_ADD, a.Local(0, inc->variables[0]), member, member);
  a.Return();
  a.Finish(inc);

  Instance* counter = type->NewInstance(false);
  // The benchmark's own reference: the frames' counts come and go with every call.
  AddReference(static_cast<ManagedInstance*>(counter));
  // Gives the call site a recorded variable through which to find the object; the pointer is set
  // directly, and the reference taken above keeps the counter alive.
  Variable* holder = b.module()->NewVariable(type, VAR_UNTRACKED, 1, false, "counter");
  holder->value.pointer = counter;
  Funct* f = b.Function("CallMethods", 0, 1);
  const uint32_t i = a.Local(0), n = b.Constant(kCallCount), one = b.Constant(1);
  const uint32_t site =
      a.CallSite(b.module(), b.IndexOf(type->functions, inc), nullptr, a.Record(holder));
  const ScriptAssembler::Label top = a.NewLabel();
  a.LoadImm(i, 0);
  a.Bind(top);
  a.CallScript(site, 0, {one});
  a.One(OP_INC, i);
  a.Two(OP_CMP_INT, n, i);
  a.Jump(OP_JLT, top);
  a.Return();
  a.Finish(f);
  return {f, counter, v};
}

void BM_Script_IntLoop(benchmark::State& state) {
  ScriptBench b;
  // Assembly stays outside the timed loop, so only execution is measured.
  Funct* f = AssembleLoop(b);
  for (auto _ : state) benchmark::DoNotOptimize(b.Run(f));
}
BENCHMARK(BM_Script_IntLoop)->Unit(benchmark::kMillisecond);

void BM_Script_Fib(benchmark::State& state) {
  ScriptBench b;
  Funct* f = AssembleFib(b);
  Variable* n = b.module()->NewVariable(b.vm()->intType, 0, 1, false, "n");
  n->value.i = kFibArgument;
  for (auto _ : state) {
    // Checking the answer catches wrongly assembled code, which could otherwise show up as a good
    // time.
    if (b.Run(f, n) != 196418) state.SkipWithError("wrong fib");
  }
}
BENCHMARK(BM_Script_Fib)->Unit(benchmark::kMillisecond);

void BM_Script_Concat(benchmark::State& state) {
  ScriptBench b;
  Funct* f = AssembleConcat(b);
  for (auto _ : state) b.Run(f);
}
BENCHMARK(BM_Script_Concat)->Unit(benchmark::kMillisecond);

void BM_Script_NativeCalls(benchmark::State& state) {
  ScriptBench b;
  Funct* f = AssembleNativeCalls(b);
  for (auto _ : state) benchmark::DoNotOptimize(b.Run(f));
}
BENCHMARK(BM_Script_NativeCalls)->Unit(benchmark::kMillisecond);

void BM_Script_MethodCalls(benchmark::State& state) {
  ScriptBench b;
  MethodProgram program = AssembleMethodCalls(b);
  for (auto _ : state) b.Run(program.caller);
  // Drops the benchmark's own reference while the module and its context still exist; b is
  // destroyed after this.
  ReleaseReference(static_cast<ManagedInstance*>(program.counter));
}
BENCHMARK(BM_Script_MethodCalls)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Lua 5.4.

constexpr const char* kLuaPrograms = R"(
function loop(n) local s = 0 for i = 0, n - 1 do s = s + i end return s end
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function concat(rounds, pieces)
  local s
  for r = 1, rounds do s = "" for p = 1, pieces do s = s .. "ab" end end
  return #s
end
function call_natives(n) local add = add local s = 0 for i = 0, n - 1 do s = add(s, i) end return s end
Counter = {} Counter.__index = Counter
function Counter.new() return setmetatable({v = 0}, Counter) end
function Counter:inc(d) self.v = self.v + d end
function call_methods(n) local c = Counter.new() for i = 1, n do c:inc(1) end return c.v end
)";

// Lua passes the arguments at stack positions 1 and 2; the returned 1 tells it that one result was
// pushed.
int LuaAdd(lua_State* lua) {
  lua_pushinteger(lua, lua_tointeger(lua, 1) + lua_tointeger(lua, 2));
  return 1;
}

class LuaBench {
 public:
  // The libraries come first because the programs call setmetatable. An error in the programs is
  // raised outside any protected call, so Lua panics and the process aborts.
  LuaBench() : lua_(luaL_newstate()) {
    luaL_openlibs(lua_);
    lua_register(lua_, "add", &LuaAdd);
    if (luaL_dostring(lua_, kLuaPrograms) != LUA_OK) lua_error(lua_);
  }
  ~LuaBench() { lua_close(lua_); }
  LuaBench(const LuaBench&) = delete;
  LuaBench& operator=(const LuaBench&) = delete;

  // A negative second argument means there is none, so a program can be given only zero or more
  // there. Errors are not caught, as lua_call is unprotected.
  lua_Integer Call(const char* name, lua_Integer first, lua_Integer second = -1) {
    lua_getglobal(lua_, name);
    lua_pushinteger(lua_, first);
    int args = 1;
    if (second >= 0) {
      lua_pushinteger(lua_, second);
      args = 2;
    }
    lua_call(lua_, args, 1);
    const lua_Integer result = lua_tointeger(lua_, -1);
    // The call has replaced the function and its arguments with one result; popping it leaves the
    // stack as it was, so repeated rounds do not fill it.
    lua_pop(lua_, 1);
    return result;
  }

 private:
  lua_State* lua_;
};

void BM_Lua_IntLoop(benchmark::State& state) {
  LuaBench lua;
  for (auto _ : state) benchmark::DoNotOptimize(lua.Call("loop", kLoopCount));
}
BENCHMARK(BM_Lua_IntLoop)->Unit(benchmark::kMillisecond);

void BM_Lua_Fib(benchmark::State& state) {
  LuaBench lua;
  for (auto _ : state) {
    if (lua.Call("fib", kFibArgument) != 196418) state.SkipWithError("wrong fib");
  }
}
BENCHMARK(BM_Lua_Fib)->Unit(benchmark::kMillisecond);

void BM_Lua_Concat(benchmark::State& state) {
  LuaBench lua;
  // Returns the length of the last text, 200, so the building of the text has a used result.
  for (auto _ : state) benchmark::DoNotOptimize(lua.Call("concat", kConcatRounds, kConcatPieces));
}
BENCHMARK(BM_Lua_Concat)->Unit(benchmark::kMillisecond);

void BM_Lua_NativeCalls(benchmark::State& state) {
  LuaBench lua;
  for (auto _ : state) benchmark::DoNotOptimize(lua.Call("call_natives", kCallCount));
}
BENCHMARK(BM_Lua_NativeCalls)->Unit(benchmark::kMillisecond);

void BM_Lua_MethodCalls(benchmark::State& state) {
  LuaBench lua;
  // Each call makes a new counter and returns 1000000, whereas the script side keeps one counter
  // for all its rounds.
  for (auto _ : state) benchmark::DoNotOptimize(lua.Call("call_methods", kCallCount));
}
BENCHMARK(BM_Lua_MethodCalls)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
