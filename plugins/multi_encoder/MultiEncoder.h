#pragma once
// One instance of the multi-encoder plug-in: its page with the list of
// sub-encoders, and the settings string handed out last. The host holds it as
// an opaque pointer through the four exports.
#include <windows.h>

#include "SubEncoderPage.h"
#include "Trace.h"
#include "XString.h"

class clEncoder_Tandrel {
 public:
  explicit clEncoder_Tandrel(const TraceCtx* trace);
  ~clEncoder_Tandrel() = default;
  clEncoder_Tandrel(const clEncoder_Tandrel&) = delete;
  clEncoder_Tandrel& operator=(const clEncoder_Tandrel&) = delete;

  // The bodies of the page exports. The returned text is owned by the
  // instance and stays valid until the next RemoveConfigBit.
  HWND ShowConfigBit(HWND parent, int x, int y, const wchar_t* settingsText);
  const wchar_t* RemoveConfigBit(HWND parentOrPeek);

 private:
  TraceCtx trace;
  tandrel::frmEncoderSettings page;
  XString settings;
};
