// The list file and the start of the main program.
#include "Launch.h"

#include "ModuleActivation.h"
#include "Paths.h"
#include "Process.h"
#include "ProductCaption.h"
#include "TempFile.h"
#include "XFile.h"

void FilesFromDrop(HDROP drop, XStringList& files) {
  files.Clear();
  if (!drop) return;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    XString path;
    path.SetCapacity((int)length + 1);
    ZeroMemory(path.text, (length + 1) * sizeof(wchar_t));
    const UINT got = DragQueryFileW(drop, i, path.text, length + 1);
    path.size = (int32_t)(got <= length ? got : length) + 1;
    path.text[path.size - 1] = 0;
    files.Add(path.GetText(), 0);
  }
}

XString ConverterCommandLine(const XString& serverFolder, const XString& listFile) {
  XString program(serverFolder);
  program += L"Halberon.exe";
  AddQuotes(program);
  program += L" -list_to_conv=\"";
  program += listFile;
  program += L"\"";
  return program;
}

namespace {

// Creates the list file and writes every path; false (and no file left)
// when it cannot be made or written.
bool WriteListFile(const XString& path, const XStringList& files) {
  XFile list;
  list.name = path;
  list.Open(GENERIC_WRITE, CREATE_ALWAYS, true, true, FILE_ATTRIBUTE_NORMAL);
  if (!list.IsOpen()) {
    DeleteFileRetry(path);
    return false;
  }
  // The box on a failed write would only repeat what the caller gives up on.
  list.showErrors = 0;
  for (int64_t i = 0; i < files.GetCount(); ++i) {
    if (!list.WriteWideLine(files.GetAt(i)->GetText())) {
      list.Close();
      DeleteFileRetry(path);
      return false;
    }
  }
  list.Close();
  return true;
}

}  // namespace

void LaunchConverter(const XStringList& files, const XString& serverFolder) {
  if (files.GetCount() == 0) return;
  XString listPath;
  {
    // Only the unique name is wanted; its empty file goes at once.
    XTempFile name;
    name.Create("TrS", nullptr);
    listPath = name.path;
  }
  if (listPath.IsEmpty() || !WriteListFile(listPath, files)) return;

  XString command = ConverterCommandLine(serverFolder, listPath);
  if (!RunCommandLine(command.GetText(), NORMAL_PRIORITY_CLASS)) {
    // Shown inside the file manager: with the extension's own manifest.
    ModuleActivation activation;
    MessageBoxW(nullptr, L"Error running Halberon", kProductCaption,
                MB_TOPMOST | MB_ICONERROR);
    DeleteFileRetry(listPath);
  }
}
