#pragma once
// The reports of script registration: a native declaration the script does not match.

namespace tsr {

class CParser;

// Logged by enumeration registrators whose name the context already has.
void ReportMissingScriptDeclaration(const char* name);
// A natively registered class the script never declared, reported through the link pass's error
// channel (the engine log when there is no parser).
void ReportMissingScriptClass(CParser* parser, const char* class_name);

}  // namespace tsr
