// Shell opening, file-type names and shell icons.
#include "ShellOpen.h"

#include "Paths.h"
#include "Registry.h"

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
