// Animation expressions against muparser 2.3 and Lua 5.4 on the same five expressions and
// variables: a comparison chain, clamp/lerp arithmetic, a conditional with sines, a local, and
// an int and float mix. Evaluation runs compiled code on fixed values; compiling counts our
// compile into a fresh store against muparser's SetExpr with its first evaluation.

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <muParser.h>

#include <string>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_compiler.h"
#include "animation/runtime/anim_expr_store.h"
#include "support/worlds/anim_expr_world.h"

namespace {

using tsr::anim_expr::FromFloat;

// One expression in the syntax of each contender. The three texts of a row have to mean the same,
// because results are compared between benchmarks run with the same row index.
struct Expression {
  const char* ours;
  // The result type asked of our compiler; the muparser and Lua sides both hand back a double.
  uint8_t type;
  const char* muparser;
  // This is a function body and not an expression, so it must contain its own return statement.
  const char* lua;
};

// With x = 3, y = 2 and speed = 0.5 the rows give 1, 2.625, sin(0.5), 2 and 10. The second row,
// for instance, is lerp(0.5, 2, 0.25) = 1.5 * 0.25 + 0.5 = 0.875, then 0.875 * 3 = 2.625, which
// clamp leaves alone.
const Expression kExpressions[] = {
    {"x > 1 && y < 5 && speed > 0.25", tsr::kAnimExprInt, "x > 1 && y < 5 && speed > 0.25",
     "return (x > 1 and y < 5 and speed > 0.25) and 1 or 0"},
    {"clamp(lerp(speed, 2.0, 0.25) * 3.0, 0.0, 4.0)", tsr::kAnimExprFloat,
     "clamp(lerp(speed, 2, 0.25) * 3, 0, 4)",
     "return clamp(lerp(speed, 2.0, 0.25) * 3.0, 0.0, 4.0)"},
    {"if(x > y, sin(speed), cos(speed))", tsr::kAnimExprFloat, "x > y ? sin(speed) : cos(speed)",
     "if x > y then return sin(speed) else return cos(speed) end"},
    {"float d = speed * 2.0; d * d + d", tsr::kAnimExprFloat, "d = speed * 2, d * d + d",
     "local d = speed * 2.0; return d * d + d"},
    {"x * 3 + speed * 2.0", tsr::kAnimExprFloat, "x * 3 + speed * 2", "return x * 3 + speed * 2.0"},
};
constexpr int kCount = static_cast<int>(std::size(kExpressions));

// Tests the lower bound first, as the Lua clamp below does, so lo wins if the bounds are crossed.
double Clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
double Lerp(double a, double b, double t) {
  return (b - a) * t + a;
}

// These values are repeated in MuParser and in Lua::Call; a change here must be made there too.
struct Ours {
  Ours() {
    world.AddVariable("x", tsr::kAnimVariableInt, 3);
    world.AddVariable("y", tsr::kAnimVariableInt, 2);
    world.AddVariable("speed", tsr::kAnimVariableFloat, FromFloat(0.5f));
  }
  tsr::test::AnimExprWorld world;
};

struct MuParser {
  MuParser() {
    // DefineVar keeps the address, so a MuParser must stay where it was built: a copy's parser
    // would still read the first object's variables.
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.DefineVar("speed", &speed);
    // The fourth expression assigns to d, and muParser rejects a name that was not defined
    // beforehand.
    parser.DefineVar("d", &d);
    parser.DefineFun("clamp", Clamp);
    parser.DefineFun("lerp", Lerp);
  }
  double x = 3, y = 2, speed = 0.5, d = 0;
  mu::Parser parser;
};

// One compiled Lua function per expression, taking the variables as its arguments.
struct Lua {
  Lua() {
    state = luaL_newstate();
    luaL_openlibs(state);
    // Makes these functions globals, so the expressions can call them by their bare names.
    luaL_dostring(state,
                  "sin, cos = math.sin, math.cos\n"
                  "function clamp(v, lo, hi) if v < lo then return lo elseif v > hi then return "
                  "hi else return v end end\n"
                  "function lerp(a, b, t) return (b - a) * t + a end");
    for (int i = 0; i < kCount; ++i) {
      const std::string chunk =
          std::string("return function(x, y, speed) ") + kExpressions[i].lua + " end";
      // Running the chunk leaves the function it returns on top of the stack, where luaL_ref takes
      // it off and stores it in the registry, out of the garbage collector's reach.
      luaL_dostring(state, chunk.c_str());
      functions[i] = luaL_ref(state, LUA_REGISTRYINDEX);
    }
  }
  ~Lua() { lua_close(state); }
  // The arguments go in the order of the chunk's parameters: x, y, speed. Pushing x and y as
  // integers keeps Lua's integer arithmetic in play for the mixed expression.
  double Call(int i) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, functions[i]);
    lua_pushinteger(state, 3);
    lua_pushinteger(state, 2);
    lua_pushnumber(state, 0.5);
    lua_call(state, 3, 1);
    const double value = lua_tonumber(state, -1);
    // Leaves the stack as it was found; otherwise it would grow by one value per round.
    lua_pop(state, 1);
    return value;
  }
  lua_State* state;
  int functions[kCount];
};

void BM_EvalOurs(benchmark::State& state) {
  Ours ours;
  const Expression& e = kExpressions[state.range(0)];
  const tsr::AnimExpr expr = ours.world.Compile(e.ours, e.type);
  for (auto _ : state) benchmark::DoNotOptimize(ours.world.Run(expr));
}

void BM_EvalMuParser(benchmark::State& state) {
  MuParser mu;
  mu.parser.SetExpr(kExpressions[state.range(0)].muparser);
  // muParser parses on the first Eval after SetExpr, so this call keeps parsing out of the timed
  // loop.
  mu.parser.Eval();
  for (auto _ : state) benchmark::DoNotOptimize(mu.parser.Eval());
}

// The time covers the registry lookup and the argument pushes as well as the function itself.
void BM_EvalLua(benchmark::State& state) {
  Lua lua;
  const int i = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(lua.Call(i));
}

void BM_CompileOurs(benchmark::State& state) {
  Ours ours;
  const Expression& e = kExpressions[state.range(0)];
  for (auto _ : state) {
    // A new store in each round means nothing compiled earlier is in it; building and destroying
    // it is part of the time.
    tsr::AnimExprStore store;
    tsr::AnimExprCompileOptions options = ours.world.Options();
    options.store = &store;
    benchmark::DoNotOptimize(ours.world.Compile(e.ours, e.type, options));
  }
}

void BM_CompileMuParser(benchmark::State& state) {
  MuParser mu;
  const char* text = kExpressions[state.range(0)].muparser;
  for (auto _ : state) {
    // Setting the text again discards the parsed form, so the Eval below has to parse in every
    // round.
    mu.parser.SetExpr(text);
    benchmark::DoNotOptimize(mu.parser.Eval());
  }
}

// DenseRange includes its upper end, hence kCount - 1; each argument is a row of kExpressions.
BENCHMARK(BM_EvalOurs)->DenseRange(0, kCount - 1);
BENCHMARK(BM_EvalMuParser)->DenseRange(0, kCount - 1);
BENCHMARK(BM_EvalLua)->DenseRange(0, kCount - 1);
BENCHMARK(BM_CompileOurs)->DenseRange(0, kCount - 1);
BENCHMARK(BM_CompileMuParser)->DenseRange(0, kCount - 1);

}  // namespace

BENCHMARK_MAIN();
