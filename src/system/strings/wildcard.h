#pragma once
// Case-insensitive wildcard match of file and object names.

namespace tsr {

// '*' matches any run of characters (also none), '?' any one character except
// '.', every other pattern character itself with 'A'-'Z' folded. A null text
// never matches; a null pattern is the empty one.
bool WildcardMatch(const char* text, const char* pattern);

}  // namespace tsr
