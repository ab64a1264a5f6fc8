// The temporary folder and temporary files that delete themselves.
#include "TempFile.h"

#include "Paths.h"
#include "RandomSource.h"
#include "XFile.h"
#include "XLists.h"

XString GetTempFolder() {
  XString folder(L"C:\\Temp");
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH, buffer);
  // A result of MAX_PATH or more is the size needed: the buffer was not filled.
  if (n != 0 && n < MAX_PATH) {
    buffer[n] = 0;
    folder = buffer;
  }
  AddBackslash(folder);
  return folder;
}

namespace {

TempNameSource gSystemNames;
TempNameSource* gNames = &gSystemNames;

// Attempts at a free name before giving up: a clash is rare, so this only
// bounds the loop when something is badly wrong.
const int kNameAttempts = 100;

enum class CreateResult { Created, Taken, Failed };

// The file exists afterwards only if this call made it.
CreateResult CreateNewFile(const XString& name) {
  XFile file;
  file.name = name;
  file.Open(GENERIC_WRITE, CREATE_NEW, false, true);
  if (file.handle != INVALID_HANDLE_VALUE) {
    file.Close();
    return CreateResult::Created;
  }
  return PathExists(name) ? CreateResult::Taken : CreateResult::Failed;
}

}  // namespace

bool TempNameSource::Reserve(const wchar_t* folder, const wchar_t* prefix, XString& name) {
  wchar_t buffer[MAX_PATH + 1];
  buffer[0] = 0;
  if (!GetTempFileNameW(folder, prefix, 0, buffer)) return false;
  buffer[MAX_PATH] = 0;
  name = buffer;
  return !name.IsEmpty();
}

uint32_t TempNameSource::Draw() { return gRandomSource.Next(9999); }

TempNameSource* SetTempNameSource(TempNameSource* source) {
  TempNameSource* previous = gNames;
  gNames = source ? source : &gSystemNames;
  return previous;
}

XTempFile::~XTempFile() { DeleteOwnFile(); }

void XTempFile::DeleteOwnFile() {
  if (ownsFile && !path.IsEmpty()) DeleteFileRetry(path);
  ownsFile = 0;
}

void XTempFile::Create(const char* prefix, const char* extension, const wchar_t* folderText) {
  DeleteOwnFile();
  XString pre = prefix ? XString::FromMultiByte(prefix, false) : XString(L"TMP");
  XString ext = extension ? XString::FromMultiByte(extension, false) : XString();
  XString folder = folderText ? XString(folderText) : GetTempFolder();
  AddBackslash(folder);

  // Names the system reserved on the way to a name with an extension; each is
  // held until the final file exists, so no other caller can be handed the
  // same stem meanwhile, and all are removed at the end.
  XStringList reserved;
  bool folderMade = false;

  for (int attempt = 0; attempt < kNameAttempts; attempt++) {
    XString stem;
    if (gNames->Reserve(folder.GetText(), pre.GetText(), stem)) {
      if (ext.IsEmpty()) {
        // The system created this file for us alone.
        path = stem;
        ownsFile = 1;
        break;
      }
      reserved.Add(stem.GetText());
      path = stem;
    } else {
      path.Format(L"%s%s%d.tmp", folder.GetText(), pre.GetText(), int(gNames->Draw()));
    }
    path += ext;
    CreateResult r = CreateNewFile(path);
    if (r == CreateResult::Failed && !folderMade) {
      folderMade = true;
      CreateFolderTree(folder);
      r = CreateNewFile(path);
    }
    if (r == CreateResult::Created) {
      ownsFile = 1;
      break;
    }
    if (r == CreateResult::Failed) break;
    // Taken by someone else: leave it alone and try another name.
  }
  for (int64_t i = 0; i < reserved.GetCount(); i++) DeleteFileRetry(*reserved.GetAt(i));
}
