#pragma once
// The script type "ParseHandle": a text file tokenized by the engine's lexer (CParser), read
// by scripts line by line. FileIO.BeginParse makes the parser; the script owns it until
// EndParse. Only parsers that BeginParse made and EndParse has not destroyed are accepted, so a
// stale handle (a second EndParse, a ParseLine after it, a made-up value) does nothing.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

class CParser;

namespace API {

// Takes ownership of a parser that a handle will stand for.
void AdoptParser(CParser* parser);
// The live parser the handle argument stands for, or null.
CParser* LiveParserArg(const ScriptArgs* args, uint32_t index);
// How many parsers scripts still own.
uint32_t LiveParserCount();

namespace ParseHandleNatives {
// ParseLine(handle, int index, out array<string> tokens) -> int
void ParseLine(ScriptArgs* args, Funct* funct);
// EndParse(handle)
void EndParse(ScriptArgs* args, Funct* funct);
}  // namespace ParseHandleNatives

class ParseHandleAPI final : public APIRegistrator {
 public:
  ParseHandleAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern ParseHandleAPI ParseHandleRegistrator;

}  // namespace API
}  // namespace tsr
