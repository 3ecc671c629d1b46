/*
 * Compiles expression text to code for a stack machine in one pass. The parser alternates between
 * operand and operator positions and hands items to PushItem, which holds operators back until
 * precedence releases them, so ApplyItem sees postfix order and emits code at once. Code collects
 * in fragments, and the value stack keeps the span of fragments behind a value, so an earlier
 * operand can still be converted, folded or emptied. Reduce merges operands and operator into one
 * value. EndText joins the fragments, and Store copies them out. The first error ends the compile.
 */
#include "animation/expr/anim_expr_compiler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "animation/expr/anim_expr_functions.h"
#include "animation/expr/anim_expr_listing.h"
#include "animation/expr/anim_expr_math.h"
#include "animation/expr/anim_expr_vm.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_expr_store.h"
#include "animation/runtime/compiled_control_template.h"

namespace tsr {

// One implicit conversion. FindConversion searches by both types, FindLoad by the source type
// among the load rows; a reference type therefore has a single load row, which settles the type
// its value has.
struct AnimExprCompiler::Conversion {
  uint8_t from;
  uint8_t to;
  uint8_t opcode;  // Halt: the type changes without code
  bool load;       // rewrites the reference's Data into this opcode
};

// One operator for operands of one type; EmitBinary brings mixed operands to a common type before
// it searches. The result type can differ from the operand type: comparing two floats gives an
// int.
struct AnimExprCompiler::OperatorRow {
  uint32_t op;
  uint8_t operand;
  uint8_t result;
  uint8_t opcode;
  uint8_t shortCircuit;  // 1 "&&", 2 "||"
};

namespace {

// The numbers of these types rise in this order and follow each other. DeclareLocal adds 0 to 3 to
// B, and EmitBinary takes the higher number as the type to convert to.
constexpr uint8_t B = kAnimExprBool;
constexpr uint8_t I = kAnimExprInt;
constexpr uint8_t F = kAnimExprFloat;
constexpr uint8_t S = kAnimExprString;

// Higher than the highest binary precedence, 10, so in -a * b the minus is applied before the
// product.
constexpr uint32_t kUnaryPrecedence = 19;
// Higher than every operator, so a call is emitted before an operator that follows it, and pushing
// the call releases no operator waiting below.
constexpr uint32_t kCallPrecedence = 255;

bool IsReference(uint8_t type) {
  return (type & (kAnimExprGraphRefBit | kAnimExprLocalRefBit)) != 0;
}
bool IsGraphReference(uint8_t type) {
  return (type & kAnimExprGraphRefBit) != 0;
}
bool IsValueType(uint8_t type) {
  return type >= B && type <= S;
}

// A higher number binds tighter; the default covers the comparisons. -1 marks an operator that
// cannot stand between operands. Right association makes a && b && c group as a && (b && c), so
// one jump at a can skip all the rest.
int32_t BinaryPrecedence(uint32_t op, int32_t* right_associative) {
  *right_associative = 0;
  switch (op) {
    case kOpMultiply:
    case kOpDivide:
      return 10;
    case kOpPlus:
    case kOpMinus:
      return 8;
    case kOpAnd:
      *right_associative = 1;
      return 4;
    case kOpOr:
      *right_associative = 1;
      return 2;
    case kOpAssign:
      *right_associative = 1;
      return 1;
    case kOpNot:
      return -1;
    default:
      return 6;
  }
}

// The text has no terminating NUL of its own, so the name must also end where the text does:
// "speed" does not match the first three characters "spe". That byte is read only after the
// characters before it matched.
bool SameText(const char* name, StringView text) {
  return name != nullptr && std::strncmp(name, text.text, text.length) == 0 &&
         name[text.length] == '\0';
}

// The id of an already pooled name given by pointer and length (not NUL-terminated).
int32_t FindNameIdOf(StringView text) {
  // The lookup needs a NUL-terminated string. Names of up to 255 characters are copied to the
  // stack; longer ones go through a std::string.
  char buffer[256];
  if (text.length < sizeof(buffer)) {
    std::memcpy(buffer, text.text, text.length);
    buffer[text.length] = '\0';
    return AnimSystem::FindNameId(buffer);
  }
  return AnimSystem::FindNameId(std::string(text.text, text.length).c_str());
}

StringView TokenText(const AnimExprToken& token) {
  return {token.text, token.length};
}

}  // namespace

// A bool becomes an int without code because the cell stays the same. Bool and string are reached
// only by loading a local of that type, so nothing else can be turned into them. Loading a bool
// variable of the graph gives an int.
static const AnimExprCompiler::Conversion kConversions[] = {
    {B, I, Halt, false},
    {B, F, FFromInt_I, false},
    {I, F, FFromInt_I, false},
    {F, I, IFromFloat_F, false},
    {kAnimExprBoolVar, I, IVarI, true},
    {kAnimExprIntVar, I, IVarB, true},
    {kAnimExprFloatVar, F, FVar, true},
    {kAnimExprCmdVar, I, ICmdIsSet, true},
    {kAnimExprBoolLocal, B, ILVar, true},
    {kAnimExprIntLocal, I, ILVar, true},
    {kAnimExprFloatLocal, F, ILVar, true},
    {kAnimExprStringLocal, S, ILVar, true},
};

// References have no rows here: EmitUnary loads the variable and searches again. Unary plus emits
// a Nop, yet it still turns a bool into an int through the result type.
static const AnimExprCompiler::OperatorRow kUnaryRows[] = {
    {kOpNot, I, I, INot_I, 0},   {kOpNot, B, I, INot_I, 0},   {kOpPlus, I, I, Nop, 0},
    {kOpPlus, B, I, Nop, 0},     {kOpPlus, F, F, Nop, 0},     {kOpMinus, I, I, INeg_I, 0},
    {kOpMinus, B, I, INeg_I, 0}, {kOpMinus, F, F, FNeg_F, 0},
};

// Strings appear with assignment alone, and && and || have no float rows, so such combinations end
// as an invalid type. The last column marks the rows that Reduce may turn into a jump.
static const AnimExprCompiler::OperatorRow kBinaryRows[] = {
    {kOpPlus, I, I, IAdd_II, 0},
    {kOpMinus, I, I, ISub_II, 0},
    {kOpMultiply, I, I, IMul_II, 0},
    {kOpDivide, I, I, IDiv_II, 0},
    {kOpAnd, I, I, IAnd_II, 1},
    {kOpOr, I, I, IOr_II, 2},
    {kOpLess, I, I, ICmpLT_II, 0},
    {kOpLessEqual, I, I, ICmpLQ_II, 0},
    {kOpEqual, I, I, ICmpEQ_II, 0},
    {kOpNotEqual, I, I, ICmpNE_II, 0},
    {kOpGreaterEqual, I, I, ICmpGQ_II, 0},
    {kOpGreater, I, I, ICmpGT_II, 0},
    {kOpPlus, F, F, FAdd_FF, 0},
    {kOpMinus, F, F, FSub_FF, 0},
    {kOpMultiply, F, F, FMul_FF, 0},
    {kOpDivide, F, F, FDiv_FF, 0},
    {kOpLess, F, I, ICmpLT_FF, 0},
    {kOpLessEqual, F, I, ICmpLQ_FF, 0},
    {kOpEqual, F, I, ICmpEQ_FF, 0},
    {kOpNotEqual, F, I, ICmpNE_FF, 0},
    {kOpGreaterEqual, F, I, ICmpGQ_FF, 0},
    {kOpGreater, F, I, ICmpGT_FF, 0},
    {kOpPlus, B, I, IAdd_II, 0},
    {kOpMinus, B, I, ISub_II, 0},
    {kOpMultiply, B, I, IMul_II, 0},
    {kOpDivide, B, I, IDiv_II, 0},
    {kOpAnd, B, I, IAnd_II, 1},
    {kOpOr, B, I, IOr_II, 2},
    {kOpLess, B, I, ICmpLT_II, 0},
    {kOpLessEqual, B, I, ICmpLQ_II, 0},
    {kOpEqual, B, I, ICmpEQ_II, 0},
    {kOpNotEqual, B, I, ICmpNE_II, 0},
    {kOpGreaterEqual, B, I, ICmpGQ_II, 0},
    {kOpGreater, B, I, ICmpGT_II, 0},
    {kOpAssign, B, kAnimExprNone, IAsgn, 0},
    {kOpAssign, I, kAnimExprNone, IAsgn, 0},
    {kOpAssign, F, kAnimExprNone, IAsgn, 0},
    {kOpAssign, S, kAnimExprNone, IAsgn, 0},
};

namespace {

template <size_t N>
const AnimExprCompiler::OperatorRow* FindRow(const AnimExprCompiler::OperatorRow (&rows)[N],
                                             uint32_t op, uint8_t operand) {
  for (const auto& row : rows) {
    if (row.op == op && row.operand == operand) return &row;
  }
  return nullptr;
}

}  // namespace

AnimExprCompileResult CompileAnimExprText(const char* text, const AnimExprCompileOptions& options,
                                          AnimExpr& expr) {
  // expr.resultType is an input here: the type the text must produce. The other fields of expr are
  // written by Store, so a failed compile leaves them as they were.
  AnimExprCompiler compiler(text ? text : "", options, expr.resultType);
  if (compiler.Compile()) {
    if (options.localsOut != nullptr) {
      for (uint32_t i = 0; i < compiler.localCount(); ++i) {
        options.localsOut->push_back(compiler.locals()[i]);
      }
    }
    if (options.recordItems && options.listItems) ListAnimExprItems(compiler.text(), compiler);
    if (options.listCode) {
      DumpAnimExprCode(compiler.text(), compiler.code().data(),
                       static_cast<uint32_t>(compiler.code().size()), compiler.data().data(),
                       static_cast<uint32_t>(compiler.data().size()), options.listing,
                       compiler.locals(), compiler.localCount(), options.controlTemplate);
    }
    compiler.Store(expr);
  }
  // The result's text can point into the caller's source text, so the source must stay alive until
  // the error has been formatted.
  return std::move(compiler.result());
}

AnimExprCompiler::AnimExprCompiler(const char* text, const AnimExprCompileOptions& options,
                                   uint8_t wanted_type)
    : text_(text), options_(options), wanted_(wanted_type) {
  const size_t length = std::strlen(text);
  // An overlong text is recorded as one character over the limit, which keeps the length within 32
  // bits and lets Compile reject it.
  length_ =
      static_cast<uint32_t>(length > kAnimExprMaxTextLength ? kAnimExprMaxTextLength + 1 : length);
}

bool AnimExprCompiler::Compile() {
  if (length_ > kAnimExprMaxTextLength) return FailText(kExprTooLong, 0, nullptr);
  if (options_.argumentCount > kAnimExprMaxArguments) return FailText(kExprTooLong, 0, nullptr);
  for (uint32_t i = 0; i < options_.argumentCount; ++i) {
    AnimExprLocal parameter = options_.arguments[i];
    // Arguments take the first local slots, in order, and can be read from the first statement on.
    // Locals declared in the text are numbered after them.
    parameter.usableFrom = 0;
    locals_.Push(std::move(parameter));
  }
  if (!ParseStatements()) return false;
  // Warnings reach the result only when parsing succeeded; after an error the result carries none.
  if (!warnings_.empty()) {
    for (const DynStringBase& warning : warnings_) {
      result_.warnings.Append(warning.data());
      result_.warnings.AppendChar('\n');
    }
  }
  return true;
}

// Expects the joined code of a successful Compile. Expr is changed only after the store has
// granted the space, so a full store leaves it untouched.
bool AnimExprCompiler::Store(AnimExpr& expr) {
  if (options_.store == nullptr) return FailText(kExprInternal, 0, nullptr);
  uint8_t* code = nullptr;
  uint32_t* data = nullptr;
  const auto code_size = static_cast<uint32_t>(code_.size());
  const auto data_count = static_cast<uint32_t>(data_.size());
  if (!options_.store->Alloc(&code, &data, code_size, data_count, options_.argumentCount > 0)) {
    return FailText(kExprTooLong, 0, nullptr);
  }
  std::memcpy(code, code_.data(), code_size);
  // An expression without data has an empty vector, whose pointer may be null; memcpy must not get
  // that even for 0 bytes.
  if (data_count) std::memcpy(data, data_.data(), data_count * sizeof(uint32_t));
  expr.Set(code, code_size, data, data_count);
  // The two depths are for later callers: when another expression calls this one, EmitCall adds
  // maxDepth to its own stack use and counts one nesting level more than callDepth.
  expr.maxDepth = static_cast<uint8_t>(max_depth_);
  expr.callDepth = static_cast<uint8_t>(call_nesting_);
  return true;
}

// ---- Errors ----

bool AnimExprCompiler::Fail(int32_t error, uint32_t position, const char* text, uint32_t length) {
  // The first error is kept, because later ones may merely follow from it. The return value is
  // false in both cases, so a caller can fail and return in one statement.
  if (result_.error != kExprOk) return false;
  result_.error = error;
  result_.position = static_cast<int32_t>(position);
  result_.text = text;
  result_.length = length;
  return false;
}

bool AnimExprCompiler::Fail(int32_t error, const AnimExprToken& token) {
  // Quotes the source from the token's start to its end, by position, not the text field that
  // names are taken from.
  return Fail(error, token.position, text_ + token.position, token.end - token.position);
}

bool AnimExprCompiler::FailText(int32_t error, uint32_t position, const char* message) {
  // The message is kept by pointer, so pass a string literal or other text that outlives the
  // result.
  return Fail(error, position, message, message ? static_cast<uint32_t>(std::strlen(message)) : 0u);
}

bool AnimExprCompiler::InvalidToken(const AnimExprToken& token) {
  // The value of an invalid token is an index into this array, so the order must match the numbers
  // the tokenizer assigns. A value outside it counts as an unexpected symbol.
  static constexpr int32_t kErrors[] = {
      kExprUnexpectedSymbol, kExprUnexpectedQuotes, kExprIdentifierExpected, kExprStringExpected,
      kExprNumberExpected,   kExprAndExpected,      kExprOrExpected,         kExprEqualExpected};
  const int32_t error = token.value < 8 ? kErrors[token.value] : kExprUnexpectedSymbol;
  return Fail(error, token);
}

// ---- Parser ----

AnimExprToken AnimExprCompiler::Next() {
  // Reading a token is a pure function of the position, and read_ is the only cursor. Looking
  // ahead therefore means calling NextAnimExprToken without storing the end.
  AnimExprToken token = NextAnimExprToken(text_, length_, read_);
  read_ = token.end;
  return token;
}

bool AnimExprCompiler::ParseStatements() {
  AnimExprToken first = NextAnimExprToken(text_, length_, 0);
  AnimExprParseItem end;
  // Empty text is valid: the end item goes straight to EndText, which produces a default value of
  // the wanted type.
  if (first.kind == kTokenEnd) {
    end.token = first;
    return PushItem(end);
  }
  for (;;) {
    const uint32_t statement_start = NextAnimExprToken(text_, length_, read_).position;
    // A local becomes usable with the statement after its declaration. In "int a = 1; a + 2" the
    // mark is lifted before "a + 2" is parsed.
    for (AnimExprLocal& local : locals_) {
      if (local.usableFrom == -1) local.usableFrom = static_cast<int32_t>(statement_start);
    }
    // Values left by earlier statements stay on the value stack; the new base hides them, so an
    // operator cannot reach back across a semicolon.
    statement_fragments_ = 0;
    statement_base_ = values_.Count();
    if (!ParseExpression()) return false;
    AnimExprToken token = Next();
    AnimExprParseItem item;
    item.token = token;
    if (token.kind == kTokenSemicolon) {
      item.kind = kItemSemicolon;
      if (!PushItem(item)) return false;
      // Another round must find an expression or a further semicolon. Text that ends right after a
      // semicolon fails with "Expression expected", since the last statement supplies the result.
      continue;
    }
    if (token.kind == kTokenEnd) {
      item.kind = kItemEnd;
      return PushItem(item);
    }
    if (token.kind == kTokenInvalid) return InvalidToken(token);
    return Fail(kExprEndExpected, token);
  }
}

// Each round reads an operand and then looks for a binary operator. A unary operator stays in
// operand position, a binary one starts the next round, and any other valid token is put back for
// the caller to judge, which is how commas, closing parentheses and the end are handled.
bool AnimExprCompiler::ParseExpression() {
  for (;;) {
    // Operand position.
    AnimExprToken token = Next();
    AnimExprParseItem item;
    item.token = token;
    switch (token.kind) {
      case kTokenString:
      case kTokenInt:
      case kTokenFloat:
        item.kind = token.kind == kTokenString ? kItemString
                    : token.kind == kTokenInt  ? kItemInt
                                               : kItemFloat;
        if (!PushItem(item)) return false;
        break;
      case kTokenIdentifier:
        if (!ParseIdentifier(token)) return false;
        break;
      case kTokenOperator:
        if (token.value != kOpNot && token.value != kOpPlus && token.value != kOpMinus) {
          return Fail(kExprUnexpectedOperator, token);
        }
        item.kind = kItemUnary;
        item.precedence = kUnaryPrecedence;
        if (!PushItem(item)) return false;
        continue;
      case kTokenOpen:
        if (!ParseParenthesis(token)) return false;
        break;
      // Either an empty statement or an operator whose operand is missing, as in "a + ;". The
      // second case is reported by EmitBinary when the semicolon releases the operator.
      case kTokenSemicolon:
        PutBack(token);
        return true;
      case kTokenInvalid:
        return InvalidToken(token);
      default:
        return Fail(kExprExpressionExpected, token.position, nullptr, 0);
    }
    // Operator position.
    token = Next();
    if (token.kind == kTokenOperator) {
      int32_t right_associative;
      const int32_t precedence = BinaryPrecedence(token.value, &right_associative);
      if (precedence < 0) return Fail(kExprUnexpectedOperator, token);
      AnimExprParseItem binary;
      binary.kind = kItemBinary;
      binary.token = token;
      binary.precedence = precedence;
      binary.rightAssociative = right_associative;
      if (!PushItem(binary)) return false;
      continue;
    }
    if (token.kind == kTokenInvalid) return InvalidToken(token);
    PutBack(token);
    return true;
  }
}

bool AnimExprCompiler::ParseParenthesis(const AnimExprToken& open) {
  // ParseExpression calls itself through parentheses and calls, so this limit bounds the recursion
  // on the native stack. The counter is not lowered on failure, because a failure ends the
  // compile.
  if (++nesting_ > kAnimExprMaxNesting) return FailText(kExprTooLong, open.position, nullptr);
  AnimExprParseItem item;
  item.kind = kItemOpen;
  item.token = open;
  if (!PushItem(item) || !ParseExpression()) return false;
  AnimExprToken close = Next();
  if (close.kind != kTokenClose) {
    if (close.kind == kTokenInvalid) return InvalidToken(close);
    // The error names the opening parenthesis, the one left without a partner.
    return Fail(kExprUnexpectedParenthesis, open);
  }
  item.kind = kItemClose;
  item.token = close;
  --nesting_;
  return PushItem(item);
}

// The arguments are parsed between an Open and a Close item, and the call itself is pushed after
// them as an operator. It is thus applied when its arguments are already on the value stack;
// argumentCount tells EmitCall how many belong to it.
bool AnimExprCompiler::ParseCall(const AnimExprToken& identifier, const AnimExprToken& open) {
  if (++nesting_ > kAnimExprMaxNesting) return FailText(kExprTooLong, open.position, nullptr);
  AnimExprParseItem call;
  call.kind = kItemCall;
  call.token = identifier;
  call.precedence = kCallPrecedence;
  AnimExprToken token = NextAnimExprToken(text_, length_, read_);
  // A call without arguments pushes no Open. With one, ParseExpression would demand an operand and
  // reject "f()".
  if (token.kind == kTokenClose) {
    read_ = token.end;
  } else {
    AnimExprParseItem item;
    item.kind = kItemOpen;
    item.token = open;
    if (!PushItem(item)) return false;
    for (;;) {
      if (!ParseExpression()) return false;
      ++call.argumentCount;
      token = Next();
      item.token = token;
      if (token.kind == kTokenComma) {
        item.kind = kItemComma;
        if (!PushItem(item)) return false;
        continue;
      }
      if (token.kind == kTokenClose) {
        item.kind = kItemClose;
        if (!PushItem(item)) return false;
        break;
      }
      return Fail(kExprUnexpectedParenthesis, open);
    }
  }
  --nesting_;
  return PushItem(call);
}

bool AnimExprCompiler::ParseIdentifier(const AnimExprToken& identifier) {
  // The token after the identifier decides: an opening parenthesis makes it a call, a second
  // identifier makes the first one a type name in a declaration, and anything else makes it a
  // plain name.
  AnimExprToken token = Next();
  if (token.kind == kTokenOpen) return ParseCall(identifier, token);
  if (token.kind == kTokenIdentifier) {
    if (!DeclareLocal(identifier, token)) return false;
    // A declaration must be followed by "=". The token is only looked at, so ParseExpression meets
    // it next as an ordinary binary operator.
    AnimExprToken assign = NextAnimExprToken(text_, length_, read_);
    if (assign.kind == kTokenOperator && assign.value == kOpAssign) return true;
    if (assign.kind == kTokenInvalid) return InvalidToken(assign);
    return Fail(kExprUninitialized, token);
  }
  PutBack(token);
  AnimExprParseItem item;
  item.kind = kItemIdentifier;
  item.token = identifier;
  return PushItem(item);
}

// Applies the operators of the innermost parenthesis. A comma keeps the Open on the stack for the
// next argument, a closing parenthesis removes it; in f(a + b, c) the comma emits the sum and
// leaves the Open waiting for c.
bool AnimExprCompiler::ReleaseOperatorsUntilOpen(bool pop_open, int32_t error,
                                                 const AnimExprToken& at) {
  while (operators_.Count() > 0 && operators_.Back().kind != kItemOpen) {
    AnimExprParseItem top = operators_.Back();
    operators_.PopBack();
    if (!ApplyItem(top)) return false;
  }
  if (operators_.Count() == 0) return Fail(error, at);
  if (pop_open) operators_.PopBack();
  return true;
}

bool AnimExprCompiler::ReleaseAllOperators() {
  while (operators_.Count() > 0) {
    AnimExprParseItem top = operators_.Back();
    operators_.PopBack();
    if (top.kind == kItemOpen) return Fail(kExprUnexpectedParenthesis, top.token);
    if (!ApplyItem(top)) return false;
  }
  return true;
}

// Operands are applied immediately, operators wait on a stack. For a + b * c the order applied is
// a, b, c, *, +.
bool AnimExprCompiler::PushItem(const AnimExprParseItem& item) {
  switch (item.kind) {
    case kItemIdentifier:
    case kItemString:
    case kItemInt:
    case kItemFloat:
      return ApplyItem(item);
    case kItemUnary:
    case kItemBinary:
    case kItemCall:
      while (operators_.Count() > 0) {
        const AnimExprParseItem& top = operators_.Back();
        const bool is_operator =
            top.kind == kItemUnary || top.kind == kItemBinary || top.kind == kItemCall;
        // Releases waiting operators that bind at least as tightly. In a - b - c the first minus
        // has 8 >= 8 and is applied; in a && b && c the test is 4 < 4 + 1, so the first one keeps
        // waiting. An Open item also stops the loop.
        if (!is_operator || top.precedence < item.precedence + item.rightAssociative) break;
        // Copied because top refers into the stack that PopBack is about to shrink.
        AnimExprParseItem released = top;
        operators_.PopBack();
        if (!ApplyItem(released)) return false;
      }
      operators_.Push(item);
      return true;
    case kItemOpen:
      operators_.Push(item);
      return true;
    case kItemClose:
      return ReleaseOperatorsUntilOpen(true, kExprUnexpectedParenthesis, item.token);
    case kItemComma:
      return ReleaseOperatorsUntilOpen(false, kExprUnexpectedSymbol, item.token);
    case kItemSemicolon:
      return ReleaseAllOperators() && ApplyItem(item);
    case kItemEnd:
      return ReleaseAllOperators() && ApplyItem(item);
    default:
      return Fail(kExprInternal, item.token);
  }
}

// ---- Code generation ----

bool AnimExprCompiler::ApplyItem(const AnimExprParseItem& item) {
  // Recorded here rather than in PushItem, so the list is in the order in which code is emitted.
  if (options_.recordItems) items_.push_back(item);
  bool ok;
  switch (item.kind) {
    case kItemString:
    case kItemInt:
    case kItemFloat:
      ok = EmitConstant(item);
      break;
    case kItemIdentifier:
      ok = EmitIdentifier(item.token);
      break;
    case kItemUnary:
      ok = EmitUnary(item);
      break;
    case kItemBinary:
      ok = EmitBinary(item);
      break;
    case kItemCall:
      ok = EmitCall(item);
      break;
    case kItemSemicolon:
      ok = EndStatement();
      break;
    case kItemEnd:
      // EndText checks the final sizes itself, with the Halt included.
      return EndText();
    default:
      return Fail(kExprInternal, item.token);
  }
  return ok && CheckCodeSize(item.token);
}

// The two live counters follow every fragment change, so this check after each item needs no walk
// over the fragments, and an oversized text is stopped early.
bool AnimExprCompiler::CheckCodeSize(const AnimExprToken& at) {
  // The final Halt needs a byte too; a store page is the most one expression may take.
  if (live_code_ + 1 > AnimExprStore::kPageBytes || live_data_ > AnimExprStore::kPageWords) {
    return FailText(kExprTooLong, at.position, nullptr);
  }
  return true;
}

// Hands out an index, which stays valid: fragments are emptied but not removed. EndStatement uses
// the statement's count to see whether anything was emitted.
uint32_t AnimExprCompiler::NewFragment(uint8_t type, bool constant) {
  Fragment& fragment = fragments_.Emplace();
  fragment.type = type;
  fragment.constant = constant ? 1 : 0;
  ++statement_fragments_;
  return fragments_.Count() - 1;
}

// The maximum is stored with the expression, so depth has to be noted wherever the stack can grow:
// at operands, at calls without arguments and at calls into graph functions.
bool AnimExprCompiler::NoteDepth(uint32_t depth, const AnimExprToken& at) {
  if (depth > kAnimExprStackCells) return FailText(kExprTooLong, at.position, nullptr);
  if (depth > max_depth_) max_depth_ = depth;
  return true;
}

// Starts a value of a single fragment. With the opcode Halt the fragment stays empty and the words
// are dropped; such a fragment gives the value a type and an end of its own.
bool AnimExprCompiler::PushNewValue(uint8_t type, bool constant, uint8_t opcode,
                                    const AnimExprToken& at,
                                    std::initializer_list<uint32_t> words) {
  const uint32_t fragment = NewFragment(type, constant);
  if (opcode != Halt) AppendCode(fragment, opcode, words);
  values_.Push(Value{fragment, fragment});
  return true;
}

bool AnimExprCompiler::PushOperand(uint8_t type, bool constant, const AnimExprToken& at,
                                   uint32_t word) {
  // Operands are what deepens the machine's stack; operations only consume.
  return PushNewValue(type, constant, Data, at, {word}) && NoteDepth(StatementValues(), at);
}

void AnimExprCompiler::AppendCode(uint32_t fragment, uint8_t opcode,
                                  std::initializer_list<uint32_t> words) {
  Fragment& target = fragments_[fragment];
  // The opcode and its words go to separate streams. The machine takes words in the order of the
  // opcodes that use them, so both must be added together.
  target.code.Push(opcode);
  for (uint32_t word : words) target.data.Push(word);
  live_code_ += 1;
  live_data_ += static_cast<uint32_t>(words.size());
}

// Puts an opcode ahead of code that is already there; EmitConditional needs this to start a branch
// with PopStack. It suits only opcodes without data words.
void AnimExprCompiler::InsertCodeFront(uint32_t fragment, uint8_t opcode) {
  fragments_[fragment].code.InsertPtrAt(0, opcode);
  live_code_ += 1;
}

// The fragment keeps its place and its type. Spans that cover it stay valid, and it adds nothing
// to the final code.
void AnimExprCompiler::EmptyFragment(uint32_t fragment) {
  Fragment& target = fragments_[fragment];
  live_code_ -= target.code.Count();
  live_data_ -= target.data.Count();
  target.code.Clear();
  target.data.Clear();
}

void AnimExprCompiler::EmptySpan(const Value& value) {
  fragment_visits_ += value.last - value.first + 1;
  for (uint32_t i = value.first; i <= value.last; ++i) EmptyFragment(i);
}

// Code bytes and data words of a span are the two distances a jump needs, since it must move in
// both streams.
uint32_t AnimExprCompiler::SpanCode(const Value& value) const {
  fragment_visits_ += value.last - value.first + 1;
  uint32_t bytes = 0;
  for (uint32_t i = value.first; i <= value.last; ++i) bytes += fragments_[i].code.Count();
  return bytes;
}

uint32_t AnimExprCompiler::SpanData(const Value& value) const {
  fragment_visits_ += value.last - value.first + 1;
  uint32_t words = 0;
  for (uint32_t i = value.first; i <= value.last; ++i) words += fragments_[i].data.Count();
  return words;
}

// Gathers a copy of the span's code and runs it on the real machine, so a folded result is the one
// the code would give at run time. The context is null, so the span must be constant, which means
// free of variable, command and context reads.
uint32_t AnimExprCompiler::EvalConstant(const Value& value) {
  fragment_visits_ += value.last - value.first + 1;
  LocalArray<uint8_t, 128> code;
  LocalArray<uint32_t, 64> data;
  for (uint32_t i = value.first; i <= value.last; ++i) {
    for (uint8_t byte : fragments_[i].code) code.Push(byte);
    for (uint32_t word : fragments_[i].data) data.Push(word);
  }
  // Code that is all Halt would run its first opcode anyway: give it a Nop to stand on.
  if (code.Count() == 0) code.Push(Nop);
  for (int i = 0; i < 4; ++i) code.Push(Halt);
  return EvaluateAnimExpr(code.Data(), data.Data(), nullptr);
}

const AnimExprCompiler::Conversion* AnimExprCompiler::FindConversion(uint8_t from, uint8_t to) {
  for (const Conversion& row : kConversions) {
    if (row.from == from && row.to == to) return &row;
  }
  return nullptr;
}

const AnimExprCompiler::Conversion* AnimExprCompiler::FindLoad(uint8_t from) {
  for (const Conversion& row : kConversions) {
    if (row.from == from && row.load) return &row;
  }
  return nullptr;
}

uint8_t AnimExprCompiler::LoadedType(uint8_t type) {
  const Conversion* row = FindLoad(type);
  return row ? row->to : type;
}

// Turns a reference into the value it names. The constant flag is cleared because the index was
// known while compiling, but the value is not.
void AnimExprCompiler::Load(Value& value) {
  Fragment& fragment = fragments_[value.last];
  const Conversion* row = FindLoad(fragment.type);
  if (row == nullptr) return;
  // A reference is one Data of its index: the load instruction takes the same word.
  if (fragment.code.Count() > 0) fragment.code.Back() = row->opcode;
  fragment.type = row->to;
  fragment.constant = 0;
}

// Loads a reference first, then adds the conversion opcode at the end of the value's own
// fragments. That works for a left operand too, even though the right one has been emitted
// already. On failure the reference may already have been loaded.
bool AnimExprCompiler::ConvertTo(Value& value, uint8_t target) {
  if (IsReference(TypeOf(value))) Load(value);
  const uint8_t type = TypeOf(value);
  if (type == target) return true;
  const Conversion* row = FindConversion(type, target);
  if (row == nullptr || row->load) return false;
  if (row->opcode != Halt) AppendCode(value.last, row->opcode);
  fragments_[value.last].type = target;
  return true;
}

// Pass 1 takes exact types, pass 2 also references whose loaded type fits, pass 3 also constants
// that can be converted. RandomPerc(25) matches its float parameter in pass 3; an int variable in
// the same place does not match at all.
bool AnimExprCompiler::ArgumentFits(const Value& value, uint8_t parameter, int pass) const {
  const uint8_t type = TypeOf(value);
  if (type == parameter) return true;
  if (pass >= 2 && IsReference(type) && LoadedType(type) == parameter) return true;
  return pass >= 3 && IsConstant(value) && !IsGraphReference(type) &&
         FindConversion(type, parameter) != nullptr;
}

// Carries out what ArgumentFits accepted, trying the same possibilities in the same order. An
// argument whose type is already a reference type stays unloaded, so the function receives the
// index.
bool AnimExprCompiler::ConvertArgument(Value& value, uint8_t parameter) {
  const uint8_t type = TypeOf(value);
  if (type == parameter) return true;
  if (IsReference(type) && LoadedType(type) == parameter) {
    Load(value);
    return true;
  }
  const Conversion* row = FindConversion(type, parameter);
  if (row == nullptr) return false;
  if (row->load) {
    Load(value);
    return true;
  }
  return ConvertTo(value, parameter);
}

bool AnimExprCompiler::EmitConstant(const AnimExprParseItem& item) {
  const AnimExprToken& token = item.token;
  uint32_t word = token.value;
  uint8_t type = item.kind == kItemInt ? I : F;
  if (item.kind == kItemString) {
    type = S;
    // A string is represented by its name id, so its cell is an ordinary 32-bit word like the
    // others.
    word = static_cast<uint32_t>(AnimSystem::NameIdN(token.text, token.length));
  }
  return PushOperand(type, true, token, word);
}

bool AnimExprCompiler::EmitIdentifier(const AnimExprToken& token) {
  if (token.isIf)
    return FailText(kExprInvalidType, token.position, "If statement without arguments.");
  const StringView name = TokenText(token);
  const CompiledControlTemplate* control = options_.controlTemplate;
  const int32_t name_id = control ? FindNameIdOf(name) : -1;
  uint8_t type;
  // Graph variables come first, then commands, then locals. DeclareLocal refuses a name that is
  // taken, but arguments are not checked, so a graph variable hides an argument of the same name.
  int32_t index = control ? control->FindVariable(name_id) : -1;
  if (index >= 0) {
    switch (control->variables[index].kind) {
      case kAnimVariableBool:
        type = kAnimExprBoolVar;
        break;
      case kAnimVariableInt:
        type = kAnimExprIntVar;
        break;
      case kAnimVariableFloat:
        type = kAnimExprFloatVar;
        break;
      // Variables of other kinds, such as strings, cannot be read in an expression.
      default:
        return Fail(kExprInvalidType, token);
    }
  } else if ((index = control ? control->FindCommand(name_id) : -1) >= 0) {
    type = kAnimExprCmdVar;
  } else {
    index = FindLocal(name);
    if (index < 0) return Fail(kExprUnknownIdentifier, token);
    // Catches a local used in the statement that declares it, as in "int a = a + 1".
    if (locals_[index].usableFrom == -1) return Fail(kExprUninitialized, token);
    // The reference type of a local is its value type plus 48; EmitBinary subtracts the same
    // number to get back.
    type = static_cast<uint8_t>(locals_[index].type + 48);
  }
  // Marked constant because the operand so far is just the index, which is known now. Load
  // withdraws the mark when the value itself is needed.
  return PushOperand(type, true, token, static_cast<uint32_t>(index));
}

int32_t AnimExprCompiler::FindLocal(StringView name) const {
  // The position found is also the slot number that goes into the code.
  for (uint32_t i = 0; i < locals_.Count(); ++i) {
    if (SameText(locals_[i].name.data() ? locals_[i].name.data() : "", name)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

bool AnimExprCompiler::EmitUnary(const AnimExprParseItem& item) {
  if (StatementValues() == 0) return Fail(kExprExpressionExpected, item.token.position, nullptr, 0);
  Value& operand = ValueAt(0);
  const OperatorRow* row = FindRow(kUnaryRows, item.token.value, TypeOf(operand));
  // A reference has no row of its own, so its value is loaded and the search repeated with the
  // loaded type.
  if (row == nullptr && IsReference(TypeOf(operand))) {
    Load(operand);
    row = FindRow(kUnaryRows, item.token.value, TypeOf(operand));
  }
  if (row == nullptr) {
    return FailText(kExprInvalidType, item.token.position, "Operator cannot work with this type");
  }
  const bool constant = IsConstant(operand);
  // The operator becomes a value of its own for a moment, so that Reduce finds operand and
  // operator side by side and can merge them.
  return PushNewValue(row->result, constant, row->opcode, item.token) && Reduce(2, item.token);
}

bool AnimExprCompiler::EmitBinary(const AnimExprParseItem& item) {
  if (StatementValues() < 2) return Fail(kExprMissingOperand, item.token);
  const uint32_t op = item.token.value;
  Value& left = ValueAt(1);
  Value& right = ValueAt(0);
  const OperatorRow* row = nullptr;
  if (TypeOf(left) == TypeOf(right)) row = FindRow(kBinaryRows, op, TypeOf(left));
  if (row == nullptr && op == kOpAssign) {
    const uint8_t left_type = TypeOf(left);
    // The left side must still be a reference to a local, because IAsgn needs the slot and not the
    // value in it. It is therefore not loaded.
    if (!(left_type & kAnimExprLocalRefBit)) {
      return FailText(kExprInvalidType, item.token.position,
                      "Assigning to value, expected local variable.");
    }
    const auto value_type = static_cast<uint8_t>(left_type - 48);
    // The right side adapts to the local: in "int a = 1.5" an IFromFloat_F is added after the
    // constant.
    if (!ConvertTo(right, value_type) || !FindRow(kBinaryRows, op, value_type)) {
      return FailText(kExprInvalidType, item.token.position,
                      "Operator cannot work with these types");
    }
    // Not constant, so Reduce may fold the right side but leaves the assignment to run time.
    return PushNewValue(kAnimExprNone, false, IAsgn, item.token) && Reduce(3, item.token);
  }
  if (row == nullptr) {
    bool converted;
    // Of two plain values the lower type is converted to the higher: in 1 + 0.5 the 1 becomes a
    // float. References are loaded on the side that sets the target type, and ConvertTo loads the
    // other side if needed.
    if (TypeOf(right) < TypeOf(left)) {
      if (IsReference(TypeOf(left))) Load(left);
      converted = ConvertTo(right, TypeOf(left));
    } else {
      if (IsReference(TypeOf(right))) Load(right);
      converted = ConvertTo(left, TypeOf(right));
    }
    if (converted) row = FindRow(kBinaryRows, op, TypeOf(left));
    if (row == nullptr) {
      return FailText(kExprInvalidType, item.token.position,
                      "Operator cannot work with these types");
    }
  }
  const bool constant = IsConstant(left) && IsConstant(right);
  if (!PushNewValue(row->result, constant, row->opcode, item.token)) return false;
  // Leaves the && or || mark on the operator's fragment, where Reduce looks for it.
  fragments_[ValueAt(0).last].shortCircuit = row->shortCircuit;
  return Reduce(3, item.token);
}

// Merges the top n values, the last of which is the operator, into one that spans all their
// fragments. Its type and constant flag are those of the operator's fragment. With n = 1 it just
// folds the value, which EndText uses.
bool AnimExprCompiler::Reduce(uint32_t n, const AnimExprToken& at) {
  if (StatementValues() < n) return FailText(kExprInternal, at.position, nullptr);
  const uint32_t base = values_.Count() - n;
  const uint32_t op = values_[values_.Count() - 1].last;
  uint32_t first = values_[base].first;
  if (options_.fold) {
    bool all_constant = true;
    for (uint32_t i = base; i < values_.Count(); ++i) all_constant &= IsConstant(values_[i]);
    if (!all_constant) {
      // The expression as a whole must run, but a constant operand can shrink to one Data: in x *
      // (2 + 3) the right side is folded to 5. The operator, the last value, is left out, and so
      // are operands that have no code.
      for (uint32_t i = base; i + 1 < values_.Count(); ++i) {
        const Value operand = values_[i];
        if (!IsConstant(operand) || SpanCode(operand) == 0) continue;
        const uint32_t folded = EvalConstant(operand);
        EmptySpan(operand);
        AppendCode(operand.last, Data, {folded});
      }
      const uint8_t kind = fragments_[op].shortCircuit;
      // When the jump is taken, the left cell itself is the result, so its type must already be
      // the result type. For two ints this holds; for two bools the result is an int and the plain
      // opcode stays.
      if (kind != 0 && n == 3 && fragments_[op].type == TypeOf(values_[base])) {
        LinkShortCircuit(values_[base], values_[base + 1], op);
      }
    } else {
      // The result lands in the operator's fragment as a single Data and the operands' fragments
      // are emptied, so 2 + 3 ends as one Data with the word 5.
      const Value whole{values_[base].first, op};
      const uint32_t result = EvalConstant(whole);
      EmptySpan(whole);
      AppendCode(op, Data, {result});
      fragments_[op].constant = 1;
      // Everything before the operator's fragment is empty now: later folds start here rather
      // than walk those fragments again.
      first = op;
    }
  }
  const Value reduced{first, op};
  while (values_.Count() > base) values_.PopBack();
  values_.Push(reduced);
  return true;
}

// Rebuilds a && b as a, jump, PopStack, b. A taken jump keeps a's cell as the result; otherwise
// PopStack drops it and b's cell is the result. For two int variables the code is IVarB,
// JumpIfZero, PopStack, IVarB and the data a, 2, 1, b.
void AnimExprCompiler::LinkShortCircuit(const Value& left, const Value& right, uint32_t op) {
  // Measured now, after Reduce has folded the operands; later changes inside the right operand
  // would make the distances wrong.
  const uint32_t right_code = SpanCode(right);
  const uint32_t right_data = SpanData(right);
  const uint8_t jump = fragments_[op].shortCircuit == 1 ? JumpIfZero : JumpIfNonZero;
  // The extra byte is the PopStack that follows the jump. It has no data word, so the second
  // distance is that of the right operand alone.
  AppendCode(left.last, jump, {right_code + 1, right_data});
  AppendCode(left.last, PopStack);
  // The and/or opcode is no longer needed, since one cell is left on either path.
  EmptyFragment(op);
}

bool AnimExprCompiler::EmitCall(const AnimExprParseItem& item) {
  const AnimExprToken& token = item.token;
  const uint32_t n = item.argumentCount;
  if (token.isIf) return EmitConditional(item);
  if (StatementValues() < n) return FailText(kExprInternal, token.position, nullptr);
  const StringView name = TokenText(token);

  // A function that matches by name and argument count. The index means a position in the table
  // that the third field names.
  struct Candidate {
    const AnimExprFunctionRow* row;
    uint32_t index;
    uint8_t table;  // 0 math, 1 context, 2 graph function
  };
  LocalArray<Candidate, 4> candidates;
  // Separates two errors: a known name with the wrong number of arguments, and a name found in no
  // table.
  bool name_exists = false;
  const AnimExprRowList math = FindAnimExprMathRows(name);
  const AnimExprFunctionRow* math_rows = GetAnimExprMathRows();
  for (uint32_t i = 0; i < math.count; ++i) {
    name_exists = true;
    if (math_rows[math.rows[i]].argumentCount == n) {
      candidates.Push({&math_rows[math.rows[i]], math.rows[i], 0});
    }
  }
  const AnimExprRowList context = FindAnimExprContextRows(name);
  const AnimExprFunctionRow* context_rows = GetAnimExprContextRows();
  for (uint32_t i = 0; i < context.count; ++i) {
    name_exists = true;
    if (context_rows[context.rows[i]].argumentCount == n) {
      candidates.Push({&context_rows[context.rows[i]], context.rows[i], 1});
    }
  }
  if (const int32_t i = FindGraphFunction(name); i >= 0) {
    const AnimExprFunction& function = options_.controlTemplate->functions[i];
    name_exists = true;
    if (function.signature.argumentCount == n) {
      candidates.Push({&function.signature, static_cast<uint32_t>(i), 2});
    }
  }
  if (candidates.Count() == 0) {
    return Fail(name_exists ? kExprWrongArgumentCount : kExprUnknownIdentifier, token);
  }

  const Candidate* chosen = nullptr;
  // The passes form the outer loop, so an exact match in a later table beats a looser one in an
  // earlier table. Within one pass, math rows come before context rows, and graph functions are
  // last.
  for (int pass = 1; pass <= 3 && chosen == nullptr; ++pass) {
    for (const Candidate& candidate : candidates) {
      const AnimExprFunctionRow& row = *candidate.row;
      const bool as_data = row.emitKind != kAnimExprEmitCall && row.argsAsData;
      bool fits = true;
      for (uint32_t a = 0; a < n && fits; ++a) {
        // ValueAt counts from the top of the stack: of two arguments, the first is ValueAt(1).
        const Value& argument = ValueAt(n - 1 - a);
        // An operand word needs a constant: a reference that must be loaded is none.
        const bool stays_constant =
            IsConstant(argument) &&
            (TypeOf(argument) == row.argumentTypes[a] || !IsReference(TypeOf(argument)));
        fits = ArgumentFits(argument, row.argumentTypes[a], pass) && (!as_data || stays_constant);
      }
      if (fits) {
        chosen = &candidate;
        break;
      }
    }
  }
  if (chosen == nullptr) return Fail(kExprWrongArgumentTypes, token);

  const AnimExprFunctionRow& row = *chosen->row;
  bool all_constant = true;
  for (uint32_t a = 0; a < n; ++a) {
    Value& argument = ValueAt(n - 1 - a);
    if (!ConvertArgument(argument, row.argumentTypes[a])) {
      return FailText(kExprInternal, token.position, nullptr);
    }
    all_constant &= IsConstant(argument);
  }
  // A warning, not an error: the call is still compiled.
  if (chosen->table == 1 && (row.flags & kAnimExprPostEval) && !options_.postEval) {
    // Large enough for the fixed words, 51 characters, with a name cut at 255.
    char warning[320];
    std::snprintf(warning, sizeof(warning),
                  "Usage of post-eval function '%.255s' in pre-eval context.", row.name);
    warnings_.emplace_back(warning);
  }

  bool pushed;
  if (row.emitKind == kAnimExprEmitCall) {
    if (chosen->table == 0) {
      // A row without a callback emits nothing: the argument's code is the value.
      pushed = PushNewValue(row.resultType, all_constant, row.math ? Function : Halt, token,
                            {chosen->index});
    } else if (chosen->table == 1) {
      // Context functions depend on the running graph, so they are not marked constant even when
      // all arguments are; folding would run them without a context.
      pushed = PushNewValue(row.resultType, false, CtxFunction, token, {chosen->index});
    } else {
      // The callee is already compiled, so its needs are known. Its deepest stack use comes on top
      // of the cells the caller holds at this point, arguments included.
      const AnimExpr& callee = options_.controlTemplate->functions[chosen->index].expr;
      if (!NoteDepth(StatementValues() + callee.maxDepth, token)) return false;
      // A callee that itself calls one level deep has callDepth 1 and makes this expression 2. The
      // limit bounds the nesting at run time.
      const uint32_t calls = uint32_t{callee.callDepth} + 1;
      if (calls > kAnimExprMaxCallNesting) return FailText(kExprTooLong, token.position, nullptr);
      if (calls > call_nesting_) call_nesting_ = calls;
      pushed = PushNewValue(row.resultType, false, FunctionCall, token, {chosen->index});
    }
  } else {
    // Instructions from the math table can be folded; those from the context table read the graph.
    const bool constant = all_constant && chosen->table == 0;
    if (row.argsAsData) {
      // The arguments are worked out now and their code removed, because the instruction takes
      // them from the data stream. HasVariableChanged on float variable 3 turns from Data 3 into
      // FVarChanged with the word 3.
      LocalArray<uint32_t, kAnimExprMaxArguments> words;
      for (uint32_t a = 0; a < n; ++a) {
        const Value argument = ValueAt(n - 1 - a);
        words.Push(EvalConstant(argument));
        EmptySpan(argument);
      }
      pushed = PushNewValue(row.resultType, constant, row.emitKind, token);
      Fragment& fragment = fragments_[ValueAt(0).last];
      for (uint32_t word : words) fragment.data.Push(word);
      // The words were pushed without AppendCode, so the live counter has to be raised here.
      live_data_ += words.Count();
    } else {
      pushed = PushNewValue(row.resultType, constant, row.emitKind, token);
    }
  }
  // A call without arguments leaves a new cell where there was none.
  return pushed && NoteDepth(StatementValues() - n, token) && Reduce(n + 1, token);
}

int32_t AnimExprCompiler::FindGraphFunction(StringView name) {
  if (options_.controlTemplate == nullptr) return -1;
  const auto& functions = options_.controlTemplate->functions;
  if (!graph_functions_indexed_) {
    // Indexed once per text: a text may call thousands of times, a table holds a thousand
    // functions. A function not compiled yet cannot be called: that keeps calls free of cycles.
    graph_functions_indexed_ = true;
    for (uint32_t i = 0; i < functions.size(); ++i) {
      const char* function_name = functions[i].signature.name;
      if (function_name == nullptr || functions[i].expr.IsEmpty()) continue;
      // With duplicate names the first function stays, since emplace does not replace an entry.
      // The keys point at the template's own strings, which must not change while the compiler
      // exists.
      graph_functions_.emplace(std::string_view(function_name), i);
    }
  }
  const auto found = graph_functions_.find(std::string_view(name.text, name.length));
  return found == graph_functions_.end() ? -1 : static_cast<int32_t>(found->second);
}

// Compiles if(condition, a, b) so that only the chosen branch runs. Both branches must leave the
// same type, because the code after them cannot know which one ran.
bool AnimExprCompiler::EmitConditional(const AnimExprParseItem& item) {
  const AnimExprToken& token = item.token;
  const StringView name = TokenText(token);
  if (item.argumentCount != 3) return Fail(kExprWrongArgumentCount, token);
  if (StatementValues() < 3) return FailText(kExprInternal, token.position, nullptr);
  Value& condition = ValueAt(2);
  Value& then_value = ValueAt(1);
  Value& else_value = ValueAt(0);
  auto fail_types = [&] {
    return Fail(kExprWrongArgumentTypes, token.position, name.text, name.length);
  };

  const uint8_t condition_type = TypeOf(condition);
  const bool condition_ok = condition_type == B || condition_type == I ||
                            (IsReference(condition_type) && LoadedType(condition_type) == I) ||
                            (IsConstant(condition) && !IsGraphReference(condition_type) &&
                             FindConversion(condition_type, I) != nullptr);
  if (!condition_ok) return fail_types();

  const uint8_t then_loaded = LoadedType(TypeOf(then_value));
  const uint8_t else_loaded = LoadedType(TypeOf(else_value));
  // Evaluated after the branches have been loaded, so a variable no longer counts as constant. In
  // if(c, speed, 1) with a float speed, the 1 is converted, not the variable.
  auto convertible = [&](const Value& value, uint8_t target) {
    return IsConstant(value) && !IsGraphReference(TypeOf(value)) &&
           FindConversion(LoadedType(TypeOf(value)), target) != nullptr;
  };
  if (IsReference(TypeOf(then_value))) Load(then_value);
  if (IsReference(TypeOf(else_value))) Load(else_value);
  if (then_loaded != else_loaded) {
    const bool then_converts = convertible(then_value, else_loaded);
    const bool else_converts = convertible(else_value, then_loaded);
    // If both branches could change, the lower type gives way: if(c, 1, 0.5) makes the 1 a float.
    if (then_converts && (!else_converts || then_loaded < else_loaded)) {
      ConvertTo(then_value, else_loaded);
    } else if (else_converts) {
      ConvertTo(else_value, then_loaded);
    } else {
      return fail_types();
    }
  }
  const uint8_t result_type = TypeOf(then_value);
  // Loads a variable used as the condition, and turns another constant, such as a float, into an
  // int for the zero test.
  if (condition_type != B && condition_type != I) {
    Load(condition);
    if (IsConstant(condition) && !ConvertTo(condition, I)) return fail_types();
  }

  // A constant condition settles the branch now. The condition and the other branch are emptied,
  // so no jump is needed, and the author of the text gets a warning.
  if (options_.fold && IsConstant(condition)) {
    if (!ConvertTo(condition, I)) return FailText(kExprInternal, token.position, nullptr);
    const bool taken = EvalConstant(condition) != 0;
    warnings_.emplace_back(taken ? "If statement condition always true"
                                 : "If statement condition always false");
    EmptySpan(condition);
    const Value chosen = taken ? then_value : else_value;
    EmptySpan(taken ? else_value : then_value);
    // The empty fragment carries the chosen type and closes the span. Reduce then merges the
    // condition, both branches and this fragment into one value.
    return PushNewValue(TypeOf(chosen), IsConstant(chosen), Halt, token) && Reduce(4, token);
  }

  const bool constant = IsConstant(condition) && IsConstant(then_value) && IsConstant(else_value);
  // Measured before the PopStack and Jump opcodes are added, which is why the distances below add
  // them by hand.
  const uint32_t then_code = SpanCode(then_value), then_data = SpanData(then_value);
  const uint32_t else_code = SpanCode(else_value), else_data = SpanData(else_value);
  // A false condition skips the PopStack, the then branch and its Jump, so 2 bytes more than the
  // branch, and also the two words of that Jump. For if(c, a, 2) with int variables the distances
  // are 3 bytes and 3 words.
  AppendCode(condition.last, JumpIfZero, {1 + then_code + 1, then_data + 2});
  InsertCodeFront(then_value.first, PopStack);
  // Leaving the then branch skips the else branch and its PopStack: 2 bytes and 1 word in the same
  // example. Both branches start with PopStack because the condition's cell is still on the stack.
  AppendCode(then_value.last, Jump, {1 + else_code, else_data});
  InsertCodeFront(else_value.first, PopStack);
  const uint32_t first = condition.first;
  for (int i = 0; i < 3; ++i) values_.PopBack();
  // Replaces the three values by one. Reduce is not used, since the jump distances are fixed and
  // folding a branch now would change its size.
  const uint32_t fragment = NewFragment(result_type, constant);
  values_.Push(Value{first, fragment});
  return true;
}

// Checked before a local is declared, since EmitIdentifier would find a variable or command first
// and the local could not be reached.
bool AnimExprCompiler::NameIsTaken(const char* name) const {
  const StringView text(name);
  if (FindLocal(text) >= 0) return true;
  if (FindAnimExprMathRows(text).count > 0 || FindAnimExprContextRows(text).count > 0) return true;
  const CompiledControlTemplate* control = options_.controlTemplate;
  if (control == nullptr) return false;
  const int32_t id = AnimSystem::FindNameId(name);
  return control->FindVariable(id) >= 0 || control->FindCommand(id) >= 0;
}

bool AnimExprCompiler::DeclareLocal(const AnimExprToken& type, const AnimExprToken& name) {
  if (name.isIf) return FailText(kExprAlreadyDeclared, name.position, "If");
  // The token is not NUL-terminated, but the name lookup needs a C string.
  const std::string name_text(name.text, name.length);
  if (NameIsTaken(name_text.c_str())) return Fail(kExprAlreadyDeclared, name);
  static constexpr const char* kTypeNames[] = {"bool", "int", "float", "string"};
  uint8_t value_type = kAnimExprNone;
  // The order of kTypeNames must follow the numbers of the value types, as the index is added to
  // B.
  for (uint8_t i = 0; i < 4; ++i) {
    if (SameText(kTypeNames[i], TokenText(type))) value_type = static_cast<uint8_t>(B + i);
  }
  if (value_type == kAnimExprNone) return Fail(kExprUnknownType, type);
  // Arguments use up slots as well, so they count towards this limit.
  if (locals_.Count() >= kAnimExprLocalCount) return FailText(kExprTooLong, name.position, nullptr);
  AnimExprLocal local;
  local.name = StringView(name.text, name.length);
  local.type = value_type;
  local.position = static_cast<int32_t>(name.position);
  // Not readable until the next statement begins.
  local.usableFrom = -1;
  locals_.Push(std::move(local));
  const auto slot = locals_.Count() - 1;
  // Pushes the new local as the left operand of the "=" that ParseIdentifier insists on. It is not
  // constant, because its slot must stay in the code for the assignment.
  return PushOperand(static_cast<uint8_t>(value_type + 48), false, name, slot);
}

bool AnimExprCompiler::EndStatement() {
  // Drops the cell the finished statement left on the stack. An empty statement emitted nothing,
  // so there is no cell to drop.
  if (statement_fragments_ > 0) {
    const uint32_t fragment = NewFragment(kAnimExprNone, true);
    AppendCode(fragment, PopStack);
  }
  return true;
}

bool AnimExprCompiler::EndText() {
  if (StatementValues() > 0) {
    Value& top = ValueAt(0);
    // A type outside the plain value types must be matched exactly; the others allow a conversion.
    // Nothing converts an int to a bool, so a comparison, whose result is an int, does not satisfy
    // a wanted bool.
    if (TypeOf(top) != wanted_ && (!IsValueType(wanted_) || !ConvertTo(top, wanted_))) {
      return FailText(kExprInvalidType, 0, "Expression cannot be converted to desired type");
    }
    AnimExprToken at;
    // Folds a conversion that was just added: the text "2" with a float wanted becomes one Data
    // with 2.0.
    if (!Reduce(1, at)) return false;
  } else {
    AnimExprToken at;
    uint32_t word;
    // Text without an expression yields zero, or the id of the empty string.
    switch (wanted_) {
      case B:
      case I:
        word = 0;
        break;
      case F:
        word = 0;
        break;
      case S:
        word = static_cast<uint32_t>(AnimSystem::NameIdN("", 0));
        break;
      default:
        return FailText(kExprInvalidType, 0,
                        "Expression cannot generate stub for the desired type");
    }
    // For a bool an int 0 is pushed, which is the same cell.
    if (!PushOperand(wanted_ == B ? I : wanted_, true, at, word)) return false;
  }
  code_.clear();
  data_.clear();
  // Fragments were created in the order in which they run, so joining them in sequence gives both
  // streams in matching order. Emptied fragments add nothing.
  for (const Fragment& fragment : fragments_) {
    code_.insert(code_.end(), fragment.code.begin(), fragment.code.end());
    data_.insert(data_.end(), fragment.data.begin(), fragment.data.end());
  }
  // The machine runs the first opcode whatever it is: code must not start with its Halt.
  if (code_.empty()) return FailText(kExprInternal, 0, nullptr);
  code_.push_back(Halt);
  // The last check on the exact sizes, since conversions added at the end of the text have not
  // passed through CheckCodeSize.
  if (code_.size() > AnimExprStore::kPageBytes || data_.size() > AnimExprStore::kPageWords) {
    return FailText(kExprTooLong, 0, nullptr);
  }
  return true;
}

}  // namespace tsr
