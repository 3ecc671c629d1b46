/*
 * Turns parse items and generated code into readable text. The code dump walks the opcodes and the
 * data words side by side: a single cursor moves past the operands of one opcode before the next
 * is read, so a wrong operand count would shift the operands of the lines after it. Indices into
 * the function, command, variable and local tables are checked before use, and a bad one prints a
 * CORRUPT mark. Items go to the log, while code goes to the caller's string or, without one, to
 * the log.
 */
#include "animation/expr/anim_expr_listing.h"

#include <cstdarg>
#include <cstdio>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_compiler.h"
#include "animation/expr/anim_expr_functions.h"
#include "animation/expr/anim_expr_math.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_expr.h"
#include "animation/runtime/compiled_control_template.h"
#include "system/log/log.h"

namespace tsr {

namespace {

// The attribute lets the compiler check the arguments against the format string. It needs a
// declaration of its own because GCC does not accept it on a function definition.
void AppendF(DynStringBase& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(DynStringBase& out, const char* format, ...) {
  // One call adds at most 511 characters, since vsnprintf cuts the rest; text of unbounded length,
  // such as the source expression, is appended directly instead.
  char buffer[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  out.Append(buffer);
}

const char* NameOf(int32_t id) {
  const char* text = AnimNameText(id);
  // An id without text becomes an empty string, so %s is not handed a null pointer.
  return text ? text : "";
}

// Prints a row as its name and argument count, so a three-argument clamp reads "clamp(3)".
void AppendFunction(DynStringBase& out, const AnimExprFunctionRow* rows, uint32_t count,
                    uint32_t index, const char* corrupt) {
  if (index >= count) {
    out.Append(corrupt);
    return;
  }
  AppendF(out, "%s(%i)", rows[index].name, static_cast<int>(rows[index].argumentCount));
}

// Takes the cursor by reference and moves it past the operands it printed. The early returns leave
// it where it was.
void AppendOperands(DynStringBase& out, uint8_t opcode, const uint32_t*& data, const uint32_t* end,
                    const AnimExprLocal* locals, uint32_t local_count,
                    const CompiledControlTemplate* control) {
  const uint32_t count = AnimExprOperandCount(opcode);
  // With too few words left, nothing is printed and no word past the end is read.
  if (data + count > end) return;
  const uint32_t w = count > 0 ? data[0] : 0;
  // Without a control template both counts are 0, so a command or variable index prints as corrupt
  // rather than reaching through the null pointer.
  const uint32_t commands = control ? static_cast<uint32_t>(control->commands.size()) : 0;
  const uint32_t variables = control ? static_cast<uint32_t>(control->variables.size()) : 0;
  // The range tests below depend on the order of the opcode enum: an opcode inserted between
  // ICmdIsSet and FCmdParam would have its first word read as a command index.
  if (opcode == Function) {
    AppendFunction(out, GetAnimExprMathRows(), kAnimExprMathRowCount, w, "CORRUPT FN");
  } else if (opcode == CtxFunction) {
    AppendFunction(out, GetAnimExprContextRows(), GetAnimExprContextRowCount(), w,
                   "CORRUPT CTX FN");
  } else if (opcode >= JumpIfZero && opcode <= Jump) {
    // The target counts from this opcode's own byte: the caller adds its index.
    return;
  } else if (opcode >= ICmdIsSet && opcode <= FCmdParam) {
    if (w < commands) {
      AppendF(out, "\"%s\"(%i)", NameOf(control->commands[w].nameId), static_cast<int>(w));
    } else {
      out.Append("CORRUPT CMD");
    }
  } else if (opcode >= BVarChanged && opcode <= FVarDiff) {
    if (w < variables) {
      AppendF(out, "%s(i:%i)", NameOf(control->variables[w].nameId), static_cast<int>(w));
    } else {
      out.Append("CORRUPT VAR");
    }
  } else if (opcode == ITagIsSet || opcode == IEventIsSet) {
    AppendF(out, "\"%s\"(%i)", NameOf(static_cast<int32_t>(w)), static_cast<int>(w));
  } else if (opcode == ILVar) {
    if (w < local_count) {
      AppendF(out, "%s %s(i:%i)", AnimExprTypeName(locals[w].type),
              locals[w].name.data() ? locals[w].name.data() : "", static_cast<int>(w));
    } else {
      out.Append("CORRUPT LOCAL VAR");
    }
  } else {
    // The type of these words is not known here, so each is shown both ways: the bits of 1.0 print
    // as (1065353216 1.000000). An opcode without operands also lands here and prints nothing.
    for (uint32_t i = 0; i < count; ++i) {
      AppendF(out, "(%d %f) ", static_cast<int>(data[i]),
              static_cast<double>(anim_expr::AsFloat(data[i])));
    }
  }
  data += count;
}

}  // namespace

void ListAnimExprItems(const char* text, const AnimExprCompiler& compiler) {
  // Indexed by AnimExprItemKind, so the order must follow the enum. Its values run from 0 to 12,
  // and a new kind needs both a name here and a higher bound in the check below.
  static constexpr const char* kKinds[] = {"ERR", "ID ", "STR", "INT", "FLT", "OP1", "OP2",
                                           "FN ", "(  ", ")  ", ",  ", ";",   "END"};
  DynStringBase out(text);
  out.AppendChar('\n');
  for (const AnimExprParseItem& item : compiler.items()) {
    const AnimExprToken& token = item.token;
    AppendF(out, "%3s ", item.kind < 13 ? kKinds[item.kind] : "???");
    switch (item.kind) {
      case kItemError:
        AppendF(out, "ERROR %d", static_cast<int>(token.value));
        break;
      case kItemIdentifier:
      case kItemCall:
        if (token.isIf) {
          out.Append("IF");
        } else {
          // The precision limits printing to the token's own length, so its text need not end in a
          // zero.
          AppendF(out, "%.*s", static_cast<int>(token.length), token.text);
        }
        break;
      case kItemString:
        AppendF(out, "\"%.*s\"", static_cast<int>(token.length), token.text);
        break;
      case kItemInt:
        AppendF(out, "%d", static_cast<int>(token.value));
        break;
      case kItemFloat:
        AppendF(out, "%f", static_cast<double>(anim_expr::AsFloat(token.value)));
        break;
      case kItemUnary:
      case kItemBinary:
        out.Append(AnimExprOperatorName(token.value));
        break;
      case kItemOpen:
        out.Append("(");
        break;
      case kItemClose:
        out.Append(")");
        break;
      case kItemComma:
        out.Append(",");
        break;
      case kItemSemicolon:
        out.Append(";");
        break;
      case kItemEnd:
        break;
      default:
        out.Append("???");
        break;
    }
    if (item.kind == kItemCall) AppendF(out, "(%u args)", item.argumentCount);
    out.AppendChar('\n');
  }
  LogPrintf(VERBOSE, ANIMATION, "%s--------------------------", out.data() ? out.data() : "");
}

void DumpAnimExprCode(const char* text, const uint8_t* code, uint32_t code_size,
                      const uint32_t* data, uint32_t data_count, DynStringBase* out,
                      const AnimExprLocal* locals, uint32_t local_count,
                      const CompiledControlTemplate* control) {
  DynStringBase local_text;
  // Both destinations share the code below. A caller's string is appended to, not cleared, and
  // gets no header.
  DynStringBase& listing = out ? *out : local_text;
  if (out == nullptr) {
    listing.Append("\nAnim expression: ");
    listing.Append(text);
    listing.Append("\nGenerated code: \n");
  }
  const uint32_t* next = data;
  const uint32_t* end = data + data_count;
  for (uint32_t i = 0; i < code_size; ++i) {
    const uint8_t opcode = code[i];
    AppendF(listing, "%02x %s ", i, AnimExprOpcodeName(opcode));
    // A jump has two words, its distance in code bytes and its distance in data words. The target
    // is relative to the jump's own index: at index 4 a distance of 6 prints TAR:0x0a.
    if (opcode >= JumpIfZero && opcode <= Jump && next + 2 <= end) {
      const auto offset = static_cast<int32_t>(next[0]);
      AppendF(listing, "IC:%i, DC:%i, TAR:0x%02x", offset, static_cast<int32_t>(next[1]),
              static_cast<unsigned>(static_cast<int32_t>(i) + offset));
      next += 2;
    } else {
      AppendOperands(listing, opcode, next, end, locals, local_count, control);
    }
    listing.AppendChar('\n');
  }
  listing.AppendChar('\n');
  if (data_count > 0) {
    listing.Append("Generated data:");
    // Starts again from the first word, independent of the cursor, so this raw view stays complete
    // even if the operand walk stopped early.
    for (uint32_t i = 0; i < data_count; ++i) {
      AppendF(listing, "\n%d %f", static_cast<int>(data[i]),
              static_cast<double>(anim_expr::AsFloat(data[i])));
    }
  }
  if (out == nullptr) {
    LogPrintf(VERBOSE, ANIMATION, "%s\n--------------------------",
              listing.data() ? listing.data() : "");
  }
}

}  // namespace tsr
