/*
 * Supplies what the sub-encoder dialog opens with: the plug-in paths found on disk, the index to
 * select among their names, and the text for its output list. The functions share no state, and
 * the dialog's initialisation uses their results in that order.
 */
#include "EncoderFolder.h"

#include "OptionString.h"
#include "Paths.h"
#include "SubEncoderSettings.h"

void ListOfferedEncoders(const XString& programFolder, XStringList& paths) {
  paths.Clear();
  XFolderScan scan(programFolder, L"encoder\\*.dll");
  while (scan.Next()) {
    if (scan.IsFolder() || scan.findData.cFileName[0] == L'[') continue;
    paths.Add(scan.found.GetText());
  }
  paths.Sort(true);
}

int DefaultEncoderIndex(const XStringList& names, const XString& encoderName) {
  if (names.count == 0) return -1;
  for (int64_t i = 0; i < names.count; ++i)
    if (*names[i] == encoderName) return (int)i;
  for (int64_t i = 0; i < names.count; ++i)
    if (*names[i] == L"Wave") return (int)i;
  return 0;
}

XString OutputValueFromOptions(const XString& outputOptions) {
  XString root, naming;
  ReadOutputOptions(outputOptions.GetText(), root, naming);
  if (root.IsEmpty()) root = L"[origdrive]";
  if (naming.IsEmpty()) naming = L"[origpath]\\[origfilename]";
  XString value = root;
  // A root of "D:\Out" without a naming gives "D:\Out\{_._}[origpath]\[origfilename]".
  if (root.CompareNoCase(L"[origdrive]") != 0) AddBackslash(value);
  value += L"{_._}";
  value += naming;
  return value;
}
