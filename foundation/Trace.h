#pragma once
// A small call trace for the plug-in boundary: indented lines written as UTF-16
// into the file whose handle a TraceCtx carries. "->->" opens a level and
// "<-<-" closes one; the lines between are indented two spaces per level.
#include <windows.h>
#include <cstdint>

#include "XMutex.h"
#include "XString.h"

// Passed by pointer to every plug-in's create call and copied whole by the
// plug-in, so its layout is fixed: 24 bytes in both builds.
struct TraceCtx {
  uint64_t reserved0;  // written as 0, never read
  uint64_t reserved1;  // written as 0, never read
  HANDLE logFile;      // 0 or INVALID_HANDLE_VALUE: no trace
};
static_assert(sizeof(TraceCtx) == 24, "TraceCtx crosses the plug-in boundary");

// The process-wide lock of the trace writer (one of the unnamed mutexes built
// before the entry function). Without a handle the writer runs unlocked.
extern XMutex TraceMutex;

// Writes one piece of a line; calls with endOfLine false continue the current
// line, the call with endOfLine true ends it. functionName is system-code-page
// text. Any thread may trace.
void TraceLine(const wchar_t* text, const TraceCtx* ctx, const char* functionName, bool endOfLine);

// prefix + text, and with endOfLine "  [" + functionName + "]" (when given)
// and CR LF. Returns out.
XString& FormatTraceLine(XString& out, const wchar_t* prefix, const wchar_t* text,
                         const char* functionName, bool endOfLine);
