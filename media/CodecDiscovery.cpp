// Codec discovery: decoder search and cache, decoders.bin, the encoder
// description header and the codec settings key.
#include "CodecDiscovery.h"

#include "OptionString.h"
#include "Paths.h"
#include "Registry.h"
#include "XFile.h"

namespace {

// Finds decoder and encoder plug-ins under one media folder and reads the text files that describe
// them. A decoder lookup tries the binding it was given, then the registry cache, then each DLL in
// the decoder folder, and TryDecoder decides whether a DLL really handles the extension. Encoders
// are located by name alone, with no search. The folder override and the settings suffix are plain
// globals without a lock, so they must be set before other threads use these functions.
XString ProductSubkey(const wchar_t* name) {
  XString key;
  key.Format(L"%s\\%s", kProductKey, name);
  return key;
}

// Must stay defined above kDecoderCacheKey, which points into this string's buffer: objects in one
// source file are initialised in the order of their definition. It is const, so the pointer is not
// left behind by a later change.
const XString decoderCacheKey = ProductSubkey(L"DecoderCache64");

XString settingsKeySuffix;

}  // namespace

const wchar_t* const kDecoderCacheKey = decoderCacheKey.text;

const XString& SettingsKeySuffix() { return settingsKeySuffix; }
void SetSettingsKeySuffix(const XString& suffix) { settingsKeySuffix = suffix; }

namespace {

XString mediaFolderOverride;

const char* const kLoadEncoderName = "clTrCodecHandler::LoadEncoder";

}  // namespace

XString MediaProgramFolder() {
  if (!mediaFolderOverride.IsEmpty()) return mediaFolderOverride;
  XString folder;
  GetProgramFolder(folder);
  return folder;
}

void SetMediaProgramFolder(const wchar_t* folder) {
  mediaFolderOverride = folder;
  // An empty override gets no backslash, because MediaProgramFolder takes emptiness to mean the
  // program's own folder.
  if (!mediaFolderOverride.IsEmpty()) AddBackslash(mediaFolderOverride);
}

// ---- Decoders ----

bool clTrCodecHandler::TryDecoder(const wchar_t* dllPath, const wchar_t* extension,
                                  clTrDecoder& decoder, const TraceCtx* ctx) {
  if (!decoder.Bind(dllPath, extension)) {
    decoder.Unload();
    return false;
  }
  if (!decoder.CreateInstance(ctx)) {
    decoder.Unload();
    return false;
  }
  // Binding and creating an instance is not enough: the plug-in is asked for its extensions one
  // index at a time until one matches. The list ends when Get returns 0 or leaves the extension
  // null, and zeroing info each round keeps an earlier answer from being mistaken for a new one.
  XString wanted(extension);
  for (uint32_t i = 0;; ++i) {
    DecoderInfo info;
    ZeroMemory(&info, sizeof info);
    info.index = i;
    if (decoder.Get(decoder.instance, L"Decodes", &info) == 0 || !info.extension) break;
    if (wanted.CompareNoCase(info.extension) == 0) return true;
  }
  // The instance goes before the DLL, since Destroy is code inside that DLL and cannot be called
  // after Unload.
  if (decoder.instance && decoder.Destroy) decoder.Destroy(decoder.instance);
  decoder.instance = nullptr;
  decoder.Unload();
  return false;
}

bool clTrCodecHandler::FindDecoder(const wchar_t* filePath, clTrDecoder& decoder,
                                   const TraceCtx* ctx) {
  // Only the old instance is dropped here. The binding stays, so a second file with the same
  // extension needs just a new instance; the result of that creation is final, with no cache
  // lookup or folder scan after it.
  if (decoder.instance && decoder.Destroy) decoder.Destroy(decoder.instance);
  decoder.instance = nullptr;

  XString ext;
  GetExtension(XString(filePath), ext);
  if (!ext.IsEmpty() && ext.CompareNoCase(decoder.BoundExtension()) == 0)
    return decoder.CreateInstance(ctx);

  bool found = false;
  XString path = RegReadString(ext.GetText(), HKEY_CURRENT_USER, kDecoderCacheKey);
  // A cached path is tested like any other candidate, so an entry whose DLL has gone or no longer
  // lists the extension falls through to the folder scan.
  if (!path.IsEmpty() && TryDecoder(path.GetText(), ext.GetText(), decoder, ctx)) found = true;

  if (!found) {
    XFolderScan scan(MediaProgramFolder(), L"decoder\\*.dll");
    while (scan.Next()) {
      if (scan.IsFolder()) continue;
      if (TryDecoder(scan.found.GetText(), ext.GetText(), decoder, ctx)) {
        found = true;
        // Replaces the cached path, so the write below stores the DLL that was actually bound.
        path = scan.found;
        break;
      }
    }
  }

  // Written after every success, also when the answer came from the cache.
  if (found)
    RegWriteValue(path.GetText(), (uint32_t)(path.GetLength() + 1) * 2, REG_SZ, ext.GetText(),
                  HKEY_CURRENT_USER, kDecoderCacheKey);
  return found;
}

// ---- Encoders ----

bool clTrCodecHandler::LoadEncoder(const wchar_t* encoderName, clTrEncoder& encoder,
                                   const TraceCtx* ctx) {
  TraceLine(L"->->", ctx, kLoadEncoderName, true);
  XString path = MediaProgramFolder();
  path += L"encoder\\";
  path += encoderName;
  path += L".DLL";
  TraceLine(L"Loading Encoder '", ctx, kLoadEncoderName, false);
  TraceLine(path.GetText(), ctx, kLoadEncoderName, false);
  TraceLine(L"'", ctx, kLoadEncoderName, true);

  encoder.Release();
  bool result = false;
  if (encoder.Load(path.GetText())) {
    if (encoder.instance && encoder.ENC_Destroy) encoder.ENC_Destroy(encoder.instance);
    encoder.instance = nullptr;
    // ENC_Create is handed a zero context in place of a null one. Without that export the instance
    // stays null and the load counts as failed.
    if (encoder.ENC_Create) encoder.instance = encoder.ENC_Create(ctx ? ctx : ZeroTraceCtx());
    result = encoder.instance != nullptr;
  }
  TraceLine(L"<-<-", ctx, kLoadEncoderName, true);
  return result;
}

XString EncoderDllPath(const wchar_t* encoderName) {
  XString path = MediaProgramFolder();
  path += L"encoder\\";
  path += encoderName;
  path += L".dll";
  return path;
}

XString ReadEncoderInfo(const wchar_t* encoderName, XString* program) {
  // Only local objects: the ffmpeg runners call this on their own threads.
  XString result(kIgnoreExtension);
  XFile file;
  file.name = MediaProgramFolder();
  file.name += L"encoder\\";
  file.name += encoderName;
  file.name += L"\\encoder.txt";
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (!file.IsOpen()) return result;
  XString line;
  for (;;) {
    if (!file.ReadLine(line, false)) return result;
    if (line == L"[codec]") break;
  }
  // Once the header is found, a missing line reads as empty, so a file ending at "[codec]" gives
  // "" and not ".IGNORE". Without the header, program is left untouched.
  if (!file.ReadLine(line, false)) line = L"";
  result = line;
  if (!file.ReadLine(line, false)) line = L"";
  if (program) *program = line;
  return result;
}

XString CodecSettingsKey(const wchar_t* codecName) {
  XString key;
  key.Format(L"%s\\WkvCodec\\%s", kProductKey, codecName ? codecName : L"");
  if (!settingsKeySuffix.IsEmpty()) {
    key += L"\\";
    key += settingsKeySuffix;
  }
  return key;
}

// ---- decoders.bin ----

void LoadDecoderList(bool withAllEntry, XStringList* extensions, XStringList* filters) {
  XStringList allExtensions;  // file order
  XStringList allNames;       // parallel to allExtensions

  XFile file;
  file.name = MediaProgramFolder();
  file.name += L"decoders.bin";
  file.Open(GENERIC_READ, OPEN_EXISTING, false, true);
  if (file.IsOpen()) {
    // Strictly two lines at a time: an empty line shifts every later pair.
    XString name, list;
    while (file.ReadLine(name, true)) {
      if (!file.ReadLine(list, true)) break;
      if (name.IsEmpty() || list.IsEmpty()) continue;
      XStringList pieces;
      SplitText(pieces, list.GetText(), L";");
      // The pair "Matroska" and ".mkv;.mka" adds two extensions and the name twice, which keeps
      // both lists the same length.
      for (int64_t i = 0; i < pieces.GetCount(); ++i) {
        allExtensions.Add(pieces[i]->GetText());
        allNames.Add(name.GetText());
      }
    }
  }

  if (extensions) {
    extensions->Clear();
    for (int64_t i = 0; i < allExtensions.GetCount(); ++i) extensions->Add(allExtensions[i]->GetText());
  }
  if (!filters) return;

  filters->Clear();
  // Names carry the index of their extension, so the sort keeps each pair.
  XStringList sorted;
  for (int64_t i = 0; i < allNames.GetCount(); ++i) sorted.Add(allNames[i]->GetText(), (uint64_t)i);
  sorted.Sort(true);

  if (withAllEntry) {
    XString entry(L"All Video Files\r");
    for (int64_t i = 0; i < allExtensions.GetCount(); ++i) {
      if (i > 0) entry += L";";
      entry += L"*";
      entry += *allExtensions[i];
    }
    filters->Add(entry.GetText());
  }

  // Each round turns one run of equal names into one filter, so pairs that share a name merge even
  // when apart in the file. The example above becomes "Matroska  (*.mkv; *.mka)", a carriage
  // return, then "*.mkv;*.mka".
  for (int64_t i = 0; i < sorted.GetCount();) {
    int64_t end = i + 1;
    while (end < sorted.GetCount() && *sorted[end] == *sorted[i]) ++end;
    XString shown, patterns;
    for (int64_t k = i; k < end; ++k) {
      const XString& ext = *allExtensions[(int64_t)sorted[k]->itemData];
      if (k > i) {
        shown += L"; ";
        patterns += L";";
      }
      shown += L"*";
      shown += ext;
      patterns += L"*";
      patterns += ext;
    }
    XString entry(*sorted[i]);
    entry += L"  (";
    entry += shown;
    entry += L")\r";
    entry += patterns;
    filters->Add(entry.GetText());
    i = end;
  }
}
