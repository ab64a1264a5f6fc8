// Test effect plug-in that rewrites a file's tags. Its settings choose what
// DSP_BeginConversion does:
//   -mode=replace   answers 1 with a new block: title=Replaced, count=<entries in>
//   -mode=zerosize  answers 1 with a data pointer but size 0
//   -mode=ignore    fills in a new block but answers 0
// FIXTURE_NO_AFTER leaves out DSP_AfterConversion.
#include <string>
#include <vector>

#include "fixture_log.h"

#ifndef FIXTURE_NAME
#define FIXTURE_NAME "dsp"
#endif

namespace {
// Has to match the host's DspConversionBlock: with 8-byte pointers, tagBlock is at 24, its size at
// 32, and the whole is 40 bytes.
struct Block {
  const wchar_t* text0;
  const wchar_t* text1;
  const wchar_t* text2;
  const unsigned char* tagBlock;
  unsigned int tagBlockSize;
  unsigned int zero;
};
struct Instance {
  std::vector<unsigned char> out;  // stays readable until DSP_Destroy
  std::wstring settings;
};

// Lowest byte first: 258 becomes 02 01 00 00.
void Put32(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}
// Two bytes per character, low byte first, closed by a two-byte zero.
void PutText(std::vector<unsigned char>& b, const std::wstring& s) {
  for (wchar_t c : s) { b.push_back((unsigned char)(c & 0xFF)); b.push_back((unsigned char)(c >> 8)); }
  b.push_back(0);
  b.push_back(0);
}
// The leading size counts itself and both terminators: title and Replaced give 4 + 12 + 18 = 34.
void PutEntry(std::vector<unsigned char>& b, const std::wstring& name, const std::wstring& value) {
  Put32(b, (unsigned)(4 + 2 * (name.size() + 1) + 2 * (value.size() + 1)));
  PutText(b, name);
  PutText(b, value);
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) FixtureLog(FIXTURE_NAME ":detach");
  return TRUE;
}

FIXTURE_EXPORT void* DSP_Create(const unsigned char* ctx) {
  FixtureLog(FIXTURE_NAME ":create");
  (void)ctx;
  return new Instance();
}

FIXTURE_EXPORT int DSP_Destroy(void* instance) {
  FixtureLog(FIXTURE_NAME ":destroy");
  // This also frees the block that DSP_BeginConversion handed out, so the host must be done
  // reading it.
  delete static_cast<Instance*>(instance);
  return 1;
}

FIXTURE_EXPORT HWND DSP_ShowConfigBit(void* instance, HWND, int x, int y, const wchar_t* settings) {
  char line[96];
  snprintf(line, sizeof line, FIXTURE_NAME ":show %d %d ", x, y);
  FixtureLogWide(line, settings);
  static_cast<Instance*>(instance)->settings = settings ? settings : L"";
  return nullptr;
}

FIXTURE_EXPORT const wchar_t* DSP_RemoveConfigBit(void* instance, HWND) {
  FixtureLog(FIXTURE_NAME ":remove");
  Instance* in = static_cast<Instance*>(instance);
  // The edit stays in the instance, so a second call would append it again. The returned text
  // belongs to the instance.
  in->settings += L" -edited";
  return in->settings.c_str();
}

FIXTURE_EXPORT int DSP_BeginConversion(void* instance, void* blockPtr, const wchar_t* settings) {
  Instance* in = static_cast<Instance*>(instance);
  Block* block = static_cast<Block*>(blockPtr);
  std::wstring s = settings ? settings : L"";
  FixtureLogWide(FIXTURE_NAME ":begin ", settings);
  unsigned count = 0;
  // A missing block, or one too short to hold the four-byte entry count, counts as 0 entries.
  if (block->tagBlock && block->tagBlockSize >= 4)
    count = block->tagBlock[0] | (block->tagBlock[1] << 8) | (block->tagBlock[2] << 16) |
            ((unsigned)block->tagBlock[3] << 24);
  // The buffer is reused, so a block from an earlier call is no longer valid. The new one starts
  // with its entry count, 2.
  in->out.clear();
  Put32(in->out, 2);
  PutEntry(in->out, L"title", L"Replaced");
  PutEntry(in->out, L"count", std::to_wstring(count));
  // The answer and the pointer both look like a replacement here; only the size tells the host
  // there is nothing to read.
  if (s.find(L"-mode=zerosize") != std::wstring::npos) {
    block->tagBlock = in->out.data();
    block->tagBlockSize = 0;
    return 1;
  }
  block->tagBlock = in->out.data();
  block->tagBlockSize = (unsigned)in->out.size();
  // The block has already been changed by now, so the host has to go by the answer and not by the
  // fields.
  if (s.find(L"-mode=ignore") != std::wstring::npos) return 0;
  return 1;
}

#ifndef FIXTURE_NO_AFTER
FIXTURE_EXPORT void DSP_AfterConversion() {}
#endif
