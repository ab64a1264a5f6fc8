#pragma once
// Windows command-line arguments the way a child's C runtime splits them
// (blanks and tabs separate, double quotes group, backslashes escape quotes),
// and the inverse: a value quoted so that the child reads it back unchanged.
#include <vector>

#include "XString.h"

// One argument of a command line as the child will see it.
struct CommandToken {
  int start;      // 0-based offset of the token's first unit in the text
  int end;        // offset just past its last unit
  XString value;  // the argument after quote and backslash processing
};

// The arguments of the text in their order; none for an empty or blank text.
std::vector<CommandToken> SplitCommandTokens(const XString& text);
// The value as it is when it needs no quotes (not empty, no comma, blank,
// tab or quote), else in double quotes with quotes and the backslashes
// before them escaped.
XString QuoteArgument(const XString& value);
