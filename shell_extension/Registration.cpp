// Registration of the class, its ProgIDs and its type library.
#include "Registration.h"

#include <oleauto.h>
#include <olectl.h>

#include "Registry.h"
#include "SarnetIds.h"

namespace {

// Writes and removes the registry entries through which COM finds the server. Registering goes
// through the ProgIDs, the class key and the type library, and stops at the first step that fails,
// leaving earlier entries in place. Unregistering attempts all three removals, and only the type
// library's result decides what it returns.
XString ClassKey() {
  XString key(L"CLSID\\");
  key += kClsidText;
  return key;
}

XString SubKey(const XString& key, const wchar_t* name) {
  XString path(key);
  path += L"\\";
  path += name;
  return path;
}

// The null name addresses the key's default value, where COM expects the class id, ProgID and
// server path.
bool WriteDefault(const XString& key, const wchar_t* value) {
  return RegWriteString(value, nullptr, HKEY_CLASSES_ROOT, key.GetText());
}

bool WriteProgIds() {
  const XString progId(kProgId), independent(kVersionIndependentProgId);
  return WriteDefault(progId, kClassDescription) &&
         WriteDefault(SubKey(progId, L"CLSID"), kClsidText) &&
         WriteDefault(independent, kClassDescription) &&
         WriteDefault(SubKey(independent, L"CLSID"), kClsidText) &&
         WriteDefault(SubKey(independent, L"CurVer"), kProgId);
}

bool WriteClassKey(const XString& serverPath) {
  const XString key = ClassKey(), server = SubKey(key, L"InprocServer32");
  return WriteDefault(key, kClassDescription) &&
         WriteDefault(SubKey(key, L"ProgID"), kProgId) &&
         WriteDefault(SubKey(key, L"VersionIndependentProgID"), kVersionIndependentProgId) &&
         WriteDefault(SubKey(key, L"Programmable"), L"") &&
         WriteDefault(server, serverPath.GetText()) &&
         RegWriteString(kThreadingModel, L"ThreadingModel", HKEY_CLASSES_ROOT,
                        server.GetText()) &&
         WriteDefault(SubKey(key, L"TypeLib"), kTypeLibIdText);
}

HRESULT RegisterTypeLibrary(const XString& serverPath) {
  ITypeLib* library = nullptr;
  // REGKIND_NONE loads the library without registering it, which leaves that to the explicit call
  // below.
  HRESULT hr = LoadTypeLibEx(serverPath.GetText(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, const_cast<wchar_t*>(serverPath.GetText()), nullptr);
  library->Release();
  return hr;
}

// Deletes a key that has no subkeys left; its values go with it. A key
// that still has subkeys (someone else's) stays.
void DeleteKeyIfLeafless(const XString& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.GetText(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD subKeys = 0;
  const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr,
                                      nullptr) == ERROR_SUCCESS &&
                     subKeys == 0;
  // Closed before the deletion, because Windows keeps a deleted key until its last handle is
  // closed.
  RegCloseKey(key);
  if (empty) RegDeleteKeyW(HKEY_CLASSES_ROOT, path.GetText());
}

void DeleteProgIds() {
  const XString progId(kProgId), independent(kVersionIndependentProgId);
  // Subkeys go before their parent, which is kept while it has any. Once "CLSID" is gone the
  // ProgID key counts 0 subkeys and is deleted; a foreign subkey would make it 1 and keep it.
  DeleteKeyIfLeafless(SubKey(progId, L"CLSID"));
  DeleteKeyIfLeafless(progId);
  DeleteKeyIfLeafless(SubKey(independent, L"CLSID"));
  DeleteKeyIfLeafless(SubKey(independent, L"CurVer"));
  DeleteKeyIfLeafless(independent);
}

}  // namespace

HRESULT RegisterServer(const XString& serverPath) {
  if (serverPath.IsEmpty()) return E_UNEXPECTED;
  // The && chains end at the first failed write, so the class key is not touched when a ProgID
  // could not be written.
  if (!WriteProgIds() || !WriteClassKey(serverPath)) return SELFREG_E_CLASS;
  HRESULT hr = RegisterTypeLibrary(serverPath);
  return FAILED(hr) ? SELFREG_E_TYPELIB : S_OK;
}

HRESULT UnregisterServer(const XString&) {
  DeleteProgIds();
  DeleteKeyTree(HKEY_CLASSES_ROOT, L"CLSID", kClsidText);
  // Identifier and version must equal those inside the embedded library, since registration took
  // them from there and not from these constants.
  HRESULT hr = UnRegisterTypeLib(kTrvShellTypeLibId, kTypeLibMajor, kTypeLibMinor,
                                 LOCALE_NEUTRAL, SYS_WIN64);
  // A type library that is not registered leaves nothing to remove.
  return SUCCEEDED(hr) || hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_CANTLOADLIBRARY
             ? S_OK
             : SELFREG_E_TYPELIB;
}
