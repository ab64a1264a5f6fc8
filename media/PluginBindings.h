#pragma once
// Host side of the plug-in boundary: one small binding class per plug-in kind
// (encoder, decoder, effect) that loads a DLL by path, looks its exports up by
// name, holds the one instance the plug-in creates and releases both again.
// A DLL counts as bound only when every export of its kind is present.
//
// All bindings are made, used and released on the UI thread; a plug-in
// instance is only ever called from the thread that created it.
#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "Trace.h"
#include "XString.h"

// ---- Records that cross the DLL boundary (64-bit layout) ----

// Third argument of a decoder's Get for the key "Decodes". The host zeroes it
// whole before every call and sets index; it reads nothing but extension.
struct DecoderInfo {
  uint32_t index;              // in: number of the extension asked for, from 0
  uint8_t reserved0[20];       // in: zero
  const wchar_t* extension;    // out: ".mkv" and the like, owned by the decoder
  uint8_t reserved1[24];       // in: zero
};
static_assert(sizeof(DecoderInfo) == 56, "DecoderInfo crosses the plug-in boundary");
static_assert(offsetof(DecoderInfo, extension) == 24, "DecoderInfo::extension at 24");

// Second argument of DSP_BeginConversion, in and out.
struct DspConversionBlock {
  const wchar_t* text0;      // the host always passes an empty text
  const wchar_t* text1;      // the same empty text
  const wchar_t* text2;      // the same empty text
  const uint8_t* tagBlock;   // in: the file's TagBlock; out: a replacement or unchanged
  uint32_t tagBlockSize;     // byte size of tagBlock
  uint32_t reserved;         // zero
};
static_assert(sizeof(DspConversionBlock) == 40, "DspConversionBlock crosses the plug-in boundary");
static_assert(offsetof(DspConversionBlock, tagBlock) == 24, "DspConversionBlock::tagBlock at 24");
static_assert(offsetof(DspConversionBlock, tagBlockSize) == 32, "DspConversionBlock::tagBlockSize at 32");
static_assert(sizeof(TraceCtx) == 24, "TraceCtx crosses the plug-in boundary");

// The parent argument of ENC_RemoveConfigBit that asks for the settings
// without closing the page.
#define ENC_PEEK_SETTINGS ((HWND)(intptr_t)-123)

// ---- Export signatures ----
typedef void* (*EncCreateFn)(const TraceCtx* ctx);
typedef int (*EncDestroyFn)(void* instance);
typedef HWND (*EncShowConfigBitFn)(void* instance, HWND parent, int x, int y, const wchar_t* settings);
typedef const wchar_t* (*EncRemoveConfigBitFn)(void* instance, HWND parentOrPeek);

typedef void* (*DspCreateFn)(const TraceCtx* ctx);
typedef int (*DspDestroyFn)(void* instance);
typedef HWND (*DspShowConfigBitFn)(void* instance, HWND parent, int x, int y, const wchar_t* settings);
typedef const wchar_t* (*DspRemoveConfigBitFn)(void* instance, HWND parent);
typedef int (*DspBeginConversionFn)(void* instance, DspConversionBlock* block, const wchar_t* settings);
typedef void (*DspAfterConversionFn)();  // bound, never called

typedef void* (*DecCreateFn)(const TraceCtx* ctx);
typedef int (*DecDestroyFn)(void* handle);
typedef int (*DecGetFn)(void* handle, const wchar_t* key, void* info);
typedef void (*DecUnusedFn)();  // Set, Open, Close, DecodeBlock, SetPosition, DeleteATag

// Loads a plug-in DLL whose dependencies are searched only in the DLL's own
// folder and the system's safe folders (the program's folder and System32),
// never in the current folder or along PATH, where a stranger could put a
// library of the same name. A relative path is made absolute first. Where the
// system does not know the restricted search (an old Windows 7 without its
// update), the DLL's folder is still searched first. A damaged library fails
// without the system's error box. Null on failure.
HMODULE LoadPluginLibrary(const wchar_t* path);
// 24 zero bytes: what a host passes to a create export when it has no trace.
// Plug-ins copy the record, so a null pointer is never handed to them.
const TraceCtx* ZeroTraceCtx();

// True when LoadPluginLibrary can use the restricted search on this system.
bool PluginSearchRestricted();

// ---- Bindings ----

class XDLL {
 public:
  HMODULE module;  // the bound DLL; null when none
  bool ok;         // result of the last Load

  XDLL() : module(nullptr), ok(false) {}
  virtual ~XDLL();
  // Binds the DLL at path and looks every export of the kind up. With a
  // module already bound nothing is rebound and the old result is returned.
  // A null path (on an empty binding) nulls every entry and returns false.
  virtual bool Load(const wchar_t* path) = 0;

 protected:
  // The common steps of Load: bind the module (unless one is bound), then
  // look up count names into entries (null without a module).
  bool LoadWithExports(const wchar_t* path, const char* const* names, FARPROC* entries, int count);
  // FreeLibrary when bound; module := null.
  void ReleaseModule();

  XDLL(const XDLL&) = delete;
  XDLL& operator=(const XDLL&) = delete;
};

class clTrEncoder : public XDLL {
 public:
  void* instance;  // from ENC_Create; null when none
  EncCreateFn ENC_Create;
  EncDestroyFn ENC_Destroy;
  EncShowConfigBitFn ENC_ShowConfigBit;
  EncRemoveConfigBitFn ENC_RemoveConfigBit;

  clTrEncoder();
  ~clTrEncoder() override;
  bool Load(const wchar_t* path) override;

  // Destroys the instance (when there is one), frees the DLL and nulls the
  // entries: the binding is empty again.
  void Release();
  // ENC_RemoveConfigBit with a copy of its answer (null reads as empty).
  XString RemoveConfigBit(HWND parentOrPeek);
};

class clTrDSP : public XDLL {
 public:
  void* instance;  // from DSP_Create; null when none
  DspCreateFn DSP_Create;
  DspDestroyFn DSP_Destroy;
  DspShowConfigBitFn DSP_ShowConfigBit;
  DspRemoveConfigBitFn DSP_RemoveConfigBit;
  DspBeginConversionFn DSP_BeginConversion;
  DspAfterConversionFn DSP_AfterConversion;

  clTrDSP();
  ~clTrDSP() override;
  bool Load(const wchar_t* path) override;

  // Destroys the instance (when there is one), frees the DLL and nulls the entries.
  void Release();
  // DSP_RemoveConfigBit with a copy of its answer (null reads as empty).
  XString RemoveConfigBit(HWND parent);
};

class clTrDecoder : public XDLL {
 public:
  XString boundExtension;  // extension (with its dot) the DLL was bound for
  XString dllPath;         // the path that was bound
  void* instance;          // from Create; null when none
  DecCreateFn Create;
  DecDestroyFn Destroy;
  DecGetFn Get;
  DecUnusedFn Set;
  DecUnusedFn Open;
  DecUnusedFn Close;
  DecUnusedFn DecodeBlock;
  DecUnusedFn SetPosition;
  DecUnusedFn DeleteATag;

  clTrDecoder();
  ~clTrDecoder() override;
  bool Load(const wchar_t* path) override;

  // Destroys the instance, frees the DLL, nulls the entries, empties both texts.
  void Unload();
  // Unload, then Load(path); on success remembers extension and path.
  bool Bind(const wchar_t* path, const wchar_t* extension);
  // Replaces the instance by a new one from Create; true when there is one.
  bool CreateInstance(const TraceCtx* ctx);
  // The extension bound for; "" whenever no DLL is bound.
  const wchar_t* BoundExtension();
};
