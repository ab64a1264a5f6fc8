// The call trace of the plug-in boundary.
#include "Trace.h"

#include <cwchar>

// Guards the indentation and previousEndedLine as well as the write, so a piece reaches the file
// whole and at the depth that was current.
XMutex TraceMutex;

namespace {

// Shared by every thread and every context of the process.
XString& Indentation() {
  static XString indent;
  return indent;
}
bool previousEndedLine = false;

bool StartsWith(const wchar_t* text, const wchar_t* marker) {
  return text && wcsncmp(text, marker, 4) == 0;
}

}  // namespace

// Replaces what out held. Prefix of two spaces, text "->->Open" and function "Create" give "
// ->->Open  [Create]" and the line end; without endOfLine the function name is left out.
XString& FormatTraceLine(XString& out, const wchar_t* prefix, const wchar_t* text,
                         const char* functionName, bool endOfLine) {
  out.Assign(prefix);
  out.Append(text);
  if (endOfLine) {
    if (functionName) {
      XString name;
      name.AssignAnsi(functionName);
      out.Append(L"  [");
      out.Append(name.GetText());
      out.Append(L"]");
    }
    out.Append(L"\r\n");
  }
  return out;
}

// A closing marker takes its level off before the line is formatted, and an opening one adds its
// level after the write, so both stand at the same depth. Levels are counted even when there is no
// file.
void TraceLine(const wchar_t* text, const TraceCtx* ctx, const char* functionName, bool endOfLine) {
  XMutexLock lock(TraceMutex);
  XString& indent = Indentation();
  if (StartsWith(text, L"<-<-")) {
    int n = indent.GetLength() < 2 ? indent.GetLength() : 2;
    if (n > 0) indent.DropRight(n);
  }

  // A continuation of the same line is not indented again.
  XString piece;
  FormatTraceLine(piece, previousEndedLine ? indent.GetText() : L"", text, functionName, endOfLine);

  HANDLE file = ctx ? ctx->logFile : nullptr;
  if (file && file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, piece.GetText(), (DWORD)(piece.GetLength() * sizeof(wchar_t)), &written, nullptr);
  }

  if (StartsWith(text, L"->->")) indent.Append(L"  ");
  previousEndedLine = endOfLine;
}
