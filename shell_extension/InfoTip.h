#pragma once
// The info tip of one file: ffprobe's report on it, turned into the tip's
// text, with the last answer kept per process.
#include <windows.h>
#include <cstdint>

#include "TipText.h"
#include "XString.h"

// How long ffprobe may take on one file before it is ended and the tip
// fails; a file that hangs it must not hold up the file manager's tips.
constexpr DWORD kTipProbeTimeoutMs = 8000;

// ---- Running ffprobe ----
// Runs "<ffprobe folder>ffprobe.exe" -hide_banner -of json -show_format
// -show_streams "<path>" with the time limit. False when it had to be ended;
// otherwise the report holds what it wrote (no duration when it failed).
bool RunTipProbe(const XString& path, DWORD timeoutMs, ProbeReport& report);

// ---- The tip ----
// The tip's text for the file: the cached one when the same path (exact
// text) with the same last-write time was asked for last, else a new build
// that replaces the cache. The probe runs outside the cache's lock, so one
// slow file does not hold up the tips of others. False, with no text and
// nothing cached, when the probe ran out of time.
bool GetTipText(const XString& path, XString& text);
// Empties the cache; at process detach.
void ReleaseTipCache();
