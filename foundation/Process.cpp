#include "Process.h"

#include <cwchar>

#include "Paths.h"
#include "RandomSource.h"
#include "Registry.h"
#include "XFile.h"
#include "XLists.h"
#include "XPipe.h"

// ---- Starting programs ----

bool RunCommandLine(const wchar_t* commandLine, uint32_t creationFlags) {
  // CreateProcessW may write into the command line, so it gets a copy.
  XString buffer(commandLine ? commandLine : L"");
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof pi);
  BOOL ok;
  {
    // This child inherits nothing, but every child start of the process goes
    // through the one lock, so none can slip between another's handle set-up
    // and its CreateProcess.
    ChildStartLock childStart;
    ok = CreateProcessW(nullptr, buffer.text, nullptr, nullptr, FALSE, creationFlags, nullptr,
                        nullptr, &si, &pi);
  }
  if (!ok) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool RunProgram(const wchar_t* programPath, const wchar_t* arguments) {
  XString line(L"\"");
  line += programPath ? programPath : L"";
  line += L"\" ";
  line += arguments ? arguments : L"";
  return RunCommandLine(line.GetText(), CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS);
}

// ---- The shell ----

namespace {

ShellServices gSystemShell;
ShellServices* gShell = &gSystemShell;

// Compares the start of text with an ASCII lower-case prefix, ignoring ASCII case.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* lowerPrefix) {
  for (; *lowerPrefix; text++, lowerPrefix++) {
    wchar_t c = *text;
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    if (c != *lowerPrefix) return false;
  }
  return true;
}

}  // namespace

INT_PTR ShellServices::Execute(const wchar_t* file, const wchar_t* folder, int show) {
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, file, nullptr, folder, show));
}

DWORD_PTR ShellServices::GetFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info,
                                     UINT flags) {
  return SHGetFileInfoW(path, attributes, info, sizeof *info, flags);
}

ShellServices* SetShellServices(ShellServices* services) {
  ShellServices* previous = gShell;
  gShell = services ? services : &gSystemShell;
  return previous;
}

bool IsOpenableAddress(const wchar_t* address) {
  if (!address) return false;
  size_t schemeLength;
  if (StartsWithNoCase(address, L"http://")) schemeLength = 7;
  else if (StartsWithNoCase(address, L"https://")) schemeLength = 8;
  else if (StartsWithNoCase(address, L"mailto:")) schemeLength = 7;
  else return false;
  if (!address[schemeLength]) return false;
  // A blank, a double quote or a control character would let the text run
  // past the one argument that the handler's command line gives it.
  for (const wchar_t* p = address; *p; p++) {
    if (*p <= L' ' || *p == L'"' || *p == 0x7F) return false;
  }
  return true;
}

bool OpenWithShell(const wchar_t* target, ShellSource source) {
  if (!target || !target[0]) return false;
  if (source == ShellSource::DataFile && !IsOpenableAddress(target)) return false;
  XString path(target);
  // An address has no folder part; only a path with a backslash gives one.
  XString folder;
  if (path.FindChar(L'\\') != 0) GetFolder(path, folder);
  INT_PTR rc = gShell->Execute(path.GetText(), folder.IsEmpty() ? nullptr : folder.GetText(),
                               SW_SHOWDEFAULT);
  return rc > 32;
}

// ---- File-type names ----

namespace {

// Last extension asked for and its answer; UI thread only.
XString gTypeNameExtension;
XString gTypeNameAnswer;

}  // namespace

XString GetFileTypeName(const wchar_t* pathText) {
  XString path(pathText);
  XString ext;
  GetExtension(path, ext);
  if (!gTypeNameExtension.IsEmpty() && ext.CompareNoCase(gTypeNameExtension.GetText()) == 0)
    return gTypeNameAnswer;
  XString answer;
  if (ext.GetLength() > 1) {
    XString className = RegReadString(nullptr, HKEY_CLASSES_ROOT, ext.GetText());
    if (!className.IsEmpty()) answer = RegReadString(nullptr, HKEY_CLASSES_ROOT, className.GetText());
  }
  if (answer.IsEmpty()) {
    if (ext.GetLength() > 1) {
      answer = ext.From(2).ToLower();
      answer += L" File";
    } else {
      answer = L"File";
    }
  }
  gTypeNameExtension = ext;
  gTypeNameAnswer = answer;
  return answer;
}

// ---- Shell icons ----

namespace {

UINT ShellIconFlags(uint32_t flags) {
  UINT f = 0;
  if (!(flags & kShellIconLarge)) f |= SHGFI_SMALLICON;
  if (flags & kShellIconOpen) f |= SHGFI_OPENICON;
  if (!(flags & kShellIconRealFile)) f |= SHGFI_USEFILEATTRIBUTES;
  return f;
}

// One cached lookup; UI thread only. The key text is made on first use.
XString* gIconKey = nullptr;
int32_t gIconFlags = -1;
int32_t gIconIndex = -1;

struct IconKeyCleanup {
  ~IconKeyCleanup() {
    delete gIconKey;
    gIconKey = nullptr;
  }
} gIconKeyCleanup;

}  // namespace

int32_t GetShellIconIndex(const wchar_t* pathText, int32_t flags) {
  XString path(pathText);
  XString ext;
  GetExtension(path, ext);
  XString key = ext.ToUpper();
  if (!gIconKey) gIconKey = new XString();
  if (key == *gIconKey && flags == gIconFlags) return gIconIndex;
  SHFILEINFOW info;
  ZeroMemory(&info, sizeof info);
  UINT f = SHGFI_SYSICONINDEX | ShellIconFlags(uint32_t(flags));
  if (!gShell->GetFileInfo(path.GetText(), 0, &info, f)) return -1;
  *gIconKey = key;
  gIconFlags = flags;
  gIconIndex = info.iIcon;
  return gIconIndex;
}

HICON GetShellIconHandle(const wchar_t* pathText, uint32_t flags) {
  SHFILEINFOW info;
  ZeroMemory(&info, sizeof info);
  UINT f = SHGFI_ICON | ShellIconFlags(flags);
  if (!gShell->GetFileInfo(pathText ? pathText : L"", 0, &info, f)) return nullptr;
  return info.hIcon;
}

// ---- Temporary files ----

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

void XTempFile::Create(const char* prefix, const char* extension) {
  DeleteOwnFile();
  XString pre = prefix ? XString::FromMultiByte(prefix, false) : XString(L"TMP");
  XString ext = extension ? XString::FromMultiByte(extension, false) : XString();
  XString folder = GetTempFolder();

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
