#pragma once
// Option strings: the text form of every settings string and of the program's
// command line. Items are ` -name="value"`, ` -name=value` or a bare `-flag`;
// names keep their case, lookups (XKeyedStrings::Get) ignore ASCII case and
// the first entry of a name wins.
#include "XLists.h"
#include "XString.h"

// Tokens that stand for a double quote inside a value that itself holds an
// option string. The parser never interprets them; the reader of such a value
// turns the token back into '"' after XKeyedStrings::Get.
constexpr const wchar_t* kOptQuote = L"{qt}";            // one level down
constexpr const wchar_t* kOptQuoteMulti = L"{mqt}";      // sub-encoder settings
constexpr const wchar_t* kOptQuoteCommand = L"{qt_}";    // inside "cli_cmd"

// Clears both lists of pairs, then adds one entry per item found in text from
// position start (1-based; settings strings are parsed from 1). Never fails:
// empty names are skipped, malformed items read as bare flags, an unclosed
// quote gives an empty value.
void ParseOptions(XKeyedStrings& pairs, const wchar_t* text, int start = 1);

// The options of a command line. The default constructor parses the process's
// own command line (GetCommandLineW); the second takes the line as text, so
// callers and tests can hand in any command line. A quoted program path at the
// front is skipped; an unquoted one is scanned like the rest of the line.
class ParseCommandLine : public XKeyedStrings {
 public:
  ParseCommandLine();
  explicit ParseCommandLine(const wchar_t* commandLine);
};

// Parses a whole command line into pairs (what ParseCommandLine does).
void ParseCommandLineText(XKeyedStrings& pairs, const wchar_t* commandLine);

// Full path of the running program; empty when it cannot be read.
XString GetProgramPath();
// The cleaning GetProgramPath applies to a module name: a leading double quote
// is removed, and everything from the next double quote on.
XString CleanProgramPath(const wchar_t* moduleName);
// The folder of the running program, with its trailing backslash.
void GetProgramFolder(XString& out);

// The encoder name inside an encoder-list entry written as
// `profile name "encoder name"`; the text itself when it has no quotes.
XString EncoderFromProfileEntry(const wchar_t* text);
