/*
 * Reads an encoder's description once, at construction, and from then on serves the host's
 * requests to show a settings page and to collect its text. Whether the description holds form
 * lines decides between the page built from them and the generic one. Showing and collecting make
 * that choice by the same test, so the form lines must not change in between.
 */
#include "CliEncoder.h"

#include "Paths.h"
#include "PeekRequest.h"
#include "XFile.h"

clEncoder::clEncoder(const TraceCtx* ctx, const XString& pluginPath) : trace() {
  if (ctx) trace = *ctx;
  LoadDescription(pluginPath);
}

// The description is "<plug-in path without extension>\encoder.txt": a copy
// of the library installed as X.dll reads the folder X beside it.
void clEncoder::LoadDescription(const XString& pluginPath) {
  RemoveExtension(pluginPath, descriptionFolder);
  AddBackslash(descriptionFolder);
  XFile file;
  file.name = descriptionFolder;
  file.name += L"encoder.txt";
  file.Open(GENERIC_READ, OPEN_EXISTING, true, true);
  if (!file.IsOpen()) return;
  XString line;
  if (!file.ReadLine(line, false)) return;
  // Without this heading the first line is itself the extension and the rest is ignored, so the
  // generic page is used.
  if (line.CompareNoCase(L"[codec]") != 0) {
    extension = line;
    return;
  }
  if (file.ReadLine(line, false)) extension = line;
  if (file.ReadLine(line, false)) program = line;
  while (file.ReadLine(line, false)) formLines.Add(line.GetText());
}

HWND clEncoder::ShowConfigBit(HWND parent, int x, int y, const wchar_t* settingsText) {
  TraceLine(L"->->", &trace, "clEncoder::ShowConfigBit", true);
  HWND shown = nullptr;
  if (formLines.count > 0) {
    descriptionPage.SetDescriptionFolder(descriptionFolder);
    descriptionPage.Show(parent, x, y, settingsText, formLines);
    shown = descriptionPage.hwnd;
  } else {
    genericPage.Show(parent, x, y, settingsText);
    shown = genericPage.hwnd;
  }
  TraceLine(L"<-<-", &trace, "clEncoder::ShowConfigBit", true);
  return shown;
}

// Peek requests are kept out of the trace. The returned pointer belongs to this instance's
// settings text, so it holds only until the next call rewrites that text or the instance is
// destroyed.
const wchar_t* clEncoder::RemoveConfigBit(HWND parentOrPeek) {
  const bool peek = IsPeekRequest(parentOrPeek);
  if (!peek) TraceLine(L"->->", &trace, "clEncoder::RemoveConfigBit", true);
  if (formLines.count > 0)
    descriptionPage.WriteSettings(settings, parentOrPeek);
  else
    genericPage.WriteSettings(settings, parentOrPeek);
  if (!peek) TraceLine(L"<-<-", &trace, "clEncoder::RemoveConfigBit", true);
  return settings.GetText();
}
