#pragma once
// Turns arbitrary bytes into a well-formed compiled script module for ScriptFuzzWorld: global
// functions (some only ever started as script threads, which may stop), the Node constructor,
// destructor and method, each with int parameters, locals of every kind (a static array, a
// by-value vector parameter) and code that only uses the opcodes, operands and call sites a
// compiler would emit for such a module: arithmetic, compares and jumps, bounded loops,
// recursion, thread calls and stops, object creation and deletion into strong, weak and plain
// variables, element and member access, value-stack pairs, the container and event natives
// (whose callbacks run generated functions again) and the unassigned opcodes.
//
// Every function spends the world's fuel on entry and every loop round spends it too, and a
// function or loop that finds none left ends: that bounds the work of any module, however it
// recurses through calls, threads, callbacks and destructors. Thread calls are nested at most
// kMaxThreadDepth deep.
//
//   ScriptFuzzWorld world(!options.containers_in_destructors);
//   Funct* entry = ScriptModuleGenerator(&world, options).Generate(data, size);
//   world.Run(entry);

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "script_fuzz_world.h"

namespace tsr::fuzz {

// Program shapes that the VM is known to mishandle, each off unless asked for, so the rest can
// be fuzzed meanwhile.
struct GeneratorOptions {
  bool large_locals = false;               // local arrays and vector parameters past the stack
  bool unbounded_thread_calls = false;     // thread calls without the depth guard
  bool stop_in_nested_activation = false;  // stops in any function, natives' callbacks included
  bool new_into_weak = false;              // OP_NEW into weak variables and members
  bool containers_in_destructors = false;  // destructors change the containers being released
};

class ScriptModuleGenerator {
 public:
  static constexpr uint32_t kMaxGlobalFunctions = 6;
  static constexpr uint32_t kMaxStatements = 24;
  static constexpr uint32_t kMaxDepth = 2;  // nested ifs and loops
  static constexpr uint32_t kMaxLoopRounds = 4;
  static constexpr uint32_t kMaxThreadDepth = 3;
  static constexpr uint32_t kLocalArrayLength = 4;

  ScriptModuleGenerator(ScriptFuzzWorld* world, const GeneratorOptions& options);

  // Assembles the module's functions from the bytes (missing bytes read as 0) and returns the
  // entry: a global function without parameters.
  Funct* Generate(const uint8_t* data, size_t size);

 private:
  enum class Role { kPlain, kThreadBody, kConstructor, kDestructor, kMethod };
  struct Local {
    Variable* variable = nullptr;
    uint16_t slot = 0;
  };
  // One function: its variables by use, in the order of its local block.
  struct Plan {
    Funct* funct = nullptr;
    Role role = Role::kPlain;
    std::vector<Local> ints;  // parameters and data locals
    Local vector;             // a by-value vector parameter, when it has one
    Local loop_counters[kMaxDepth];
    Local text;
    Local strong;
    Local weak;
    Local array;  // static int array
  };
  // The input, read from the front; past its end every read gives 0.
  class Bytes {
   public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return position_ >= size_; }
    uint8_t Next() { return Empty() ? 0 : data_[position_++]; }
    // A number below `count` (0 for a count of 0).
    uint32_t Below(uint32_t count) { return count == 0 ? 0 : Next() % count; }
    bool Flip() { return (Next() & 1) != 0; }
    uint32_t Word() {
      uint32_t word = 0;
      for (int i = 0; i < 4; ++i) word = word << 8 | Next();
      return word;
    }

   private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
  };

  void PlanFunctions();
  Plan& NewPlan(Role role, const char* name, uint32_t int_params, Class* owner);
  void AddLocals(Plan& plan);
  void EmitFunction(Plan& plan);
  void EmitStatements(uint32_t depth, uint32_t limit);
  void EmitStatement(uint32_t depth);
  void EmitFirstObjects();
  void EmitFuelCheck(test::ScriptAssembler::Label out_of_fuel);

  void EmitIntArithmetic();
  void EmitIntMove();
  void EmitFloatOp();
  void EmitVectorOp();
  void EmitStringOp();
  void EmitCompare();
  void EmitIf(uint32_t depth);
  void EmitLoop(uint32_t depth);
  void EmitScriptCall();
  void EmitMethodCall();
  void EmitThreadCall();
  void EmitStop();
  void EmitNew();
  void EmitDelete();
  void EmitRelease();
  void EmitReferenceCopy();
  void EmitArrayAccess();
  void EmitPushPop();
  void EmitContainerNative();
  void EmitEventNative();
  void EmitUnassigned();
  void EmitDropPlain();
  test::ScriptAssembler::Label BeginPlainWrite();
  void EndPlainWrite(test::ScriptAssembler::Label skip);
  void EmitCall(uint32_t opcode, uint32_t site, bool weak_instance, bool static_form,
                const std::vector<uint32_t>& words);
  uint32_t GlobalSite(const Funct* callee);

  // Operands of the running plan.
  uint32_t IntRead();
  uint32_t IntWrite();
  uint32_t FloatOperand();
  uint32_t VectorOperand();
  uint32_t StringRead();
  uint32_t StringWrite();
  uint32_t StrongOperand();
  uint32_t WeakOperand(bool members);
  uint32_t IntArray();
  uint32_t Record(Variable* v);
  // The member of the object a strong global, the strong local or `this` holds.
  uint32_t MemberOperand(Variable* member);
  uint32_t LiveTemps();
  std::vector<uint32_t> Arguments(const Plan& callee);
  bool HasThis() const;

  ScriptFuzzWorld* world_;
  test::ScriptAssembler& a_;
  GeneratorOptions options_;
  Bytes* bytes_ = nullptr;
  std::deque<Plan> plans_;
  Plan* current_ = nullptr;
  Plan* constructor_ = nullptr;
  Plan* method_ = nullptr;
  std::vector<Plan*> callables_;      // plain global functions
  std::vector<Plan*> thread_bodies_;  // started by thread calls only
  std::vector<Variable*> callbacks_;  // function values AddCallback may take
};

}  // namespace tsr::fuzz
