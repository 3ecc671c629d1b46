#pragma once
// The methods of the script type "string": static natives whose argument 0 is the text's value
// cell (the method's own arguments follow from argument 1); Format and ToString take no
// receiver. Texts are bytes: lengths, indices and comparisons count and compare bytes, and the
// character classes are those of the C locale.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace StringNatives {

// Result blocks the registrator attaches to the text-producing natives; a text result is cut to
// the block's size less one.
inline constexpr uint32_t kTextResultBlock = 8192;
inline constexpr uint32_t kGetResultBlock = 2;
// Replace refuses to grow a text beyond this with the VM's error, leaving it as it was: 16 MiB
// is thousands of times any text a script shows or stores, and each replacement can multiply
// the length.
inline constexpr uint32_t kMaxReplacedTextLength = 1u << 24;

// "Wrong parameter value" (code 1) is raised for a bad index or length; the native then gives
// its failure value ("", 0, false) or, for ToInt and ToFloat, writes no result.
void ToAscii(ScriptArgs* args, Funct* funct);
void ToFloat(ScriptArgs* args, Funct* funct);
void ToInt(ScriptArgs* args, Funct* funct);
void ToVector(ScriptArgs* args, Funct* funct);
void Substring(ScriptArgs* args, Funct* funct);
void Trim(ScriptArgs* args, Funct* funct);
void Format(ScriptArgs* args, Funct* funct);
void TrimInPlace(ScriptArgs* args, Funct* funct);
void Length(ScriptArgs* args, Funct* funct);
void IsEmpty(ScriptArgs* args, Funct* funct);
void Hash(ScriptArgs* args, Funct* funct);
void IndexOf(ScriptArgs* args, Funct* funct);
void LastIndexOf(ScriptArgs* args, Funct* funct);
void IndexOfFrom(ScriptArgs* args, Funct* funct);
void Contains(ScriptArgs* args, Funct* funct);
void ContainsAt(ScriptArgs* args, Funct* funct);
void StartsWith(ScriptArgs* args, Funct* funct);
void EndsWith(ScriptArgs* args, Funct* funct);
void Compare(ScriptArgs* args, Funct* funct);
void Replace(ScriptArgs* args, Funct* funct);
void ToLower(ScriptArgs* args, Funct* funct);
void ToUpper(ScriptArgs* args, Funct* funct);
void Split(ScriptArgs* args, Funct* funct);
void ToString(ScriptArgs* args, Funct* funct);
void Get(ScriptArgs* args, Funct* funct);
void IsDigitAt(ScriptArgs* args, Funct* funct);
void IsSpaceAt(ScriptArgs* args, Funct* funct);
void ToType(ScriptArgs* args, Funct* funct);

}  // namespace StringNatives

namespace API {

class StringAPI final : public APIRegistrator {
 public:
  StringAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern StringAPI StringAPIRegistrator;

}  // namespace API

}  // namespace tsr
