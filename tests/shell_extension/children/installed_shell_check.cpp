// Asks an installed shell extension what the 64-bit file manager would ask
// it for one file, for a test that cannot load a 64-bit server itself:
//   installed_shell_check.exe <class id> <file> <report file>
// creates the object of that class through the registry, hands it the file
// as the file manager's data object, and writes as UTF-16 lines into the
// report "menu=<text>" for every item QueryContextMenu added and
// "tip=<text>" (CR and LF as "|") for GetInfoTip. Exit code 0 when the
// object was created; 1 to 4 name the step that failed.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

// The file manager's data object for one file (parse, bind, GetUIObjectOf).
IDataObject* DataObjectFor(const std::wstring& path) {
  PIDLIST_ABSOLUTE folderList = nullptr;
  if (FAILED(SHParseDisplayName(FolderOf(path).c_str(), nullptr, &folderList, 0, nullptr)))
    return nullptr;
  IShellFolder* folder = nullptr;
  HRESULT hr = SHBindToObject(nullptr, folderList, nullptr, IID_IShellFolder, (void**)&folder);
  CoTaskMemFree(folderList);
  if (FAILED(hr)) return nullptr;
  std::wstring name = path.substr(FolderOf(path).size());
  PIDLIST_RELATIVE child = nullptr;
  IDataObject* data = nullptr;
  if (SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, &name[0], nullptr, &child, nullptr))) {
    PCUITEMID_CHILD item = static_cast<PCUITEMID_CHILD>(child);
    folder->GetUIObjectOf(nullptr, 1, &item, IID_IDataObject, nullptr, (void**)&data);
    CoTaskMemFree(child);
  }
  folder->Release();
  return data;
}

std::wstring MenuTexts(IContextMenu* menu) {
  std::wstring out;
  HMENU popup = CreatePopupMenu();
  if (SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL)))
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      wchar_t text[256] = {};
      GetMenuStringW(popup, i, text, 256, MF_BYPOSITION);
      out += std::wstring(L"menu=") + text + L"\r\n";
    }
  DestroyMenu(popup);
  return out;
}

std::wstring TipText(IUnknown* object, const std::wstring& path) {
  IPersistFile* file = nullptr;
  IQueryInfo* info = nullptr;
  std::wstring out;
  if (SUCCEEDED(object->QueryInterface(IID_IPersistFile, (void**)&file)) &&
      SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
      SUCCEEDED(object->QueryInterface(IID_IQueryInfo, (void**)&info))) {
    wchar_t* tip = nullptr;
    if (SUCCEEDED(info->GetInfoTip(0, &tip)) && tip) {
      out = tip;
      CoTaskMemFree(tip);
    }
  }
  if (info) info->Release();
  if (file) file->Release();
  for (wchar_t& c : out)
    if (c == L'\r' || c == L'\n') c = L'|';
  return L"tip=" + out + L"\r\n";
}

int Check(const wchar_t* classText, const std::wstring& path, std::wstring& report) {
  CLSID clsid;
  if (FAILED(CLSIDFromString(classText, &clsid))) return 1;
  IShellExtInit* init = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, (void**)&init)))
    return 2;
  IDataObject* data = DataObjectFor(path);
  IContextMenu* menu = nullptr;
  int result = 3;
  if (data && SUCCEEDED(init->Initialize(nullptr, data, nullptr)) &&
      SUCCEEDED(init->QueryInterface(IID_IContextMenu, (void**)&menu))) {
    report += MenuTexts(menu);
    report += TipText(init, path);
    menu->Release();
    result = 0;
  }
  if (data) data->Release();
  init->Release();
  return result;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 4) return 4;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::wstring report;
  int result = Check(argv[1], argv[2], report);
  CoUninitialize();
  FILE* f = _wfopen(argv[3], L"wb");
  if (!f) return 4;
  fwrite(report.data(), sizeof(wchar_t), report.size(), f);
  fclose(f);
  return result;
}
