// ffprobe's report and the per-process cache of the last tip.
#include "InfoTip.h"

#include "Examine.h"
#include "Handle.h"
#include "Paths.h"
#include "XMutex.h"

namespace {

// Guards the cache and the building of a text from a report (the type-name
// lookup it uses keeps a cache of its own).
XMutex& TipCacheMutex() {
  static XMutex mutex;
  return mutex;
}
XString tipCachePath;
uint64_t tipCacheWriteTime = 0;
XString tipCacheText;

bool FindCachedText(const XString& path, uint64_t writeTime, XString& text) {
  if (tipCachePath != path || tipCacheWriteTime != writeTime) return false;
  text = tipCacheText;
  return true;
}

}  // namespace

bool RunTipProbe(const XString& path, DWORD timeoutMs, ProbeReport& report) {
  report.durationMs = 0;
  report.tags.Clear();
  report.json = nullptr;
  // A waitable timer serves as the probe's cancel event: it is set once the
  // time is up, and the probe ends its ffprobe then.
  HandleHolder deadline(CreateWaitableTimerW(nullptr, TRUE, nullptr));
  if (!deadline.IsSet()) return false;
  LARGE_INTEGER due;
  due.QuadPart = -(LONGLONG)timeoutMs * 10000;
  if (!SetWaitableTimer(deadline.Get(), &due, 0, nullptr, nullptr, FALSE)) return false;

  XString output;
  if (!RunProbe(path.GetText(), deadline.Get(), L"-show_streams", output))
    return WaitForSingleObject(deadline.Get(), 0) != WAIT_OBJECT_0;
  ReadProbeOutput(output, report.durationMs, &report.tags);
  report.json = output;
  return true;
}

bool GetTipText(const XString& path, XString& text) {
  uint64_t writeTime = 0;
  GetFileWriteTime(path, writeTime);
  {
    XMutexLock lock(TipCacheMutex());
    if (FindCachedText(path, writeTime, text)) return true;
  }
  ProbeReport report;
  if (!RunTipProbe(path, kTipProbeTimeoutMs, report)) {
    text = nullptr;
    return false;
  }
  XMutexLock lock(TipCacheMutex());
  TipSettings settings;
  ReadTipSettings(settings);
  text = BuildTipText(path, report, settings);
  tipCacheWriteTime = writeTime;
  tipCachePath = path;
  tipCacheText = text;
  return true;
}

void ReleaseTipCache() {
  XMutexLock lock(TipCacheMutex());
  tipCachePath = nullptr;
  tipCacheText = nullptr;
  tipCacheWriteTime = 0;
}
