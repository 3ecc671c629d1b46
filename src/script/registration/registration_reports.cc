/*
 * Words two registration failures, one sent straight to the engine log, the other to the parser
 * when the link pass has one.
 */
#include "script/registration/registration_reports.h"

#include "formats/lexer/c_parser.h"
#include "system/log/log.h"

namespace tsr {

void ReportMissingScriptDeclaration(const char* name) {
  LogPrintf(ERROR, SCRIPT, "Error in script binding: class '%s' declaration is missing in script!",
            name != nullptr ? name : "");
}

void ReportMissingScriptClass(CParser* parser, const char* class_name) {
  // Replaced before the branch, so neither %s below receives a null pointer.
  if (class_name == nullptr) class_name = "";
  if (parser == nullptr) {
    LogPrintf(ERROR, SCRIPT, "Missing script declaration of class '%s'", class_name);
    return;
  }
  parser->Error("Missing script declaration of class '%s'", class_name);
}

}  // namespace tsr
