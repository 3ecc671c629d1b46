// Clicks delivered to a script handler: our scripted widget event handler calling a script
// OnClick that answers 1, against Lua 5.4 calling the equivalent Lua handler method with
// lua_pcall. Both sides first ask the handler for a generic OnEvent answer, as the scripted
// handler does, then call OnClick with the widget, the position and the button.

#include <benchmark/benchmark.h>

#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/interpreter/bytecode.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"
#include "widgets/script/scripted_widget_event_handler.h"
#include "widgets/script/widget_script_registrators.h"

namespace tsr {
namespace {

// Times one million click deliveries per iteration through two script runtimes. ScriptedClicks
// declares its handler class at run time and assembles the method body by hand, while LuaClicks
// loads its handler from source text; both then offer Deliver, which returns how many clicks were
// answered. Each benchmark builds its side and delivers ten trial clicks before the timed loop
// starts. The count of every later run is compared too, so a handler that stops answering shows up
// as an error and not as a good time.
constexpr int32_t kClicks = 1000000;

// ---------------------------------------------------------------------------------------------
// Our side: the handler class declared with its event methods (no bodies), a derived class
// whose OnClick returns 1.

class PlainWidget : public Widget {
  TSR_TYPED_ITEM(PlainWidget, Widget);
};

class ScriptedClicks {
 public:
  // The order matters: the registrators declare the classes that FindClass then looks up, the base
  // gets its methods before the derived class is made from it, and the instance comes last, when
  // the derived class has its own OnClick.
  ScriptedClicks() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    WidgetRegistrator.Declare(args);
    ScriptedWidgetEventHandlerClassRegistrator.Declare(args);
    ScriptContext* vm = m_.root();
    Class* widget_class = m_.module()->FindClass("Widget");
    Class* base = m_.module()->FindClass("ScriptedWidgetEventHandler");
    // Every event method gets the same shape: an int result, a widget and three ints. For OnClick
    // these are the two coordinates and the button.
    for (const char* name : ScriptedWidgetEventHandler::kMethodNames) {
      Funct* method = m_.AddMethod(base, name, FUNC_SCRIPT);
      m_.SetResult(method, vm->intType);
      m_.AddParam(method, widget_class, 0, "w");
      for (int i = 0; i < 3; ++i) m_.AddParam(method, vm->intType, 0, "v");
    }
    Class* clicker = base->CreateTemplatedClass(m_.module(), "Clicker", 0);
    m_.module()->AddType(clicker, 0);
    // This index ties the two classes together: the inherited declaration is read from the slot,
    // and the new body later goes into the same one.
    const auto index = static_cast<uint32_t>(clicker->FindFunctionIndex("OnClick"));
    Funct* inherited = clicker->functions[index];
    Funct* body = m_.module()->NewFunct(FUNC_SCRIPT | FUNC_METHOD, "OnClick");
    // Parameter types are copied from the inherited method, so the replacement takes the same
    // arguments in the same order.
    for (uint32_t i = 0; i < inherited->paramCount; ++i) {
      m_.AddParam(body, inherited->variables[i]->GetType(), 0, "p");
    }
    m_.SetResult(body, vm->intType);
    test::ScriptAssembler a(m_.module());
    // The result must already be set on the body, because its record is the target of the load.
    a.LoadImm(a.Record(body->result), 1);
    a.Return();
    a.Finish(body);
    clicker->functions[index] = body;
    handler_ = MakeInstanceRef(clicker->NewInstance(false));
    widget_ = RefPtr<Widget>(new PlainWidget());
  }

  int32_t Deliver(int32_t clicks) {
    auto* handler = ScriptedWidgetEventHandler::FromInstance(handler_.Get());
    int32_t handled = 0;
    for (int32_t i = 0; i < clicks; ++i) {
      // The x position runs from 0 to 1023 and starts again, so click 1024 lands at 0. The Lua
      // side uses the same positions.
      WidgetEventClick click(widget_.Get(), i & 1023, 2);
      handled += handler->OnEvent(click) ? 1 : 0;
    }
    return handled;
  }

 private:
  // Declared first and so destroyed last, after the handler instance whose class lives in this
  // module.
  test::ScriptModule m_;
  RefPtr<ManagedInstance> handler_;
  RefPtr<Widget> widget_;
};

void BM_Scripted_Clicks(benchmark::State& state) {
  ScriptedClicks clicks;
  if (clicks.Deliver(10) != 10) state.SkipWithError("a click went unhandled");
  for (auto _ : state) {
    if (clicks.Deliver(kClicks) != kClicks) state.SkipWithError("a click went unhandled");
  }
}
BENCHMARK(BM_Scripted_Clicks)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Lua 5.4: the same handler as a Lua object whose class has OnClick only.

constexpr const char* kLuaHandler = R"(
Clicker = {} Clicker.__index = Clicker
function Clicker:OnClick(w, x, y, button) return 1 end
handler = setmetatable({}, Clicker)
)";

class LuaClicks {
 public:
  LuaClicks() : lua_(luaL_newstate()) {
    luaL_openlibs(lua_);
    // Outside a protected call, lua_error ends in the panic function, so a broken script stops the
    // program here.
    if (luaL_dostring(lua_, kLuaHandler) != LUA_OK) lua_error(lua_);
    lua_getglobal(lua_, "handler");
    // luaL_ref pops the handler and keeps it in the registry under an integer, which protects it
    // from collection and lets Click fetch it without a lookup by name.
    handler_ref_ = luaL_ref(lua_, LUA_REGISTRYINDEX);
  }
  ~LuaClicks() { lua_close(lua_); }
  // The destructor closes the state, so a copy would close it a second time.
  LuaClicks(const LuaClicks&) = delete;
  LuaClicks& operator=(const LuaClicks&) = delete;

  int32_t Deliver(int32_t clicks) {
    int32_t handled = 0;
    for (int32_t i = 0; i < clicks; ++i) handled += Click(i & 1023, 2) ? 1 : 0;
    return handled;
  }

 private:
  // handler:OnEvent(type, widget, 0, 0) when the handler has one, else handler:OnClick(...).
  bool Click(int32_t x, int32_t y) {
    lua_rawgeti(lua_, LUA_REGISTRYINDEX, handler_ref_);
    const int self = lua_gettop(lua_);
    bool handled = false;
    // Clicker defines no OnEvent, so the search through its metatable ends in nil and the call is
    // skipped, but the cost of the search is still paid on each click.
    if (lua_getfield(lua_, self, "OnEvent") == LUA_TFUNCTION) {
      lua_pushvalue(lua_, self);
      lua_pushinteger(lua_, 1);
      lua_pushlightuserdata(lua_, &widget_);
      lua_pushinteger(lua_, 0);
      lua_pushinteger(lua_, 0);
      handled = lua_pcall(lua_, 5, 1, 0) == LUA_OK && lua_tointeger(lua_, -1) != 0;
    }
    // Drops the nil, result or error message left by the first attempt, so that only the handler
    // remains on the stack.
    lua_settop(lua_, self);
    if (!handled && lua_getfield(lua_, self, "OnClick") == LUA_TFUNCTION) {
      lua_pushvalue(lua_, self);
      lua_pushlightuserdata(lua_, &widget_);
      lua_pushinteger(lua_, x);
      lua_pushinteger(lua_, y);
      lua_pushinteger(lua_, 0);
      // The five arguments are the handler itself and the four after it. A call that fails counts
      // as an unhandled click.
      handled = lua_pcall(lua_, 5, 1, 0) == LUA_OK && lua_tointeger(lua_, -1) != 0;
    }
    // Removes the handler too. Without this, each click would leave a value behind and the Lua
    // stack would overflow during a long run.
    lua_settop(lua_, self - 1);
    return handled;
  }

  lua_State* lua_;
  int handler_ref_ = LUA_NOREF;
  // Only its address is used, as the light userdata passed for the widget.
  int widget_ = 0;
};

void BM_Lua_Clicks(benchmark::State& state) {
  LuaClicks clicks;
  if (clicks.Deliver(10) != 10) state.SkipWithError("a click went unhandled");
  for (auto _ : state) {
    if (clicks.Deliver(kClicks) != kClicks) state.SkipWithError("a click went unhandled");
  }
}
BENCHMARK(BM_Lua_Clicks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
