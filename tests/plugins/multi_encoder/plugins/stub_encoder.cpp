// Test encoder plug-in that logs every call of its host: its page is a child
// window with one edit field holding the settings text, so a test can change
// the page as a user types into it. FIXTURE_CREATE_FAILS makes ENC_Create
// answer null.
#include <windows.h>

#include <string>

#include "fixture_log.h"

namespace {

HMODULE self = nullptr;

// Each line begins with the name the library was laid out under, so that
// copies of it in one encoder folder tell their calls apart.
std::string Prefix(const char* call) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L'\\') + 1);
  name = name.substr(0, name.find_last_of(L'.'));
  char narrow[MAX_PATH] = {};
  WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr);
  return std::string(narrow) + ":" + call;
}

struct Instance {
  HWND page = nullptr;
  std::wstring answer;  // text handed out; valid until the next call
};

std::wstring PageText(HWND page) {
  HWND edit = page ? GetWindow(page, GW_CHILD) : nullptr;
  wchar_t buffer[2048] = {};
  if (edit) GetWindowTextW(edit, buffer, 2048);
  return buffer;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
  self = module;
  return TRUE;
}

FIXTURE_EXPORT void* ENC_Create(const unsigned char*) {
  FixtureLog(Prefix("create").c_str());
#ifdef FIXTURE_CREATE_FAILS
  return nullptr;
#else
  return new Instance();
#endif
}

FIXTURE_EXPORT int ENC_Destroy(void* instance) {
  FixtureLog(Prefix("destroy").c_str());
  Instance* in = static_cast<Instance*>(instance);
  if (in && in->page) DestroyWindow(in->page);
  delete in;
  return 1;
}

FIXTURE_EXPORT HWND ENC_ShowConfigBit(void* instance, HWND parent, int x, int y,
                                      const wchar_t* settings) {
  FixtureLogWide(Prefix("show ").c_str(), settings);
  Instance* in = static_cast<Instance*>(instance);
  if (in->page) DestroyWindow(in->page);
  in->page = CreateWindowExW(0, L"STATIC", L"stub page", WS_CHILD | WS_VISIBLE, x, y, 300, 60,
                             parent, nullptr, nullptr, nullptr);
  CreateWindowExW(0, L"EDIT", settings ? settings : L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0,
                  280, 22, in->page, (HMENU)(INT_PTR)1001, nullptr, nullptr);
  return in->page;
}

FIXTURE_EXPORT const wchar_t* ENC_RemoveConfigBit(void* instance, HWND parent) {
  Instance* in = static_cast<Instance*>(instance);
  const bool peek = parent == (HWND)(intptr_t)-123;
  in->answer = PageText(in->page);
  FixtureLogWide(Prefix(peek ? "peek " : "remove ").c_str(), in->answer.c_str());
  if (!peek && in->page) {
    DestroyWindow(in->page);
    in->page = nullptr;
  }
  return in->answer.c_str();
}
