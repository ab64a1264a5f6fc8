/*
 * Asks for source files in the open dialog and passes the answer to AddChosenFiles, which works on
 * plain lists and so runs without a dialog. A cancelled dialog returns before that call.
 */
#include "OpenFileDialog.h"

#include "CodecDiscovery.h"
#include "Dialogs.h"
#include "Paths.h"
#include "Registry.h"

void AddChosenFiles(XKeyedList<SourceFileRecord>& list, const XStringList& paths) {
  // Leaving here keeps paths[0] valid below, and an empty answer does not touch the remembered
  // folder.
  if (paths.GetCount() == 0) return;
  if (!GetRegistryRootPath().IsEmpty()) {
    XString folder;
    GetFolder(*paths[0], folder);
    RegWriteString(folder.GetText(), kLastAccessedFolderValue, nullptr, nullptr);
  }
  for (int64_t i = 0; i < paths.GetCount(); ++i) list.AddNew()->path = *paths[i];
}

bool SelectVideoFiles(XKeyedList<SourceFileRecord>& list) {
  XStringList filters;
  LoadDecoderList(true, nullptr, &filters);
  const XString initial = RegReadString(kLastAccessedFolderValue, nullptr, nullptr);
  XStringList chosen;
  if (!ShowOpenFileDialog(chosen, kSelectVideoFilesTitle, kSelectVideoFilesFlags, nullptr,
                          &filters, initial.IsEmpty() ? nullptr : initial.GetText(), nullptr))
    return false;
  AddChosenFiles(list, chosen);
  return true;
}
