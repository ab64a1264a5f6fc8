// The library entry and the four exports of the in-process server.
#include <windows.h>

#include "ClassFactory.h"
#include "CodecDiscovery.h"
#include "ContextMenu.h"
#include "InfoTip.h"
#include "Registration.h"
#include "ServerModule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetExtensionModule(module);
    // ffprobe is the one beside the server, not the file manager's folder.
    SetMediaProgramFolder(GetModuleFolder(module).GetText());
    DisableThreadLibraryCalls(module);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by FreeLibrary; at process exit the system takes everything.
    ReleaseTipCache();
    ReleaseMenuBitmaps();
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return ServerModuleIsIdle() ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return ClassFactory::Get(clsid, riid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return RegisterServer(GetModulePath(ExtensionModule()));
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return UnregisterServer(GetModulePath(ExtensionModule()));
}
