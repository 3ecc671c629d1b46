#pragma once
// The expression compiler: parses a text with an operator-precedence parser and generates code
// item by item, type-checking and converting operands, folding constants on the machine,
// building short-circuit jumps and conditionals and keeping locals. It is also the code's
// verifier: it refuses what the machine cannot run safely (a stack deeper than its 32 cells,
// a 33rd local, nesting or code past its caps), since the machine checks nothing.
//
//   AnimExpr expr(kAnimExprFloat);
//   AnimExprCompileOptions options;
//   options.controlTemplate = &graph.controlTemplate;
//   options.store = &graph.exprStore;
//   AnimExprCompileResult result = CompileAnimExprText("clamp(speed, 0, 1)", options, expr);

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "animation/expr/anim_expr_compile_result.h"
#include "animation/expr/anim_expr_token.h"
#include "animation/runtime/anim_expr.h"
#include "animation/runtime/anim_expr_function_row.h"
#include "system/containers/local_array.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class AnimExprStore;
struct CompiledControlTemplate;

// Caps on what a text may ask of the compiler.
inline constexpr uint32_t kAnimExprMaxTextLength = 16384;
inline constexpr uint32_t kAnimExprMaxNesting = 64;

struct AnimExprLocal {
  DynStringBase name;
  uint8_t type = kAnimExprInt;
  int32_t position = 0;
  int32_t usableFrom = -1;
};

struct AnimExprCompileOptions {
  const CompiledControlTemplate* controlTemplate = nullptr;
  AnimExprStore* store = nullptr;
  uint8_t fold = 1;
  uint8_t recordItems = 0;
  uint8_t listItems = 0;
  uint8_t listCode = 0;
  uint8_t postEval = 0;
  const AnimExprLocal* arguments = nullptr;
  uint32_t argumentCount = 0;
  std::vector<AnimExprLocal>* localsOut = nullptr;
  DynStringBase* listing = nullptr;
};

enum AnimExprItemKind : uint8_t {
  kItemError = 0,
  kItemIdentifier,
  kItemString,
  kItemInt,
  kItemFloat,
  kItemUnary,
  kItemBinary,
  kItemCall,
  kItemOpen,
  kItemClose,
  kItemComma,
  kItemSemicolon,
  kItemEnd,
};

struct AnimExprParseItem {
  uint8_t kind = kItemEnd;
  AnimExprToken token;
  int32_t precedence = 0;
  int32_t rightAssociative = 0;
  uint32_t argumentCount = 0;
};

// Compiles `text` into `expr`, whose resultType names the wanted type. On error `expr` is left
// as it was.
AnimExprCompileResult CompileAnimExprText(const char* text, const AnimExprCompileOptions& options,
                                          AnimExpr& expr);

class AnimExprCompiler {
 public:
  AnimExprCompiler(const char* text, const AnimExprCompileOptions& options, uint8_t wanted_type);
  AnimExprCompiler(const AnimExprCompiler&) = delete;
  AnimExprCompiler& operator=(const AnimExprCompiler&) = delete;

  // Parses and generates; false with error() set on the first error.
  bool Compile();
  // Copies the code into the store and sets `expr`.
  bool Store(AnimExpr& expr);

  const AnimExprCompileResult& result() const { return result_; }
  AnimExprCompileResult& result() { return result_; }
  const std::vector<AnimExprParseItem>& items() const { return items_; }
  const std::vector<uint8_t>& code() const { return code_; }
  const std::vector<uint32_t>& data() const { return data_; }
  uint32_t maxDepth() const { return max_depth_; }
  const char* text() const { return text_; }
  const AnimExprLocal* locals() const { return locals_.Data(); }
  uint32_t localCount() const { return locals_.Count(); }
  // Code fragments the code generation has walked over (folding, moving and measuring spans):
  // a few per item of the text, whatever its length.
  uint64_t fragmentVisits() const { return fragment_visits_; }

 private:
  struct Fragment {
    uint8_t type = kAnimExprNone;
    uint8_t constant = 0;
    uint8_t shortCircuit = 0;
    LocalArray<uint8_t, 4> code;
    LocalArray<uint32_t, 5> data;
  };
  struct Value {
    uint32_t first;
    uint32_t last;
  };

 public:
  // Rows of the conversion and operator tables.
  struct Conversion;
  struct OperatorRow;

 private:
  // Parser.
  AnimExprToken Next();
  void PutBack(const AnimExprToken& token) { read_ = token.position; }
  bool ParseStatements();
  bool ParseExpression();
  bool ParseIdentifier(const AnimExprToken& identifier);
  bool ParseParenthesis(const AnimExprToken& open);
  bool ParseCall(const AnimExprToken& identifier, const AnimExprToken& open);
  bool PushItem(const AnimExprParseItem& item);
  bool ReleaseOperatorsUntilOpen(bool pop_open, int32_t error, const AnimExprToken& at);
  bool ReleaseAllOperators();
  bool InvalidToken(const AnimExprToken& token);
  bool Fail(int32_t error, const AnimExprToken& token);
  bool Fail(int32_t error, uint32_t position, const char* text, uint32_t length);
  bool FailText(int32_t error, uint32_t position, const char* message);

  // Code generation.
  bool ApplyItem(const AnimExprParseItem& item);
  bool EmitConstant(const AnimExprParseItem& item);
  bool EmitIdentifier(const AnimExprToken& token);
  bool EmitUnary(const AnimExprParseItem& item);
  bool EmitBinary(const AnimExprParseItem& item);
  bool EmitCall(const AnimExprParseItem& item);
  bool EmitConditional(const AnimExprParseItem& item);
  bool DeclareLocal(const AnimExprToken& type, const AnimExprToken& name);
  bool EndStatement();
  bool EndText();
  bool Reduce(uint32_t n, const AnimExprToken& at);
  void LinkShortCircuit(const Value& left, const Value& right, uint32_t op);

  uint32_t NewFragment(uint8_t type, bool constant);
  bool PushNewValue(uint8_t type, bool constant, uint8_t opcode, const AnimExprToken& at,
                    std::initializer_list<uint32_t> words = {});
  bool PushOperand(uint8_t type, bool constant, const AnimExprToken& at, uint32_t word);
  bool NoteDepth(uint32_t depth, const AnimExprToken& at);
  void AppendCode(uint32_t fragment, uint8_t opcode, std::initializer_list<uint32_t> words = {});
  void InsertCodeFront(uint32_t fragment, uint8_t opcode);
  void EmptyFragment(uint32_t fragment);
  void EmptySpan(const Value& value);
  uint32_t SpanCode(const Value& value) const;
  uint32_t SpanData(const Value& value) const;
  uint32_t StatementValues() const { return values_.Count() - statement_base_; }
  Value& ValueAt(uint32_t from_top) { return values_[values_.Count() - 1 - from_top]; }
  uint8_t TypeOf(const Value& value) const { return fragments_[value.last].type; }
  bool IsConstant(const Value& value) const { return fragments_[value.last].constant != 0; }
  uint32_t EvalConstant(const Value& value);

  static const Conversion* FindConversion(uint8_t from, uint8_t to);
  static const Conversion* FindLoad(uint8_t from);
  static uint8_t LoadedType(uint8_t type);
  void Load(Value& value);
  bool ConvertTo(Value& value, uint8_t target);
  bool ArgumentFits(const Value& value, uint8_t parameter, int pass) const;
  bool ConvertArgument(Value& value, uint8_t parameter);

  // The first compiled function of the control template of that name; -1 when none.
  int32_t FindGraphFunction(StringView name);
  bool NameIsTaken(const char* name) const;
  int32_t FindLocal(StringView name) const;
  bool CheckCodeSize(const AnimExprToken& at);

  const char* text_;
  uint32_t length_;
  uint32_t read_ = 0;
  uint32_t nesting_ = 0;
  const AnimExprCompileOptions& options_;
  uint8_t wanted_;
  AnimExprCompileResult result_;
  std::vector<DynStringBase> warnings_;
  std::vector<uint8_t> code_;
  std::vector<uint32_t> data_;
  std::vector<AnimExprParseItem> items_;
  LocalArray<AnimExprParseItem, 32> operators_;
  LocalArray<Fragment, 32> fragments_;
  LocalArray<Value, 32> values_;
  LocalArray<AnimExprLocal, 32> locals_;
  uint32_t statement_base_ = 0;
  uint32_t statement_fragments_ = 0;
  uint32_t live_code_ = 0;
  uint32_t live_data_ = 0;
  mutable uint64_t fragment_visits_ = 0;
  std::unordered_map<std::string_view, uint32_t> graph_functions_;
  bool graph_functions_indexed_ = false;
  uint32_t max_depth_ = 0;
  uint32_t call_nesting_ = 0;
};

}  // namespace tsr
