// Test encoder plug-in. Built several times: FIXTURE_NO_REMOVE leaves out
// ENC_RemoveConfigBit, FIXTURE_CREATE_FAILS makes ENC_Create answer null,
// FIXTURE_WITH_DEP imports a function from a second library (trvdep.dll).
#include <string>

#include "fixture_log.h"

#ifndef FIXTURE_NAME
#define FIXTURE_NAME "enc"
#endif

#ifdef FIXTURE_WITH_DEP
extern "C" __declspec(dllimport) int TrvDepValue();
#endif

namespace {
struct Instance {
  std::wstring settings;
  std::wstring answer;   // text handed out; valid until the next call
  unsigned char ctx[24];
};
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) FixtureLog(FIXTURE_NAME ":detach");
  return TRUE;
}

FIXTURE_EXPORT void* ENC_Create(const unsigned char* ctx) {
  // The log tells apart a null context, one of 24 zero bytes and one with other content, so a test
  // can see what the host passed.
  bool zero = true;
  for (int i = 0; i < 24; ++i) if (ctx && ctx[i]) zero = false;
  FixtureLog(ctx ? (zero ? FIXTURE_NAME ":create zero-ctx" : FIXTURE_NAME ":create ctx")
                 : FIXTURE_NAME ":create null-ctx");
#ifdef FIXTURE_CREATE_FAILS
  return nullptr;
#else
  Instance* in = new Instance();
  // Without a context the copy stays all zero, because new Instance() clears the members first.
  if (ctx) memcpy(in->ctx, ctx, 24);
#ifdef FIXTURE_WITH_DEP
  // The import makes the loader need trvdep.dll as soon as this library loads; the call shows that
  // it really works.
  if (TrvDepValue() != 42) { delete in; return nullptr; }
#endif
  return in;
#endif
}

FIXTURE_EXPORT int ENC_Destroy(void* instance) {
  // A null is logged under its own name, so a needless destroy call shows up in a test.
  FixtureLog(instance ? FIXTURE_NAME ":destroy" : FIXTURE_NAME ":destroy null");
  delete static_cast<Instance*>(instance);
  return 1;
}

FIXTURE_EXPORT HWND ENC_ShowConfigBit(void* instance, HWND parent, int x, int y, const wchar_t* settings) {
  char line[128];
  snprintf(line, sizeof line, FIXTURE_NAME ":show %d %d ", x, y);
  FixtureLogWide(line, settings);
  static_cast<Instance*>(instance)->settings = settings ? settings : L"";
  (void)parent;
  return nullptr;
}

#ifndef FIXTURE_NO_REMOVE
FIXTURE_EXPORT const wchar_t* ENC_RemoveConfigBit(void* instance, HWND parent) {
  Instance* in = static_cast<Instance*>(instance);
  // This value is no window but a mark: ENC_PEEK_SETTINGS in the tests arrives here as a peek.
  bool peek = parent == (HWND)(intptr_t)-123;
  FixtureLog(peek ? FIXTURE_NAME ":remove peek" : FIXTURE_NAME ":remove close");
  // Lets a test see how the host handles a null text.
  if (in->settings == L"-null") return nullptr;
  // Built from the untouched settings, so a close after a peek ends in " -closed" alone.
  in->answer = in->settings + (peek ? L" -peeked" : L" -closed");
  return in->answer.c_str();
}
#endif
