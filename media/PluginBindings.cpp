// Plug-in bindings: loading, export lookup and instance lifetime.
#include "PluginBindings.h"

namespace {

const char* const kEncoderExports[] = {"ENC_Create", "ENC_Destroy", "ENC_ShowConfigBit",
                                       "ENC_RemoveConfigBit"};
const char* const kDspExports[] = {"DSP_Create",          "DSP_Destroy",
                                   "DSP_ShowConfigBit",   "DSP_RemoveConfigBit",
                                   "DSP_BeginConversion", "DSP_AfterConversion"};
const char* const kDecoderExports[] = {"Create", "Destroy",     "Get",         "Set",       "Open",
                                       "Close",  "DecodeBlock", "SetPosition", "DeleteATag"};

// Export addresses come as FARPROC; each entry has its own signature.
template <class Fn>
Fn As(FARPROC p) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
}

}  // namespace

const TraceCtx* ZeroTraceCtx() {
  static const TraceCtx zero = {0, 0, nullptr};
  return &zero;
}

bool PluginSearchRestricted() {
  // The restricted search flags came with the update that added
  // AddDllDirectory; without that export LoadLibraryExW refuses them.
  static int known = -1;
  if (known < 0) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    known = (kernel && GetProcAddress(kernel, "AddDllDirectory")) ? 1 : 0;
  }
  return known == 1;
}

HMODULE LoadPluginLibrary(const wchar_t* path) {
  if (!path || !*path) return nullptr;
  // The restricted search needs a full path; a relative one would otherwise
  // be looked for along the very search path this avoids.
  XString full;
  DWORD n = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (n == 0) return nullptr;
  full.SetCapacity((int)n + 1);
  DWORD got = GetFullPathNameW(path, n + 1, full.text, nullptr);
  if (got == 0 || got > n) return nullptr;
  full.size = (int32_t)got + 1;

  // A damaged or foreign library must fail quietly, not raise the system's
  // error box; the mode is this thread's own and is put back at once.
  DWORD oldMode = 0;
  BOOL quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE m = nullptr;
  bool tryAltered = true;
  if (PluginSearchRestricted()) {
    m = LoadLibraryExW(full.GetText(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    tryAltered = !m && GetLastError() == ERROR_INVALID_PARAMETER;
  }
  // Without the restricted search at least the DLL's own folder comes first.
  if (tryAltered) m = LoadLibraryExW(full.GetText(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  DWORD error = GetLastError();
  if (quiet) SetThreadErrorMode(oldMode, nullptr);
  SetLastError(error);
  return m;
}

// ---- XDLL ----

XDLL::~XDLL() { ReleaseModule(); }

void XDLL::ReleaseModule() {
  if (module) FreeLibrary(module);
  module = nullptr;
}

bool XDLL::LoadWithExports(const wchar_t* path, const char* const* names, FARPROC* entries,
                           int count) {
  // A bound module is never rebound: whoever rebinds releases first.
  if (module) return ok;
  ok = true;
  if (path) {
    module = LoadPluginLibrary(path);
    if (!module) ok = false;
  }
  // Every name is looked up, also after a failure, so a DLL missing one
  // export still has its other entries set.
  for (int i = 0; i < count; ++i) {
    entries[i] = module ? GetProcAddress(module, names[i]) : nullptr;
    if (!entries[i]) ok = false;
  }
  return ok;
}

// ---- clTrEncoder ----

clTrEncoder::clTrEncoder() {
  module = nullptr;
  Load(nullptr);
  instance = nullptr;
}

clTrEncoder::~clTrEncoder() { Release(); }

bool clTrEncoder::Load(const wchar_t* path) {
  if (module) return ok;
  FARPROC e[4];
  bool result = LoadWithExports(path, kEncoderExports, e, 4);
  ENC_Create = As<EncCreateFn>(e[0]);
  ENC_Destroy = As<EncDestroyFn>(e[1]);
  ENC_ShowConfigBit = As<EncShowConfigBitFn>(e[2]);
  ENC_RemoveConfigBit = As<EncRemoveConfigBitFn>(e[3]);
  return result;
}

void clTrEncoder::Release() {
  if (instance && ENC_Destroy) ENC_Destroy(instance);
  instance = nullptr;
  ReleaseModule();
  Load(nullptr);
}

XString clTrEncoder::RemoveConfigBit(HWND parentOrPeek) {
  // The plug-in's text lives only until the next call into the instance.
  XString settings;
  if (instance && ENC_RemoveConfigBit) settings = ENC_RemoveConfigBit(instance, parentOrPeek);
  return settings;
}

// ---- clTrDSP ----

clTrDSP::clTrDSP() {
  module = nullptr;
  Load(nullptr);
  instance = nullptr;
}

clTrDSP::~clTrDSP() { Release(); }

bool clTrDSP::Load(const wchar_t* path) {
  if (module) return ok;
  FARPROC e[6];
  bool result = LoadWithExports(path, kDspExports, e, 6);
  DSP_Create = As<DspCreateFn>(e[0]);
  DSP_Destroy = As<DspDestroyFn>(e[1]);
  DSP_ShowConfigBit = As<DspShowConfigBitFn>(e[2]);
  DSP_RemoveConfigBit = As<DspRemoveConfigBitFn>(e[3]);
  DSP_BeginConversion = As<DspBeginConversionFn>(e[4]);
  DSP_AfterConversion = As<DspAfterConversionFn>(e[5]);
  return result;
}

void clTrDSP::Release() {
  if (instance && DSP_Destroy) DSP_Destroy(instance);
  instance = nullptr;
  ReleaseModule();
  Load(nullptr);
}

XString clTrDSP::RemoveConfigBit(HWND parent) {
  XString settings;
  if (instance && DSP_RemoveConfigBit) settings = DSP_RemoveConfigBit(instance, parent);
  return settings;
}

// ---- clTrDecoder ----

clTrDecoder::clTrDecoder() {
  module = nullptr;
  Load(nullptr);
  instance = nullptr;
}

clTrDecoder::~clTrDecoder() { Unload(); }

bool clTrDecoder::Load(const wchar_t* path) {
  if (module) return ok;
  FARPROC e[9];
  bool result = LoadWithExports(path, kDecoderExports, e, 9);
  Create = As<DecCreateFn>(e[0]);
  Destroy = As<DecDestroyFn>(e[1]);
  Get = As<DecGetFn>(e[2]);
  Set = As<DecUnusedFn>(e[3]);
  Open = As<DecUnusedFn>(e[4]);
  Close = As<DecUnusedFn>(e[5]);
  DecodeBlock = As<DecUnusedFn>(e[6]);
  SetPosition = As<DecUnusedFn>(e[7]);
  DeleteATag = As<DecUnusedFn>(e[8]);
  return result;
}

void clTrDecoder::Unload() {
  if (instance && Destroy) Destroy(instance);
  instance = nullptr;
  ReleaseModule();
  Load(nullptr);
  boundExtension.Assign(nullptr);
  dllPath.Assign(nullptr);
}

bool clTrDecoder::Bind(const wchar_t* path, const wchar_t* extension) {
  Unload();
  bool result = Load(path);
  if (result) {
    boundExtension = extension;
    dllPath = path;
  }
  return result;
}

bool clTrDecoder::CreateInstance(const TraceCtx* ctx) {
  if (instance && Destroy) Destroy(instance);
  instance = nullptr;
  if (Create) instance = Create(ctx ? ctx : ZeroTraceCtx());
  return instance != nullptr;
}

const wchar_t* clTrDecoder::BoundExtension() {
  if (!module) boundExtension.Assign(nullptr);
  return boundExtension.GetText();
}
