// Test decoder plug-in. FIXTURE_DEC_SET picks the extensions it lists;
// FIXTURE_NO_DELETETAG leaves out one export, FIXTURE_CREATE_FAILS makes
// Create answer null.
#include "fixture_log.h"

#ifndef FIXTURE_NAME
#define FIXTURE_NAME "dec"
#endif

namespace {
#if FIXTURE_DEC_SET == 2
const wchar_t* const kExts[] = {L".trvc", L".TRVA", nullptr};
#else
// Get counts entries up to the null, so it has to stay last. Case and the lone dot are handed out
// as written.
const wchar_t* const kExts[] = {L".trva", L".TRVB", L".", L".trvd", nullptr};
#endif
// Only Create uses the counter, so a FIXTURE_CREATE_FAILS build leaves it unused.
[[maybe_unused]] int instances = 0;

// Has to match the host's DecoderInfo: with 8-byte pointers, 4 + 20 puts extension at 24, and the
// whole is 56 bytes.
struct Info {
  unsigned int index;
  unsigned char zero0[20];
  const wchar_t* extension;
  unsigned char zero1[24];
};
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) FixtureLog(FIXTURE_NAME ":detach");
  return TRUE;
}

FIXTURE_EXPORT void* Create(const unsigned char* ctx) {
  FixtureLog(FIXTURE_NAME ":create");
  (void)ctx;
#ifdef FIXTURE_CREATE_FAILS
  return nullptr;
#else
  return new int(++instances);
#endif
}

FIXTURE_EXPORT int Destroy(void* handle) {
  FixtureLog(FIXTURE_NAME ":destroy");
  delete static_cast<int*>(handle);
  return 1;
}

FIXTURE_EXPORT int Get(void* handle, const wchar_t* key, void* infoPtr) {
  Info* info = static_cast<Info*>(infoPtr);
  // Checks that the host cleared all but the index. A leftover only adds " dirty" to the log line;
  // the answer stays the same.
  bool clean = true;
  for (int i = 0; i < 20; ++i) if (info->zero0[i]) clean = false;
  for (int i = 0; i < 24; ++i) if (info->zero1[i]) clean = false;
  if (info->extension) clean = false;
  char line[96];
  snprintf(line, sizeof line, FIXTURE_NAME ":get %u%s", info->index, clean ? "" : " dirty");
  FixtureLog(line);
  if (!handle || !key || wcscmp(key, L"Decodes") != 0) return 0;
  unsigned n = 0;
  while (kExts[n]) ++n;
  // With two entries, indexes 0 and 1 are answered and 2 gives 0, so a caller can count up until
  // it gets 0.
  if (info->index >= n) return 0;
  info->extension = kExts[info->index];
  return 1;
}

FIXTURE_EXPORT int Set() { return 0; }
FIXTURE_EXPORT int Open() { return 0; }
FIXTURE_EXPORT int Close() { return 0; }
FIXTURE_EXPORT int DecodeBlock() { return 0; }
FIXTURE_EXPORT int SetPosition() { return 0; }
#ifndef FIXTURE_NO_DELETETAG
FIXTURE_EXPORT int DeleteATag() { return 0; }
#endif
