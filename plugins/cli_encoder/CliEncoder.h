#pragma once
// One instance of the command-line encoder plug-in: the description read from
// the encoder's folder once, the two pages, and the settings text handed out
// last. The host holds it as an opaque pointer through the four exports.
#include <windows.h>

#include "DescriptionPage.h"
#include "GenericPage.h"
#include "Trace.h"
#include "WaveFormatHolder.h"
#include "XLists.h"
#include "XString.h"

class clEncoder {
 public:
  // pluginPath: the full path of the plug-in library this instance lives in.
  clEncoder(const TraceCtx* trace, const XString& pluginPath);
  ~clEncoder() = default;
  clEncoder(const clEncoder&) = delete;
  clEncoder& operator=(const clEncoder&) = delete;

  // The bodies of the page exports.
  HWND ShowConfigBit(HWND parent, int x, int y, const wchar_t* settingsText);
  const wchar_t* RemoveConfigBit(HWND parentOrPeek);

  // What the description gave.
  const XStringList& FormLines() const { return formLines; }
  const XString& Program() const { return program; }
  const XString& Extension() const { return extension; }

 private:
  XStringList formLines;
  XString program;
  TraceCtx trace;
  XString extension;
  // The audio format the encoder is handed; carried for the audio side of
  // the plug-in boundary, not read by the pages.
  WaveFormatHolder inputFormat, outputFormat;
  XString descriptionFolder;
  frmEncoderSettings genericPage;
  frmEncoderSettingsEncoderTXT descriptionPage;
  XString settings;

  void LoadDescription(const XString& pluginPath);
};
