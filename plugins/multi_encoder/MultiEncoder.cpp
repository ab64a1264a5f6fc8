/*
 * Carries the two page calls of a plug-in instance to its settings page, with a trace line before
 * and after. Settings text enters through ShowConfigBit, lives in the page's list while the page
 * is open, and returns through RemoveConfigBit.
 */
#include "MultiEncoder.h"

#include <cstring>

#include "PluginBindings.h"
#include "Registry.h"

namespace {

const char kShowName[] = "clEncoder_Tandrel::ShowConfigBit";
const char kRemoveName[] = "clEncoder_Tandrel::RemoveConfigBit";

}  // namespace

// The settings root is the program's: the sub-encoder dialog reads the
// program's recent output folders from it.
clEncoder_Tandrel::clEncoder_Tandrel(const TraceCtx* ctx) {
  memset(&trace, 0, sizeof trace);
  if (ctx) memcpy(&trace, ctx, sizeof trace);
  SetRegistryRoot(HKEY_CURRENT_USER, kProductKey);
}

HWND clEncoder_Tandrel::ShowConfigBit(HWND parent, int x, int y, const wchar_t* settingsText) {
  TraceLine(L"->->", &trace, kShowName, true);
  page.Show(parent, x, y, settingsText);
  TraceLine(L"<-<-", &trace, kShowName, true);
  return page.hwnd;
}

const wchar_t* clEncoder_Tandrel::RemoveConfigBit(HWND parentOrPeek) {
  const bool peek = parentOrPeek == ENC_PEEK_SETTINGS;
  if (!peek) TraceLine(L"->->", &trace, kRemoveName, true);
  // The peek value must be passed on unchanged, because BuildSettings uses it to decide whether
  // the page stays open.
  page.BuildSettings(settings, parentOrPeek);
  if (!peek) TraceLine(L"<-<-", &trace, kRemoveName, true);
  return settings.GetText();
}
