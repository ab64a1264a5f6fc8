#pragma once
// Codec discovery by convention in the program folder:
//   encoder\<name>.DLL            an encoder plug-in, beside
//   encoder\<name>\encoder.txt    its description file ("[codec]" header)
//   decoder\*.dll                 the decoder plug-ins
//   decoders.bin                  UTF-16LE pairs of lines: display name; ".a;.b"
// and the registry cache that remembers which decoder reads an extension.
#include <windows.h>

#include "PluginBindings.h"
#include "Trace.h"
#include "XLists.h"
#include "XString.h"

// The decoder cache: under HKEY_CURRENT_USER, as an absolute path; one REG_SZ
// value per extension (named with its dot) holding the decoder DLL's full path.
extern const wchar_t* const kDecoderCacheKey;

// Process-wide text given by the command-line option `additionalprofile`;
// empty without it. Set once, from the parsed command line, before any window
// or worker exists; CodecSettingsKey appends it.
const XString& SettingsKeySuffix();
void SetSettingsKeySuffix(const XString& suffix);

// The folder codecs, decoders.bin and ffprobe.exe are found in, with its
// trailing backslash: the running program's folder unless one was set.
XString MediaProgramFolder();
// Makes the media layer look in another folder (null or empty: the program's
// own again). A host that lives elsewhere than its plug-ins, and the tests,
// use it; only while no other thread examines or discovers codecs.
void SetMediaProgramFolder(const wchar_t* folder);

class clTrCodecHandler {
 public:
  // Binds `decoder` to a DLL that reads the file's extension and creates an
  // instance: the DLL already bound for that extension, else the cached one,
  // else the first of decoder\*.dll that lists it. A success is (re)written
  // to the cache.
  static bool FindDecoder(const wchar_t* filePath, clTrDecoder& decoder, const TraceCtx* ctx);
  // True when the DLL binds, creates an instance and lists the extension
  // (ASCII case-insensitive); the binding then keeps both, else it is emptied.
  static bool TryDecoder(const wchar_t* dllPath, const wchar_t* extension, clTrDecoder& decoder,
                         const TraceCtx* ctx);
  // Releases what `encoder` holds, binds encoder\<name>.DLL and creates its
  // instance; true when an instance results.
  static bool LoadEncoder(const wchar_t* encoderName, clTrEncoder& encoder, const TraceCtx* ctx);
};

// Reads decoders.bin into whichever lists are given (both are cleared first):
// every extension in file order, and the open-dialog filters ("description\r
// *.a;*.b"), sorted by name, with a leading "All Video Files" entry when asked.
void LoadDecoderList(bool withAllEntry, XStringList* extensions, XStringList* filters);

// The output extension from the encoder's description file (the line after
// the first line equal to "[codec]"), ".IGNORE" when the file or the header
// is missing; `program` receives the line after it when a header was found.
XString ReadEncoderInfo(const wchar_t* encoderName, XString* program);

// The marker extension of an encoder whose sources are never examined.
constexpr const wchar_t* kIgnoreExtension = L".IGNORE";

// kProductKey + "\WkvCodec\<codec>" (+ "\" + SettingsKeySuffix()).
XString CodecSettingsKey(const wchar_t* codecName);
// MediaProgramFolder() + "encoder\" + name + ".dll".
XString EncoderDllPath(const wchar_t* encoderName);
