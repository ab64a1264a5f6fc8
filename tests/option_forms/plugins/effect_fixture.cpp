// Test effect plug-in with a settings page of its own: an edit box that
// shows the settings text it was given and hands back what it holds when
// the page is taken down. Every call is logged with the library's own file
// name (a test lays copies out under several names), so a test can read
// which effect was called, in what order and with what settings.
#include <windows.h>

#include <string>

#include "fixture_log.h"

namespace {

HINSTANCE g_module = nullptr;

// The id of the page's edit box; the tests look it up in the host's dialog.
constexpr int kPageEditId = 5001;

struct Instance {
  HWND page = nullptr;
  std::wstring settings;
};

std::string OwnName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_module, path, MAX_PATH);
  std::string name = path;
  name = name.substr(name.find_last_of('\\') + 1);
  return name.substr(0, name.find_last_of('.'));
}

void Log(const std::string& what, const wchar_t* text = nullptr) {
  const std::string prefix = OwnName() + ":" + what;
  if (text)
    FixtureLogWide((prefix + " ").c_str(), text);
  else
    FixtureLog(prefix.c_str());
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

FIXTURE_EXPORT void* DSP_Create(const unsigned char*) {
  Log("create");
  return new Instance();
}

FIXTURE_EXPORT int DSP_Destroy(void* instance) {
  Log("destroy");
  Instance* in = static_cast<Instance*>(instance);
  if (in->page && IsWindow(in->page)) DestroyWindow(in->page);
  delete in;
  return 1;
}

FIXTURE_EXPORT HWND DSP_ShowConfigBit(void* instance, HWND parent, int x, int y,
                                      const wchar_t* settings) {
  Instance* in = static_cast<Instance*>(instance);
  Log("show " + std::to_string(x) + " " + std::to_string(y), settings ? settings : L"");
  in->page = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", settings ? settings : L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, x, y, 300, 24,
                             parent, (HMENU)(INT_PTR)kPageEditId, g_module, nullptr);
  return in->page;
}

FIXTURE_EXPORT const wchar_t* DSP_RemoveConfigBit(void* instance, HWND) {
  Instance* in = static_cast<Instance*>(instance);
  if (in->page && IsWindow(in->page)) {
    const int n = GetWindowTextLengthW(in->page);
    std::wstring text((size_t)n + 1, L'\0');
    GetWindowTextW(in->page, &text[0], n + 1);
    text.resize((size_t)n);
    in->settings = text;
    DestroyWindow(in->page);
  }
  in->page = nullptr;
  Log("remove", in->settings.c_str());
  return in->settings.c_str();
}

FIXTURE_EXPORT int DSP_BeginConversion(void*, void*, const wchar_t*) { return 0; }

FIXTURE_EXPORT void DSP_AfterConversion() {}
